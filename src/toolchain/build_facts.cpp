#include "toolchain/build_facts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "image/headers.h"
#include "image/little_endian.h"
#include "image/sections.h"
#include "toolchain/toolchain.h"

namespace vexa {
namespace {

// The file's first bytes read at once: the DOS stub, where the Rich header
// lies (a longer one is no stub), the NT headers, and UPX's header after
// the section table.
constexpr std::size_t kHeadLimit = 4096;
// Section data searched for texts, in all: a larger image is searched up to
// here, so one file with 65,535 sections of the same bytes costs no more.
constexpr std::int64_t kSearchLimit = std::int64_t{64} << 20;
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Bytes after a mark that its text may take, read with the chunk.
constexpr std::size_t kTextAfterMark = 256;
constexpr std::size_t kMaxImports = 1024;
constexpr std::size_t kMaxDllName = 256;
constexpr std::size_t kMaxGccTexts = 8;
constexpr std::size_t kMaxGoMarks = 4;
constexpr std::size_t kOptionalHeaderOffset = 24;

constexpr std::uint32_t kRichMark = 0x68636952;   // "Rich"
constexpr std::uint32_t kStartMark = 0x536E6144;  // "DanS"

std::string Hex(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::uint32_t RotateLeft(std::uint32_t value, unsigned by) {
    by &= 31u;
    return by == 0 ? value : (value << by) | (value >> (32u - by));
}

bool IsPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7E; });
}

// The printable text at `at`, up to its 00h, of at most `limit` bytes; empty
// when it has no end there or holds another byte.
std::string_view TextAt(std::string_view data, std::size_t at, std::size_t limit) {
    if (at >= data.size()) return {};
    const std::string_view rest = data.substr(at, std::min(limit + 1, data.size() - at));
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return {};
    const std::string_view text = rest.substr(0, end);
    return IsPrintable(text) ? text : std::string_view{};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// --- The import table -------------------------------------------------------

// The run-time DLLs shown by name; more are counted.
constexpr std::size_t kShownImports = 8;

// Classifies one imported DLL; gives true when it is a run-time's DLL.
bool ClassifyImport(std::string_view dll, BuildFacts& facts) {
    const bool visual_cpp = StartsNoCase(dll, "vcruntime") || StartsNoCase(dll, "msvcp") ||
                            (StartsNoCase(dll, "msvcr") && dll.size() > 5 && dll[5] >= '0' && dll[5] <= '9');
    const bool gnu = StartsNoCase(dll, "libgcc_s_") || StartsNoCase(dll, "libstdc++-") ||
                     StartsNoCase(dll, "libwinpthread-") || EqualsNoCase(dll, "msvcrt.dll") ||
                     StartsNoCase(dll, "libgnat-");
    const bool cygwin = EqualsNoCase(dll, "cygwin1.dll");
    const bool msys2 = EqualsNoCase(dll, "msys-2.0.dll");
    const bool clr = EqualsNoCase(dll, "mscoree.dll");
    if (visual_cpp) facts.msvc_runtime = true;
    if (cygwin) facts.cygwin = true;
    if (msys2) facts.msys2 = true;
    return visual_cpp || gnu || cygwin || msys2 || clr;
}

void ReadImports(ImageBytes& bytes, std::uint32_t rva, BuildFacts& facts) {
    const SectionTable& table = bytes.found->sections;
    std::int64_t offset = 0, available = 0;
    if (rva == 0 || !FileOffsetOfRva(table, bytes.length, rva, offset, available)) return;
    const std::int64_t wanted = std::min<std::int64_t>(available, kMaxImports * 20);
    // The descriptors are read a block at a time up to the empty one, the
    // names from a block of the file kept for the names that follow.
    constexpr std::int64_t kDescriptorBlock = 32 * 20;
    constexpr std::size_t kNameBlock = 4096;
    std::vector<std::uint8_t> descriptors, names;
    std::int64_t names_offset = -1;
    bool unended = false;
    std::vector<std::string> runtimes;
    std::size_t more = 0;
    for (std::int64_t at = 0; at + 20 <= wanted; at += 20) {
        const std::size_t in_block = static_cast<std::size_t>(at % kDescriptorBlock);
        if (in_block == 0) {
            descriptors = ReadInside(bytes, offset + at,
                                     static_cast<std::size_t>(std::min(kDescriptorBlock, wanted - at)));
        }
        if (in_block + 20 > descriptors.size()) break;
        const auto first = descriptors.begin() + static_cast<std::ptrdiff_t>(in_block);
        if (std::all_of(first, first + 20, [](std::uint8_t b) { return b == 0; })) break;
        const std::uint32_t name_rva = LoadU32Le(descriptors.data(), in_block + 12);
        std::int64_t name_offset = 0, name_available = 0;
        if (!FileOffsetOfRva(table, bytes.length, name_rva, name_offset, name_available)) continue;
        const std::size_t name_length =
            static_cast<std::size_t>(std::min<std::int64_t>(name_available, kMaxDllName));
        // The name and its end inside the block kept, or a new block read
        // at the name.
        const auto kept = [&] {
            return names_offset >= 0 && name_offset >= names_offset &&
                   name_offset - names_offset + static_cast<std::int64_t>(name_length) <=
                       static_cast<std::int64_t>(names.size());
        };
        if (!kept()) {
            names = ReadInside(bytes, name_offset,
                               static_cast<std::size_t>(std::min<std::int64_t>(name_available, kNameBlock)));
            names_offset = name_offset;
        }
        const std::string_view text =
            std::string_view(reinterpret_cast<const char*>(names.data()), names.size())
                .substr(static_cast<std::size_t>(name_offset - names_offset), name_length);
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) {
            unended = true;
            continue;
        }
        const std::string_view dll = text.substr(0, end);
        if (end == 0 || !IsPrintable(dll) || !ClassifyImport(dll, facts)) continue;
        // Each DLL once, in the order of the table.
        if (std::find(runtimes.begin(), runtimes.end(), dll) != runtimes.end()) continue;
        if (runtimes.size() < kShownImports) {
            runtimes.emplace_back(dll);
            facts.evidence.push_back("imports " + std::string(dll));
        } else {
            ++more;
        }
    }
    if (more > 0) facts.evidence.push_back(std::to_string(more) + " more run-time DLLs imported");
    if (unended) facts.evidence.push_back("an imported DLL's name has no end");
}

