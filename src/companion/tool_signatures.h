// The signature file of a companion program: the one named, or the one the
// report would read (VEXA.SIG here), else the one installed with the
// program; and what a file's shape means for the report's reader.
#pragma once

#include <string>

#include "signature/signature.h"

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

// TextShapeWarning of the file `path`, read only as far as it needs; nullptr
// when the file reads as its author meant, or cannot be read.
const char* SignatureFileWarning(const std::string& path);

// Why `path` cannot be opened for reading, in the system's words.
std::string OpenFailureReason(const std::string& path);

}  // namespace vexa
