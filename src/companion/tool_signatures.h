// The signature file of a companion program: the one named, or the one the
// report would read (VEXA.SIG here), else the one installed with the
// program; and what a file's shape means for the report's reader.
#pragma once

#include <string>

#include "signature/signature.h"
#include "signature/signature_file.h"

namespace vexa {

enum class SignatureLoad { Loaded, NoneFound, Unreadable };

struct LoadedSignatures {
    SignatureLoad result = SignatureLoad::NoneFound;
    std::string name;               // the file read or tried
    std::string reason;             // the system's reason, for Unreadable
    const char* warning = nullptr;  // TextShapeWarning of the file read
};

// Loads `named` ("-" for standard input; a FIFO is read once, whole), or
// the default file when `named` is empty.
LoadedSignatures LoadToolSignatures(const std::string& named, SignatureText& text);

// The same file, opened for one reading in order: a file on the disk is
// read by the report's own blocks as it goes, holding none of it, so that
// a file of any size fits; standard input and a FIFO, which can be read
// only once, are read whole into `held` first.
LoadedSignatures OpenToolSignatures(const std::string& named, SignatureText& held, SignatureFile& sig);

}  // namespace vexa
