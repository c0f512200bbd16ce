/*
 * Builds the main window, where one page address is typed and saved to an output folder in a
 * chosen format, and joins it to the job system, the address list and its window. The constructor
 * creates the controls, starts a one-second job timer and a startup timer, makes the job
 * controller, then the ListRun and ListWindow that share m_list, and a drop target for dragged
 * links. The deferred startup runs the first-run windows, applies "set.txt" and loads the saved
 * list; the destructor writes the settings back. Pasted or dropped text with several addresses
 * goes to the list; a single address goes into the field.
 */
#include "winui/mainwindow/mainwindow.h"

#include "core/base/blanks.h"
#include "core/base/error.h"
#include "core/base/messagetext.h"
#include "core/firstrun/firstrunsteps.h"
#include "core/job/jobcontroller.h"
#include "core/job/jobstartup.h"
#include "core/queue/addresstext.h"
#include "core/queue/listrun.h"
#include "core/settings/outputfolder.h"
#include "core/settings/preferences.h"
#include "core/settings/settingsfile.h"
#include "core/source/servicehosts.h"
#include "core/subtitles/subtitlemenu.h"
#include "platform/folders.h"
#include "platform/windows/wide.h"
#include "winui/about/aboutbox.h"
#include "winui/common/controls.h"
#include "winui/common/linkdrop.h"
#include "winui/firstrun/firstrunwindows.h"
#include "winui/listwindow/listwindow.h"
#include "winui/mainwindow/clipchooser.h"
#include "winui/mainwindow/windowjobview.h"
#include "winui/progress/progresswindow.h"

#include <commctrl.h>
#include <iterator>
#include <windowsx.h>

