/*
 * Converts between the program's UTF-8 and the UTF-16 that Windows calls take, shapes paths for
 * wide calls and back, tells links from other reparse points, and turns Windows error codes into
 * text and errno values. Wide and Narrow underlie the rest: WidePath and ProgramPath convert the
 * text and then swap separators, and SystemFailure pairs SystemText with ErrorNumberOf.
 */
#include "platform/windows/wide.h"

#include <cerrno>
#include <windows.h>

namespace clipvane::platform::windows {

// Measures, then fills: the first call, given no buffer, returns the UTF-16 length. Empty input
// returns early because the converter fails on a length of zero.
std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

// The mirror of Wide: measured, then filled, with no terminating null since the length is passed.
std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length = ::WideCharToMultiByte(
        CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(),
                          length, nullptr, nullptr);
    return narrow;
}

// Example: "C:/clips/a.avi" becomes "C:\clips\a.avi" and, being under 240 units, is returned as it
// is.
std::wstring WidePath(const std::string& path)
{
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // Short paths as they are: some calls (and wine) take the plain form
    // more kindly, and it is what a user would type.
    constexpr std::size_t kPlainLimit = 240;
    // A path already in the long form is left as it is, whatever its length.
    if (wide.size() < kPlainLimit || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // The long form is taken as it is written: Windows no longer folds
    // doubled separators, "." or ".." in it, so the path is made whole first.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // Given no buffer, GetFullPathNameW returns the size needed, null included. A result of 0
    // means the call failed, and the converted path is returned unchanged.
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    // The second call returns the characters written, without the null. A count not below the
    // buffer size means the needed size changed between the calls, and the plain path is used
    // instead.
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    // A drive path "X:\..." takes the "\\?\" prefix. A UNC path "\\host\share\..." becomes
    // "\\?\UNC\host\share\...", its two leading backslashes dropped.
    if (full.size() > 2 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    // Any other form is returned as the full path, without a prefix.
    return full;
}

// Takes "\\?\UNC\" (8 characters) or "\\?\" (4) off the front, converts to UTF-8 and turns each
// backslash into "/". Example: "\\?\C:\a\b" gives "C:/a/b".
std::string ProgramPath(std::wstring_view path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path.remove_prefix(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path.remove_prefix(4);
    std::string narrow = Narrow(path);
    for (char& c : narrow)
        if (c == '\\')
            c = '/';
    return narrow;
}

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Only a reparse point can be a link, so a missing file, or one without that attribute, is not
    // one.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    WIN32_FIND_DATAW found{};
    // For a reparse point, FindFirstFileW reports the reparse tag in dwReserved0.
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true; // unreadable: taken for the worse
    ::FindClose(search);
    // Symlink and mount point (junction) tags count as links; any other tag is taken for what it
    // seems.
    return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
           found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

std::string SystemText(unsigned long code)
{
    wchar_t* text = nullptr;
    // FormatMessageW allocates the buffer itself, hence the pointer-to-pointer cast, and LocalFree
    // releases it; inserts are ignored because no arguments are supplied.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
        0, nullptr);
    std::string sentence;
    if (length > 0 && text)
        sentence = Narrow(std::wstring_view(text, length));
    if (text)
        ::LocalFree(text);
    // System sentences end with CR LF and sometimes a space, which are trimmed off.
    while (!sentence.empty() &&
           (sentence.back() == '\n' || sentence.back() == '\r' || sentence.back() == ' '))
        sentence.pop_back();
    // A code with no system text gives, for code 1234, "Windows error 1234".
    return sentence.empty() ? "Windows error " + std::to_string(code) : sentence;
}

int ErrorNumberOf(unsigned long code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    // Any code not listed maps to EIO.
    default:
        return EIO;
    }
}

Failure SystemFailure(unsigned long code)
{
    return {SystemText(code), ErrorNumberOf(code)};
}

} // namespace clipvane::platform::windows
