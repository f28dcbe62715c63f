// Folder walking on Windows: the wide-character API throughout, with
// \\?\ paths so that no length limit applies, and every name converted
// between UTF-16 and UTF-8. A lone surrogate in a name, which UTF-16 names
// may hold, is kept as its three-byte form, so such a path still opens.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32_text.h"

namespace vexa {

// Turns UTF-16 units into UTF-8 bytes, joining surrogate pairs first. WideOfUtf8 is the way back,
// and the three-byte branches of the two must agree for lone surrogates to survive the round trip.
std::string Utf8OfWide(const wchar_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83Dh and DE00h give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of `i` keeps the low half from being written again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // A surrogate without its partner also ends up here: D800h becomes the bytes EDh A0h
            // 80h.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8OfWide(const wchar_t* text) { return Utf8OfWide(text, std::wcslen(text)); }

// The reverse; a byte that begins no sequence stands for itself (as the
// code point of that value), so that nothing is lost on the way.
std::wstring WideOfUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot begin a sequence: 80h to BFh are continuation bytes,
        // and C0h and C1h could only begin an overlong form.
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                             : lead >= 0xE0                 ? 3
                             : lead >= 0xC2                 ? 2
                                                            : 0;
        std::uint32_t c = length == 1   ? lead
                          : length == 2 ? lead & 0x1Fu
                          : length == 3 ? lead & 0x0Fu
                                        : lead & 0x07u;
        // A sequence cut off by the end of the text is not read past it; its first byte is taken
        // alone.
        if (length == 0 || i + length > text.size()) {
            length = 1;
            c = lead;
        } else {
            for (std::size_t k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                // Going back to length 1 means the byte that broke the sequence is looked at again
                // on its own: C3h 41h gives U+00C3 and then "A".
                if ((next & 0xC0u) != 0x80u) {
                    length = 1;
                    c = lead;
                    break;
                }
                // Each continuation byte adds six bits: E2h 82h ACh goes from 2h to 82h to 20ACh.
                c = (c << 6) | (next & 0x3Fu);
            }
        }
        // Code points past 16 bits are split into a pair: 0x1F600 leaves 0xF600, whose upper bits
        // give D83Dh and lower ten bits DE00h.
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // A surrogate value decoded from three bytes passes through unchanged, which restores
            // the lone unit that Utf8OfWide wrote.
            out += static_cast<wchar_t>(c);
        }
        i += length;
    }
    return out;
}

// The path as the system takes it without a length limit: whole, with
// backslashes, behind \\?\ (\\?\UNC\ for a share).
std::wstring LongPath(const std::string& path) {
    std::wstring wide = WideOfUtf8(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
    if (got == 0 || got >= needed) return wide;
    full.resize(got);
    for (wchar_t& ch : full) {
        if (ch == L'/') ch = L'\\';
    }
    // A device's name (NUL, CON, COM1) comes back as the device's own path,
    // which is long enough as it is and no file of a share.
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ReasonOf(DWORD error) {
    // The failures every run meets are worded as the C library words them,
    // so that a message is the same bytes on every platform.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        default: break;
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? Utf8OfWide(text, length) : "Error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

namespace {

EntryKind KindOfAttributes(DWORD attributes, bool follow) {
    // This test must come first: a junction carries both the reparse and the directory bit, and
    // would otherwise be listed as an ordinary folder.
    if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
    return EntryKind::File;
}

}  // namespace

std::vector<std::string> ArgumentList(int /*argc*/, char** /*argv*/) {
    std::vector<std::string> list;
    int count = 0;
    // The arguments come from the wide command line, not from argv, so characters outside the code
    // page survive. A failure gives an empty list, just as no arguments do.
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) return list;
    for (int i = 1; i < count; ++i) list.push_back(Utf8OfWide(args[i]));
    // The array and its strings are one block, released by a single call.
    LocalFree(args);
    return list;
}

namespace {

// What a device's own path (\\.\NUL) leads to: a character device, a
// pipe or another device, with no identity of a file.
bool InspectDevice(const std::wstring& wide, PathInfo& info, std::string& reason) {
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        reason = ReasonOf(error);
        info.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    info.kind = type == FILE_TYPE_CHAR   ? EntryKind::Device
                : type == FILE_TYPE_PIPE ? EntryKind::Fifo
                                         : EntryKind::Other;
    info.device = 0;
    info.inode = 0;
    return true;
}

}  // namespace

bool InspectPath(const std::string& path, bool follow, PathInfo& info, std::string& reason) {
    // No file has a name with a NUL byte (a list may hold one); the system
    // would take the characters before it for the path.
    info.missing = false;
    if (path.find('\0') != std::string::npos) {
        reason = ReasonOf(ERROR_FILE_NOT_FOUND);
        info.missing = true;
        return false;
    }
    const std::wstring wide = LongPath(path);
    if (wide.rfind(L"\\\\.\\", 0) == 0) return InspectDevice(wide, info, reason);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        // A pattern that matched nothing is left as a name, which no file
        // can have: it is not found, not an invalid name.
        const DWORD error = GetLastError();
        const bool pattern = path.find_first_of("*?") != std::string::npos;
        reason = ReasonOf(error == ERROR_INVALID_NAME && pattern ? ERROR_FILE_NOT_FOUND : error);
        info.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                       error == ERROR_BAD_NET_NAME;
        return false;
    }
    info.kind = KindOfAttributes(data.dwFileAttributes, follow);
    info.device = 0;
    info.inode = 0;
    if (info.kind == EntryKind::Link) return true;
    // The identity of what the path leads to, for telling folders apart;
    // opened for no access at all, so nothing is read or locked.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileInformationByHandle(handle, &about)) {
        info.device = about.dwVolumeSerialNumber;
        info.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
        info.kind = KindOfAttributes(about.dwFileAttributes, true);
    }
    CloseHandle(handle);
    return true;
}

