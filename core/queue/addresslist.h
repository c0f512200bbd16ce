#pragma once

#include "platform/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

enum class ListState
{
    Waiting,
    Saving,
    Saved,
    Failed,
};

// One address of the list and what became of it.
struct ListEntry
{
    std::string address;
    std::string title; // once the page has said it
    ListState state = ListState::Waiting;
    int percent = 0;       // while saving: of the whole job
    std::string savedPath; // when saved: the file in the output folder
    std::string reason;    // when failed: what went wrong, as the user reads it
};

// The addresses the windows save one after another, in the user's order.
// Plain values: the windows show it, the run changes it, the file keeps it.
class AddressList
{
public:
    const std::vector<ListEntry>& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    ListEntry& at(std::size_t index) { return m_entries.at(index); }
    const ListEntry& at(std::size_t index) const { return m_entries.at(index); }

    // Adds at the end those of `addresses` the list does not hold unsaved
    // (one saved before may be saved again); how many it added.
    std::size_t add(const std::vector<std::string>& addresses);
    // Removes an entry; the one being saved stays. Whether it went.
    bool remove(std::size_t index);
    // The failed ones wait again.
    void tryFailedAgain();
    void clearSaved();

    std::optional<std::size_t> nextWaiting() const;
    std::size_t count(ListState state) const;

private:
    std::vector<ListEntry> m_entries;
};

// The list as its file holds it (JSON: the addresses, titles, what became
// of each), and back. An entry that was being saved when the program ended
// waits again: its download is taken up where it stopped.
std::string ListFileText(const AddressList& list);
[[nodiscard]] Result<AddressList> ReadListFileText(std::string_view text);

// The list kept in `path`, written whole or not at all at every change.
struct LoadedList
{
    AddressList list;
    // The file was there but could not be read: the user is told.
    bool damaged = false;
    // A damaged file was set aside under this name (empty: none was).
    std::string setAsideAs;
};
LoadedList LoadAddressList(const std::string& path);
[[nodiscard]] Status SaveAddressList(const std::string& path, const AddressList& list);

// "addresses.json" in the preferences folder.
std::string AddressListPath(const std::string& preferencesFolder);

} // namespace clipvane
