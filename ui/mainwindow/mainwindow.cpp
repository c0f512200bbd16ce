/*
 * Runs the main window. The constructor builds and styles the form, wires the timers and handlers,
 * and creates the address list's run and window; it then starts the job system through
 * prepareJobs. Once the event loop runs, the startup timer calls runDeferredStartup a single time.
 * That call shows the first-run windows, applies the settings file through Settings, keeps the
 * window on a screen and loads the saved address list. Addresses come from typing, pasting,
 * dropping or the clip chooser: one fills the field, several go to the list. The list is written
 * to disk at every change and run one job at a time through the same controller; closing is
 * refused while a job is busy.
 */
#include "ui/mainwindow/mainwindow.h"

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
#include "ui/about/aboutbox.h"
#include "ui/common/desktopshell.h"
#include "ui/common/guard.h"
#include "ui/common/messages.h"
#include "ui/common/qtext.h"
#include "ui/firstrun/codecofferwindow.h"
#include "ui/firstrun/firewallprobewindow.h"
#include "ui/listwindow/listwindow.h"
#include "ui/mainwindow/clipchooser.h"
#include "ui/mainwindow/windowjobview.h"
#include "ui/progress/progresswindow.h"
#include "ui/skin/icon16.h"
#include "ui/skin/skin.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QBitmap>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <limits>

