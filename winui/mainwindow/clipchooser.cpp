/*
 * Shows a modal list of the clips one page holds and returns the address of the one the user
 * picks. The constructor builds the controls with OK disabled and starts a background read of the
 * page; when the listing arrives, showListing fills the list, remembers each clip's address by row
 * and enables OK. OK or a double-click calls choose, which copies the chosen row's address into
 * m_chosen and ends the modal loop. The destructor raises the stop flag that the read was handed,
 * so a read still running can end early.
 */
#include "winui/mainwindow/clipchooser.h"

#include "core/job/jobcontroller.h"
#include "platform/windows/wide.h"
#include "winui/common/controls.h"

#include <cmath>
#include <cstdio>

namespace clipvane::winui {

namespace {

const char* kindText(PageClip::Kind kind)
{
    // Any value outside the four kinds falls through to the empty string after the switch.
    switch (kind) {
    case PageClip::Kind::File:
        return "Video file";
    case PageClip::Kind::Hls:
        return "HLS stream";
    case PageClip::Kind::Dash:
        return "DASH stream";
    case PageClip::Kind::Player:
        return "Player page";
    }
    return "";
}

} // namespace

std::string ClipLine(const PageClip& clip, bool main)
{
    std::string line = kindText(clip.kind);
    // Only a size with both sides known is shown; a zero or negative side leaves it out.
    if (clip.width > 0 && clip.height > 0)
        line += ", " + std::to_string(clip.width) + "x" + std::to_string(clip.height);
    if (clip.seconds >= 0) {
        // Rounded to whole seconds first, so 59.6 s reads "1:00".
        const long long total = std::llround(clip.seconds);
        char length[32];
        // One hour or more gets hours: 3725 s gives "1:02:05"; below that, 125 s gives "2:05".
        if (total >= 3600)
            std::snprintf(length, sizeof length, "%lld:%02lld:%02lld", total / 3600,
                          total / 60 % 60, total % 60);
        else
            std::snprintf(length, sizeof length, "%lld:%02lld", total / 60, total % 60);
        line += std::string(", ") + length;
    }
    line += ", from " + clip.from + ": " + clip.address;
    if (main)
        line += "  (saved by default)";
    return line;
}

ClipChooser::ClipChooser(Executor& executor, const std::string& pageAddress) : m_reader(executor)
{
    createFrame("ClipChooser", "Clips on this page", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 560, 240);
    HWND window = handle();
    AddControl(window, L"STATIC", "Reading the page...", SS_NOPREFIX | SS_ENDELLIPSIS, 9, 9, 542,
               13, ClipStatus, InterfaceFont());
    AddControl(window, L"LISTBOX", "",
               WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 9, 28, 542,
               170, ClipList, InterfaceFont(), WS_EX_CLIENTEDGE);
    // Wide enough for an address of any length to be scrolled to.
    ::SendMessageW(control(ClipList), LB_SETHORIZONTALEXTENT, 4000, 0);
    AddControl(window, L"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON | WS_DISABLED, 395, 207, 75,
               23, OkButton, InterfaceFont());
    AddControl(window, L"BUTTON", "Cancel", WS_TABSTOP, 476, 207, 75, 23, CancelButton,
               InterfaceFont());

    // The page is read off the window's thread: a slow site never holds it.
    m_reader.start([this, pageAddress] { return ListPageClips(pageAddress, &m_stop); },
                   [this](ClipListing& listing) { Guarded([&] { showListing(listing); }); });
}

ClipChooser::~ClipChooser()
{
    // The body runs before the members are destroyed, and m_reader, declared last, goes first; so
    // the flag is already set when it waits for its thread.
    m_stop = 1; // the reader goes after this, waiting for its thread
}

void ClipChooser::showListing(const ClipListing& listing)
{
    m_listed = true;
    HWND status = control(ClipStatus);
    // No clips: the status shows the listing's own message, or the general link error if it has
    // none, and OK stays disabled as it was created.
    if (listing.clips.empty()) {
        SetText(status, !listing.message.empty() ? listing.message : JobController::kLinkError);
        return;
    }
    SetText(status, listing.title.empty()
                        ? std::string("Choose the clip to save:")
                        : "Choose the clip of \"" + listing.title + "\" to save:");
    HWND list = control(ClipList);
    for (std::size_t i = 0; i < listing.clips.size(); ++i) {
        ::SendMessageW(
            list, LB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(
                platform::windows::Wide(ClipLine(listing.clips[i], i == listing.main)).c_str()));
        // m_addresses grows row by row with the list box, so a row index is also an index here.
        m_addresses.push_back(listing.clips[i].address);
    }
    // A main index past the end selects the first clip instead.
    const std::size_t current = listing.main < listing.clips.size() ? listing.main : 0;
    ::SendMessageW(list, LB_SETCURSEL, current, 0);
    ::EnableWindow(control(OkButton), TRUE);
    ::SetFocus(list);
}

void ClipChooser::choose()
{
    const auto row = ::SendMessageW(control(ClipList), LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR (-1) when no row is selected; that, or a row with no stored
    // address, leaves the dialog open.
    if (row < 0 || static_cast<std::size_t>(row) >= m_addresses.size())
        return;
    m_chosen = m_addresses[static_cast<std::size_t>(row)];
    endModal();
}

void ClipChooser::command(int id, int code, HWND control)
{
    // A double-click on a row chooses it just like OK; Cancel and every other id go to
    // DialogWindow.
    if (id == OkButton || (id == ClipList && code == LBN_DBLCLK))
        choose();
    else
        DialogWindow::command(id, code, control);
}

} // namespace clipvane::winui
