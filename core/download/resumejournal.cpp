#include "core/download/resumejournal.h"

#include "core/base/blanks.h"
#include "platform/files.h"

#include <nlohmann/json.hpp>

namespace clipvane {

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
    if (length == read.end() || !length->is_number_integer())
        return std::nullopt;
    journal.length = length->get<std::int64_t>();
    const auto pieces = read.find("pieces");
    if (pieces != read.end()) {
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
    if (!journal || journal->key != key || journal->validator.empty() || journal->pieces != 0)
        return 0;
    const std::int64_t size = platform::FileSize(file);
    return size > 0 && size < journal->length ? size : 0;
}

} // namespace clipvane
