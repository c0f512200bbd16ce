/*
 * Shows an AddressList in a report list view, with buttons that act on the list and on the
 * ListRun. The view's rows mirror the list by index: refresh brings every row into line,
 * refreshEntry one, and both end in enableButtons, which works out each button's state and the
 * status label from m_run and m_list. The editing commands change m_list and then call the host's
 * `edited` callback, without changing the rows themselves beyond unselecting those removed. The
 * speed-limit box is applied when it loses focus.
 */
#include "winui/listwindow/listwindow.h"

#include "core/net/ratelimit.h"
#include "core/queue/addresslist.h"
#include "core/queue/listrun.h"
#include "core/settings/preferences.h"
#include "platform/windows/wide.h"
#include "winui/common/controls.h"

#include <algorithm>
#include <commctrl.h>
#include <vector>

namespace clipvane::winui {

using platform::windows::Wide;

namespace {

void SetCell(HWND view, int row, int column, const std::string& text)
{
    // The wide copy lives until SendMessageW returns, since pszText points into it.
    std::wstring wide = Wide(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    ::SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

} // namespace

ListWindow::ListWindow(AddressList& list, ListRun& run, Host host)
    : m_list(list), m_run(run), m_host(std::move(host))
{
    createFrame("ListForm", "Address list",
                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                WS_EX_CONTROLPARENT, 520, 300);
    HWND window = handle();
    // Each label before what it names: a screen reader takes it as the name.
    AddControl(window, L"STATIC", "A&ddresses to save:", 0, 8, 8, 200, 13, sLabel1,
               InterfaceFont());
    HWND view = AddControl(window, WC_LISTVIEWW, "",
                           WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 8, 24,
                           504, 200, sListView1, InterfaceFont(), WS_EX_CLIENTEDGE);
    ::SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
    const wchar_t* headings[] = {L"Address", L"State"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(headings[i]);
        column.iSubItem = i;
        ::SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&column));
    }
    // Widths are set once the columns exist.
    sizeColumns();
    AddControl(window, L"STATIC", "Speed &limit:", 0, 8, 236, 64, 13, sLabel2, InterfaceFont());
    // The box starts with the speed limit now in the preferences; when it is empty, the cue banner
    // shows, even while the box has focus (TRUE).
    AddControl(window, L"EDIT", RateText(Preferences().rateLimit()), WS_TABSTOP | ES_AUTOHSCROLL,
               76, 232, 80, 21, sRateEdit1, InterfaceFont(), WS_EX_CLIENTEDGE);
    ::SendMessageW(control(sRateEdit1), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"none"));
    AddControl(window, L"STATIC", "", SS_NOPREFIX | SS_RIGHT, 300, 236, 204, 13, sLabel3,
               InterfaceFont());
    // The five buttons sit in one row at top 266, each 4 units after the last: 8 + 72 + 4 = 84, 84
    // + 124 + 4 = 212.
    struct Button
    {
        int id;
        const char* caption;
        int left;
        int width;
    };
    for (const Button& b :
         {Button{sStart1, "&Start", 8, 72}, Button{sStopAfter1, "Stop &after this one", 84, 124},
          Button{sRemove1, "&Remove", 212, 72}, Button{sTryAgain1, "&Try again", 288, 72},
          Button{sClearSaved1, "&Clear saved", 364, 84}})
        AddControl(window, L"BUTTON", b.caption, WS_TABSTOP | BS_PUSHBUTTON, b.left, 266, b.width,
                   25, b.id, InterfaceFont());
    // Called last, so rows and button states match the list as soon as the window is built.
    refresh();
}

void ListWindow::sizeColumns()
{
    // Widths are in layout units scaled at the present DPI, so this runs again after each DPI
    // change.
    HWND view = control(sListView1);
    ::SendMessageW(view, LVM_SETCOLUMNWIDTH, 0, scaled(300));
    ::SendMessageW(view, LVM_SETCOLUMNWIDTH, 1, scaled(180));
}

LRESULT ListWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* note = reinterpret_cast<const NMHDR*>(lParam);
        // A change of selection can change whether Remove is enabled. Every WM_NOTIFY is answered
        // with 0 without reaching the base handler.
        if (note->idFrom == sListView1 && note->code == LVN_ITEMCHANGED)
            enableButtons();
        return 0;
    }
    // The base handler runs first, so layOutAt has set the new DPI before sizeColumns scales the
    // widths.
    const LRESULT result = NativeWindow::handleMessage(message, wParam, lParam);
    if (message == WM_DPICHANGED)
        sizeColumns();
    return result;
}

void ListWindow::command(int id, int code, HWND /*control*/)
{
    switch (id) {
    case sStart1:
        startList();
        break;
    case sStopAfter1:
        stopAfterThisOne();
        break;
    case sRemove1:
        removeChosen();
        break;
    case sTryAgain1:
        tryFailedAgain();
        break;
    case sClearSaved1:
        clearSaved();
        break;
    case sRateEdit1:
        // The limit is applied only when focus leaves the box, not on each keystroke.
        if (code == EN_KILLFOCUS)
            applyRateLimit();
        break;
    default:
        break;
    }
}