namespace clipvane {

// Applies "set.txt" to this window: the folder through the field (so its rule
// runs), the edges by moving the window at once.
class MainWindow::Settings : public SettingsTarget
{
public:
    // Holds only a reference, so the window must outlive it, as the local in runDeferredStartup
    // does.
    explicit Settings(MainWindow& window) : m_window(window) {}
    void setOutputFolder(const std::string& folder) override { m_window.setOutputFolder(folder); }
    // Only one edge changes; the other coordinate is read back from the window, so top and left
    // may be applied in either order.
    void setTop(std::int32_t top) override { m_window.move(m_window.x(), top); }
    void setLeft(std::int32_t left) override { m_window.move(left, m_window.y()); }

private:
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
        // Until attachWindows has supplied this window, the step shows nothing.
        if (m_window.m_firewallProbe)
            m_window.m_firewallProbe->exec();
    }
    void showCodecWindow() override
    {
        if (m_window.m_codecOffer)
            m_window.m_codecOffer->exec();
    }

private:
    MainWindow& m_window;
};

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::MainWindow>()),
      m_jobView(std::make_unique<WindowJobView>(*this))
{
    ui->setupUi(this);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(408, 253);
    QFile icon(QStringLiteral(":/pictures/clipvane.ico"));
    if (icon.open(QIODevice::ReadOnly))
        setWindowIcon(QIcon(QPixmap::fromImage(DecodeIcon(icon.readAll()))));
    SkinWindow(this);

    // The banner is drawn transparent: its bottom-left colour is see-through.
    QPixmap banner(QStringLiteral(":/pictures/banner.bmp"));
    if (!banner.isNull()) {
        const QImage image = banner.toImage();
        banner.setMask(
            QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
        ui->Image1->setPixmap(banner);
    }
    ui->sSpeedButton1->setIcon(QIcon(QStringLiteral(":/pictures/start.png")));
    // A button that looks like one before the pointer finds it, in the
    // skin's blues, and says so when it is pressed or cannot be.
    ui->sSpeedButton1->setAutoRaise(false);
    ui->sSpeedButton1->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #13285a; border-radius: 4px; padding: 1px 6px;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fe, stop:1 #c6dcf6); }"
        "QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, "
        "stop:1 #dbe9fb); }"
        "QToolButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9fbfe8, "
        "stop:1 #c6dcf6);"
        "  padding: 2px 5px 0px 7px; }"
        "QToolButton:disabled { color: #7a869a; border-color: #8a97ad; background: #d9e2ee; }"));
    ui->sSpeedButton2->setIcon(QIcon(QStringLiteral(":/pictures/help.png")));
    // Addresses can be very long, so the field's limit is raised to the largest int and none is
    // cut.
    ui->sEdit1->setMaxLength(std::numeric_limits<int>::max());
    // The tooltips follow the box's item order, which is the order outputFormat maps indexes to
    // formats, from 0 for Avi to 4 for Sound.
    ui->sComboBox1->setItemData(
        0, QStringLiteral("MPEG-4 video tagged divx at 320x240 and mono MP3, in AVI"),
        Qt::ToolTipRole);
    ui->sComboBox1->setItemData(
        1, QStringLiteral("H.264 and AAC at the clip's own size, in MP4: plays everywhere"),
        Qt::ToolTipRole);
    ui->sComboBox1->setItemData(
        2, QStringLiteral("The clip's own streams untouched, in MP4 when they fit, else MKV"),
        Qt::ToolTipRole);
    ui->sComboBox1->setItemData(
        3, QStringLiteral("The sound alone, in MP3 (about 190 kbit/s), titled"), Qt::ToolTipRole);
    ui->sComboBox1->setItemData(
        4, QStringLiteral("The sound stream alone, untouched (M4A for AAC, else as it fits)"),
        Qt::ToolTipRole);
    // The address field's own menu, with a look at every clip of the page.
    ui->sEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Applied before connectHandlers, so setting the stored format does not fire the handler that
    // writes it back.
    setOutputFormat(Preferences().outputFormat());
    ui->sLabel2->setText(QStringLiteral("Example: ") +
                         ToQString(ExamplePageAddress(CurrentHosts())));
    // The home folder is only a starting value: prepareJobs replaces it with DefaultOutputFolder,
    // and the settings file may replace that too.
    ui->sDirectoryEdit1->setFolder(platform::HomeFolder());

    m_jobTimer = new QTimer(this);
    m_jobTimer->setObjectName(QStringLiteral("Timer1"));
    m_jobTimer->setInterval(1000);
    m_startupTimer = new QTimer(this);
    m_startupTimer->setObjectName(QStringLiteral("Timer2"));
    m_startupTimer->setInterval(1000);

    buildMenu();
    connectHandlers();
    CentreOnScreen(this);

    // ListRun reports back through these: listChanged saves the list and redraws it, progressed
    // redraws one entry, and over also tells the job view that the run has ended.
    ListRun::Events listEvents;
    listEvents.listChanged = [this] { listChanged(); };
    listEvents.progressed = [this](std::size_t index) {
        if (m_listWindow)
            m_listWindow->refreshEntry(index);
    };
    listEvents.over = [this] {
        listChanged();
        m_jobView->endListRun();
    };
    // Each entry of the list is saved by starting the main job. The folder and format are read
    // from the window at the moment that entry starts.
    m_listRun = std::make_unique<ListRun>(
        m_executor, m_list,
        [this](const std::string& address) {
            m_job->start({address, outputFolder(), outputFormat()});
        },
        std::move(listEvents));
    m_jobView->setListRun(m_listRun.get());
    // The list window's host: its start goes through startList, which refuses while a job is busy,
    // and its edits go through listChanged, so they are written to disk.
    m_listWindow = new ListWindow(m_list, *m_listRun,
                                  {[this] { startList(); }, [this] { listChanged(); }}, this);
    // Links and text dropped from a browser, and pasted lists of addresses.
    setAcceptDrops(true);
    // The filter sends the field's paste key, drag-enter and drop to the window's own handling
    // rather than the line edit's.
    ui->sEdit1->installEventFilter(this);

    // Both timers fire only once the event loop runs, so runDeferredStartup always comes after the
    // constructor and after prepareJobs.
    m_jobTimer->start();
    m_startupTimer->start();
    // Run through Guarded, as every handler is; until it has made a controller m_job is null,
    // which mayClose and startList check.
    Guarded([this] { prepareJobs(); });
}

MainWindow::~MainWindow()
{
    // The settings are written as the window is destroyed; saveSettings releases the converter
    // first.
    Guarded([this] { saveSettings(); });
}

void MainWindow::attachWindows(ProgressWindow* progress, CodecOfferWindow* codecOffer,
                               FirewallProbeWindow* firewallProbe, AboutBox* about)
{
    // Any of these may be null. showAboutBox and the first-run steps skip a window that is
    // missing.
    m_progress = progress;
    m_codecOffer = codecOffer;
    m_firewallProbe = firewallProbe;
    m_about = about;
    m_jobView->setProgressWindow(progress);
    if (progress)
        progress->setController(m_job.get());
}