// --- The .NET metadata -------------------------------------------------------

void ReadClrHeader(ImageBytes& bytes, std::uint32_t rva, BuildFacts& facts) {
    const SectionTable& table = bytes.found->sections;
    std::int64_t offset = 0, available = 0;
    if (rva == 0 || !FileOffsetOfRva(table, bytes.length, rva, offset, available)) return;
    const std::vector<std::uint8_t> header = ReadInside(bytes, offset, 16);
    if (header.size() < 16) return;
    const std::uint32_t metadata = LoadU32Le(header.data(), 8);
    if (!FileOffsetOfRva(table, bytes.length, metadata, offset, available)) return;
    const std::vector<std::uint8_t> root = ReadInside(bytes, offset, 16 + 256);
    if (root.size() < 16 || LoadU32Le(root.data(), 0) != 0x424A5342) return;  // "BSJB"
    const std::uint32_t declared = LoadU32Le(root.data(), 12);
    if (declared == 0 || declared > 255 || 16 + declared > root.size()) return;
    const std::string_view field(reinterpret_cast<const char*>(root.data()) + 16, declared);
    const std::string_view version = field.substr(0, field.find('\0'));
    if (version.empty() || !IsPrintable(version)) return;
    facts.dotnet = true;
    facts.dotnet_version = std::string(version);
    facts.evidence.push_back(".NET metadata version " + facts.dotnet_version);
}

// --- Go's build information --------------------------------------------------

// A Go string at virtual address `address`: its header (pointer, length)
// read first, then its bytes.
std::string GoStringAt(ImageBytes& bytes, std::uint64_t address, std::size_t pointer_size) {
    const std::uint64_t base = ImageBase(bytes.found->pe);
    if (address < base || address - base > 0xFFFFFFFFu) return {};
    std::int64_t offset = 0, available = 0;
    const SectionTable& table = bytes.found->sections;
    if (!FileOffsetOfRva(table, bytes.length, static_cast<std::uint32_t>(address - base), offset,
                         available)) {
        return {};
    }
    const std::vector<std::uint8_t> header = ReadInside(bytes, offset, 2 * pointer_size);
    if (header.size() < 2 * pointer_size) return {};
    const std::uint64_t data = pointer_size == 8 ? LoadU64Le(header.data(), 0) : LoadU32Le(header.data(), 0);
    const std::uint64_t length =
        pointer_size == 8 ? LoadU64Le(header.data(), 8) : LoadU32Le(header.data(), 4);
    if (length == 0 || length > 64 || data < base || data - base > 0xFFFFFFFFu) return {};
    if (!FileOffsetOfRva(table, bytes.length, static_cast<std::uint32_t>(data - base), offset, available)) {
        return {};
    }
    const std::vector<std::uint8_t> text = ReadInside(bytes, offset, static_cast<std::size_t>(length));
    if (text.size() != length) return {};
    return std::string(text.begin(), text.end());
}

