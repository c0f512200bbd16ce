/*
 * Finds browser programs for the page engine on Windows and manages the temporary folders it runs
 * in. Candidates come first from the App Paths registry entries of the current user and then of
 * the machine, then from fixed install folders under both Program Files folders and the local
 * application data folder. Paths may repeat, and none of the fixed ones is checked for existence
 * here. The temporary-folder functions work under the user's temporary folder: one makes a new
 * folder with a random name, another removes folders with a given prefix that have not been
 * written for a given time, and both rely on RemoveFolderTree.
 */
#include "platform/browserengine.h"
#include "platform/windows/wide.h"

#include <random>
#include <shlobj.h>
#include <windows.h>

namespace clipvane::platform {

namespace {

// The program an App Paths key names (its default value), or nothing.
std::string appPath(HKEY root, const wchar_t* program)
{
    const std::wstring key =
        std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
    wchar_t value[MAX_PATH * 2] = {};
    // RegGetValueW takes the buffer size in bytes, not in characters.
    DWORD size = sizeof value;
    if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    // RegGetValueW returns REG_SZ values terminated, so the wide string stops at the end of the
    // stored path.
    std::wstring path(value);
    // Some installers quote the path.
    if (path.size() > 1 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return windows::ProgramPath(path);
}

std::string shellFolder(int id)
{
    wchar_t path[MAX_PATH] = {};
    if (::SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return {};
    return windows::ProgramPath(path);
}

} // namespace

std::vector<std::string> BrowserEngineCandidates()
{
    std::vector<std::string> found;
    // Edge first: every Windows since 10 has it, kept up to date by the system.
    for (const wchar_t* program : {L"msedge.exe", L"chrome.exe"}) {
        // The current user's entry comes before the machine's, so a per-user install is tried
        // first.
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            if (std::string path = appPath(root, program); !path.empty())
                found.push_back(std::move(path));
        }
    }
    const std::string x86 = shellFolder(CSIDL_PROGRAM_FILESX86);
    const std::string native = shellFolder(CSIDL_PROGRAM_FILES);
    const std::string local = shellFolder(CSIDL_LOCAL_APPDATA);
    // A 32-bit program sees the 64-bit Program Files under this name only.
    wchar_t w6432[MAX_PATH] = {};
    // The return is the length without the terminator when the value fits, or the size needed when
    // it does not, so a length of MAX_PATH or more means nothing usable was read.
    const DWORD w6432Length = ::GetEnvironmentVariableW(L"ProgramW6432", w6432, MAX_PATH);
    const std::string native64 =
        w6432Length > 0 && w6432Length < MAX_PATH ? windows::ProgramPath(w6432) : std::string();
    // In a 64-bit process, native64 and native can name the same folder, so the same candidate may
    // appear twice.
    for (const std::string& folder : {x86, native64, native}) {
        if (!folder.empty())
            found.push_back(folder + "/Microsoft/Edge/Application/msedge.exe");
    }
    // The local application data folder is searched for this browser too, since it can be
    // installed per user.
    for (const std::string& folder : {native64, native, x86, local}) {
        if (!folder.empty())
            found.push_back(folder + "/Google/Chrome/Application/chrome.exe");
    }
    return found;
}

const char* MissingBrowserEngineMessage()
{
    return "Error: This page plays its video only in a browser, and neither Microsoft Edge nor "
           "Google Chrome was found. Install one of them and try again.";
}

bool BrowserSandboxPossible()
{
    return true;
}

namespace {

// The user's temporary folder, with a "/" after it; empty when there is none.
std::string temporaryPlace()
{
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW returns the length without the terminator, or the size needed when the buffer
    // is too small, so a length above MAX_PATH counts as no folder.
    if (length == 0 || length > MAX_PATH)
        return {};
    std::string folder = windows::ProgramPath(std::wstring_view(base, length));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

void RemoveOldTemporaryFolders(const std::string& prefix, int seconds)
{
    const std::string place = temporaryPlace();
    if (place.empty())
        return;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts 100-nanosecond ticks, so multiplying the seconds by 10,000,000 gives the
    // limit in the same units; for example, 3600 seconds is 36,000,000,000 ticks.
    const unsigned long long limit = static_cast<unsigned long long>(seconds) * 10000000ULL;
    std::vector<std::string> old;
    WIN32_FIND_DATAW entry{};
    HANDLE search =
        ::FindFirstFileW((windows::WidePath(place) + windows::Wide(prefix) + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Only real folders qualify; a junction or link that matches the prefix is left alone, so
        // its target is never removed.
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        // The names are only collected here and removed after the search handle is closed, so
        // nothing is deleted while its listing is still being walked.
        if (folder && ticks(now) > ticks(entry.ftLastWriteTime) + limit)
            old.push_back(place + windows::Narrow(entry.cFileName));
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    // The user's own temporary folder holds only the user's folders.
    for (const std::string& path : old)
        RemoveFolderTree(path);
}

Result<std::string> MakeTemporaryFolder(const std::string& prefix)
{
    const std::string folder = temporaryPlace();
    if (folder.empty())
        return windows::SystemFailure(::GetLastError());
    std::random_device random;
    // Up to 16 random names are tried; only a name that already exists leads to another attempt,
    // and any other error ends the attempts at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The remainder gives up to nine decimal digits after the prefix.
        const std::string path = folder + prefix + std::to_string(random() % 1000000000U);
        // The user's own temporary folder is private to the user already.
        if (::CreateDirectoryW(windows::WidePath(path).c_str(), nullptr))
            return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return windows::SystemFailure(::GetLastError());
    }
    return windows::SystemFailure(ERROR_ALREADY_EXISTS);
}

void RemoveFolderTree(const std::string& path)
{
    // An empty path is ignored rather than turned into a search pattern of its own.
    if (path.empty())
        return;
    const std::wstring wide = windows::WidePath(path);
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW((wide + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // . and .. name the folder itself and its parent, which must not be descended into.
            if (name == L"." || name == L"..")
                continue;
            const std::string inner = path + "/" + windows::Narrow(name);
            const std::wstring innerWide = windows::WidePath(inner);
            // A read-only entry cannot be deleted until that attribute is cleared.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(innerWide.c_str(),
                                     entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            // A junction or a link is removed as itself, never followed.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveFolderTree(inner);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(innerWide.c_str());
            else
                ::DeleteFileW(innerWide.c_str());
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(wide.c_str());
}

} // namespace clipvane::platform
