// The facts that an image states about what built it, each read on its own
// and with bounded reads, before they are weighed into one name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/examine.h"
#include "image/input_file.h"

namespace vexa {

// The bytes of the file read so far, and how to read more of it: every read
// stays inside the file's `length` bytes.
struct ImageBytes {
    InputFile* image = nullptr;
    std::int64_t length = 0;
    const Examination* found = nullptr;
};

// Up to `size` bytes at 0-based `offset`, never past the end of the file:
// fewer (or none) when the file ends first.
std::vector<std::uint8_t> ReadInside(ImageBytes& bytes, std::int64_t offset, std::size_t size);

// The 0-based file offset of `rva` inside a section's raw data, and how many
// bytes of that data follow it. False when no section holds it in the file.
bool FileOffsetOfRva(const SectionTable& table, std::int64_t length, std::uint32_t rva, std::int64_t& offset,
                     std::int64_t& available);

struct RichHeader {
    bool found = false;     // "Rich" and its key, with the start mark before it
    bool valid = false;     // the key equals the checksum of the header bytes and the entries
    std::uint32_t key = 0;  // as stored after "Rich"
    std::uint32_t computed = 0;
    std::size_t entries = 0;         // the tools listed
    std::uint32_t linker_build = 0;  // of the last entry, which the linker writes for itself
    std::int64_t offset = 0;         // of the start mark
};

// The Rich header among the bytes before the NT headers (`head`, from the
// start of the file up to e_lfanew or fewer).
RichHeader ReadRichHeader(const std::vector<std::uint8_t>& head);

// Everything read; the name is made from it by WeighFacts.
struct BuildFacts {
    std::vector<std::string> evidence;
    std::uint8_t linker_major = 0;
    std::uint8_t linker_minor = 0;
    RichHeader rich;
    bool msvc_runtime = false;       // imports Visual C++'s run-time DLL
    bool cygwin = false;             // imports cygwin1.dll
    bool msys2 = false;              // imports msys-2.0.dll
    bool mingw_w64 = false;          // MinGW-w64's run-time text is in the data
    bool mingw_org = false;          // mingw.org's GCC identification
    bool mingw_org_runtime = false;  // mingw.org's run-time text
    std::string mingw_org_version;
    std::vector<std::string> gcc;        // distinct GCC identification texts, in file order
    std::vector<std::string> gcc_first;  // the first three texts, repeats kept
    bool go = false;
    std::vector<std::int64_t> go_offsets;  // of the first marks of build information
    std::string go_version;                // "go1.21.5"; empty when the build information is cut short
    std::int64_t go_table = -1;            // the offset of Go's function table, where found
    std::int64_t go_build_id = -1;         // the offset of Go's build ID at the start of the code
    bool borland_sections = false;         // ".itext", or CODE and DATA: as Borland's linkers name them
    bool delphi_resource = false;          // the resource PACKAGEINFO, which Delphi's compiler writes
    bool cpp_builder = false;              // C++Builder's run-time text "__CPPdebugHook"
    bool delphi = false;
    bool dotnet = false;
    std::string dotnet_version;
    bool fpc = false;
    std::string fpc_version;
    bool rust = false;
    bool gnat = false;
    bool wine = false;
    bool gnu_efi = false;
    bool grub = false;  // an EFI image of GRUB, as grub-mkimage writes it
    bool upx = false;
    std::string upx_version;
    std::string packer;  // a packer known by its sections alone
    std::string installer;
    std::string installer_version;
};

// Reads every kind of evidence from the open image.
BuildFacts ReadBuildFacts(ImageBytes& bytes);

}  // namespace vexa
