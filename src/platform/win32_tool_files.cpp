// The companion programs' streams and file names on Windows. File names go
// through the process's code page, as the A functions of the file layer
// take them (vexa-sigmake's manifest makes that UTF-8). The conversions are
// the system's own, which replace what they cannot convert; the narrow
// conversions of std::filesystem would throw instead.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/tool_files.h"

namespace vexa {

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::filesystem::path PathOfName(const std::string& name) {
    if (name.empty() || name.size() > 0x7FFFFFFFu) return std::filesystem::path();
    const int size = static_cast<int>(name.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    if (wide_size <= 0) return std::filesystem::path();
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, &wide[0], wide_size);
    return std::filesystem::path(wide);
}

std::string NameOfPath(const std::filesystem::path& path) {
    // The separators change before the conversion: in a double-byte code
    // page a 5Ch byte may be the second half of a character.
    std::wstring wide = path.native();
    for (wchar_t& c : wide) {
        if (c == L'\\') c = L'/';
    }
    if (wide.empty() || wide.size() > 0x7FFFFFFFu) return std::string();
    const int size = static_cast<int>(wide.size());
    const int narrow_size = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (narrow_size <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &narrow[0], narrow_size, nullptr, nullptr);
    return narrow;
}

}  // namespace vexa
