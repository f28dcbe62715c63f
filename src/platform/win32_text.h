// Text and path conversions that the Windows twins share: UTF-8 to and
// from UTF-16, paths without a length limit, and the system's reasons.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace vexa {

std::string Utf8OfWide(const wchar_t* text, std::size_t length);
std::string Utf8OfWide(const wchar_t* text);
// A byte that begins no sequence stands for itself, so nothing is lost.
std::wstring WideOfUtf8(const std::string& text);
// The path whole, with backslashes, behind \\?\ (\\?\UNC\ for a share).
std::wstring LongPath(const std::string& path);
// The system's text for an error code, without its final full stop; a file
// or folder that is not there and a refused access in the C library's words.
std::string ReasonOf(DWORD error);

}  // namespace vexa
