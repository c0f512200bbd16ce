/*
 * Writes, replaces, moves and inspects files on Windows, taking paths in the program's form and
 * turning them into wide strings. ExclusiveFile keeps one handle that no one else may open and
 * that is never reached through a link. Its openers and its destructor each call close, which
 * flushes before closing. Whole-file writers share one chunked write loop. ReplaceFileAtomically
 * writes a flushed temporary and renames it over the target, and MoveFile copies and then renames
 * when the target is on another drive. Failures carry the system's text and the number that
 * windows::ErrorNumberOf gives for the error.
 */
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/windows/wide.h"

#include <cerrno>
#include <random>
#include <windows.h>
// Windows names two of its own functions as ours; ours are meant here.
#undef MoveFile
#undef DeleteFile

namespace clipvane::platform {

namespace {

using windows::SystemFailure;
using windows::WidePath;

// The message names the path, and the error number lets callers such as IsDiskFull test the kind
// of failure.
Failure cannotCreate(const std::string& path, DWORD error)
{
    return {"Cannot create file \"" + path + "\". " + windows::SystemText(error),
            windows::ErrorNumberOf(error)};
}

Failure writeError(DWORD error)
{
    return {"Stream write error: " + windows::SystemText(error), windows::ErrorNumberOf(error)};
}

// Turns the stored NativeHandle back into the HANDLE that create or openToContinue stored in it.
HANDLE Handle(NativeHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// 0, or the error that stopped it.
DWORD writeAll(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        // Each WriteFile count must fit a DWORD, so writes go in pieces of at most 256 MiB; 600
        // MiB goes as 256, 256 and 88.
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr))
            return ::GetLastError();
        // A write that succeeds but moves no bytes would loop forever, so it is reported as a full
        // disk.
        if (written == 0)
            return ERROR_DISK_FULL;
        data += written;
        size -= written;
    }
    return 0;
}

