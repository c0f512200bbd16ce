/*
 * Tests the address list window together with the main window and the list run: pasted or dropped
 * addresses fill the list, running it saves each address in turn and writes a state on each entry,
 * and stopping or cancelling leaves the rest waiting. The list is kept in a file in the user
 * config folder and read back at startup, so the fixture deletes that file before and after every
 * test. states() reads the entry states from the main window's address list; runList() presses
 * Start, waits for the run to end and returns the texts of the message boxes recorded meanwhile.
 */
#include "core/net/ratelimit.h"
#include "core/queue/listrun.h"
#include "core/settings/preferences.h"
#include "support/jobfixture.h"
#include "ui/listwindow/listwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace clipvane {
namespace {

using standin::Fault;
using test::JobTest;
using test::WaitUntil;

class ListWindowTest : public JobTest
{
protected:
    void SetUp() override
    {
        // Deleted before the base setup so nothing it builds can find a list left by an earlier
        // test.
        platform::DeleteFile(listPath());
        JobTest::SetUp();
    }
    void TearDown() override
    {
        JobTest::TearDown();
        // Deleted after the base teardown so whatever was written while the windows closed is
        // removed as well.
        platform::DeleteFile(listPath());
    }

    static std::string listPath() { return AddressListPath(platform::UserConfigFolder()); }
    ListWindow& list() { return *main().listWindow(); }
    void click(const char* button) { QTest::mouseClick(list().button(button), Qt::LeftButton); }
    std::vector<ListState> states()
    {
        std::vector<ListState> result;
        for (const ListEntry& entry : main().addressList().entries())
            result.push_back(entry.state);
        return result;
    }
    // Runs the list to its end; what the windows said.
    std::vector<std::string> runList()
    {
        click("sStart1");
        // An EXPECT, not an ASSERT: a run that never ends still returns what was recorded, and the
        // test goes on.
        EXPECT_TRUE(WaitUntil([this] { return !main().listRun().running(); }, 240000))
            << "the list did not end";
        return texts(MessageBoxRecorder::take());
    }
    // Opens the address field's menu and triggers its item `name`.
    void triggerAddressMenuItem(const char* name)
    {
        bool found = false;
        // The queued call can only run once the event loop turns, yet found is read right after
        // showAddressMenu returns, so it has to run while the menu is open. It waits for the
        // popup, then fires the action named name.
        QTimer::singleShot(0, &main(), [&found, name] {
            WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->objectName() == QString::fromLatin1(name)) {
                    found = true;
                    menu->close();
                    action->trigger();
                    return;
                }
            // With no match the menu is still closed so showAddressMenu can return, and found
            // stays false.
            menu->close();
        });
        main().showAddressMenu(main().addressEdit()->mapToGlobal(QPoint(4, 4)));
        EXPECT_TRUE(found) << name;
    }
    QString rowText(int row, int column)
    {
        return list().entryView()->topLevelItem(row)->text(column);
    }
};