// The blob at 0-based `offset`: 14 bytes of mark, the pointer size, the
// flags; then either the version inline (a length byte and its text) or
// pointers to it.
// The version of the blob at `offset`, or empty when it holds none that Go
// writes ("go1.21.5", "devel ...").
std::string GoBuildInfoVersion(ImageBytes& bytes, std::int64_t offset) {
    const std::vector<std::uint8_t> blob = ReadInside(bytes, offset, 32 + 1 + 64);
    std::string version;
    if (blob.size() >= 32 && (blob[15] & ~3u) == 0) {
        const std::size_t pointer_size = blob[14];
        const std::uint8_t flags = blob[15];
        if ((flags & 2) != 0) {
            // Inline: an unsigned varint of one byte for any real version.
            if (blob.size() > 32 && blob[32] > 0 && blob[32] < 0x80 && 33u + blob[32] <= blob.size()) {
                version.assign(blob.begin() + 33, blob.begin() + 33 + blob[32]);
            }
        } else if ((flags & 1) == 0 && (pointer_size == 4 || pointer_size == 8)) {
            const std::uint64_t address =
                pointer_size == 8 ? LoadU64Le(blob.data(), 16) : LoadU32Le(blob.data(), 16);
            version = GoStringAt(bytes, address, pointer_size);
        }
    }
    const bool go =
        version.size() > 2 && version.compare(0, 2, "go") == 0 && version[2] >= '0' && version[2] <= '9';
    const bool devel = version.compare(0, 6, "devel ") == 0;
    return IsPrintable(version) && (go || devel) ? version : std::string();
}

// The first of the marks found whose blob holds Go's version names Go: the
// mark alone is also a constant of programs that read Go's files.
void ReadGoBuildInfo(ImageBytes& bytes, BuildFacts& facts) {
    for (const std::int64_t offset : facts.go_offsets) {
        const std::string version = GoBuildInfoVersion(bytes, offset);
        if (version.empty()) continue;
        facts.go = true;
        facts.go_version = version;
        facts.evidence.push_back("Go build info: " + version);
        return;
    }
    facts.evidence.push_back("Go build info mark at " + Hex(facts.go_offsets.front()) +
                             " with no version that Go writes (cut short or no build information)");
}

// --- Texts in the sections' data ----------------------------------------------

struct Mark {
    std::string_view bytes;
    void (*take)(std::string_view data, std::size_t at, std::int64_t offset, BuildFacts& facts);
};

void TakeGcc(std::string_view data, std::size_t at, std::int64_t, BuildFacts& facts) {
    // "GCC: (GNU) 12-win32": the compiler's name in parentheses, then its
    // version, which begins with a digit.
    const std::string_view text = TextAt(data, at, 120);
    const std::size_t close = text.find(") ");
    if (close == std::string_view::npos || close + 2 >= text.size() || text[close + 2] < '0' ||
        text[close + 2] > '9') {
        return;
    }
    if (facts.gcc_first.size() < 3) facts.gcc_first.emplace_back(text);
    if (facts.gcc.size() >= kMaxGccTexts) return;
    if (std::find(facts.gcc.begin(), facts.gcc.end(), text) != facts.gcc.end()) return;
    facts.gcc.emplace_back(text);
    if (text.substr(0, 19) == "GCC: (MinGW.org GCC") {
        facts.mingw_org = true;
        facts.mingw_org_version = std::string(text.substr(close + 2));
    }
}

void TakeMingwW64(std::string_view, std::size_t, std::int64_t, BuildFacts& facts) {
    if (!facts.mingw_w64) facts.evidence.push_back("MinGW-w64 run-time text \"Mingw-w64 runtime failure\"");
    facts.mingw_w64 = true;
}

// mingw.org's run-time reports a failed relocation with its own words,
// where MinGW-w64's say "Mingw-w64 runtime failure".
void TakeMingwOrg(std::string_view, std::size_t, std::int64_t, BuildFacts& facts) {
    if (!facts.mingw_org_runtime)
        facts.evidence.push_back("mingw.org run-time text \"Mingw runtime failure\"");
    facts.mingw_org_runtime = true;
}

void TakeRust(std::string_view data, std::size_t at, std::int64_t, BuildFacts& facts) {
    const std::size_t hash = at + 7;
    // The hash is followed by the path in the library, written with "\\"
    // where the standard library was built on Windows.
    if (facts.rust || hash + 41 > data.size() || (data[hash + 40] != '/' && data[hash + 40] != '\\')) return;
    const std::string_view digits = data.substr(hash, 40);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); })) {
        return;
    }
    facts.rust = true;
    facts.evidence.push_back("Rust compiler path /rustc/" + std::string(digits));
}

void TakeFpc(std::string_view data, std::size_t at, std::int64_t, BuildFacts& facts) {
    // "FPC 3.2.2 [2021/05/16] for x86_64 - Win64"
    const std::string_view text = TextAt(data, at, 80);
    const std::size_t bracket = text.find(" [");
    if (facts.fpc || text.size() < 6 || text[4] < '0' || text[4] > '9' || bracket == std::string_view::npos ||
        text.find("] for ") == std::string_view::npos) {
        return;
    }
    facts.fpc = true;
    facts.fpc_version = std::string(text.substr(4, bracket - 4));
    facts.evidence.push_back("Free Pascal identification \"" + std::string(text) + "\"");
}