namespace clipvane::winui {

namespace {

constexpr COLORREF kSkyBlue = RGB(176, 206, 241);

// The Save as choices, in the order OutputFormat counts them.
constexpr const char* kFormats[] = {"AVI", "MP4", "Original", "MP3", "Sound (original)"};

} // namespace

// Applies "set.txt" to this window: the folder through the field (so its rule
// runs), the edges by moving the window at once.
class MainWindow::Settings : public SettingsTarget
{
public:
    explicit Settings(MainWindow& window) : m_window(window) {}
    void setOutputFolder(const std::string& folder) override { m_window.setOutputFolder(folder); }
    void setTop(std::int32_t top) override
    {
        // Only the top changes; the left is read back from where the window stands now.
        MoveFrameTo(m_window.handle(), frame().left, static_cast<int>(top));
    }
    void setLeft(std::int32_t left) override
    {
        MoveFrameTo(m_window.handle(), static_cast<int>(left), frame().top);
    }

private:
    // The window's current outer rectangle in screen coordinates; an empty rectangle if the call
    // fails.
    RECT frame() const
    {
        RECT place{};
        ::GetWindowRect(m_window.handle(), &place);
        return place;
    }
    MainWindow& m_window;
};

// The first-run windows come before the settings, each shown modally with
// the main window out of the way.
class MainWindow::FirstRun : public FirstRunHost
{
public:
    explicit FirstRun(MainWindow& window) : m_window(window) {}
    void hideMainWindow() override { m_window.hide(); }
    void showMainWindow() override { m_window.show(); }
    void showFirewallWindow() override
    {
        // The pointers are null until attachWindows gives them, and then that step is skipped.
        if (m_window.m_firewallProbe)
            m_window.m_firewallProbe->runModal(m_window.handle());
    }
    void showCodecWindow() override
    {
        if (m_window.m_codecOffer)
            m_window.m_codecOffer->runModal(m_window.handle());
    }

private:
    MainWindow& m_window;
};

MainWindow::MainWindow()
    : m_jobView(std::make_unique<WindowJobView>(*this)), m_jobTimer(m_executor),
      m_startupTimer(m_executor)
{
    createFrame("TForm1", kApplicationTitle,
                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                WS_EX_CONTROLPARENT, 408, 253, kSkyBlue);
    HWND window = handle();
    m_banner = LoadPicture(L"BANNER");
    m_startGlyph = LoadPicture(L"STARTGLYPH");
    m_helpGlyph = LoadPicture(L"HELPGLYPH");
    // A stock brush: the destructor deletes the three pictures but not this.
    m_fieldBrush = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));

    m_help.create(window, sSpeedButton2, "Help", 336, 8, 57, 49, m_helpGlyph,
                  SpeedButton::GlyphPlace::Above, false);
    // SizeToText fits the label to its text; the size given here is only a start.
    SizeToText(AddControl(window, L"STATIC", "MySpaceTV URL:", SS_NOPREFIX, 8, 72, 102, 13, sLabel1,
                          InterfaceFont(true)));
    HWND address = AddControl(window, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, 8, 88, 385, 21,
                              sEdit1, InterfaceFont(), WS_EX_CLIENTEDGE);
    ::SendMessageW(address, EM_SETLIMITTEXT, 0, 0); // no limit
    ::SetWindowSubclass(address, addressProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
    AddControl(window, L"STATIC", "Example: " + ExamplePageAddress(CurrentHosts()), SS_NOPREFIX, 8,
               112, 340, 13, sLabel2, InterfaceFont());
    m_start.create(window, sSpeedButton1, "Start", 280, 144, 113, 35, m_startGlyph,
                   SpeedButton::GlyphPlace::Left, true);
    SizeToText(AddControl(window, L"STATIC", "Save as:", SS_NOPREFIX, 8, 154, 52, 13, sLabel4,
                          InterfaceFont(true)));
    HWND formats = AddControl(window, L"COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                              64, 150, 121, 150, sComboBox1, InterfaceFont());
    for (const char* format : kFormats)
        ::SendMessageW(formats, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(platform::windows::Wide(format).c_str()));
    // The closed box is 21 high, as the layout has it.
    SetClosedHeight(formats, 21);
    SizeToText(AddControl(window, L"STATIC", "Output Folder:", SS_NOPREFIX, 8, 184, 82, 13, sLabel3,
                          InterfaceFont(true)));
    HWND openWhenDone =
        AddControl(window, L"BUTTON", "Open video file when process completes",
                   WS_TABSTOP | BS_AUTOCHECKBOX, 8, 224, 219, 20, sCheckBox1, InterfaceFont());
    ::SendMessageW(openWhenDone, BM_SETCHECK, BST_CHECKED, 0);
    m_folder.create(window, sDirectoryEdit1, 8, 200, 385, 21,
                    [this] { Guarded([this] { keepOutputFolderNormal(); }); });
    // Until something better is known; the field's rule wants a folder.
    setOutputFolder(platform::PathForDisplay(platform::HomeFolder()));
    // Guarded here and below: a failure is reported and the constructor goes on.
    Guarded([this] { setOutputFormat(Preferences().outputFormat()); });

    m_jobTimer.start(1000, true, [this] {
        // If a tick pumps messages (a modal box, say), a timer firing inside it returns at once
        // instead of nesting.
        if (m_inTick)
            return;
        m_inTick = true;
        Guarded([this] { tickJob(); });
        m_inTick = false;
    });
    // The startup work runs from the timer, after the window is up; runDeferredStartup stops the
    // timer first thing, so it runs once.
    m_startupTimer.start(1000, false, [this] { Guarded([this] { runDeferredStartup(); }); });
    // m_job is made here, before the ListRun whose start function reads it.
    Guarded([this] { prepareJobs(); });

    ListRun::Events listEvents;
    listEvents.listChanged = [this] { listChanged(); };
    // m_listWindow is only made below; this lambda runs later, when the run reports progress.
    listEvents.progressed = [this](std::size_t index) { m_listWindow->refreshEntry(index); };
    listEvents.over = [this] {
        listChanged();
        m_jobView->endListRun();
    };
    m_listRun = std::make_unique<ListRun>(
        m_executor, m_list,
        [this](const std::string& page) {
            // With no job controller, a list entry's start does nothing.
            if (m_job)
                m_job->start({page, platform::ProgramPathFrom(outputFolder()), outputFormat()});
        },
        std::move(listEvents));
    m_jobView->setListRun(m_listRun.get());
    m_listWindow = std::make_unique<ListWindow>(
        m_list, *m_listRun, ListWindow::Host{[this] { startList(); }, [this] { listChanged(); }});
    // Links and text dragged from a browser.
    m_oleReady = SUCCEEDED(::OleInitialize(nullptr));
    m_dropTarget = std::make_unique<LinkDropTarget>(
        window, [this](const std::string& text) { takeAddresses(text); });
}

MainWindow::~MainWindow()
{
    // Settings go first, while the window still has a place to read.
    Guarded([this] { saveSettings(); });
    // The drop target is released before OLE is shut down.
    m_dropTarget.reset();
    if (m_oleReady)
        ::OleUninitialize();
    if (m_banner)
        ::DeleteObject(m_banner);
    if (m_startGlyph)
        ::DeleteObject(m_startGlyph);
    if (m_helpGlyph)
        ::DeleteObject(m_helpGlyph);
}

void MainWindow::attachWindows(ProgressWindow* progress, CodecOfferWindow* codecOffer,
                               FirewallProbeWindow* firewallProbe, AboutBox* about)
{
    m_progress = progress;
    m_codecOffer = codecOffer;
    m_firewallProbe = firewallProbe;
    m_about = about;
    m_jobView->setProgressWindow(progress);
    // The progress window's controller is m_job, which may be null if the job system did not
    // start.
    if (progress)
        progress->setController(m_job.get());
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The folder field is read-only, yet white like the address field.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == m_folder.handle()) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::SetTextColor(dc, RGB(0, 0, 0));
        // Returning a brush from WM_CTLCOLORSTATIC paints the field's background with it.
        return reinterpret_cast<LRESULT>(m_fieldBrush);
    }
    return NativeWindow::handleMessage(message, wParam, lParam);
}

