#pragma once

#include "core/conversion/outputformat.h"
#include "core/queue/addresslist.h"
#include "platform/executor.h"
#include "platform/windows/windowexecutor.h"
#include "winui/common/folderfield.h"
#include "winui/common/nativewindow.h"
#include "winui/common/speedbutton.h"

#include <memory>
#include <string>

namespace clipvane {
class JobController;
class ListRun;
} // namespace clipvane

namespace clipvane::winui {

class AboutBox;
class ClipChooser;
class CodecOfferWindow;
class FirewallProbeWindow;
class LinkDropTarget;
class ListWindow;
class ProgressWindow;
class WindowJobView;

// The main window (layout name TForm1): the page address, the output folder,
// the open-when-done option, Save as, Start and the Help menu. Its handlers
// pass what the user did to the job controller and to plain functions.
class MainWindow : public NativeWindow
{
public:
    // The controls' ids, in the layout's names.
    enum Control
    {
        sSpeedButton2 = 100, // Help
        sEdit1,
        sSpeedButton1, // Start
        sComboBox1,
        sCheckBox1,
        sDirectoryEdit1,
        sLabel1,
        sLabel2,
        sLabel3,
        sLabel4,
    };
    // The Help menu's items (PopupMenu1).
    enum MenuItem
    {
        Contents1 = 200,
        AboutTolrand1,
        VisitTolrandWebSite1,
        // The address field's menu.
        Undo1 = 300,
        Cut1,
        Copy1,
        Paste1,
        Delete1,
        SelectAll1,
        ListClips1,
        ListAddresses1,
        // Its subtitle menu's items, in SubtitleMenuItems' order.
        Subtitles1 = 320,
    };

    MainWindow();
    ~MainWindow() override;

    // The windows made after this one, which its handlers show.
    void attachWindows(ProgressWindow* progress, CodecOfferWindow* codecOffer,
                       FirewallProbeWindow* firewallProbe, AboutBox* about);

    // Handlers.
    void startJob();
    void showHelpMenu();
    void runMenuItem(int item);
    void openHelpPage();
    void showAboutBox();
    void visitWebSite();
    // The address field's menu: its own items, and the page's clips, at a
    // point of the screen.
    void showAddressMenu(POINT at);
    void runAddressMenuItem(int item);
    // Lists the page's clips; the one chosen becomes the address.
    void chooseClip();
    // While the clip list is up (for tests that answer it).
    ClipChooser* clipChooser() const { return m_clipChooser; }
    // The list of addresses: shown, added to (what was pasted or dropped,
    // when it holds several), saved one after another.
    void showListWindow();
    void addToList(const std::vector<std::string>& addresses);
    void startList();
    // Pasted or dropped text: several addresses go to the list, one fills
    // the field. Whether it held any.
    bool takeAddresses(const std::string& text);
    // What pasting the clipboard into the address field does: true when
    // its addresses went to the list instead.
    bool pasteAddresses();
    ListWindow* listWindow() const { return m_listWindow.get(); }
    AddressList& addressList() { return m_list; }
    ListRun& listRun() { return *m_listRun; }
    void runDeferredStartup(); // the first-run windows, then the settings file
    void tickJob();
    bool mayClose() const;
    // Writes the settings: the last thing of a run.
    void saveSettings();

    // The field's text as shown (backslashes), and in the program's form.
    std::string outputFolder() const;
    void setOutputFolder(const std::string& folder);
    std::string address() const;
    void setAddress(const std::string& address);
    void clearAddress();
    bool openWhenDone() const;
    OutputFormat outputFormat() const;
    void setOutputFormat(OutputFormat format);

    HWND control(int id) const;
    FolderField& folderField() { return m_folder; }
    SpeedButton& startButton() { return m_start; }
    JobController& job() { return *m_job; }
    Executor& executor() { return m_executor; }
    bool startupTimerActive() const { return m_startupTimer.active(); }
    // Ends the program as the close box does (refused while a job runs).
    void requestClose();

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void command(int id, int code, HWND control) override;
    void closeRequested() override;
    void paint(HDC dc) override;

private:
    class Settings;
    class FirstRun;

    static LRESULT CALLBACK addressProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR data);
    void prepareJobs();
    void keepOutputFolderNormal();
    void keepReachable();
    void loadList();
    void listChanged();

    // Before the job and its view: a run of the list outlives neither.
    AddressList m_list;
    std::unique_ptr<ListRun> m_listRun;
    std::unique_ptr<ListWindow> m_listWindow;
    ProgressWindow* m_progress = nullptr;
    CodecOfferWindow* m_codecOffer = nullptr;
    FirewallProbeWindow* m_firewallProbe = nullptr;
    AboutBox* m_about = nullptr;
    std::unique_ptr<WindowJobView> m_jobView;
    // The window thread as the job sees it; it outlives the job.
    platform::windows::WindowExecutor m_executor;
    std::unique_ptr<JobController> m_job;
    Timer m_jobTimer;     // layout name Timer1
    Timer m_startupTimer; // layout name Timer2
    HBITMAP m_banner = nullptr;
    HBITMAP m_startGlyph = nullptr;
    HBITMAP m_helpGlyph = nullptr;
    HBRUSH m_fieldBrush = nullptr;
    SpeedButton m_help;
    SpeedButton m_start;
    FolderField m_folder;
    ClipChooser* m_clipChooser = nullptr;
    bool m_oleReady = false;
    std::unique_ptr<LinkDropTarget> m_dropTarget;
    // While the report of a failed tick is up, later ticks wait their turn.
    bool m_inTick = false;
};

} // namespace clipvane::winui