void TakeGnat(std::string_view data, std::size_t at, std::int64_t, BuildFacts& facts) {
    const std::string_view text = TextAt(data, at, 80);
    if (facts.gnat || text.size() <= 14) return;
    facts.gnat = true;
    facts.evidence.push_back("Ada run-time text \"" + std::string(text) + "\"");
}

void TakeGoBuildInfo(std::string_view, std::size_t, std::int64_t offset, BuildFacts& facts) {
    // Read when the search ends.
    if (facts.go_offsets.size() < kMaxGoMarks) facts.go_offsets.push_back(offset);
}

// The header of Go's function table (runtime.pclntab), which every Go
// program holds, build information or not: its magic (one of the four
// that Go's releases write), two zero bytes, the instruction size quantum
// (1 on x86, 2 on s390x, 4 on ARM) and the pointer size, then the count of
// functions.
void TakeGoTable(std::string_view data, std::size_t at, std::int64_t offset, BuildFacts& facts) {
    if (facts.go_table >= 0 || at + 16 > data.size()) return;
    const auto* header = reinterpret_cast<const std::uint8_t*>(data.data()) + at;
    const std::uint8_t quantum = header[6], pointer_size = header[7];
    if ((quantum != 1 && quantum != 2 && quantum != 4) || (pointer_size != 4 && pointer_size != 8)) return;
    const std::uint64_t functions = pointer_size == 8 ? LoadU64Le(header, 8) : LoadU32Le(header, 8);
    if (functions == 0 || functions > 10000000) return;
    facts.go_table = offset;
}

// Whether the function table at `offset` leads to its functions' names, as
// the tables of Go 1.16 and later do (a magic that another program holds
// as a constant leads nowhere): the offset of the names, after the counts
// (and, from Go 1.18 on, the start of the code), points to a name such as
// "runtime.text" or "internal/abi.(*Type).Kind". Go 1.2 to 1.15 keep no
// such offset; their header alone is taken.
bool GoTableHoldsNames(ImageBytes& bytes, std::int64_t offset) {
    const std::vector<std::uint8_t> header = ReadInside(bytes, offset, 8 + 8 * 8);
    if (header.size() < 8) return false;
    const std::uint8_t magic = header[0];
    const std::size_t pointer_size = header[7];
    if (magic == 0xFB) return true;
    const std::size_t at = 8 + (magic == 0xFA ? 2 : 3) * pointer_size;
    if (header.size() < at + pointer_size) return false;
    const std::uint64_t names =
        pointer_size == 8 ? LoadU64Le(header.data(), at) : LoadU32Le(header.data(), at);
    if (names == 0 || names >= static_cast<std::uint64_t>(bytes.length - offset)) return false;
    const std::vector<std::uint8_t> name = ReadInside(bytes, offset + static_cast<std::int64_t>(names), 64);
    const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos || end < 3) return false;
    const std::string_view first = text.substr(0, end);
    return IsPrintable(first) && first.find('.') != std::string_view::npos;
}

void TakeDelphiResource(std::string_view, std::size_t, std::int64_t, BuildFacts& facts) {
    facts.delphi_resource = true;
}

void TakeCppBuilder(std::string_view, std::size_t, std::int64_t, BuildFacts& facts) {
    facts.cpp_builder = true;
}

void TakeNsisVersion(std::string_view data, std::size_t at, std::int64_t, BuildFacts& facts) {
    // "Nullsoft Install System v3.08</description>" in the manifest.
    const std::size_t start = at + 25;
    if (!facts.installer_version.empty() || start >= data.size()) return;
    const std::string_view rest = data.substr(start, std::min<std::size_t>(40, data.size() - start));
    const std::size_t end = rest.find_first_of("<\"");
    if (end == std::string_view::npos || end == 0 || !IsPrintable(rest.substr(0, end))) return;
    facts.installer_version = std::string(rest.substr(0, end));
    facts.evidence.push_back("manifest text \"Nullsoft Install System v" + facts.installer_version + "\"");
}

// The table of Inno Setup's loader: its mark, version 1, the setup's total
// size, where its parts lie. A mark with no table after it is no table.
void TakeInnoTable(std::string_view data, std::size_t at, std::int64_t offset, BuildFacts& facts) {
    if (facts.installer == "Inno Setup" || at + 12 + 8 > data.size()) return;
    const auto* table = reinterpret_cast<const std::uint8_t*>(data.data()) + at + 12;
    if (LoadU32Le(table, 0) != 1 || LoadU32Le(table, 4) == 0) return;
    facts.installer = "Inno Setup";
    facts.evidence.push_back("Inno Setup loader table at " + Hex(offset));
}

