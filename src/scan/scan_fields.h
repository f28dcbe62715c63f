// The pieces that the three formats of a scan record share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/scan.h"

namespace vexa {

inline void AppendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

// A directory's name without the spaces that pad it to its column.
std::string DirectoryLabel(std::size_t index);

// The 32 code bytes as hex digits.
std::string CodeHex(const CodeDump& code);

// The SHA-256 as 64 lower-case hex digits, as sha256sum writes it.
std::string Sha256Hex(const Sha256Digest& digest);

// The toolchain's name with its version, where the name does not hold it.
std::string ToolchainText(const Toolchain& toolchain);

// The format of each record.
void AppendJson(std::string& out, const ScanRecord& record, const RecordFields& fields);
void AppendCsv(std::string& out, const ScanRecord& record, const RecordFields& fields);
void AppendText(std::string& out, const ScanRecord& record, const RecordFields& fields);

}  // namespace vexa