void MainWindow::command(int id, int code, HWND /*control*/)
{
    switch (id) {
    case sSpeedButton1:
        startJob();
        break;
    case sSpeedButton2:
        showHelpMenu();
        break;
    case sComboBox1:
        if (code == CBN_SELCHANGE)
            Preferences().setOutputFormat(outputFormat());
        break;
    default:
        break;
    }
}

LRESULT CALLBACK MainWindow::addressProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR /*id*/, DWORD_PTR data)
{
    // The field's own window procedure: its one guard, as the frames have theirs.
    LRESULT result = 0;
    Guarded([&] {
        // data is the MainWindow given to SetWindowSubclass.
        auto* self = reinterpret_cast<MainWindow*>(data);
        // Ctrl+V, Shift+Insert and the menu's Paste all come as WM_PASTE:
        // several addresses go to the list, not into the one line.
        if (message == WM_PASTE && self->pasteAddresses())
            return;
        if (message != WM_CONTEXTMENU) {
            result = ::DefSubclassProc(edit, message, wParam, lParam);
            return;
        }
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A keyboard menu key gives (-1, -1) instead of a pointer place.
        if (at.x == -1 && at.y == -1) { // from the keyboard: under the field's start
            RECT field{};
            ::GetWindowRect(edit, &field);
            at = {field.left + 4, field.bottom};
        }
        // The edit control's own context menu never shows; this one takes its place.
        self->showAddressMenu(at);
    });
    return result;
}