constexpr Mark kMarks[] = {
    {"GCC: (", TakeGcc},
    {"Mingw-w64 runtime failure", TakeMingwW64},
    {"Mingw runtime failure", TakeMingwOrg},
    {"/rustc/", TakeRust},
    {"FPC ", TakeFpc},
    {"GNAT Version: ", TakeGnat},
    {std::string_view("\xFF Go buildinf:", 14), TakeGoBuildInfo},
    {std::string_view("\xF1\xFF\xFF\xFF\x00\x00", 6), TakeGoTable},  // Go 1.20 and later
    {std::string_view("\xF0\xFF\xFF\xFF\x00\x00", 6), TakeGoTable},  // Go 1.18 and 1.19
    {std::string_view("\xFA\xFF\xFF\xFF\x00\x00", 6), TakeGoTable},  // Go 1.16 and 1.17
    {std::string_view("\xFB\xFF\xFF\xFF\x00\x00", 6), TakeGoTable},  // Go 1.2 to 1.15
    {"Nullsoft Install System v", TakeNsisVersion},
    // The name of the resource, in UTF-16, as the resource section holds it.
    {std::string_view("P\0A\0C\0K\0A\0G\0E\0I\0N\0F\0O\0", 22), TakeDelphiResource},
    {"__CPPdebugHook", TakeCppBuilder},
    {std::string_view("rDlPtS\xCD\xE6\xD7\x7B\x0B\x2A", 12), TakeInnoTable},
};

constexpr std::size_t kMarkKinds = std::size(kMarks);
// Each mark is taken at most this often in a file: a file of nothing but
// one mark costs no more than a few reads of it.
constexpr std::size_t kMaxMarkHits = 1024;

