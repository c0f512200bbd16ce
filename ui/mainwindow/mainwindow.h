#pragma once

#include "core/conversion/outputformat.h"
#include "core/queue/addresslist.h"
#include "ui/common/qtexecutor.h"

#include <QWidget>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QMenu;
class QPoint;
class QTimer;

namespace Ui {
class MainWindow;
}

namespace clipvane {

class AboutBox;
class ClipChooser;
class CodecOfferWindow;
class FirewallProbeWindow;
class JobController;
class ListRun;
class ListWindow;
class ProgressWindow;
class WindowJobView;

// The main window (layout name TForm1): the page address, the output folder,
// the open-when-done option, Start and the Help menu. Its handlers pass what
// the user did to the job controller and to plain functions.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows made after this one, which its handlers show.
    void attachWindows(ProgressWindow* progress, CodecOfferWindow* codecOffer,
                       FirewallProbeWindow* firewallProbe, AboutBox* about);

    // Handlers.
    void startJob();
    void showHelpMenu();
    void openHelpPage();
    void showAboutBox();
    void visitWebSite();
    // The address field's menu: its own items, and the page's clips.
    void showAddressMenu(const QPoint& at);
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
    bool takeAddresses(const QString& text);
    // Pastes the clipboard into the address field, or into the list.
    void pasteAddresses();
    ListWindow* listWindow() const { return m_listWindow; }
    AddressList& addressList() { return m_list; }
    ListRun& listRun() { return *m_listRun; }
    void runDeferredStartup(); // the first-run windows, then the settings file
    void tickJob();
    bool mayClose() const;

    std::string outputFolder() const;
    void setOutputFolder(const std::string& folder);
    std::string address() const;
    void clearAddress();
    bool openWhenDone() const;

    JobController& job() { return *m_job; }
    WindowJobView& jobView() { return *m_jobView; }
    QLineEdit* addressEdit() const; // sEdit1
    QComboBox* formatBox() const;   // sComboBox1, "Save as:"
    OutputFormat outputFormat() const;
    void setOutputFormat(OutputFormat format);
    QTimer* jobTimer() const { return m_jobTimer; }         // layout name Timer1
    QTimer* startupTimer() const { return m_startupTimer; } // layout name Timer2
    QMenu* helpMenu() const { return m_helpMenu; }          // layout name PopupMenu1

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Settings;
    class FirstRun;

    void prepareJobs();
    void saveSettings();
    void keepOutputFolderNormal();
    void keepReachable();
    void buildMenu();
    void connectHandlers();
    void loadList();
    void listChanged();

    std::unique_ptr<Ui::MainWindow> ui;
    // Before the job and its view: a run of the list outlives neither.
    AddressList m_list;
    std::unique_ptr<ListRun> m_listRun;
    ListWindow* m_listWindow = nullptr;
    ProgressWindow* m_progress = nullptr;
    CodecOfferWindow* m_codecOffer = nullptr;
    FirewallProbeWindow* m_firewallProbe = nullptr;
    AboutBox* m_about = nullptr;
    std::unique_ptr<WindowJobView> m_jobView;
    // The window thread as the job sees it; it outlives the job.
    QtExecutor m_executor;
    std::unique_ptr<JobController> m_job;
    QTimer* m_jobTimer = nullptr;
    QTimer* m_startupTimer = nullptr;
    QMenu* m_helpMenu = nullptr;
    ClipChooser* m_clipChooser = nullptr;
    // While the report of a failed tick is up, later ticks wait their turn
    // instead of piling more reports on top of it.
    bool m_inTick = false;
};

} // namespace clipvane
