/*
 * Finds this program's folders under the XDG rules and prepares them, and wraps folder checks and
 * changes in POSIX calls. The home folder comes from HOME, else from the password file. Base
 * folders come from XDG variables only when these hold absolute paths, and the desktop comes from
 * user-dirs.dirs. Settings stay beside the executable when this user may write there, else they go
 * to the user's config folder, which is created on request. PreparePrivateFolder creates a work
 * folder and refuses one that is a link, not a folder or someone else's, and it makes the folder
 * mode 0700.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace clipvane::platform {

namespace {

// Empty means no override. When set, it holds a trailing slash and ExecutableFolder returns it as
// it is.
std::string g_executableFolderOverride;

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// A path of "/" alone is kept, so the root never becomes empty.
std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The home folder without its trailing "/": $HOME, else the password file's.
std::string home()
{
    // A relative or empty HOME is ignored.
    if (const char* set = std::getenv("HOME"); set && set[0] == '/')
        return withoutSlash(set);
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return withoutSlash(entry->pw_dir);
    // "/" is the last resort when neither source gives a home folder.
    return "/";
}

// A base folder of the XDG rules: the variable when it names an absolute
// path, else the default under the home folder.
std::string xdgBase(const char* variable, const char* underHome)
{
    if (const char* set = std::getenv(variable); set && set[0] == '/')
        return withoutSlash(set);
    return home() + "/" + underHome;
}

// The folder user-dirs.dirs names for `key` ("DESKTOP"), as xdg-user-dirs
// writes it: XDG_DESKTOP_DIR="$HOME/Desktop"; empty when it names none.
std::string userDir(const std::string& key)
{
    std::ifstream file(xdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    const std::string prefix = "XDG_" + key + "_DIR=";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        // Surrounding quotes are removed.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // For example, "$HOME/Desktop" becomes the home folder followed by "/Desktop".
        if (value.rfind("$HOME", 0) == 0)
            value = home() + value.substr(5);
        // A value that is still not absolute is skipped, and the search goes on with later lines.
        if (!value.empty() && value.front() == '/')
            return withoutSlash(value);
    }
    return {};
}

} // namespace

std::string ExecutableFolder()
{
    if (!g_executableFolderOverride.empty())
        return g_executableFolderOverride;
    // readlink writes no terminating zero, so the string is cut to the returned length.
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return "./";
    path.resize(static_cast<std::size_t>(n));
    // For example, "/opt/clipvane/bin/clipvane" gives "/opt/clipvane/bin/".
    return withSlash(path.substr(0, path.rfind('/')));
}

void SetExecutableFolderForTests(const std::string& folder)
{
    g_executableFolderOverride = folder.empty() ? std::string() : withSlash(folder);
}

std::string SettingsFolder()
{
    std::string beside = ExecutableFolder();
    // As the effective user: what this process may really do.
    if (::faccessat(AT_FDCWD, beside.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return beside;
    return UserConfigFolder();
}

std::string UserConfigFolder()
{
    // Each ancestor is created with mode 0700, and existing ones just make mkdir fail. The last
    // pass, at the final slash, creates the clipvane folder itself.
    std::string own = xdgBase("XDG_CONFIG_HOME", ".config") + "/clipvane/";
    for (std::size_t i = 1; i < own.size(); ++i)
        if (own[i] == '/')
            ::mkdir(own.substr(0, i).c_str(), 0700);
    return own;
}

std::string HelpPage()
{
    std::string beside = ExecutableFolder() + "help.htm";
    struct stat st
    {
    };
    if (::stat(beside.c_str(), &st) == 0)
        return beside;
    // When neither file exists, the path beside the executable is still returned.
    const std::string shared = ExecutableFolder() + "../share/clipvane/help.htm";
    return ::stat(shared.c_str(), &st) == 0 ? shared : beside;
}

std::string DesktopFolder()
{
    const std::string named = userDir("DESKTOP");
    // Without an entry in user-dirs.dirs, the desktop is "Desktop" in the home folder.
    return named.empty() ? home() + "/Desktop" : named;
}

std::string HomeFolder()
{
    return withSlash(home());
}

std::string CacheFolder()
{
    return withSlash(xdgBase("XDG_CACHE_HOME", ".cache"));
}

std::string DataFolder()
{
    return withSlash(xdgBase("XDG_DATA_HOME", ".local/share"));
}

std::string ToolFolderParent()
{
    return DataFolder();
}

std::string WorkFolderParent()
{
    return CacheFolder();
}

std::string ShortPath(const std::string& path)
{
    // On this system a path needs no conversion, so it is returned unchanged; the same holds for
    // the two functions below.
    return path;
}

std::string ProgramPathFrom(const std::string& text)
{
    return text;
}

std::string PathForDisplay(const std::string& path)
{
    return path;
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderWritable(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<std::uint64_t> FreeBytes(const std::string& folder)
{
    struct statvfs disk
    {
    };
    if (::statvfs(folder.c_str(), &disk) != 0)
        return std::nullopt;
    // f_bavail counts the blocks an unprivileged user may still use, and each is f_frsize bytes
    // long.
    return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

void CreateFolder(const std::string& path)
{
    (void)::mkdir(path.c_str(), 0777);
}

void MakeCurrentFolder(const std::string& path)
{
    (void)::chdir(path.c_str());
}

std::vector<std::string> SubfolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Links and entries whose type is unknown are resolved with fstatat, which follows links,
        // so a link to a folder is listed.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st
            {
            };
            isFolder = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

Status PreparePrivateFolder(const std::string& path)
{
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();

    // The parent (the user's cache folder) may not exist on a fresh account.
    if (const auto slash = bare.rfind('/'); slash != std::string::npos && slash > 0) {
        const std::string parent = bare.substr(0, slash);
        // Creates each ancestor of the folder in turn, shortest first. Failures are ignored here,
        // because the mkdir below reports what matters.
        for (std::size_t i = 1; i <= parent.size(); ++i) {
            if (i == parent.size() || parent[i] == '/')
                (void)::mkdir(parent.substr(0, i).c_str(), 0700);
        }
    }

    // An existing entry is accepted here and then checked below.
    if (::mkdir(bare.c_str(), 0700) != 0 && errno != EEXIST)
        return Failure{
            "The temporary folder \"" + path + "\" cannot be created. " + ErrorText(errno), errno};

    struct stat st
    {
    };
    if (::lstat(bare.c_str(), &st) != 0)
        return Failure{"The temporary folder \"" + path + "\" cannot be used. " + ErrorText(errno),
                       errno};
    // lstat sees the link itself, so the folder is never used through a link.
    if (S_ISLNK(st.st_mode))
        return Failure{
            "The temporary folder \"" + path +
            "\" is a symbolic link. Clipvane does not use it; remove the link and start again."};
    if (!S_ISDIR(st.st_mode))
        return Failure{
            "The temporary folder \"" + path +
            "\" is not a folder. Clipvane does not use it; remove the file and start again."};
    if (st.st_uid != ::geteuid())
        return Failure{
            "The temporary folder \"" + path +
            "\" belongs to another user. Clipvane does not use it; remove it and start again."};
    // A mode other than exactly 0700 is corrected instead of refused.
    if ((st.st_mode & 0777) != 0700 && ::chmod(bare.c_str(), 0700) != 0)
        return Failure{"The temporary folder \"" + path + "\" cannot be made private. " +
                           ErrorText(errno),
                       errno};
    return {};
}

std::string ErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace clipvane::platform