void MainWindow::showAddressMenu(POINT at)
{
    HWND edit = control(sEdit1);
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    // Cut, Copy and Delete need a selection: EM_GETSEL gives equal ends when there is none.
    const bool selected = start != end;
    const bool hasText = ::GetWindowTextLengthW(edit) > 0;
    auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, state(::SendMessageW(edit, EM_CANUNDO, 0, 0) != 0), Undo1, L"&Undo");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, state(selected), Cut1, L"Cu&t");
    ::AppendMenuW(menu, state(selected), Copy1, L"&Copy");
    ::AppendMenuW(menu, state(::IsClipboardFormatAvailable(CF_UNICODETEXT) != 0), Paste1,
                  L"&Paste");
    ::AppendMenuW(menu, state(selected), Delete1, L"&Delete");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, state(hasText), SelectAll1, L"Select &All");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, ListAddresses1, L"Address &list...");
    ::AppendMenuW(menu, state(!TrimmedBlanks(address()).empty()), ListClips1,
                  L"Clips on this &page...");
    // One item per subtitle choice, with ids counted up from Subtitles1; runAddressMenuItem maps
    // them back the same way.
    HMENU subtitles = ::CreatePopupMenu();
    const std::vector<SubtitleMenuItem> items = SubtitleMenuItems(Preferences().subtitleChoice());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const UINT flags = MF_STRING | (items[i].checked ? MF_CHECKED : MF_UNCHECKED);
        ::AppendMenuW(subtitles, flags, Subtitles1 + i,
                      platform::windows::Wide(items[i].text).c_str());
        if (items[i].checked)
            ::CheckMenuRadioItem(subtitles, Subtitles1, Subtitles1 + items.size() - 1,
                                 Subtitles1 + i, MF_BYCOMMAND);
    }
    // The menu owns its submenu from here on.
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(subtitles),
                  platform::windows::Wide(kSubtitleMenuTitle).c_str());
    ::SetFocus(edit);
    // TPM_RETURNCMD returns the chosen id, or 0 if the menu is dismissed, and no WM_COMMAND is
    // sent.
    const int chosen = static_cast<int>(
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                         at.y, 0, handle(), nullptr));
    ::DestroyMenu(menu);
    if (chosen != 0)
        runAddressMenuItem(chosen);
}

void MainWindow::runAddressMenuItem(int item)
{
    HWND edit = control(sEdit1);
    switch (item) {
    case Undo1:
        ::SendMessageW(edit, EM_UNDO, 0, 0);
        break;
    case Cut1:
        ::SendMessageW(edit, WM_CUT, 0, 0);
        break;
    case Copy1:
        ::SendMessageW(edit, WM_COPY, 0, 0);
        break;
    case Paste1:
        ::SendMessageW(edit, WM_PASTE, 0, 0);
        break;
    case Delete1:
        ::SendMessageW(edit, WM_CLEAR, 0, 0);
        break;
    case SelectAll1:
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        break;
    case ListClips1:
        chooseClip();
        break;
    case ListAddresses1:
        showListWindow();
        break;
    default: {
        // The items are built again in the same way, so the id maps to the same index: Subtitles1
        // + 2 is items[2].
        const std::vector<SubtitleMenuItem> items =
            SubtitleMenuItems(Preferences().subtitleChoice());
        // Ids outside the subtitle range are ignored.
        if (item >= Subtitles1 && item < Subtitles1 + static_cast<int>(items.size()))
            Preferences().setSubtitleChoice(
                items[static_cast<std::size_t>(item - Subtitles1)].choice);
        break;
    }
    }
}

void MainWindow::chooseClip()
{
    const std::string page = TrimmedBlanks(address());
    if (page.empty())
        return;
    // The chooser lives on the stack for the modal run; m_clipChooser points to it only while it
    // is open.
    ClipChooser chooser(m_executor, page);
    m_clipChooser = &chooser;
    chooser.runModal(handle());
    m_clipChooser = nullptr;
    // Cancel, or a page with no clips, leaves the address field as it was.
    if (!chooser.chosenAddress().empty())
        setAddress(chooser.chosenAddress());
}

void MainWindow::showListWindow()
{
    m_listWindow->refresh();
    m_listWindow->show();
}

void MainWindow::addToList(const std::vector<std::string>& addresses)
{
    // Saved and redrawn by listChanged, then shown so the user sees what was added.
    m_list.add(addresses);
    listChanged();
    showListWindow();
}

void MainWindow::startList()
{
    // One job at a time: a list waits for the job of the main window.
    if (!m_job || m_job->busy())
        return;
    (void)m_listRun->start();
    m_listWindow->refresh();
}