TEST_F(ListWindowTest, AddressesPastedTogetherAreSavedOneAfterAnotherAndEachSaysHow)
{
    const std::string missing = server().address("/web/no-such-page.html");
    // Four lines mixing \n and \r\n, one with leading spaces and page 1001 twice; three entries
    // are expected, so the spaces are trimmed and the repeat is dropped.
    QGuiApplication::clipboard()->setText(QString::fromStdString(
        page("1001") + "\n" + missing + "\r\n  " + page("1002") + "\n" + page("1001") + "\n"));
    addressField()->setText(QStringLiteral("kept"));
    addressField()->setFocus();
    QTest::keyClick(addressField(), Qt::Key_V, Qt::ControlModifier);
    // The paste goes to the list, so the field keeps the text typed before it.
    EXPECT_EQ(addressField()->text(), QStringLiteral("kept"))
        << "the list takes them, not the line";
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(states(), (std::vector<ListState>(3, ListState::Waiting)));
    EXPECT_EQ(rowText(1, 0).toStdString(), missing);
    EXPECT_EQ(rowText(1, 1), QStringLiteral("Waiting"));
    EXPECT_TRUE(list().button("sStart1")->isEnabled());
    // Stop after this one is off while nothing runs.
    EXPECT_FALSE(list().button("sStopAfter1")->isEnabled());

    QStringList captions;
    // Records every caption the progress window takes during the run, so the " - n of 3" places
    // can be checked afterwards.
    QObject::connect(&progress(), &QWidget::windowTitleChanged, &progress(),
                     [&captions](const QString& title) { captions << title; });
    // A failure is written on its address; the list goes on.
    EXPECT_EQ(runList(), (std::vector<std::string>{"2 clips saved, 1 failed: the list says why."}));
    EXPECT_EQ(states(),
              (std::vector<ListState>{ListState::Saved, ListState::Failed, ListState::Saved}));
    EXPECT_EQ(outputFiles(), (QStringList{QStringLiteral("Caf\u00e9 terrace_ morning rush_.AVI"),
                                          QStringLiteral("Harbour lights at dusk.AVI")}));
    // Only the two saved clips are opened; the failed address opens nothing.
    EXPECT_EQ(m_opened.size(), 2U) << "each opened as a single job's would be";
    EXPECT_EQ(rowText(0, 0), QStringLiteral("Harbour lights at dusk"));
    EXPECT_EQ(rowText(0, 1), QStringLiteral("Saved: Harbour lights at dusk.AVI"));
    EXPECT_TRUE(rowText(1, 1).startsWith(QStringLiteral("Failed: Error: ")))
        << rowText(1, 1).toStdString();
    for (const char* place : {" - 1 of 3", " - 2 of 3", " - 3 of 3"})
        EXPECT_TRUE(captions.filter(QString::fromLatin1(place)).size() > 0)
            << place << " in " << captions.join(QLatin1Char('|')).toStdString();
    // Once the run ends the caption loses its place in the list.
    EXPECT_FALSE(progress().windowTitle().contains(QStringLiteral(" of ")));
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(progress().isVisible());

    // What the file keeps is what the window shows.
    const LoadedList kept = LoadAddressList(listPath());
    ASSERT_EQ(kept.list.size(), 3U);
    EXPECT_EQ(kept.list.at(1).state, ListState::Failed);
    // The title is kept as UTF-8 bytes, the same é the window shows.
    EXPECT_EQ(kept.list.at(2).title, "Caf\xC3\xA9 terrace_ morning rush_");

    // The saved ones go; the failed one is tried again and fails again.
    EXPECT_TRUE(list().button("sTryAgain1")->isEnabled());
    // Clear saved leaves only the failed entry; Try again then puts it back to Waiting.
    click("sClearSaved1");
    EXPECT_EQ(states(), std::vector<ListState>{ListState::Failed});
    click("sTryAgain1");
    EXPECT_EQ(states(), std::vector<ListState>{ListState::Waiting});
    EXPECT_EQ(runList(), (std::vector<std::string>{"0 clips saved, 1 failed: the list says why."}));
    // Remove acts on the selected rows, so the one row is selected first; afterwards both the list
    // and its file are empty.
    list().entryView()->topLevelItem(0)->setSelected(true);
    click("sRemove1");
    EXPECT_TRUE(main().addressList().empty());
    EXPECT_TRUE(LoadAddressList(listPath()).list.empty());
}

TEST_F(ListWindowTest, StopAfterThisOneLetsTheJobFinishAndTheRestWait)
{
    const standin::Clip& clip = *server().clipByVid("1001");
    // Holds the answer for clip 1001's stream, so the first job stays in Saving while the buttons
    // are checked.
    server().setFault("/streams/" + clip.streamId + ".flv", {Fault::Held});
    main().addToList({page("1001"), page("1002")});
    click("sStart1");
    ASSERT_TRUE(WaitUntil([this] { return server().heldAnswers() > 0; }, 60000));
    EXPECT_EQ(states(), (std::vector<ListState>{ListState::Saving, ListState::Waiting}));
    EXPECT_TRUE(list().button("sStopAfter1")->isEnabled());
    EXPECT_FALSE(list().button("sStart1")->isEnabled());
    click("sStopAfter1");
    EXPECT_FALSE(list().button("sStopAfter1")->isEnabled());
    server().releaseHeld();
    EXPECT_TRUE(WaitUntil([this] { return !main().listRun().running(); }, 120000));
    // With the rest stopped, the run ends with the single job's own message, not a list summary.
    EXPECT_EQ(texts(MessageBoxRecorder::take()), std::vector<std::string>{"Done."});
    EXPECT_EQ(states(), (std::vector<ListState>{ListState::Saved, ListState::Waiting}));
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
    EXPECT_TRUE(list().button("sStart1")->isEnabled());

    // Cancel in the progress window ends the list too; the address waits.
    server().clearOverrides();
    server().setFault("/streams/" + server().clipByVid("1002")->streamId + ".flv", {Fault::Held});
    // Starts at the waiting entry, page 1002, since 1001 is already Saved.
    click("sStart1");
    ASSERT_TRUE(WaitUntil([this] { return server().heldAnswers() > 0; }, 60000));
    progress().cancelJob();
    EXPECT_TRUE(WaitUntil([this] { return !main().listRun().running(); }, 120000));
    EXPECT_EQ(texts(MessageBoxRecorder::take()),
              std::vector<std::string>{"0 clips saved. The cancelled address waits in the list."});
    // A cancelled entry goes back to Waiting, not to Failed.
    EXPECT_EQ(states(), (std::vector<ListState>{ListState::Saved, ListState::Waiting}));
}