void MainWindow::buildMenu()
{
    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each item calls its member handler through a member pointer, wrapped in Guarded like the
    // buttons.
    auto add = [this](const char* name, const char* caption, void (MainWindow::*handler)()) {
        QAction* action = m_helpMenu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    add("Contents1", "&Contents", &MainWindow::openHelpPage);
    add("AboutTolrand1", "&About Clipvane...", &MainWindow::showAboutBox);
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("MenuItem1"));
    add("VisitTolrandWebSite1", "&Visit Tolrand Web Site ->", &MainWindow::visitWebSite);
}

void MainWindow::connectHandlers()
{
    connect(m_jobTimer, &QTimer::timeout, this, [this] {
        // Guards against re-entry: if a tick's report runs a nested event loop, the timer can fire
        // again before the first tick returns, and that second tick is dropped.
        if (m_inTick)
            return;
        m_inTick = true;
        Guarded([this] { tickJob(); });
        m_inTick = false;
    });
    connect(m_startupTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { runDeferredStartup(); }); });
    connect(ui->sSpeedButton1, &QToolButton::clicked, this,
            [this] { Guarded([this] { startJob(); }); });
    connect(ui->sSpeedButton2, &QToolButton::clicked, this,
            [this] { Guarded([this] { showHelpMenu(); }); });
    connect(ui->sComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { Preferences().setOutputFormat(outputFormat()); }); });
    connect(ui->sDirectoryEdit1, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { keepOutputFolderNormal(); }); });
    connect(ui->sEdit1, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded([this, at] { showAddressMenu(ui->sEdit1->mapToGlobal(at)); });
    });
}

void MainWindow::showAddressMenu(const QPoint& at)
{
    // The menu is owned here and deleted once exec returns.
    std::unique_ptr<QMenu> menu(ui->sEdit1->createStandardContextMenu());
    menu->addSeparator();
    // Several addresses pasted go to the list, not into the one line.
    // (Its Paste is named in newer Qt, and ends in its key in every one.)
    const QString pasteKey =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    // Paste is recognised either by the name newer Qt gives it or by text ending in a tab and the
    // paste shortcut. Its old connections are dropped and it is named edit-paste, so that several
    // addresses can go to the list.
    for (QAction* action : menu->actions())
        if (action->objectName() == QStringLiteral("edit-paste") ||
            action->text().endsWith(pasteKey)) {
            action->setObjectName(QStringLiteral("edit-paste"));
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { Guarded([this] { pasteAddresses(); }); });
        }
    QAction* list = menu->addAction(QStringLiteral("Address &list..."));
    list->setObjectName(QStringLiteral("ListAddresses1"));
    connect(list, &QAction::triggered, this, [this] { Guarded([this] { showListWindow(); }); });
    QAction* clips = menu->addAction(QStringLiteral("Clips on this &page..."));
    clips->setObjectName(QStringLiteral("ListClips1"));
    // Reading clips needs a page address, so the item is disabled when the field holds nothing but
    // spaces.
    clips->setEnabled(!ui->sEdit1->text().trimmed().isEmpty());
    connect(clips, &QAction::triggered, this, [this] { Guarded([this] { chooseClip(); }); });
    QMenu* subtitles = menu->addMenu(QString::fromUtf8(kSubtitleMenuTitle));
    subtitles->menuAction()->setObjectName(QStringLiteral("Subtitles1"));
    auto* group = new QActionGroup(subtitles);
    // The items come from SubtitleMenuItems with the stored choice checked. The group makes them
    // exclusive, and triggering one stores its choice.
    for (const SubtitleMenuItem& item : SubtitleMenuItems(Preferences().subtitleChoice())) {
        QAction* action = subtitles->addAction(ToQString(item.text));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setActionGroup(group);
        const SubtitleChoice choice = item.choice;
        connect(action, &QAction::triggered, this,
                [choice] { Guarded([&choice] { Preferences().setSubtitleChoice(choice); }); });
    }
    // exec blocks until the menu closes, so the connections made above live exactly as long as
    // they are needed.
    menu->exec(at);
}

