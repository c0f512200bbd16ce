/*
 * Finds the folders the program uses on Windows: beside the executable, the user's roaming and
 * local data, the profile, the desktop, the Windows folder and its drive. It also answers
 * questions about paths kept with forward slashes. The folder finders return paths that end in
 * '/', except DesktopFolder, and fall back to local data, the profile or fixed defaults when the
 * shell gives nothing. Writability is tested by creating a hidden probe that is deleted on close.
 * PreparePrivateFolder uses that test after it creates a folder and checks that it is not a link
 * or a file.
 */
#include "platform/folders.h"
#include "platform/windows/wide.h"

#include <cstring>
#include <random>
#include <shlobj.h>
#include <windows.h>

namespace clipvane::platform {

namespace {

using windows::ProgramPath;
using windows::WidePath;

// Set by SetExecutableFolderForTests; empty means ExecutableFolder asks Windows.
std::string g_executableFolderOverride;

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// A folder the shell knows by its number, as the program keeps paths.
std::string shellFolder(int id)
{
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes the shell create the folder if it is missing. Any failure returns an
    // empty string, which callers replace with a fallback.
    if (::SHGetFolderPathW(nullptr, id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) !=
        S_OK)
        return {};
    return withSlash(ProgramPath(path));
}

std::string localData()
{
    const std::string folder = shellFolder(CSIDL_LOCAL_APPDATA);
    return folder.empty() ? HomeFolder() : folder;
}

std::string windowsFolder()
{
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(path, MAX_PATH);
    // 0 means the call failed and MAX_PATH or more means the buffer was too small; both give the
    // fixed default.
    if (length == 0 || length >= MAX_PATH)
        return "C:/Windows/";
    return withSlash(ProgramPath(std::wstring_view(path, length)));
}

// Starts past "C:/". For "C:/a/b" it creates "C:/a" and then "C:/a/b", and a level that already
// exists just fails without effect.
void makeFolders(const std::string& path)
{
    // Each level in turn; the drive ("C:") and a share's name are there already.
    for (std::size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::CreateDirectoryW(WidePath(path.substr(0, i)).c_str(), nullptr);
}

} // namespace

std::string ExecutableFolder()
{
    if (!g_executableFolderOverride.empty())
        return g_executableFolderOverride;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "./";
        // A full buffer means the name was cut short, so the buffer doubles and the call is
        // repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string program = ProgramPath(path);
    // Keeps everything before the last '/', dropping the program's file name.
    return withSlash(program.substr(0, program.rfind('/')));
}

void SetExecutableFolderForTests(const std::string& folder)
{
    g_executableFolderOverride = folder.empty() ? std::string() : withSlash(folder);
}

std::string SettingsFolder()
{
    // The folder beside the program is used while it can be written to; otherwise the per-user one
    // is used.
    std::string beside = ExecutableFolder();
    if (FolderWritable(beside))
        return beside;
    return UserConfigFolder();
}

std::string UserConfigFolder()
{
    std::string roaming = shellFolder(CSIDL_APPDATA);
    if (roaming.empty())
        roaming = localData();
    std::string own = roaming + "Clipvane/";
    // Creates the folder and its parents on every call, so the path returned exists unless
    // creation failed.
    makeFolders(own);
    return own;
}

std::string HelpPage()
{
    return ExecutableFolder() + "help.htm";
}

std::string DesktopFolder()
{
    const std::string desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
    // Removes the trailing slash that shellFolder added.
    return desktop.empty() ? std::string() : desktop.substr(0, desktop.size() - 1);
}

std::string HomeFolder()
{
    const std::string profile = shellFolder(CSIDL_PROFILE);
    return profile.empty() ? std::string("C:/") : profile;
}

std::string CacheFolder()
{
    return localData();
}

std::string DataFolder()
{
    return localData();
}

std::string ToolFolderParent()
{
    const std::string system = windowsFolder();
    return FolderWritable(system) ? system : localData();
}

std::string WorkFolderParent()
{
    // The first three characters of the Windows folder, for example "C:/" from "C:/Windows/".
    const std::string root = windowsFolder().substr(0, 3);
    return FolderWritable(root) ? root : localData();
}

std::string ShortPath(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    // With no buffer the call returns the length needed, counting the null. The second call
    // returns the characters written without it, for example 12 and then 11.
    const DWORD length = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0)
        return path;
    std::wstring shortened(length, L'\0');
    const DWORD written = ::GetShortPathNameW(wide.c_str(), shortened.data(), length);
    // Any failure, or a result that no longer fits, returns the path unchanged.
    if (written == 0 || written >= length)
        return path;
    shortened.resize(written);
    return ProgramPath(shortened);
}

std::string ProgramPathFrom(const std::string& text)
{
    std::string path = text;
    // Only backslashes change; nothing else in the path is rewritten.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string PathForDisplay(const std::string& path)
{
    std::string shown = path;
    for (char& c : shown)
        if (c == '/')
            c = '\\';
    return shown;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    // False for folders; FolderExists below is true only for them.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderWritable(const std::string& path)
{
    // Windows' rights are lists, not bits: the one sure answer is to try.
    if (!FolderExists(path))
        return false;
    std::random_device random;
    const std::string probe =
        withSlash(path) + ".clipvane-write-test-" + std::to_string(random() % 1000000);
    // CREATE_NEW never opens an existing file, and FILE_FLAG_DELETE_ON_CLOSE removes the probe
    // when the handle closes.
    const HANDLE file =
        ::CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

std::optional<std::uint64_t> FreeBytes(const std::string& folder)
{
    ULARGE_INTEGER available{};
    // The folder is passed with a trailing slash, and the count is the space open to this user,
    // which can be less than the volume's free space.
    if (!::GetDiskFreeSpaceExW(WidePath(withSlash(folder)).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

void CreateFolder(const std::string& path)
{
    (void)::CreateDirectoryW(WidePath(path).c_str(), nullptr);
}

void MakeCurrentFolder(const std::string& path)
{
    (void)::SetCurrentDirectoryW(WidePath(path).c_str());
}

std::vector<std::string> SubfolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(WidePath(withSlash(folder) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = found.cFileName;
        // "." and ".." are skipped; unlike FileNamesIn, folders that are reparse points are
        // listed.
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            names.push_back(windows::Narrow(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

Status PreparePrivateFolder(const std::string& path)
{
    std::string bare = path;
    // Trailing slashes go, but never below three characters, so "C:/" stays whole.
    while (bare.size() > 3 && bare.back() == '/')
        bare.pop_back();
    // Parents first, because CreateDirectoryW makes only the last level.
    makeFolders(bare.substr(0, bare.rfind('/')));
    if (!::CreateDirectoryW(WidePath(bare).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        const DWORD error = ::GetLastError();
        return Failure{"The temporary folder \"" + path + "\" cannot be created. " +
                           windows::SystemText(error),
                       windows::ErrorNumberOf(error)};
    }
    // A folder that already existed reaches here too, and is checked like a new one.
    const DWORD attributes = ::GetFileAttributesW(WidePath(bare).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return Failure{"The temporary folder \"" + path + "\" cannot be used. " +
                           windows::SystemText(error),
                       windows::ErrorNumberOf(error)};
    }
    // A link to a folder has the directory attribute as well, so links are refused before that
    // test.
    if (windows::IsLink(WidePath(bare)))
        return Failure{
            "The temporary folder \"" + path +
            "\" is a symbolic link. Clipvane does not use it; remove the link and start again."};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failure{
            "The temporary folder \"" + path +
            "\" is not a folder. Clipvane does not use it; remove the file and start again."};
    // Existing is not enough; the folder must also accept a new file.
    if (!FolderWritable(bare))
        return Failure{"The temporary folder \"" + path + "\" cannot be used. " +
                       windows::SystemText(ERROR_ACCESS_DENIED)};
    return {};
}

std::string ErrorText(int errorNumber)
{
    // The C library's text for the number.
    return std::strerror(errorNumber);
}

} // namespace clipvane::platform
