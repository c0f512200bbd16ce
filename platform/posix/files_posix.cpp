/*
 * Writes, replaces, moves and inspects files with POSIX calls. Every failure becomes a Failure
 * that carries the errno and its text. ExclusiveFile holds an exclusive flock on its descriptor
 * from open until close. ReplaceFileAtomically writes under a temporary name and renames it over
 * the target. MoveFile renames without replacing, and across file systems it copies under the
 * target's name plus kPartSuffix and renames that into place. Inspection skips symbolic links.
 */
#include "platform/files.h"
#include "platform/folders.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane::platform {

namespace {

Failure cannotCreate(const std::string& path, int error)
{
    return {"Cannot create file \"" + path + "\". " + ErrorText(error), error};
}

Failure writeError(int error)
{
    return {"Stream write error: " + ErrorText(error), error};
}

Failure systemFailure(int error)
{
    return {ErrorText(error), error};
}

} // namespace

// The result of close is dropped because a destructor cannot report it.
ExclusiveFile::~ExclusiveFile()
{
    (void)close();
}

// O_NOFOLLOW refuses a path that is a symbolic link. The non-blocking flock fails at once if
// another process holds the file. Only a regular file is truncated, so a device or FIFO path is
// opened as it is.
Status ExclusiveFile::create(const std::string& path)
{
    (void)close();
    // Emptied only once it is ours: an opener that is refused the lock must
    // not have cut the holder's file to nothing on its way.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return cannotCreate(path, errno);
    struct stat st
    {
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 ||
        (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        return cannotCreate(path, error);
    }
    m_file = fd;
    return {};
}

// Keeps the first `keep` bytes and places the write position at the end, so writing resumes there.
// A keep larger than the file extends it with zero bytes.
Status ExclusiveFile::openToContinue(const std::string& path, std::int64_t keep)
{
    (void)close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return cannotCreate(path, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, keep) != 0 ||
        ::lseek(fd, 0, SEEK_END) < 0) {
        const int error = errno;
        ::close(fd);
        return cannotCreate(path, error);
    }
    m_file = fd;
    return {};
}

// A write that returns 0 is reported as ENOSPC. Writing stops at the first failure, and the bytes
// already written stay in the file.
Status ExclusiveFile::writeThrough(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(m_file), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return writeError(n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// m_file is reset even when closing fails, so a second close returns success. A close error is
// reported only if flushing succeeded.
Status ExclusiveFile::close()
{
    if (m_file == kNoHandle)
        return {};
    Status result = flush();
    if (::close(static_cast<int>(m_file)) != 0 && result.ok()) // also releases the lock
        result = writeError(errno);
    m_file = kNoHandle;
    return result;
}

// open applies `mode` only when it creates the file, reduced by the umask. fchmod then sets
// exactly `mode`, also on a file that already existed.
Status WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return cannotCreate(path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return writeError(error);
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    if (::close(fd) != 0)
        return writeError(errno);
    return {};
}

// The temporary file sits beside the target in the same folder, so rename stays on one file system
// and swaps the name in one step. An existing target is replaced.
Status ReplaceFileAtomically(const std::string& path, const std::string& bytes, unsigned mode)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return cannotCreate(path, errno);
    // Closes the file and removes the temporary, so a failure never leaves a stray file. The
    // target is left untouched.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return cannotCreate(path, error);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // On the disk before the name points at it: a power cut must not leave
    // the new name on an empty file.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return cannotCreate(path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return cannotCreate(path, error);
    }
    return {};
}

namespace {

// 0 or the error number.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without the no-replace rename: test, then rename.
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

namespace {

// Another file system: copied beside the target under a name of its own,
// then renamed into place, so that no half-copied file ever stands under
// the target's name, and none is left when the copy fails.
Status copyThenRemove(const std::string& from, const std::string& to)
{
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0)
        return systemFailure(EEXIST);
    // The part file is cleared first, because O_EXCL below would otherwise refuse a part file left
    // by an earlier attempt.
    const std::string part = to + kPartSuffix;
    ::unlink(part.c_str()); // a copy cut short by a crash
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return systemFailure(errno);
    const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return systemFailure(error);
    }
    int problem = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = errno;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                problem = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        if (problem != 0)
            break;
    }
    if (problem == 0 && ::fsync(out) != 0)
        problem = errno;
    if (::close(out) != 0 && problem == 0)
        problem = errno;
    ::close(in);
    // renameNoReplace still fails with EEXIST if another file took the target's name during the
    // copy.
    if (problem == 0)
        problem = renameNoReplace(part, to);
    if (problem != 0) {
        ::unlink(part.c_str());
        return systemFailure(problem);
    }
    ::unlink(from.c_str());
    return {};
}

} // namespace

// Fails with EEXIST rather than overwrite an existing target.
Status RenameEntry(const std::string& from, const std::string& to)
{
    const int error = renameNoReplace(from, to);
    if (error == 0)
        return {};
    return systemFailure(error);
}

// Unlike RenameEntry, this replaces an existing target.
Status ReplaceFileWith(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return systemFailure(errno);
    return {};
}

// EXDEV means the two paths are on different file systems, so the move falls back to copying.
Status MoveFile(const std::string& from, const std::string& to)
{
    const int error = renameNoReplace(from, to);
    if (error == 0)
        return {};
    if (error == EXDEV)
        return copyThenRemove(from, to);
    return systemFailure(error);
}

bool IsDiskFull(const Failure& failure)
{
    // A full quota (EDQUOT) counts as a full disk.
    return failure.errorNumber == ENOSPC || failure.errorNumber == EDQUOT;
}

std::string DiskFullText()
{
    return ErrorText(ENOSPC);
}

bool FileNamesFollowWindowsRules()
{
    return false;
}

void DeleteFile(const std::string& path)
{
    (void)::unlink(path.c_str());
}

// -1 when the path is missing, a link or not a regular file; lstat does not follow links.
std::int64_t FileSize(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::int64_t> ModifiedTime(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtime);
}

// Only regular files are listed. "." and ".." are folders and links are not followed, so all three
// are left out.
std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return names;
    const int at = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st
        {
        };
        if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// Reads at most `limit` bytes, stopping early at end of file or on an error. A file that cannot be
// opened gives an empty string, the same result as an empty file.
std::string ReadFilePrefix(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

} // namespace clipvane::platform
