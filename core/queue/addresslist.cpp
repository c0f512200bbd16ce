/*
 * Keeps the user's ordered list of addresses in memory and in a JSON file. AddressList changes
 * entries by index and by state, and the run walks it through nextWaiting. ListFileText and
 * ReadListFileText map it to and from version-1 JSON; an entry being saved is written as "saving"
 * and read back as waiting, and the percent is not kept. LoadAddressList treats a missing file as
 * an empty list and sets an unreadable one aside under a fresh name; SaveAddressList replaces the
 * file whole.
 */
#include "core/queue/addresslist.h"

#include "platform/files.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace clipvane {

namespace {

// A list longer than anyone pastes is no list of ours.
constexpr std::size_t kLargestListFile = std::size_t{16} * 1024 * 1024;

const char* NameOf(ListState state)
{
    switch (state) {
    case ListState::Saved:
        return "saved";
    case ListState::Failed:
        return "failed";
    case ListState::Saving:
        // StateNamed reads this name back as Waiting, so an interrupted save is picked up again
        // after a restart.
        return "saving"; // read back as waiting: the program ended during it
    case ListState::Waiting:
        break;
    }
    return "waiting";
}

std::optional<ListState> StateNamed(const std::string& name)
{
    if (name == "waiting" || name == "saving")
        return ListState::Waiting;
    if (name == "saved")
        return ListState::Saved;
    if (name == "failed")
        return ListState::Failed;
    return std::nullopt;
}

} // namespace

std::size_t AddressList::add(const std::vector<std::string>& addresses)
{
    std::size_t added = 0;
    for (const std::string& address : addresses) {
        if (address.empty())
            continue;
        // Only an unsaved copy blocks: Waiting, Saving or Failed. Entries pushed earlier in the
        // same call count too, so ["a", "a"] adds one.
        const bool held =
            std::any_of(m_entries.begin(), m_entries.end(), [&address](const ListEntry& e) {
                return e.address == address && e.state != ListState::Saved;
            });
        if (held)
            continue;
        ListEntry entry;
        entry.address = address;
        m_entries.push_back(std::move(entry));
        ++added;
    }
    return added;
}

bool AddressList::remove(std::size_t index)
{
    // An out-of-range index or the entry being saved is refused, and the list stays unchanged.
    if (index >= m_entries.size() || m_entries[index].state == ListState::Saving)
        return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void AddressList::tryFailedAgain()
{
    for (ListEntry& entry : m_entries)
        if (entry.state == ListState::Failed) {
            entry.state = ListState::Waiting;
            entry.reason.clear();
            // Reason and percent are cleared so the retried entry shows as plainly waiting.
            entry.percent = 0;
        }
}

void AddressList::clearSaved()
{
    // Erase-remove keeps the remaining entries in their order.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const ListEntry& e) { return e.state == ListState::Saved; }),
                    m_entries.end());
}

std::optional<std::size_t> AddressList::nextWaiting() const
{
    // The first waiting entry in list order, so addresses are saved in the order the user gave
    // them.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].state == ListState::Waiting)
            return i;
    return std::nullopt;
}

std::size_t AddressList::count(ListState state) const
{
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [state](const ListEntry& e) { return e.state == state; }));
}

std::string ListFileText(const AddressList& list)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const ListEntry& entry : list.entries()) {
        // Percent is not written; title, file and reason only when they hold text.
        nlohmann::json item = {{"address", entry.address}, {"state", NameOf(entry.state)}};
        if (!entry.title.empty())
            item["title"] = entry.title;
        if (!entry.savedPath.empty())
            item["file"] = entry.savedPath;
        if (!entry.reason.empty())
            item["reason"] = entry.reason;
        entries.push_back(std::move(item));
    }
    // Replaced where a title or a reason is not UTF-8: the file stays readable.
    return nlohmann::json{{"version", 1}, {"addresses", std::move(entries)}}.dump(
               2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

Result<AddressList> ReadListFileText(std::string_view text)
{
    // Parsed without exceptions: bad JSON gives a discarded value, which is no object, and fails
    // here just like a wrong version.
    const nlohmann::json read = nlohmann::json::parse(text, nullptr, false);
    if (!read.is_object() || read.value("version", 0) != 1)
        return Failure{"it is no list of addresses"};
    const auto entries = read.find("addresses");
    if (entries == read.end() || !entries->is_array())
        return Failure{"it holds no addresses"};
    AddressList list;
    // One bad entry fails the whole file, which the loader then sets aside as damaged.
    for (const nlohmann::json& item : *entries) {
        if (!item.is_object() || !item.contains("address") || !item["address"].is_string())
            return Failure{"an entry has no address"};
        // A missing state reads as the empty name, which StateNamed rejects.
        const auto state = StateNamed(item.value("state", std::string()));
        if (!state)
            return Failure{"an entry's state is unknown"};
        auto field = [&item](const char* name) {
            const auto at = item.find(name);
            return at != item.end() && at->is_string() ? at->get<std::string>() : std::string();
        };
        const std::string address = field("address");
        if (address.empty())
            return Failure{"an entry has no address"};
        // Each entry is added as waiting before its state is set, so the earlier entry decides: a
        // saved "a" followed by a waiting "a" keeps both, while a waiting "a" followed by a saved
        // "a" keeps only the first.
        if (list.add({address}) == 0)
            continue; // twice unsaved: once is enough
        ListEntry& entry = list.at(list.size() - 1);
        entry.state = *state;
        entry.title = field("title");
        // A file path is kept only for a saved entry and a reason only for a failed one; other
        // entries ignore those fields.
        if (entry.state == ListState::Saved)
            entry.savedPath = field("file");
        if (entry.state == ListState::Failed)
            entry.reason = field("reason");
    }
    return list;
}

LoadedList LoadAddressList(const std::string& path)
{
    LoadedList loaded;
    const std::int64_t size = platform::FileSize(path);
    // A negative size is taken as no file: an empty list, not marked damaged.
    if (size < 0)
        return loaded; // none yet
    std::string text;
    // A file larger than the cap is not read; the empty text then fails to parse and the file is
    // set aside as damaged.
    if (static_cast<std::uint64_t>(size) <= kLargestListFile)
        text = platform::ReadFilePrefix(path, kLargestListFile + 1);
    if (Result<AddressList> read = ReadListFileText(text); read) {
        loaded.list = std::move(read).value();
        return loaded;
    }
    // Kept for the user to look at, never written over.
    loaded.damaged = true;
    // Tries path.damaged, then path.damaged-2 and so on up to -999, taking the first name with no
    // file; the rename is tried once, and setAsideAs stays empty when it fails or every name is
    // taken.
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
        if (platform::FileSize(aside) >= 0)
            continue;
        if (platform::RenameEntry(path, aside))
            loaded.setAsideAs = aside;
        break;
    }
    return loaded;
}

Status SaveAddressList(const std::string& path, const AddressList& list)
{
    // The file is written with owner-only read and write permissions.
    return platform::ReplaceFileAtomically(path, ListFileText(list), 0600);
}

std::string AddressListPath(const std::string& preferencesFolder)
{
    // Plain concatenation: the folder must already end with a separator.
    return preferencesFolder + "addresses.json";
}

} // namespace clipvane