void MainWindow::chooseClip()
{
    // The trimmed field is the page to read; an empty field opens no dialog.
    const std::string page = ToBytes(ui->sEdit1->text().trimmed());
    if (page.empty())
        return;
    ClipChooser chooser(page, this);
    // m_clipChooser points at this dialog on the stack only during exec, and is cleared before the
    // dialog is destroyed.
    m_clipChooser = &chooser;
    const int answer = chooser.exec();
    m_clipChooser = nullptr;
    // Cancel, or OK with no row chosen, leaves the field as it was.
    if (answer == QDialog::Accepted && !chooser.chosenAddress().empty())
        ui->sEdit1->setText(ToQString(chooser.chosenAddress()));
}

void MainWindow::showListWindow()
{
    m_listWindow->refresh();
    m_listWindow->show();
    m_listWindow->raise();
    m_listWindow->activateWindow();
}

void MainWindow::addToList(const std::vector<std::string>& addresses)
{
    // Going through listChanged writes the list to disk before the window is brought forward.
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
    // The window is redrawn whether the run started or not, so it shows the run's current state.
    m_listWindow->refresh();
}

void MainWindow::listChanged()
{
    // Written at every change: a crash loses nothing of the list. A disk
    // that refuses leaves the list on screen whole, and the next change
    // tries again.
    (void)SaveAddressList(AddressListPath(platform::UserConfigFolder()), m_list);
    if (m_listWindow)
        m_listWindow->refresh();
}

void MainWindow::loadList()
{
    const std::string path = AddressListPath(platform::UserConfigFolder());
    LoadedList loaded = LoadAddressList(path);
    // A damaged file is reported with the name it was set aside as, and whatever LoadAddressList
    // recovered becomes the list.
    if (loaded.damaged)
        ShowMessage(DamagedListMessage(path, loaded.setAsideAs));
    m_list = std::move(loaded.list);
    m_listWindow->refresh();
    // What a close or a crash left waits to be started again, in sight.
    if (m_list.nextWaiting())
        showListWindow();
}

bool MainWindow::takeAddresses(const QString& text)
{
    // For example: text holding one address replaces the field, three go to the list, and none
    // leaves both alone and returns false, so dropEvent ignores the drop.
    const std::vector<std::string> addresses = AddressesIn(ToBytes(text));
    if (addresses.size() == 1)
        ui->sEdit1->setText(ToQString(addresses.front()));
    else if (addresses.size() > 1)
        addToList(addresses);
    return !addresses.empty();
}

void MainWindow::pasteAddresses()
{
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    // HTML is preferred when present, so links in a browser selection are found through their
    // markup rather than their visible text.
    const QString text = pasted ? (pasted->hasHtml() ? pasted->html() : pasted->text()) : QString();
    // Only more than one address goes to the list. Otherwise the field's own paste runs with
    // whatever the clipboard holds.
    if (AddressesIn(ToBytes(text)).size() > 1)
        addToList(AddressesIn(ToBytes(text)));
    else
        ui->sEdit1->paste();
}

