#pragma once

#include "platform/nativehandle.h"
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clipvane::platform {

// A file this process alone writes: created new or emptied, never through a
// symbolic link, and locked against other openers until it is closed. Writes
// are gathered in a small buffer: a download may write thousands of small
// chunks, and a system call each would cost more than the network.
class ExclusiveFile
{
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Fails with "Cannot create file "<path>". <reason>".
    Status create(const std::string& path);
    // Opens the file to go on writing after its first `keep` bytes (what
    // lies beyond them is cut off); made when it is not there. Errors as
    // create's.
    Status openToContinue(const std::string& path, std::int64_t keep);
    // Writes every byte or says why not (possibly only when the buffer goes
    // to the disk, at a later write or at close).
    Status write(const char* data, std::size_t size);
    // Succeeds when everything written reached the file.
    Status close();
    // What the buffer holds to the file now: a record that names bytes as
    // written may be kept only once they are.
    Status flush();

private:
    // Every byte to the file at once, or why not: each system's own.
    Status writeThrough(const char* data, std::size_t size);

    NativeHandle m_file = kNoHandle;
    std::string m_buffer;
};

// Writes a whole file with the given mode; errors as ExclusiveFile's.
Status WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode);

// Writes a whole file beside `path` under a temporary name, then renames it
// into place: whoever looks finds the old file or the new one, never a part
// of it, and a failed write leaves the old one as it was. Whatever stood at
// `path` (a file, a link) is replaced, never followed. Errors as
// ExclusiveFile's, naming `path`.
Status ReplaceFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);

// Moves a file, also to another file system (copy, then remove). An existing
// target is never replaced. On failure the source stays as it was and no
// partial target is left; the failure's text is the system's reason.
Status MoveFile(const std::string& from, const std::string& to);

// Puts `from` in the place of `to` (same file system), replacing it.
Status ReplaceFileWith(const std::string& from, const std::string& to);

// Renames a file or folder within its file system. An existing target is
// never replaced. The failure's text is the system's reason.
Status RenameEntry(const std::string& from, const std::string& to);

// What a file being copied into place is called beside its target until it
// is whole: no half-copied file ever stands under the target's own name.
inline constexpr const char* kPartSuffix = ".clipvane-part";

// Whether a failure was the disk (or the user's share of it) being full.
bool IsDiskFull(const Failure& failure);
// What the system calls a full disk: "No space left on device".
std::string DiskFullText();

// Whether names of files follow Windows' rules here (its refused
// characters, its device names, no trailing dot or blank).
bool FileNamesFollowWindowsRules();

// Up to `limit` bytes from the start of a file; empty when it cannot be read.
std::string ReadFilePrefix(const std::string& path, std::size_t limit);

// Removes a file; the result is deliberately not reported.
void DeleteFile(const std::string& path);

// The size of a file (not followed if a link); -1 when there is none.
std::int64_t FileSize(const std::string& path);

// When a file (not followed if a link) was last written, in seconds since
// 1970 (UTC); nothing when there is no such file.
std::optional<std::int64_t> ModifiedTime(const std::string& path);

// The names of the files (not folders, not links) in a folder.
std::vector<std::string> FileNamesIn(const std::string& folder);

} // namespace clipvane::platform
