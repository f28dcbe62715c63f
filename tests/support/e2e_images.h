// Images and signature files shared by the end-to-end tests.
#pragma once

#include <cstdint>
#include <string>

#include "pe_builder.h"

namespace vexa_test {

// The 11,264-byte console image of the documented complete run.
ImageLayout ConsoleImageLayout();
std::string ConsoleImage();
std::string ConsoleSignatures();

// A sample for the signature maker: its entry point at 1000h holds the
// code `hex`, the whole of its section's virtual size; ImageBase 400000h
// (PE32) or 140000000h (PE32+), SizeOfImage 2000h.
std::string EntryCodeImage(std::uint16_t machine, const std::string& hex, bool pe32_plus);
// Such a sample for x86, as PE32.
std::string X86Sample(const std::string& hex);

// Entry-point code of samples for the signature maker, 32 bytes each: two
// builds of one start-up routine, which differ in addresses and a stack
// size, and an unpacking loop that is no build of it.
inline constexpr const char* kSampleBuild1 =
    "55 8B EC 6A FF 68 00 10 40 00 E8 10 00 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58";
inline constexpr const char* kSampleBuild2 =
    "55 8B EC 6A FF 68 80 11 40 00 E8 F0 01 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 68";
inline constexpr const char* kSampleOther =
    "60 BE 00 10 40 00 8D BE 00 F0 FF FF 57 83 CD FF EB 10 90 90 90 90 90 90 8A 06 46 88 07 47 01 DB";

}  // namespace vexa_test
