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

}  // namespace vexa_test