void MainWindow::listChanged()
{
    // Written at every change: a crash loses nothing of the list. A disk
    // that refuses leaves the list on screen whole, and the next change
    // tries again.
    (void)SaveAddressList(AddressListPath(platform::UserConfigFolder()), m_list);
    // Null until the constructor has made the list window.
    if (m_listWindow)
        m_listWindow->refresh();
}

void MainWindow::loadList()
{
    const std::string path = AddressListPath(platform::UserConfigFolder());
    LoadedList loaded = LoadAddressList(path);
    // A damaged file is reported with the name it was set aside under; the list still takes
    // whatever was loaded.
    if (loaded.damaged)
        ShowMessage(DamagedListMessage(platform::PathForDisplay(path),
                                       platform::PathForDisplay(loaded.setAsideAs)));
    m_list = std::move(loaded.list);
    m_listWindow->refresh();
    // What a close or a crash left waits to be started again, in sight.
    if (m_list.nextWaiting())
        showListWindow();
}

bool MainWindow::takeAddresses(const std::string& text)
{
    const std::vector<std::string> addresses = AddressesIn(text);
    // One address goes into the field, several go to the list, and none changes nothing and
    // returns false.
    if (addresses.size() == 1)
        setAddress(addresses.front());
    else if (addresses.size() > 1)
        addToList(addresses);
    return !addresses.empty();
}

bool MainWindow::pasteAddresses()
{
    const std::vector<std::string> addresses = AddressesIn(ClipboardLinksText(handle()));
    // Fewer than two addresses return false, so the caller's normal paste goes ahead.
    if (addresses.size() < 2)
        return false;
    addToList(addresses);
    return true;
}

void MainWindow::paint(HDC dc)
{
    // The banner sits 8 pixels from the corner, scaled to the window's DPI.
    DrawPicture(dc, m_banner, scaled(8), scaled(8), true, dpi());
}

void MainWindow::prepareJobs()
{
    StartupProblems problems;
    // The converter tool is installed while the window comes up; a failure
    // is reported as it was when the install held the window.
    m_job = StartJobSystem(m_executor, *m_jobView, CurrentHosts(), problems,
                           [](const std::string& problem) {
                               // A non-empty problem is thrown as a FileError inside Guarded, so
                               // it is reported the way other errors are; an empty one means none.
                               if (!problem.empty())
                                   Guarded([&problem] { throw FileError(problem); });
                           });
    if (!problems.tempFolder.empty())
        ShowMessage(problems.tempFolder);

    // Replaces the home folder the constructor put in the field.
    setOutputFolder(platform::PathForDisplay(DefaultOutputFolder()));
}

void MainWindow::runDeferredStartup()
{
    m_startupTimer.stop();
    FirstRun firstRun(*this);
    // The first-run windows come before the settings file is read.
    RunFirstRunWindows(platform::SettingsFolder(), firstRun);
    Settings target(*this);
    try {
        ApplySettingsFile(platform::SettingsFolder() + "set.txt", target);
    } catch (...) {
        keepReachable();
        loadList();
        throw;
    }
    keepReachable();
    loadList();
}

void MainWindow::keepReachable()
{
    // A place saved on another monitor layout (or by hand) that lies off
    // every screen would leave the window where nobody can reach it.
    if (!ReachableOnAScreen(handle()))
        CentreOnScreen(handle());
}

void MainWindow::tickJob()
{
    if (m_job)
        m_job->tick();
}

bool MainWindow::mayClose() const
{
    // No job controller counts as not busy, so closing is allowed.
    return !m_job || !m_job->busy();
}

void MainWindow::saveSettings()
{
    // The converter goes first: the settings are the last thing of a run.
    if (m_job)
        m_job->releaseConverter();
    RECT frame{};
    ::GetWindowRect(handle(), &frame);
    // For a minimized window GetWindowRect gives the icon's place; the normal position is saved so
    // the window opens where it was restored.
    if (::IsIconic(handle())) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ::GetWindowPlacement(handle(), &placement);
        frame = placement.rcNormalPosition;
    }
    WriteSettingsFile(platform::SettingsFolder() + "set.txt", outputFolder(), frame.top,
                      frame.left);
}

