#pragma once

#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace clipvane {

// What a download leaves beside its file while it runs, so that the next
// job of the same page takes it up where it stopped (a crash, a closed
// program, a power cut) instead of starting over: whose it was, and the
// version of the file the server named.
struct ResumeJournal
{
    std::string key;       // the page's address, as the user gave it
    std::string validator; // the answer's strong ETag, else its Last-Modified
    std::int64_t length = 0;
    // Of a segmented stream's track: the pieces whole in the file, whose
    // bytes `length` counts; 0 for a single file, where `length` is the
    // whole file's.
    std::int64_t pieces = 0;
};

// "<file>.resume".
std::string JournalPathOf(const std::string& file);

// The journal beside `file`; nothing when there is none or it is damaged.
std::optional<ResumeJournal> ReadJournal(const std::string& file);
[[nodiscard]] Status WriteJournal(const std::string& file, const ResumeJournal& journal);

// How a server names the version of what it sent, for If-Range: a strong
// ETag, else the Last-Modified date; empty when it names none (a weak ETag
// may not ask for a range).
std::string ValidatorOf(const std::optional<std::string>& etag,
                        const std::optional<std::string>& lastModified);

// How much of `file` a job of `key` may keep: its bytes, when the journal
// beside it is that page's, names a version, and the file is shorter than
// the whole; else 0 (and the file starts over).
std::int64_t KeptBytes(const std::string& file, const std::string& key);

// A stopped download waits while jobs of other pages run: their work file
// is one, so each page's part is set aside beside it, as
// "part-<the page's name>.<the work file's extension>" with its journal,
// and put back in place when a job of its page comes again. The work file
// (and its journal) in place after this is `key`'s part or nothing of
// another page's.
void SwapInPartOf(const std::string& workFile, const std::string& key);
// Removes the parts set aside in `folder` that nothing has written for
// `maxAgeSeconds` before `now` (seconds since 1970).
void ExpireSetAsideParts(const std::string& folder, std::int64_t now, std::int64_t maxAgeSeconds);
inline constexpr std::int64_t kSetAsidePartSeconds = std::int64_t{7} * 24 * 3600; // a week

} // namespace clipvane