void SearchRange(ImageBytes& bytes, std::int64_t start, std::int64_t size, std::int64_t& budget,
                 std::array<std::size_t, kMarkKinds>& hits, BuildFacts& facts) {
    for (std::int64_t done = 0; done < size && budget > 0;) {
        const std::size_t step = static_cast<std::size_t>(
            std::min<std::int64_t>({static_cast<std::int64_t>(kChunk), size - done, budget}));
        const std::vector<std::uint8_t> chunk = ReadInside(bytes, start + done, step + kTextAfterMark);
        if (chunk.empty()) return;
        const std::string_view data(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        for (std::size_t k = 0; k < kMarkKinds; ++k) {
            const Mark& mark = kMarks[k];
            for (std::size_t at = data.find(mark.bytes);
                 at != std::string_view::npos && at < step && hits[k] < kMaxMarkHits;
                 at = data.find(mark.bytes, at + 1)) {
                mark.take(data, at, start + done + static_cast<std::int64_t>(at), facts);
                ++hits[k];
            }
        }
        done += static_cast<std::int64_t>(step);
        budget -= static_cast<std::int64_t>(step);
    }
}

// Sections that hold code, tables or debugging information and never the
// texts searched for: their bytes are not read. A name that begins with "/"
// points into the symbol table's strings, as GNU ld names the sections of
// debugging information.
bool SearchedSection(const std::string& name) {
    static constexpr const char* kSkipped[] = {".text", ".reloc", ".pdata", ".xdata", ".idata", ".edata",
                                               ".bss",  ".tls",   ".CRT",   ".didat", "CODE",   "BSS"};
    if (!name.empty() && name[0] == '/') return false;
    if (name.compare(0, 7, ".debug_") == 0) return false;
    return std::none_of(std::begin(kSkipped), std::end(kSkipped),
                        [&](const char* skipped) { return name == skipped; });
}

// --- Sections and the overlay -------------------------------------------------

struct SectionPacker {
    const char* section;
    const char* packer;
};
constexpr SectionPacker kSectionPackers[] = {
    {".aspack", "ASPack"},
    {"MPRESS1", "MPRESS"},
    {".petite", "Petite"},
    {".nsp0", "NsPack"},
    {".vmp0", "VMProtect"},
    {".themida", "Themida"},
    {".enigma1", "Enigma Protector"},
};

std::string TrimmedName(const SectionEntry& entry) {
    std::string name = Name(entry);
    const std::size_t end = name.find('\0');
    if (end != std::string::npos) name.resize(end);
    return name;
}

void ReadSectionNames(const Examination& found, BuildFacts& facts) {
    bool dynamic = false, rela = false, mods = false, code = false, data = false, itext = false;
    std::string upx_names;
    for (const SectionEntry& entry : found.sections) {
        const std::string name = TrimmedName(entry);
        if (name == "UPX0" || name == "UPX1" || name == "UPX2") {
            if (upx_names.find(name) == std::string::npos)
                upx_names += (upx_names.empty() ? "" : ", ") + name;
        }
        if (name == ".dynamic") dynamic = true;
        if (name == "mods") mods = true;
        if (name == "CODE") code = true;
        if (name == "DATA") data = true;
        if (name == ".itext") itext = true;
        if (name == ".rela" || name == ".dynsym") rela = true;
        for (const SectionPacker& row : kSectionPackers) {
            if (facts.packer.empty() && name == row.section) {
                facts.packer = row.packer;
                facts.evidence.push_back("section " + name);
            }
        }
    }
    if (!upx_names.empty()) {
        facts.upx = true;
        facts.evidence.push_back("sections " + upx_names);
    }
    if (itext || (code && data)) {
        facts.borland_sections = true;
        facts.evidence.push_back(itext ? "section .itext" : "sections CODE and DATA");
    }
    const std::uint16_t subsystem = Subsystem(found.pe);
    if (subsystem >= 10 && subsystem <= 13 && dynamic && rela) {
        facts.gnu_efi = true;
        facts.evidence.push_back("EFI image with the ELF sections .dynamic and .rela or .dynsym");
    }
    // grub-mkimage lays GRUB's kernel out as .text and .data, its modules
    // in a section "mods", and writes no linker's version.
    if (subsystem >= 10 && subsystem <= 13 && mods && facts.linker_major == 0 && facts.linker_minor == 0) {
        facts.grub = true;
        facts.evidence.push_back("section mods");
        facts.evidence.push_back(
            "EFI image with GRUB's modules section and no linker version, as grub-mkimage "
            "writes it");
    }
}

// UPX writes its version, a 00h and "UPX!" before its header, in the space
// after the section table.
void ReadUpxHeader(const std::vector<std::uint8_t>& head, BuildFacts& facts) {
    const std::string_view data(reinterpret_cast<const char*>(head.data()), head.size());
    const std::size_t at = data.find("UPX!");
    if (at == std::string_view::npos || at < 5) return;
    const std::string_view version = data.substr(at - 5, 4);
    if (data[at - 1] != '\0' || version[1] != '.' || !IsPrintable(version)) return;
    facts.upx = true;
    facts.upx_version = std::string(version);
    facts.evidence.push_back("UPX header " + facts.upx_version + " at " + Hex(static_cast<std::int64_t>(at)));
}

// The overlay's size, and with `installers` the installers' marks in it.
void ReadOverlay(ImageBytes& bytes, bool installers, BuildFacts& facts) {
    std::int64_t end = 0;
    for (const SectionEntry& entry : bytes.found->sections) {
        if (SizeOfRawData(entry) == 0) continue;
        end = std::max(end, static_cast<std::int64_t>(PointerToRawData(entry)) + SizeOfRawData(entry));
    }
    if (end == 0 || end >= bytes.length) return;
    const std::int64_t size = bytes.length - end;
    facts.evidence.push_back("overlay of " + std::to_string(size) + " bytes at " + Hex(end));
    if (!installers) return;
    // NSIS looks for its header at every 512 bytes; the stub's end is one.
    const std::vector<std::uint8_t> start = ReadInside(bytes, end, 4096 + 20);
    const std::string_view data(reinterpret_cast<const char*>(start.data()), start.size());
    for (std::size_t at = 0; at + 20 <= data.size(); at += 512) {
        if (data.substr(at + 4, 16) == std::string_view("\xEF\xBE\xAD\xDENullsoftInst", 16)) {
            facts.installer = "NSIS";
            facts.evidence.push_back("overlay: Nullsoft installer header at " +
                                     Hex(end + static_cast<std::int64_t>(at)));
            return;
        }
    }
    if (data.substr(0, 6) == std::string_view("7z\xBC\xAF\x27\x1C", 6)) {
        facts.installer = "7-Zip self-extractor";
        facts.evidence.push_back("overlay: 7-Zip archive at " + Hex(end));
        return;
    }
    if (data.substr(0, 23) == "Inno Setup Setup Data (") {
        facts.installer = "Inno Setup";
        facts.evidence.push_back("overlay: Inno Setup data at " + Hex(end));
        return;
    }
    // PyInstaller's archive ends with its cookie, "MEI" and five bytes.
    const std::int64_t tail_size = std::min<std::int64_t>(size, 4096);
    const std::vector<std::uint8_t> tail = ReadInside(bytes, bytes.length - tail_size, 4096);
    const std::string_view tail_data(reinterpret_cast<const char*>(tail.data()), tail.size());
    const std::size_t cookie = tail_data.rfind(std::string_view("MEI\x0C\x0B\x0A\x0B\x0E", 8));
    if (cookie != std::string_view::npos) {
        facts.installer = "PyInstaller";
        facts.evidence.push_back("overlay: PyInstaller archive cookie at " +
                                 Hex(bytes.length - tail_size + static_cast<std::int64_t>(cookie)));
    }
}

void AddRichEvidence(const RichHeader& rich, std::uint8_t major, std::uint8_t minor, BuildFacts& facts) {
    if (!rich.found) return;
    if (!rich.valid) {
        facts.evidence.push_back("Rich header at " + Hex(rich.offset) +
                                 " whose checksum does not match (stored " + Hex(rich.key) + ", computed " +
                                 Hex(rich.computed) + ")");
        return;
    }
    std::string text = "Rich header: " + std::to_string(rich.entries) +
                       (rich.entries == 1 ? " entry" : " entries") + ", linker " + std::to_string(major) +
                       "." + std::to_string(minor);
    if (rich.linker_build != 0) {
        text += " build " + std::to_string(rich.linker_build);
        const char* release = VisualStudioRelease(major, minor, rich.linker_build);
        text += release != nullptr ? std::string(" (") + release + ")" : std::string(" (not in the table)");
    }
    facts.evidence.push_back(text);
}

}  // namespace