void MainWindow::closeRequested()
{
    // While a job is busy the close is ignored and the window stays.
    if (!mayClose())
        return;
    // The windows stay until the program ends: the settings are written from
    // this one after the loop and the instance's guard are done.
    hide();
    ::PostQuitMessage(0);
}

void MainWindow::requestClose()
{
    ::SendMessageW(handle(), WM_CLOSE, 0, 0);
}

void MainWindow::startJob()
{
    if (!m_job)
        return;
    // A folder that is not there (or not a folder, or not ours to write)
    // is refused by the job at once, not after the download and conversion.
    const std::string folder = platform::ProgramPathFrom(outputFolder());
    // The address goes as typed; the job decides what to make of it.
    m_job->start({address(), folder, outputFormat()});
}

void MainWindow::showHelpMenu()
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, Contents1, L"&Contents");
    ::AppendMenuW(menu, MF_STRING, AboutTolrand1, L"&About Clipvane...");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, VisitTolrandWebSite1, L"&Visit Tolrand Web Site ->");
    POINT pointer{};
    ::GetCursorPos(&pointer);
    // Shown at the pointer; 0 means nothing was chosen.
    const int chosen = static_cast<int>(
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                         pointer.x, pointer.y, 0, handle(), nullptr));
    ::DestroyMenu(menu);
    if (chosen != 0)
        runMenuItem(chosen);
}

void MainWindow::runMenuItem(int item)
{
    switch (item) {
    case Contents1:
        openHelpPage();
        break;
    case AboutTolrand1:
        showAboutBox();
        break;
    case VisitTolrandWebSite1:
        visitWebSite();
        break;
    default:
        break;
    }
}

void MainWindow::openHelpPage()
{
    OpenDocument(platform::HelpPage());
}

void MainWindow::showAboutBox()
{
    if (m_about)
        m_about->runModal(handle());
}

void MainWindow::visitWebSite()
{
    OpenWebAddress(ProductPageAddress(CurrentHosts()));
}

void MainWindow::keepOutputFolderNormal()
{
    const std::string text = outputFolder();
    // Display text to program path, normalized, back to display text. It is written back only on a
    // difference, so if setting the text calls back again, the second pass finds nothing to change
    // and stops.
    const std::string normal =
        platform::PathForDisplay(NormalizeOutputFolder(platform::ProgramPathFrom(text)));
    if (normal != text)
        setOutputFolder(normal);
}

std::string MainWindow::outputFolder() const
{
    return m_folder.folder();
}

void MainWindow::setOutputFolder(const std::string& folder)
{
    m_folder.setFolder(folder);
}

std::string MainWindow::address() const
{
    return TextOf(control(sEdit1));
}

void MainWindow::setAddress(const std::string& address)
{
    SetText(control(sEdit1), address);
}

void MainWindow::clearAddress()
{
    SetText(control(sEdit1), "");
}

bool MainWindow::openWhenDone() const
{
    return ::SendMessageW(control(sCheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

OutputFormat MainWindow::outputFormat() const
{
    const auto index = ::SendMessageW(control(sComboBox1), CB_GETCURSEL, 0, 0);
    // No selection (CB_ERR, -1) or a row past the list falls back to Avi, and row 0 ends at Avi
    // too.
    return index > 0 && index < static_cast<LRESULT>(std::size(kFormats))
               ? static_cast<OutputFormat>(index)
               : OutputFormat::Avi;
}

void MainWindow::setOutputFormat(OutputFormat format)
{
    ::SendMessageW(control(sComboBox1), CB_SETCURSEL, static_cast<WPARAM>(format), 0);
}

HWND MainWindow::control(int id) const
{
    return ::GetDlgItem(handle(), id);
}

} // namespace clipvane::winui
