// The examination of one file: opened by its name, checked, its header
// records, section table and code dump read, in the report's order and by
// the report's rules. The report, the scanner and the signature maker all
// call it and only format what it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/code_dump.h"
#include "image/headers.h"
#include "image/sections.h"
#include "platform/tool_io.h"

namespace vexa {

// Why a file could not be examined; each has the one text that tells it.
enum class ExamineFailure { None, FileNotFound, UnableToOpen, TooShort, NotExe, NotPe };

// "* Error: File not found!" and the others, as the report prints them.
const char* ExamineFailureText(ExamineFailure failure);
ExamineFailure FailureOfCheck(ImageCheck check);

// How the name is taken.
enum class NameRule {
    // As the report takes its argument: found by a directory search (hidden
    // and system entries are not there, a pattern finds its first match),
    // then opened shared with other readers and writers.
    Report,
    // A path, opened as it stands, the system's reason kept when it cannot
    // be; a final symbolic link is followed or refused.
    PathFollowingLinks,
    PathNotFollowingLinks,
};

struct Examination {
    ExamineFailure failure = ExamineFailure::None;
    std::string reason;        // the system's reason when a path could not be opened
    bool opened = false;       // the file was opened and read
    std::int64_t length = -1;  // its length when opened, -1 when unknown
    DosHeader dos;
    PeHeader pe;
    SectionTable sections;
    CodeDump code{};
    std::size_t code_length = 0;  // CodeLength of the dump
    // When asked for: what the file is, as it was opened (device and file
    // number, names, length, last write).
    bool identified = false;
    FileIdentity identity;
};

// True when the file is a PE image and every record holds; false with the
// failure (and the reason, for a path) otherwise. The file is closed when
// the call returns.
[[nodiscard]] bool ExamineImage(const std::string& name, NameRule rule, Examination& found,
                                bool identify = false);

// The same, the file left open in `image` when it is a PE image, for what
// reads more of it; it is closed otherwise.
[[nodiscard]] bool ExamineImageKeptOpen(const std::string& name, NameRule rule, Examination& found,
                                        bool identify, InputFile& image);

}  // namespace vexa