TEST_F(ListWindowTest, AListLeftByACrashWaitsAtTheNextStartAndADamagedOneIsSetAside)
{
    AddressList left;
    (void)left.add({page("1001"), page("1002")});
    left.at(0).state = ListState::Saved;
    left.at(0).savedPath = m_out + "Harbour lights at dusk.AVI";
    // Written to the file as Saving, as a run cut short would leave it.
    left.at(1).state = ListState::Saving; // the program died during it
    ASSERT_TRUE(SaveAddressList(listPath(), left).ok());
    remakeWindows();
    // The list is read back here: the Saving entry turns into Waiting, the window is shown, and no
    // job starts.
    main().runDeferredStartup();
    EXPECT_TRUE(list().isVisible()) << "in sight";
    EXPECT_EQ(states(), (std::vector<ListState>{ListState::Saved, ListState::Waiting}));
    EXPECT_FALSE(main().job().busy()) << "nothing starts by itself";
    EXPECT_TRUE(MessageBoxRecorder::take().empty());

    // JSON cut off partway through, so it cannot be parsed.
    const std::string damaged = "{\"version\":1,\"addresses\":[{\"address\":\"http://a.te";
    ASSERT_TRUE(platform::WriteWholeFile(listPath(), damaged, 0600).ok());
    remakeWindows();
    main().runDeferredStartup();
    EXPECT_EQ(texts(MessageBoxRecorder::take()),
              std::vector<std::string>{DamagedListMessage(listPath(), listPath() + ".damaged")});
    // The damaged file is moved aside with its contents unchanged; 1000 bytes covers all of it.
    EXPECT_EQ(platform::ReadFilePrefix(listPath() + ".damaged", 1000), damaged);
    EXPECT_TRUE(main().addressList().empty());
    EXPECT_FALSE(list().isVisible());
    // TearDown deletes only the list file itself, so the set-aside copy is deleted here.
    platform::DeleteFile(listPath() + ".damaged");
}

TEST_F(ListWindowTest, DroppedLinksFillTheFieldOrMakeAListAndTheSpeedLimitIsKept)
{
    // The address field's menu opens the list; its Paste fills it too.
    EXPECT_FALSE(list().isVisible());
    triggerAddressMenuItem("ListAddresses1");
    EXPECT_TRUE(list().isVisible());
    list().hide();
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(page("1002") + " " + page("1004")));
    // Two addresses separated by a space give two waiting entries.
    triggerAddressMenuItem("edit-paste");
    EXPECT_EQ(states(), (std::vector<ListState>(2, ListState::Waiting)));
    EXPECT_TRUE(list().isVisible());
    main().addressList().at(0).state = ListState::Saved;
    main().addressList().at(1).state = ListState::Saved;
    // Both entries are marked Saved by hand, so Clear saved empties the list.
    list().clearSaved();
    EXPECT_TRUE(main().addressList().empty());

    // As a drag from another program arrives: it enters, then it drops
    // where it entered.
    auto drop = [](QWidget* target, QMimeData& data) {
        // A drop is sent only if the enter event was accepted; the result is whether the drop
        // itself was taken.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    QMimeData one;
    one.setUrls({QUrl(QString::fromStdString(page("1001")))});
    // A single link dropped on the field fills the field and leaves the list alone.
    EXPECT_TRUE(drop(addressField(), one));
    EXPECT_EQ(addressField()->text().toStdString(), page("1001"));
    EXPECT_TRUE(main().addressList().empty());

    QMimeData several;
    several.setHtml(QString::fromStdString("<ul><li><a href=\"" + page("1001") +
                                           "\">one</a><li><a href=\"" + page("1002") +
                                           "\">two</a></ul>"));
    // Links given as HTML and dropped on the main window make a list of two.
    EXPECT_TRUE(drop(&main(), several));
    EXPECT_EQ(states(), (std::vector<ListState>(2, ListState::Waiting)));
    EXPECT_TRUE(list().isVisible());
    QMimeData words;
    words.setText(QStringLiteral("no address here"));
    EXPECT_FALSE(drop(&main(), words));
    EXPECT_FALSE(main().job().busy()) << "a drop never starts a job";

    // The list window's speed limit is the preference every job takes.
    auto* rate = list().findChild<QLineEdit*>(QStringLiteral("sRateEdit1"));
    ASSERT_NE(rate, nullptr);
    const struct
    {
        const char* typed;
        std::int64_t kept;
        const char* shown;
    } cases[] = {{"2M", 2 * 1024 * 1024, "2M"},
                 {"fast", 2 * 1024 * 1024, "2M"},
                 {"500k", 500 * 1024, "500K"},
                 {"", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        rate->setText(QString::fromLatin1(c.typed));
        list().applyRateLimit();
        // Read through a newly made Preferences, so the value has to be stored, not only held by
        // the window.
        EXPECT_EQ(Preferences().rateLimit(), c.kept);
        EXPECT_EQ(rate->text(), QString::fromLatin1(c.shown));
    }
}

} // namespace
} // namespace clipvane
