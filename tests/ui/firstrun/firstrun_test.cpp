/*
 * Tests RunFirstRunWindows, which reads two marker files in a folder to decide which first-run
 * windows a host shows. A Recorder host logs each call, and each window is framed by hiding and
 * then showing the main window. Every missing marker is written afterwards as "Done\r\n". The last
 * test runs the real ProgramWindows start-up, pointing the executable folder at a fresh one and
 * closing each modal dialog from a timer.
 */
#include "core/base/error.h"
#include "core/firstrun/firstrunsteps.h"
#include "platform/folders.h"
#include "support/testenv.h"
#include "ui/app/programwindows.h"
#include "ui/common/messages.h"
#include "ui/mainwindow/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace clipvane {
namespace {

// Logs each host call as a word, so the order of hides, shows and windows can be compared.
class Recorder : public FirstRunHost
{
public:
    void hideMainWindow() override { steps.push_back("hide"); }
    void showMainWindow() override { steps.push_back("show"); }
    void showFirewallWindow() override { steps.push_back("firewall"); }
    void showCodecWindow() override { steps.push_back("codec"); }
    std::vector<std::string> steps;
};

TEST(FirstRun, OrderTable)
{
    using Steps = std::vector<std::string>;
    // With no markers, the firewall window comes first and then the codec window, each between a
    // hide and a show.
    const Steps both = {"hide", "firewall", "show", "hide", "codec", "show"};
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> present; // marker, content
        Steps expected;
    };
    // A present done2.txt skips the firewall window, and a present done.txt skips the codec
    // window. Presence alone counts, as the empty done.txt case shows.
    const Case cases[] = {
        {"no markers", {}, both},
        {"only done.txt", {{"done.txt", "Done\r\n"}}, {"hide", "firewall", "show"}},
        {"only done2.txt", {{"done2.txt", "Done\r\n"}}, {"hide", "codec", "show"}},
        {"both", {{"done.txt", "Done\r\n"}, {"done2.txt", "Done\r\n"}}, {}},
        {"empty done.txt counts", {{"done.txt", ""}, {"done2.txt", "x"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = test::NewFolder(QStringLiteral("firstrun"));
        for (const auto& [name, content] : c.present)
            test::WriteFile(folder + QLatin1Char('/') + QString::fromStdString(name), content);
        Recorder host;
        // The folder is passed with its trailing "/", and marker names are appended to it
        // directly.
        RunFirstRunWindows(QFile::encodeName(folder).toStdString() + "/", host);
        EXPECT_EQ(host.steps, c.expected);
        // Every marker that was missing before the run must exist afterwards with "Done\r\n".
        // Markers that the case wrote itself are not checked.
        for (const char* marker : {"done.txt", "done2.txt"}) {
            const std::string content =
                test::ReadFile(folder + QLatin1Char('/') + QString::fromLatin1(marker));
            bool wasPresent = false;
            for (const auto& [name, old] : c.present)
                wasPresent = wasPresent || name == marker;
            if (!wasPresent) {
                EXPECT_EQ(content, "Done\r\n") << marker;
            }
        }
    }
}

TEST(FirstRun, UnwritableMarkerIsReportedAndTheRestSkipped)
{
    // "gone/" is never created, so writing any marker there fails.
    const std::string folder =
        QFile::encodeName(test::NewFolder(QStringLiteral("firstrun"))).toStdString() + "/gone/";
    Recorder host;
    try {
        // Writing done2.txt after the firewall window throws FileError with the path and the
        // system's reason. The codec window is never reached.
        RunFirstRunWindows(folder, host);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + folder + "done2.txt\". No such file or directory");
    }
    EXPECT_EQ(host.steps, (std::vector<std::string>{"hide", "firewall", "show"}))
        << "the codec window is skipped";
}

// The real windows: the deferred start-up shows them in order, whatever way
// they are closed, and the main window comes back.
TEST(FirstRun, DeferredStartUpShowsBothWindowsThenAppliesTheSettings)
{
    const QString beside = test::NewFolder(QStringLiteral("firstrun-windows"));
    platform::SetExecutableFolderForTests(QFile::encodeName(beside).toStdString());
    // set.txt gives the output folder and then two numbers. The main window ends at (50, 40), so
    // the third line is x and the second is y.
    test::WriteFile(beside + QStringLiteral("/set.txt"), "/srv/clips/\r\n40\r\n50\r\n");
    // Empties the recorded boxes, so the final check sees only this test's.
    MessageBoxRecorder::take();
    ProgramWindows windows;
    windows.mainWindow->show();

    QStringList shown;
    QTimer closer;
    closer.setInterval(50);
    // Every 50 ms this closes whatever dialog is modal and records its name, adding "+main" if the
    // main window is visible at that moment. The expected list has no "+main", so the main window
    // stays hidden while each dialog is open.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown << dialog->objectName() +
                         (windows.mainWindow->isVisible() ? QStringLiteral("+main") : QString());
            dialog->close(); // the close box, not the window's own button
        }
    });
    closer.start();
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            // Done when the start-up timer has stopped, both dialogs have been closed and set.txt
            // has been applied.
            return !windows.mainWindow->startupTimer()->isActive() && shown.size() == 2 &&
                   windows.mainWindow->outputFolder() == "/srv/clips/";
        },
        20000));
    // The order matches the firewall-then-codec order of the table above.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("TForm4"), QStringLiteral("TForm3")}));
    EXPECT_TRUE(windows.mainWindow->isVisible());
    EXPECT_EQ(windows.mainWindow->pos(), QPoint(50, 40));
    EXPECT_EQ(test::ReadFile(beside + QStringLiteral("/done2.txt")), "Done\r\n");
    EXPECT_EQ(test::ReadFile(beside + QStringLiteral("/done.txt")), "Done\r\n");
    EXPECT_TRUE(MessageBoxRecorder::take().empty());
}

} // namespace
} // namespace clipvane