// Extra rows are cut from the end, missing ones appended empty, then every row is filled. Rows
// keep their indexes, so a selection on a surviving row stays: with 5 rows and 3 entries, rows 4
// and 3 go and rows 0 to 2 keep their state.
void ListWindow::refresh()
{
    HWND view = control(sListView1);
    const auto rows = [view] {
        return static_cast<int>(::SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    };
    // The rows follow the list; the chosen rows stay chosen where they can.
    while (rows() > static_cast<int>(m_list.size()))
        ::SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(rows() - 1), 0);
    while (rows() < static_cast<int>(m_list.size())) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = rows();
        item.pszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    for (std::size_t i = 0; i < m_list.size(); ++i)
        fillRow(i);
    enableButtons();
}

void ListWindow::refreshEntry(std::size_t index)
{
    // An index outside the list or beyond the view's rows is skipped, but the buttons are still
    // worked out again.
    if (index < m_list.size() &&
        static_cast<LRESULT>(index) < ::SendMessageW(control(sListView1), LVM_GETITEMCOUNT, 0, 0))
        fillRow(index);
    enableButtons();
}

void ListWindow::fillRow(std::size_t index)
{
    // at() is bounds-checked; refresh and refreshEntry only pass indexes below the list's size.
    const ListEntry& entry = m_list.at(index);
    HWND view = control(sListView1);
    SetCell(view, static_cast<int>(index), 0, ListEntryName(entry));
    SetCell(view, static_cast<int>(index), 1, ListEntryStateText(entry));
}

std::string ListWindow::cellText(int row, int column) const
{
    // Text longer than the buffer comes back cut to what fits in 4096 wide characters.
    std::vector<wchar_t> text(4096);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    ::SendMessageW(control(sListView1), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return platform::windows::Narrow(text.data());
}

void ListWindow::choose(int row, bool chosen)
{
    LVITEMW item{};
    // stateMask limits the change to the selection bit, leaving the row's other states as they
    // are.
    item.stateMask = LVIS_SELECTED;
    item.state = chosen ? LVIS_SELECTED : 0;
    ::SendMessageW(control(sListView1), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

void ListWindow::enableButtons()
{
    const bool running = m_run.running();
    auto enable = [this](int id, bool on) { ::EnableWindow(control(id), on ? TRUE : FALSE); };
    // Start needs a waiting entry and no run going; Stop after this one needs a run that is not
    // already stopping.
    enable(sStart1, !running && m_list.nextWaiting().has_value());
    enable(sStopAfter1, running && !m_run.stopping());
    enable(sTryAgain1, m_list.count(ListState::Failed) > 0);
    enable(sClearSaved1, m_list.count(ListState::Saved) > 0);
    bool removable = false;
    HWND view = control(sListView1);
    // LVM_GETNEXTITEM from -1 starts at the first row and gives -1 when no selected row is left; a
    // selected row past the list's end also ends the scan. Remove is enabled if any selected entry
    // is not being saved.
    for (int row = -1;;) {
        row = static_cast<int>(
            ::SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0 || static_cast<std::size_t>(row) >= m_list.size())
            break;
        removable =
            removable || m_list.at(static_cast<std::size_t>(row)).state != ListState::Saving;
    }
    enable(sRemove1, removable);
    // While running, the label shows the place in the run; otherwise the waiting count, for
    // example "3 waiting".
    SetText(control(sLabel3), running
                                  ? ListPlaceText(m_run.number(), m_run.total())
                                  : std::to_string(m_list.count(ListState::Waiting)) + " waiting");
}

void ListWindow::startList()
{
    // With no start callback, Start does nothing.
    if (m_host.start)
        m_host.start();
}

void ListWindow::stopAfterThisOne()
{
    m_run.stopAfterThisOne();
    enableButtons();
}

void ListWindow::removeChosen()
{
    std::vector<int> rows;
    HWND view = control(sListView1);
    // All selected rows are collected before anything is removed, since each removal shifts the
    // indexes after it.
    for (int row = -1;;) {
        row = static_cast<int>(
            ::SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0)
            break;
        rows.push_back(row);
    }
    // From the last: the earlier ones keep their places.
    std::sort(rows.rbegin(), rows.rend());
    // With rows 1 and 3 selected, 3 goes first and then 1; removing 1 first would have moved the
    // old row 3 to 2. Each row is unselected before its entry is removed.
    for (const int row : rows) {
        choose(row, false);
        (void)m_list.remove(static_cast<std::size_t>(row));
    }
    if (m_host.edited)
        m_host.edited();
}

void ListWindow::tryFailedAgain()
{
    m_list.tryFailedAgain();
    if (m_host.edited)
        m_host.edited();
}

void ListWindow::clearSaved()
{
    m_list.clearSaved();
    if (m_host.edited)
        m_host.edited();
}

void ListWindow::applyRateLimit()
{
    // What was kept, as it reads: a text it could not read goes back.
    SetText(control(sRateEdit1), Preferences().keepTypedRateLimit(TextOf(control(sRateEdit1))));
}

} // namespace clipvane::winui
