#pragma once

#include "core/net/internet.h"
#include "core/source/pageclips.h"
#include "platform/executor.h"
#include "winui/common/dialogwindow.h"

#include <string>

namespace clipvane::winui {

// "Clips on this page": the clips a page holds, read on a thread of their own
// while the window stays live, one a line; the chosen one's address is what
// the user wants saved. Made for one page and shown once.
class ClipChooser : public DialogWindow
{
public:
    enum Control
    {
        ClipStatus = 100,
        ClipList,
        OkButton = IDOK,
        CancelButton = IDCANCEL,
    };

    ClipChooser(Executor& executor, const std::string& pageAddress);
    ~ClipChooser() override;

    // After it has closed: the clip chosen, or nothing.
    const std::string& chosenAddress() const { return m_chosen; }
    bool listed() const { return m_listed; }
    HWND control(int id) const { return ::GetDlgItem(handle(), id); }

protected:
    void command(int id, int code, HWND control) override;

private:
    void showListing(const ClipListing& listing);
    void choose();

    std::vector<std::string> m_addresses;
    std::string m_chosen;
    bool m_listed = false;
    StopFlag m_stop{0};
    BackgroundWork<ClipListing> m_reader;
};

// One clip as a line of the list: its kind, declared size and length, where
// the page names it, its address, and whether a job would take it.
std::string ClipLine(const PageClip& clip, bool main);

} // namespace clipvane::winui