namespace {

// What a browser gives when links or a selection are dragged out of it.
QString DroppedText(const QMimeData* data)
{
    // URLs come first, one per line, then the HTML or, failing that, the plain text. AddressesIn
    // picks the addresses out of the combined text.
    QString text;
    for (const QUrl& url : data->urls())
        text += url.toString() + QLatin1Char('\n');
    if (data->hasHtml())
        text += data->html() + QLatin1Char('\n');
    else if (data->hasText())
        text += data->text();
    return text;
}

} // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Objects other than the address field get the default handling.
    if (watched != ui->sEdit1)
        return QWidget::eventFilter(watched, event);
    bool taken = false;
    Guarded([&] {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            pasteAddresses();
            taken = true;
        } else if (event->type() == QEvent::DragEnter) {
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            taken = true;
        } else if (event->type() == QEvent::Drop) {
            dropEvent(static_cast<QDropEvent*>(event));
            taken = true;
        }
    });
    // Taken events stop here, so the line edit's own paste or drop does not insert the text a
    // second time.
    return taken || QWidget::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when it holds at least one address; otherwise the pointer shows that
    // a drop would be refused.
    if (!AddressesIn(ToBytes(DroppedText(event->mimeData()))).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    bool taken = false;
    Guarded([&] { taken = takeAddresses(DroppedText(event->mimeData())); });
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::prepareJobs()
{
    StartupProblems problems;
    // The converter tool is installed while the window comes up; a failure
    // is reported as it was when the install held the window.
    m_job = StartJobSystem(m_executor, *m_jobView, CurrentHosts(), problems,
                           [](const std::string& problem) {
                               if (!problem.empty())
                                   Guarded([&problem] { throw FileError(problem); });
                           });
    if (!problems.tempFolder.empty())
        ShowMessage(problems.tempFolder);

    // The default folder replaces the home folder set in the constructor; the settings file may
    // set it again later.
    setOutputFolder(DefaultOutputFolder());
}

void MainWindow::runDeferredStartup()
{
    // Stopped first, so the deferred startup runs only once even if a step below fails.
    m_startupTimer->stop();
    FirstRun firstRun(*this);
    RunFirstRunWindows(platform::SettingsFolder(), firstRun);
    Settings target(*this);
    // If the settings file fails, the window is still made reachable and the list loaded. The
    // error is then rethrown to Guarded in the timer's handler.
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
    if (!ReachableOnAScreen(QRect(pos(), frameGeometry().size())))
        CentreOnScreen(this);
}

void MainWindow::tickJob()
{
    m_job->tick();
}

bool MainWindow::mayClose() const
{
    // With no job system the window may always close; otherwise only when the job is idle.
    return !m_job || !m_job->busy();
}

void MainWindow::saveSettings()
{
    // The converter goes first: the settings are the last thing of a run.
    if (m_job)
        m_job->releaseConverter();
    // The file stores the folder, then the window's top, then its left.
    WriteSettingsFile(platform::SettingsFolder() + "set.txt", outputFolder(), y(), x());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool allowed = false;
    // If mayClose fails, allowed stays false and the close is refused.
    Guarded([&] { allowed = mayClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the application, whatever other windows are still open.
    QCoreApplication::quit();
}

void MainWindow::startJob()
{
    // A folder that is not there (or not a folder, or not ours to write)
    // is refused by the job at once, not after the download and conversion.
    m_job->start({address(), outputFolder(), outputFormat()});
}

void MainWindow::showHelpMenu()
{
    // The menu opens at the mouse pointer, not anchored to the button.
    m_helpMenu->popup(QCursor::pos());
}

void MainWindow::openHelpPage()
{
    OpenDocument(platform::HelpPage());
}

void MainWindow::showAboutBox()
{
    if (m_about)
        m_about->exec();
}

void MainWindow::visitWebSite()
{
    OpenWebAddress(ProductPageAddress(CurrentHosts()));
}

void MainWindow::keepOutputFolderNormal()
{
    const std::string text = outputFolder();
    const std::string normal = NormalizeOutputFolder(text);
    // Comparing first means a folder that is already normal is never written back, which ends the
    // textChanged loop.
    if (normal != text)
        setOutputFolder(normal);
}

std::string MainWindow::outputFolder() const
{
    return ui->sDirectoryEdit1->folder();
}

void MainWindow::setOutputFolder(const std::string& folder)
{
    ui->sDirectoryEdit1->setFolder(folder);
}

QLineEdit* MainWindow::addressEdit() const
{
    return ui->sEdit1;
}

QComboBox* MainWindow::formatBox() const
{
    return ui->sComboBox1;
}

// The box lists the formats in their order.
OutputFormat MainWindow::outputFormat() const
{
    // Indexes match the order of the tooltips set in the constructor; any other index, including
    // -1 for an empty box, gives Avi.
    switch (ui->sComboBox1->currentIndex()) {
    case 1:
        return OutputFormat::Mp4;
    case 2:
        return OutputFormat::Original;
    case 3:
        return OutputFormat::Mp3;
    case 4:
        return OutputFormat::Sound;
    default:
        return OutputFormat::Avi;
    }
}

void MainWindow::setOutputFormat(OutputFormat format)
{
    // The enum's values are used directly as box indexes, the reverse of the mapping in
    // outputFormat.
    ui->sComboBox1->setCurrentIndex(static_cast<int>(format));
}

std::string MainWindow::address() const
{
    // The raw field text, untrimmed, is what startJob sends to the job.
    return ToBytes(ui->sEdit1->text());
}

void MainWindow::clearAddress()
{
    ui->sEdit1->clear();
}

bool MainWindow::openWhenDone() const
{
    return ui->sCheckBox1->isChecked();
}

} // namespace clipvane
