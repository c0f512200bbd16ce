/*
 * Keeps a small JSON journal beside a work file, at the file's name plus ".resume", recording the
 * page key, a validator, the length and, for HLS, the count of whole pieces. Before a file's bytes
 * are taken up, the reading functions check its journal. A work file whose journal names another
 * page is set aside beside it as "part-<hash of that page>", journal included. It is moved back
 * when that page is downloaded again, and parts older than a given age are deleted.
 */
#include "core/download/resumejournal.h"

#include "core/base/blanks.h"
#include "core/base/stablehash.h"
#include "platform/files.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace clipvane {

namespace {

// Shared by PartPathOf and ExpireSetAsideParts, so every name made as a part is also found as one.
constexpr const char* kPartPrefix = "part-";

// A page's address as a file name: the same on every system and every run.
std::string KeyHash(const std::string& key)
{
    StableHash hash;
    hash.add(key);
    return hash.hex();
}

// "<folder>/part-<name>.<extension of the work file>".
std::string PartPathOf(const std::string& workFile, const std::string& key)
{
    // "dl/work.mp4" with key K becomes "dl/part-<hash of K>.mp4". A name with no slash gets no
    // folder, and one with no dot gets no extension. Only dots in the file name count, not dots in
    // the folder.
    const auto slash = workFile.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : workFile.substr(0, slash + 1);
    const std::string name = workFile.substr(folder.size());
    const auto dot = name.find_last_of('.');
    return folder + kPartPrefix + KeyHash(key) +
           (dot == std::string::npos ? std::string() : name.substr(dot));
}

// Moves a file and its journal, the journal last: a part is never left
// with another's journal.
void MoveWithJournal(const std::string& from, const std::string& to)
{
    // The destination's journal goes first, so a failed move cannot leave that journal describing
    // the file that came before. If the file exists but cannot be moved, its journal is deleted
    // rather than moved; a source with no file moves only its journal.
    platform::DeleteFile(JournalPathOf(to));
    if (platform::FileSize(from) >= 0 && !platform::ReplaceFileWith(from, to)) {
        platform::DeleteFile(JournalPathOf(from));
        return;
    }
    if (!platform::ReplaceFileWith(JournalPathOf(from), JournalPathOf(to)))
        platform::DeleteFile(JournalPathOf(from));
}

} // namespace

std::string JournalPathOf(const std::string& file)
{
    return file + ".resume";
}

std::optional<ResumeJournal> ReadJournal(const std::string& file)
{
    const nlohmann::json read = nlohmann::json::parse(
        platform::ReadFilePrefix(JournalPathOf(file), std::size_t{16} * 1024), nullptr, false);
    if (!read.is_object())
        return std::nullopt;
    ResumeJournal journal;
    journal.key = read.value("key", "");
    journal.validator = read.value("validator", "");
    const auto length = read.find("length");
    // At most 16 KiB is read, and a parse error yields a discarded value rather than an exception.
    // A missing or non-integer length refuses the journal.
    if (length == read.end() || !length->is_number_integer())
        return std::nullopt;
    journal.length = length->get<std::int64_t>();
    const auto pieces = read.find("pieces");
    if (pieces != read.end()) {
        // WriteJournal writes pieces only when positive, so a value of 0 or less refuses the
        // journal.
        if (!pieces->is_number_integer() || pieces->get<std::int64_t>() <= 0)
            return std::nullopt;
        journal.pieces = pieces->get<std::int64_t>();
    }
    if (journal.key.empty() || journal.length <= 0)
        return std::nullopt;
    return journal;
}

Status WriteJournal(const std::string& file, const ResumeJournal& journal)
{
    nlohmann::json written = {
        {"key", journal.key}, {"validator", journal.validator}, {"length", journal.length}};
    if (journal.pieces > 0)
        written["pieces"] = journal.pieces;
    // Whole or not at all: a journal cut in half would be no journal.
    return platform::ReplaceFileAtomically(JournalPathOf(file), written.dump(), 0600);
}

std::string ValidatorOf(const std::optional<std::string>& etag,
                        const std::optional<std::string>& lastModified)
{
    // After trimming, an ETag counts only when it is quoted on both ends: "\"abc\"" is kept, while
    // W/"abc" falls back to the trimmed Last-Modified, or to empty when there is none.
    std::string tag = etag ? TrimmedBlanks(*etag) : std::string();
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"')
        return tag;
    return lastModified ? TrimmedBlanks(*lastModified) : std::string();
}

std::int64_t KeptBytes(const std::string& file, const std::string& key)
{
    if (key.empty())
        return 0;
    const std::optional<ResumeJournal> journal = ReadJournal(file);
    // Here a journal with a piece count belongs to an HLS file and is refused, as is one with an
    // empty validator.
    if (!journal || journal->key != key || journal->validator.empty() || journal->pieces != 0)
        return 0;
    const std::int64_t size = platform::FileSize(file);
    // Only a file that is partly written is taken up. A file of size 0, or one as long as the
    // journal's length or longer, gives 0.
    return size > 0 && size < journal->length ? size : 0;
}

void SwapInPartOf(const std::string& workFile, const std::string& key)
{
    // Runs even for an empty key, so a file left by another page is always set aside first.
    if (const std::optional<ResumeJournal> journal = ReadJournal(workFile);
        journal && journal->key != key)
        MoveWithJournal(workFile, PartPathOf(workFile, journal->key));
    if (key.empty())
        return;
    const std::string own = PartPathOf(workFile, key);
    // Either the file or the journal alone is enough to bring the part back.
    if (platform::FileSize(own) >= 0 || platform::FileSize(JournalPathOf(own)) >= 0)
        MoveWithJournal(own, workFile);
}

void ExpireSetAsideParts(const std::string& folder, std::int64_t now, std::int64_t maxAgeSeconds)
{
    for (const std::string& name : platform::FileNamesIn(folder)) {
        if (name.rfind(kPartPrefix, 0) != 0)
            continue;
        // A ".resume" name, 7 characters, maps back to its part's path, so a part and its journal
        // are judged and deleted together whichever is listed.
        const std::string path = folder + name;
        // A part and its journal go together, by the later of their times.
        const std::string part = name.size() > 7 && name.compare(name.size() - 7, 7, ".resume") == 0
                                     ? path.substr(0, path.size() - 7)
                                     : path;
        // A missing time counts as 0, so a lone part or lone journal is judged by the one that
        // exists.
        const std::int64_t written =
            std::max(platform::ModifiedTime(part).value_or(0),
                     platform::ModifiedTime(JournalPathOf(part)).value_or(0));
        if (now - written > maxAgeSeconds) {
            platform::DeleteFile(part);
            platform::DeleteFile(JournalPathOf(part));
        }
    }
}

} // namespace clipvane
