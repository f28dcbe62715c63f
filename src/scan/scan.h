// vexa-scan: the report's findings for many files, one record a file, in
// three formats. The records are read with the core's own checks, section
// table, code dump and signature scoring, so every value is the one the
// report shows for the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/examine.h"
#include "image/headers.h"
#include "image/sections.h"
#include "platform/file_hash.h"
#include "platform/tool_io.h"
#include "report/report.h"
#include "signature/signature.h"
#include "toolchain/toolchain.h"

namespace vexa {

enum class ScanFormat { Text, Json, Csv };

struct ScanRecord {
    std::string path;
    std::string status;  // "ok", or the report's failure message
    // What the examination found: whether the file could be opened and
    // read, its length (-1 when unknown), the system's reason when the file
    // or folder could not be read, and what it is (when identified). Its
    // header records, section table and code dump hold when `image`.
    Examination found;
    bool image = false;           // the checks passed: the fields below hold
    bool runtime_header = false;  // a CLR runtime header by the image's own layout: a .NET assembly
    std::string signature;        // the report's name, "Unknow!" included
    bool matched = false;         // a signature line matched: the name is a line's name
    // With --explain: the winning line and the best of the others.
    bool explained = false;
    Explanation why;
    // With --hash: the SHA-256 of the whole file, or why there is none.
    bool hashed = false;
    Sha256Digest sha256{};
    std::string hash_failure;  // "changed while read", or the reason a read failed
    // With --toolchain: what built the image, from its structure.
    bool toolchain_read = false;
    Toolchain toolchain;
};

// The verdicts a record can have, as --only names them.
enum VerdictBit : unsigned {
    kVerdictNamed = 1,       // a PE image that a line names
    kVerdictUnknown = 2,     // a PE image that no line names
    kVerdictNotPe = 4,       // read, but no PE image
    kVerdictUnreadable = 8,  // a file or folder that could not be read, or a path that is not there
};
constexpr unsigned kEveryVerdict = 15;

// What a record says of its file, as --only names it.
unsigned VerdictOf(const ScanRecord& record);
// The word of a verdict, as --only takes it and the records give it:
// named, unknown, not-pe or unreadable.
const char* VerdictWord(unsigned verdict);

// What ScanImage does besides the report's examination.
struct ScanExtras {
    bool hash = false;
    bool explain = false;
    bool identify = false;
    bool toolchain = false;
};

// The status of a file the report examines completely.
constexpr const char* kStatusOk = "ok";

// Examines one file as the report would: opened, checked, its sections read
// and its code dumped, and the dump scored against `signatures`.
void ScanImage(const std::string& path, bool follow, const SignatureText& signatures, ScanRecord& record,
               const ScanExtras& extras = {});

// A record for a file or folder that could not be read at all.
void FailureRecord(const std::string& path, const std::string& status, const std::string& reason,
                   ScanRecord& record);
// The scanner's own failure, beside those of the examination.
constexpr const char* kStatusFolderUnreadable = "* Error: unable to read folder!";
inline const char* const kStatusFileUnreadable = ExamineFailureText(ExamineFailure::UnableToOpen);

// One overlap warning of the section listing.
struct SectionOverlap {
    std::size_t section = 0;  // 0-based index of the section the warning stands under
    bool in_file = false;     // false: virtual address overlap; true: real address
    std::int64_t bytes = 0;
};
std::vector<SectionOverlap> SectionOverlaps(const SectionTable& table);

// The formats. Every record ends in LF.
// The fields a run adds to every record of its format: the hash, and the
// explanation of the name.
struct RecordFields {
    bool hash = false;
    bool explain = false;
    bool toolchain = false;
};
void AppendRecord(std::string& out, const ScanRecord& record, ScanFormat format,
                  const RecordFields& fields = {});
std::string CsvHeader(const RecordFields& fields = {});

// The writers' pieces, for the tests and the fuzz target.
bool IsValidUtf8(std::string_view bytes);
// A JSON string of the bytes: valid UTF-8 kept, control bytes, quotes and
// backslashes escaped, and every byte of an invalid sequence written as
// U+FFFD (the field's _hex twin then holds the bytes themselves).
void AppendJsonString(std::string& out, std::string_view bytes);
// A CSV field (RFC 4180): quoted when it holds a comma, quote, CR or LF, or
// begins or ends with a space; quotes doubled; every byte kept as it is.
void AppendCsvField(std::string& out, std::string_view bytes);
// A path or name for the text format: control bytes as \xNN, all else kept.
void AppendTextField(std::string& out, std::string_view bytes);
// The bytes as upper-case hex digits, for the _hex twins and the code dump.
std::string HexOfBytes(std::string_view bytes);

}  // namespace vexa