HANDLE createForWriting(const std::wstring& path, DWORD share, DWORD disposition)
{
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ExclusiveFile::~ExclusiveFile()
{
    (void)close();
}

namespace {

// The file opened for us alone (no other opener until it is closed), never
// through a link; INVALID_HANDLE_VALUE with the system's error when not.
HANDLE OpenOwn(const std::string& path, DWORD disposition, DWORD& error)
{
    const std::wstring wide = WidePath(path);
    if (windows::IsLink(wide)) {
        error = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    // A share mode of 0 keeps every other opener out until the handle is closed.
    const HANDLE file = createForWriting(wide, 0, disposition);
    // 0 tells the caller the file opened.
    error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    return file;
}

} // namespace

Status ExclusiveFile::create(const std::string& path)
{
    (void)close();
    DWORD error = 0;
    const HANDLE file = OpenOwn(path, CREATE_ALWAYS, error);
    if (file == INVALID_HANDLE_VALUE)
        return cannotCreate(path, error);
    m_file = reinterpret_cast<NativeHandle>(file);
    return {};
}

// OPEN_ALWAYS creates the file if it is missing. The pointer then moves to `keep` and SetEndOfFile
// cuts the file there, so later writes continue at that point. Keeping 4096 bytes of a 10000-byte
// file leaves 4096 and writes from there, and a `keep` past the end lengthens the file.
Status ExclusiveFile::openToContinue(const std::string& path, std::int64_t keep)
{
    (void)close();
    DWORD error = 0;
    const HANDLE file = OpenOwn(path, OPEN_ALWAYS, error);
    if (file == INVALID_HANDLE_VALUE)
        return cannotCreate(path, error);
    LARGE_INTEGER at{};
    at.QuadPart = keep;
    // The handle is closed here, before m_file is set, so a failed open leaves the object closed.
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
        error = ::GetLastError();
        ::CloseHandle(file);
        return cannotCreate(path, error);
    }
    m_file = reinterpret_cast<NativeHandle>(file);
    return {};
}

// Writes straight to the handle held since create or openToContinue.
Status ExclusiveFile::writeThrough(const char* data, std::size_t size)
{
    if (const DWORD error = writeAll(Handle(m_file), data, size); error != 0)
        return writeError(error);
    return {};
}

Status ExclusiveFile::close()
{
    if (m_file == kNoHandle)
        return {};
    // A failed flush is the error reported, ahead of any error from CloseHandle.
    Status result = flush();
    if (!::CloseHandle(Handle(m_file)) && result.ok())
        result = writeError(::GetLastError());
    // Cleared whatever happened, so a second close, or the destructor after close, does nothing.
    m_file = kNoHandle;
    return result;
}

Status WriteWholeFile(const std::string& path, const std::string& bytes, unsigned /*mode*/)
{
    const std::wstring wide = WidePath(path);
    if (windows::IsLink(wide))
        return cannotCreate(path, ERROR_ACCESS_DENIED);
    // FILE_SHARE_READ lets others read the file while it is written, but not write to it.
    const HANDLE file = createForWriting(wide, FILE_SHARE_READ, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return cannotCreate(path, ::GetLastError());
    const DWORD error = writeAll(file, bytes.data(), bytes.size());
    // The handle is closed even after a failed write, and the write's error is reported ahead of
    // the close's.
    const bool closed = ::CloseHandle(file);
    if (error != 0)
        return writeError(error);
    if (!closed)
        return writeError(::GetLastError());
    return {};
}

Status ReplaceFileAtomically(const std::string& path, const std::string& bytes, unsigned /*mode*/)
{
    std::random_device random;
    // The temporary sits beside the target, so the rename stays on one volume. CREATE_NEW fails
    // rather than reuse a name that already exists.
    const std::string temporary = path + "." + std::to_string(random() % 1000000) + ".part";
    const std::wstring wideTemporary = WidePath(temporary);
    const HANDLE file = createForWriting(wideTemporary, 0, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE)
        return cannotCreate(path, ::GetLastError());
    DWORD error = writeAll(file, bytes.data(), bytes.size());
    // On the disk before the name points at it.
    if (error == 0 && !::FlushFileBuffers(file))
        error = ::GetLastError();
    if (!::CloseHandle(file) && error == 0)
        error = ::GetLastError();
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk.
    if (error == 0 && !::MoveFileExW(wideTemporary.c_str(), WidePath(path).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    // The temporary is removed after any failure, and the error is reported against the target's
    // path.
    if (error != 0) {
        ::DeleteFileW(wideTemporary.c_str());
        return cannotCreate(path, error);
    }
    return {};
}

Status RenameEntry(const std::string& from, const std::string& to)
{
    // With no flags the rename fails if `to` exists or lies on another volume.
    if (!::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0))
        return SystemFailure(::GetLastError());
    return {};
}

Status ReplaceFileWith(const std::string& from, const std::string& to)
{
    if (!::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return SystemFailure(::GetLastError());
    return {};
}

Status MoveFile(const std::string& from, const std::string& to)
{
    const std::wstring source = WidePath(from);
    const std::wstring target = WidePath(to);
    // Without MOVEFILE_COPY_ALLOWED this is only a rename, and across drives it fails with
    // ERROR_NOT_SAME_DEVICE, which leads to the copy below.
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE)
        return SystemFailure(error);
    // Another drive: copied beside the target under a name of its own, then
    // renamed into place, so that no half-copied file ever stands under the
    // target's name, and none is left when the copy fails (Windows' own
    // copying move leaves what it wrote of a file on a full disk).
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return SystemFailure(ERROR_FILE_EXISTS);
    const std::wstring part = WidePath(to + kPartSuffix);
    ::DeleteFileW(part.c_str()); // a copy cut short by a crash
    DWORD failed = 0;
    // The copy refuses an existing part file, and the rename does not replace one, so an existing
    // target is never overwritten. The source is deleted only after the target is in place.
    if (!::CopyFileExW(source.c_str(), part.c_str(), nullptr, nullptr, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS) ||
        !::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        failed = ::GetLastError();
    if (failed != 0) {
        ::DeleteFileW(part.c_str());
        return SystemFailure(failed);
    }
    ::DeleteFileW(source.c_str());
    return {};
}

bool IsDiskFull(const Failure& failure)
{
    // Holds only for failures whose errorNumber is in the C library's numbering, as ErrorNumberOf
    // supplies it.
    return failure.errorNumber == ENOSPC;
}

bool FileNamesFollowWindowsRules()
{
    return true;
}

std::string DiskFullText()
{
    // The C library's words, which ffmpeg prints too: the converter's report
    // is where this is looked for.
    return ErrorText(ENOSPC);
}

void DeleteFile(const std::string& path)
{
    (void)::DeleteFileW(WidePath(path).c_str());
}

std::int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    // Folders and reparse points give -1, as a missing file does.
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &facts) ||
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return -1;
    // Joins the two 32-bit halves; for example, high 1 and low 5 give 4294967301.
    return (static_cast<std::int64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
}

namespace {

// FILETIME counts 100 ns from 1601; the program counts seconds from 1970.
std::int64_t SecondsSince1970(const FILETIME& time)
{
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // For example, ticks of 116444736000000000 are 11644473600 seconds after 1601, which is 0
    // here.
    return ticks / 10000000 - 11644473600LL;
}

} // namespace

std::optional<std::int64_t> ModifiedTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &facts) ||
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    return SecondsSince1970(facts.ftLastWriteTime);
}

std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::string pattern = folder;
    // An empty folder leaves the pattern "*", which searches the current folder.
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(WidePath(pattern + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Folders, "." and ".." among them, and reparse points are left out, so only plain files
        // are listed.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.push_back(windows::Narrow(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::string ReadFilePrefix(const std::string& path, std::size_t limit)
{
    // Sharing read and write lets this read a file that another handle is still writing.
    const HANDLE file =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        DWORD n = 0;
        // Reads in pieces of at most 16 MiB. The loop stops at the end of the file or on an error
        // and keeps what it has read.
        const DWORD want = limit - got > 0x1000000 ? 0x1000000 : static_cast<DWORD>(limit - got);
        if (!::ReadFile(file, bytes.data() + got, want, &n, nullptr) || n == 0)
            break;
        got += n;
    }
    ::CloseHandle(file);
    // A file that cannot be opened and an empty file both give an empty string.
    bytes.resize(got);
    return bytes;
}

} // namespace clipvane::platform