std::vector<std::uint8_t> ReadInside(ImageBytes& bytes, std::int64_t offset, std::size_t size) {
    std::vector<std::uint8_t> data;
    if (offset < 0 || offset >= bytes.length) return data;
    const std::size_t inside = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), bytes.length - offset));
    data.resize(inside);
    ReadImageBytesAt(*bytes.image, offset + 1, data.data(), inside);
    return data;
}

bool FileOffsetOfRva(const SectionTable& table, std::int64_t length, std::uint32_t rva, std::int64_t& offset,
                     std::int64_t& available) {
    for (const SectionEntry& entry : table) {
        const std::uint32_t start = VirtualAddress(entry);
        if (rva < start || rva - start >= SizeOfRawData(entry)) continue;
        const std::int64_t at = static_cast<std::int64_t>(PointerToRawData(entry)) + (rva - start);
        if (at >= length) continue;
        offset = at;
        available = std::min<std::int64_t>(static_cast<std::int64_t>(SizeOfRawData(entry)) - (rva - start),
                                           length - at);
        return true;
    }
    return false;
}

RichHeader ReadRichHeader(const std::vector<std::uint8_t>& head) {
    RichHeader rich;
    std::size_t mark = 0;
    for (std::size_t at = 0x40; at + 8 <= head.size(); at += 4) {
        if (LoadU32Le(head.data(), at) == kRichMark) {
            mark = at;
            break;
        }
    }
    if (mark == 0) return rich;
    const std::uint32_t key = LoadU32Le(head.data(), mark + 4);
    std::size_t start = 0;
    for (std::size_t at = mark; at >= 0x40 + 4;) {
        at -= 4;
        if ((LoadU32Le(head.data(), at) ^ key) == kStartMark) {
            start = at;
            break;
        }
    }
    if (start == 0 || mark < start + 16) return rich;
    rich.found = true;
    rich.key = key;
    rich.offset = static_cast<std::int64_t>(start);
    // The checksum: the offset of the start mark, each byte before it
    // rotated by its offset (e_lfanew left out), and each entry's tool id
    // rotated by its count.
    std::uint32_t sum = static_cast<std::uint32_t>(start);
    for (std::size_t i = 0; i < start; ++i) {
        if (i >= 0x3C && i < 0x40) continue;
        sum += RotateLeft(head[i], static_cast<unsigned>(i));
    }
    for (std::size_t at = start + 16; at + 8 <= mark; at += 8) {
        const std::uint32_t tool = LoadU32Le(head.data(), at) ^ key;
        const std::uint32_t count = LoadU32Le(head.data(), at + 4) ^ key;
        sum += RotateLeft(tool, count);
        ++rich.entries;
        // The linker lists itself last. Tool 0 counts objects of no known
        // tool, tool 1 the imports: their build is no tool's.
        rich.linker_build = (tool >> 16) > 1 ? (tool & 0xFFFFu) : 0;
    }
    rich.computed = sum;
    rich.valid = sum == key;
    return rich;
}

