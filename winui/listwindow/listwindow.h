#pragma once

#include "winui/common/nativewindow.h"

#include <functional>
#include <string>

namespace clipvane {
class AddressList;
class ListRun;
} // namespace clipvane

namespace clipvane::winui {

// The list window: the addresses to save one after another, what became
// of each, and the buttons that run and tidy the list. It shows the list
// and the run it is given; what to do with them is its host's.
class ListWindow : public NativeWindow
{
public:
    enum Control
    {
        sLabel1 = 100, // "Addresses to save:"
        sListView1,
        sLabel2, // "Speed limit:"
        sRateEdit1,
        sLabel3, // "2 of 5", "3 waiting"
        sStart1,
        sStopAfter1,
        sRemove1,
        sTryAgain1,
        sClearSaved1,
    };
    struct Host
    {
        std::function<void()> start;  // saves the waiting addresses
        std::function<void()> edited; // the user changed the list
    };

    ListWindow(AddressList& list, ListRun& run, Host host);

    // Shows the list again, whole, or one entry's percentage.
    void refresh();
    void refreshEntry(std::size_t index);

    // Handlers.
    void startList();
    void stopAfterThisOne();
    void removeChosen();
    void tryFailedAgain();
    void clearSaved();
    void applyRateLimit();

    HWND control(int id) const { return ::GetDlgItem(handle(), id); }
    // A cell's text, as the list view shows it.
    std::string cellText(int row, int column) const;
    void choose(int row, bool chosen);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void command(int id, int code, HWND control) override;
    void closeRequested() override { hide(); }

private:
    void fillRow(std::size_t index);
    void enableButtons();
    void sizeColumns();

    AddressList& m_list;
    ListRun& m_run;
    Host m_host;
};

} // namespace clipvane::winui
