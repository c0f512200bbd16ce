/*
 * Finds candidate browser programs, says whether the browser's sandbox can be used, and makes and
 * clears temporary folders under TMPDIR or /tmp. Candidates are only listed, not tested: each name
 * is joined to each PATH folder in turn, with two fixed paths last, and the caller tries them in
 * that order. MakeTemporaryFolder makes folders with a caller's prefix. RemoveOldTemporaryFolders
 * later deletes folders with that prefix that this user owns and that have not changed for longer
 * than a given number of seconds.
 */
#include "platform/browserengine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane::platform {

std::vector<std::string> BrowserEngineCandidates()
{
    std::vector<std::string> found;
    // The headless shell first: a tenth of a browser's start-up, no window
    // system needed.
    for (const char* name : {"chromium-headless-shell", "chrome-headless-shell", "chromium",
                             "chromium-browser", "google-chrome", "google-chrome-stable"}) {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= folders.size()) {
            // Each PATH entry runs up to the next ':' or the end, so "/usr/bin::/bin" yields
            // "/usr/bin", skips the empty entry and yields "/bin". After the last entry, start
            // becomes size + 1 and the loop ends.
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            if (end > start)
                found.push_back(folders.substr(start, end - start) + "/" + name);
            start = end + 1;
        }
    }
    // Debian's wrapper scripts aside, the programs themselves.
    found.emplace_back("/usr/lib/chromium/chromium-headless-shell");
    found.emplace_back("/usr/lib/chromium/chromium");
    return found;
}

const char* MissingBrowserEngineMessage()
{
    return "Error: This page plays its video only in a browser. Install the browser engine (the "
           "package chromium-headless-shell) and try again.";
}

bool BrowserSandboxPossible()
{
    // The sandbox counts as possible only when the effective user is not root.
    return ::geteuid() != 0;
}

namespace {

std::string TemporaryPlace()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    return base && *base ? base : "/tmp";
}

} // namespace

void RemoveOldTemporaryFolders(const std::string& prefix, int seconds)
{
    const std::string place = TemporaryPlace();
    DIR* folder = ::opendir(place.c_str());
    if (!folder)
        return;
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        struct stat st
        {
        };
        std::string path = place;
        path += '/';
        path += name;
        // lstat keeps a link that carries the prefix from being followed. Folders owned by other
        // users are skipped, and age is measured from the last modification time.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime > seconds)
            old.push_back(path);
    }
    ::closedir(folder);
    // Deleted only after closedir, so the folder is not changed while it is being listed.
    for (const std::string& path : old)
        RemoveFolderTree(path);
}

Result<std::string> MakeTemporaryFolder(const std::string& prefix)
{
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700, so the pattern
    // string becomes the folder's path.
    std::string pattern = TemporaryPlace() + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        return Failure{"No temporary folder can be made. " + std::string(std::strerror(error)),
                       error};
    }
    return pattern;
}

void RemoveFolderTree(const std::string& path)
{
    if (path.empty())
        return;
    ::nftw(
        path.c_str(),
        [](const char* entry, const struct stat*, int type, struct FTW*) {
            // FTW_DEPTH visits a folder's contents before the folder itself, so rmdir finds it
            // empty. FTW_PHYS removes links without following them, and every error is ignored so
            // the walk goes on.
            if (type == FTW_DP)
                ::rmdir(entry);
            else
                ::unlink(entry);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace clipvane::platform