BuildFacts ReadBuildFacts(ImageBytes& bytes) {
    BuildFacts facts;
    const Examination& found = *bytes.found;
    const std::int64_t lfanew = e_lfanew(found.dos);
    // The file's first bytes, read once: the DOS stub with the Rich header,
    // mostly the NT headers, and the space after the section table.
    const std::vector<std::uint8_t> headers = ReadInside(bytes, 0, kHeadLimit);
    // The NT headers again, as wide as PE32+ needs them: the examination
    // keeps the 32-bit layout's bytes only.
    constexpr std::size_t kNtSize = kOptionalHeaderOffset + 240;
    const std::ptrdiff_t nt_at = static_cast<std::ptrdiff_t>(lfanew);
    const std::vector<std::uint8_t> nt =
        lfanew >= 0 && static_cast<std::size_t>(lfanew) + kNtSize <= headers.size()
            ? std::vector<std::uint8_t>(headers.begin() + nt_at,
                                        headers.begin() + nt_at + static_cast<std::ptrdiff_t>(kNtSize))
            : ReadInside(bytes, lfanew, kNtSize);
    const auto directory_rva = [&](std::size_t index) -> std::uint32_t {
        const std::size_t at = OwnDataDirectoryOffset(found.pe, index);
        return at == 0 || at + 8 > nt.size() ? 0 : LoadU32Le(nt.data(), at);
    };
    facts.linker_major = nt.size() > 27 ? nt[26] : 0;
    facts.linker_minor = nt.size() > 27 ? nt[27] : 0;

    const std::size_t head_size =
        lfanew <= 0 ? 0 : std::min(static_cast<std::size_t>(lfanew), headers.size());
    const std::vector<std::uint8_t> head(headers.begin(),
                                         headers.begin() + static_cast<std::ptrdiff_t>(head_size));
    facts.rich = ReadRichHeader(head);
    AddRichEvidence(facts.rich, facts.linker_major, facts.linker_minor, facts);
    if (!facts.rich.valid) {
        facts.evidence.push_back("linker version " + std::to_string(facts.linker_major) + "." +
                                 std::to_string(facts.linker_minor));
    }
    // Wine's mark tells a Wine module, whose imports and data are then not
    // read: Wine's modules are all built alike.
    facts.wine = head.size() >= 0x50 && std::string_view(reinterpret_cast<const char*>(head.data()) + 0x40,
                                                         16) == "Wine builtin DLL";
    if (!facts.wine) {
        ReadImports(bytes, directory_rva(1), facts);
        ReadClrHeader(bytes, directory_rva(14), facts);
    }

    // The marks of the headers and the section table are read first, and
    // shown after the texts: a Wine module and a .NET assembly are told by
    // them, and their data is not searched.
    std::vector<std::string> texts = std::move(facts.evidence);
    facts.evidence.clear();
    if (facts.wine) facts.evidence.push_back("Wine built-in mark at 0x40");
    ReadSectionNames(found, facts);
    // UPX's header lies between the section table and the first section.
    ReadUpxHeader(headers, facts);
    std::swap(texts, facts.evidence);

    // Go's linker writes the build ID as the first bytes of the code.
    for (const SectionEntry& entry : found.sections) {
        if (SizeOfRawData(entry) == 0 || PointerToRawData(entry) >= bytes.length) continue;
        const std::vector<std::uint8_t> start = ReadInside(bytes, PointerToRawData(entry), 15);
        const std::string_view mark("\xFF Go build ID: \"", 15);
        if (std::string_view(reinterpret_cast<const char*>(start.data()), start.size()) == mark)
            facts.go_build_id = PointerToRawData(entry);
        break;
    }
    if (!facts.wine && !facts.dotnet) {
        std::int64_t budget = kSearchLimit;
        std::array<std::size_t, kMarkKinds> hits{};
        for (const SectionEntry& entry : found.sections) {
            const std::int64_t start = PointerToRawData(entry);
            if (start >= bytes.length || SizeOfRawData(entry) == 0 || !SearchedSection(TrimmedName(entry)))
                continue;
            SearchRange(bytes, start, std::min<std::int64_t>(SizeOfRawData(entry), bytes.length - start),
                        budget, hits, facts);
        }
    }
    if (!facts.go_offsets.empty()) ReadGoBuildInfo(bytes, facts);
    // A Go program whose build information is gone (stripped, or a release
    // that writes it elsewhere) still has Go's function table; it names Go,
    // with no version.
    if (!facts.go && facts.go_build_id >= 0) {
        facts.go = true;
        facts.evidence.push_back("Go build ID at " + Hex(facts.go_build_id));
    }
    if (!facts.go && facts.go_table >= 0 && GoTableHoldsNames(bytes, facts.go_table)) {
        facts.go = true;
        facts.evidence.push_back("Go function table (pclntab) at " + Hex(facts.go_table));
    }
    // Delphi's compiler writes the resource PACKAGEINFO into every program
    // and library it links, with Borland's section names; C++Builder's
    // run-time text tells its programs, which Delphi is not named for.
    if (facts.borland_sections && facts.delphi_resource) {
        facts.delphi = !facts.cpp_builder;
        facts.evidence.push_back(
            facts.cpp_builder ? "resource PACKAGEINFO and C++Builder's run-time text \"__CPPdebugHook\""
                              : "resource PACKAGEINFO");
    }
    if (!facts.gcc.empty()) {
        std::string text = "GCC identification:";
        for (std::size_t i = 0; i < facts.gcc.size(); ++i)
            text += (i == 0 ? " \"" : ", \"") + facts.gcc[i] + "\"";
        facts.evidence.push_back(text);
    }
    facts.evidence.insert(facts.evidence.end(), texts.begin(), texts.end());
    ReadOverlay(bytes, !facts.wine && !facts.dotnet, facts);
    return facts;
}

}  // namespace vexa
