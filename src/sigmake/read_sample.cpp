// A sample's entry-point code, read by the steps and rules of the report.
#include <filesystem>
#include <system_error>

#include "image/headers.h"
#include "image/input_file.h"
#include "image/little_endian.h"
#include "image/sections.h"
#include "platform/platform.h"
#include "platform/tool_files.h"
#include "run/run.h"
#include "sigmake/sigmake.h"

namespace vexa {
namespace {

// How many of the 32 bytes at the entry point are the entry section's own
// data: inside its raw data, its virtual size (when set) and the file.
std::size_t CodeLength(const InputFile& image, const PeHeader& pe, const SectionTable& table) {
    const std::uint32_t entry = AddressOfEntryPoint(pe);
    if (entry == 0) return 0;
    const std::ptrdiff_t index = SectionOfRva(table, entry + 1u);
    if (index < 0 || SignedOf(FilePositionOfRva(table, entry + 1u)) <= 0) return 0;
    const SectionEntry& section = table[static_cast<std::size_t>(index)];
    if (entry < VirtualAddress(section)) return 0;  // one byte before the section
    const std::int64_t offset = static_cast<std::int64_t>(entry) - VirtualAddress(section);
    std::int64_t size = SizeOfRawData(section);
    if (VirtualSize(section) != 0 && VirtualSize(section) < size) size = VirtualSize(section);
    std::int64_t left = size - offset;
    const std::int64_t in_file =
        ImageLength(image) - (static_cast<std::int64_t>(PointerToRawData(section)) + offset);
    if (in_file < left) left = in_file;
    if (left <= 0) return 0;
    return left < static_cast<std::int64_t>(kCodeDumpSize) ? static_cast<std::size_t>(left) : kCodeDumpSize;
}

}  // namespace

bool ReadSample(const std::string& path, Sample& sample, std::string& failure) {
    SampleFailure kind = SampleFailure::None;
    return ReadSample(path, sample, failure, kind);
}

bool ReadSample(const std::string& path, Sample& sample, std::string& failure, SampleFailure& kind) {
    // A folder is no file for the report ("File not found!"); here it
    // is told as what it is.
    std::error_code error;
    if (std::filesystem::is_directory(PathOfName(path), error)) {
        failure = "is a directory";
        kind = SampleFailure::IsDirectory;
        return false;
    }
    if (!FileExists(path)) {
        failure = FailureMessage(RunFailure::FileNotFound);
        kind = SampleFailure::NotFound;
        return false;
    }
    InputFile image;
    if (!OpenImage(image, path)) {
        failure = FailureMessage(RunFailure::UnableToOpen);
        kind = SampleFailure::Unreadable;
        return false;
    }
    DosHeader dos;
    PeHeader pe;
    const ImageCheck check = CheckImage(image, dos, pe);
    if (check != ImageCheck::ImageValid) {
        failure = FailureMessage(FailureOfCheck(check));
        kind = SampleFailure::NotPeImage;
        return false;
    }
    const SectionTable table = ReadSectionTable(image, dos, pe);
    sample.machine = Machine(pe);
    sample.image_base = ImageBase(pe);
    sample.size_of_image = SizeOfImage(pe);
    sample.entry_rva = AddressOfEntryPoint(pe);
    sample.code_length = CodeLength(image, pe, table);
    sample.code = ReadCodeDump(image, pe, table);
    CloseImage(image);
    kind = SampleFailure::None;
    return true;
}

}  // namespace vexa