bool ListFolder(const std::string& path, std::vector<DirectoryEntry>& entries, std::string& reason) {
    entries.clear();
    std::wstring pattern = LongPath(path);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    // The basic information level leaves out the short 8.3 names, which are not used here.
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;  // a root without entries
        reason = ReasonOf(error);
        return false;
    }
    do {
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
        DirectoryEntry entry;
        entry.name = Utf8OfWide(data.cFileName);
        // Taken from the search data alone, without opening the entry; a link is reported as Link
        // whatever it leads to.
        entry.kind = KindOfAttributes(data.dwFileAttributes, false);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &data));
    // FindNextFileW returns false both at the end and on an error. The code must be fetched before
    // FindClose, which may overwrite it. On an error the entries found so far stay in the list.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = ReasonOf(error);
        return false;
    }
    return true;
}

bool OpenFileAtPath(const std::string& path, bool follow, PlatformFile& file, std::string& reason) {
    // A folder opens with no handle of a file ("Access is denied"): it is
    // told as the other programs tell it.
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "Is a directory";
        return false;
    }
    const HANDLE handle = CreateFileW(
        LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    // Only files on a disk: no console, device or pipe, which could block.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        reason = "Not a regular file";
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.open = true;
    return true;
}

std::string InstalledDataFile(const std::string& name) {
    std::wstring buffer(32768, L'\0');
    const DWORD got = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    // A result that fills the whole buffer means that the path was cut, so it is refused.
    if (got == 0 || got >= buffer.size()) return "";
    buffer.resize(got);
    const std::size_t slash = buffer.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return "";
    // Only the part before the last separator is converted: C:\Vexa\vexa.exe gives C:\Vexa, then a
    // backslash and the name.
    return Utf8OfWide(buffer.c_str(), slash) + "\\" + name;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // GetConsoleMode succeeds only on a console, so a file or pipe gives false.
    if (err == nullptr || err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;
    // The progress line clears itself with an escape sequence.
    SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

bool AddressSpaceLimited() {
    // The address space of a 32-bit process is small, and a job object may
    // limit any process's memory: the room is always tried.
    return true;
}

std::size_t FreeFileSlots() {
    // Handles have no small limit of their own.
    return SIZE_MAX;
}

void WriteStandardError(std::string_view text) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // The same test as in StandardErrorIsTerminal chooses between the two ways of writing.
    if (GetConsoleMode(err, &mode)) {
        // A console shows UTF-16; a file or pipe gets the UTF-8 bytes.
        const std::wstring wide = WideOfUtf8(std::string(text));
        DWORD written = 0;
        WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        // WriteFile takes a 32-bit count, so long text goes in pieces of at most 256 MiB. After a
        // failure the rest is dropped without notice.
        const DWORD part = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(err, data, part, &written, nullptr) || written == 0) return;
        data += written;
        size -= written;
    }
}

}  // namespace vexa
