// The page's clips from the window: the address field's menu offers them,
// the list is read while the window stays live, and the chosen clip becomes
// the address.
#include "core/settings/preferences.h"
#include "support/jobfixture.h"
#include "ui/common/qtext.h"
#include "ui/mainwindow/clipchooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace clipvane {
namespace {

using test::JobTest;
using test::WaitUntil;

// Answers the chooser once it is up: `act` with it, or Cancel when it never
// fills; what it showed.
struct ChooserAnswer
{
    // The rows are copied in order when the watch stops, so a test still sees them after the
    // chooser has closed.
    QStringList lines;
    // The status line's text at that moment: the prompt naming the page's title, or an error when
    // the page has no clips.
    QString status;
};

// Watched by a timer's ticks, never by a loop waiting inside a queued call:
// Qt holds back the events queued before such a call until it returns, and
// the page's listing, posted from the reader's thread, may be one of them.
ChooserAnswer AnswerChooser(MainWindow& window, int rows,
                            const std::function<void(ClipChooser&)>& act)
{
    // The tick handler captures these locals by reference. It must finish its work before
    // chooseClip() below returns, because the answer is returned right after.
    ChooserAnswer answer;
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    // The tick comes every 5 ms. Because the window is the connection's context, the handler runs
    // on the window's thread.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        ClipChooser* chooser = window.clipChooser();
        // No chooser yet, so the next tick looks again.
        if (!chooser)
            return;
        // The chooser counts as shown when it has at least `rows` rows and the reading message is
        // gone. With rows 0, as for the page without clips, only the status decides.
        const bool shown = chooser->list()->count() >= rows &&
                           chooser->status()->text() != QStringLiteral("Reading the page...");
        // Until 20 s have passed, a chooser not yet shown gets another tick. After that it is
        // recorded as it stands and cancelled.
        if (!shown && waited.elapsed() < 20000)
            return;
        // Stopped before anything else, so the handler records and answers a chooser only once.
        watch.stop();
        for (int i = 0; i < chooser->list()->count(); ++i)
            answer.lines << chooser->list()->item(i)->text();
        answer.status = chooser->status()->text();
        // Only a chooser that filled is handed to act. Otherwise Cancel closes it, and the test
        // fails on what was recorded.
        if (shown)
            act(*chooser);
        else
            chooser->reject();
    });
    // The watch is running before chooseClip() is called, so the ticks can find and answer the
    // chooser it opens.
    watch.start();
    window.chooseClip();
    return answer;
}

TEST_F(JobTest, ThePagesClipsAreOfferedAndTheChosenOneBecomesTheAddress)
{
    // The server's root address, the prefix of every expected clip address.
    const std::string base = server().address("");
    main().addressEdit()->setText(ToQString(server().address("/web/several.html")));
    const ChooserAnswer answer = AnswerChooser(main(), 5, [](ClipChooser& chooser) {
        chooser.list()->setCurrentRow(2);
        chooser.buttons()->button(QDialogButtonBox::Ok)->click();
    });
    const QString b = ToQString(base);
    EXPECT_EQ(answer.status,
              QStringLiteral("Choose the clip of \"Three clips and a player\" to save:"));
    EXPECT_EQ(answer.lines,
              (QStringList{QStringLiteral("Video file, 640x360, from og:video: ") + b +
                               QStringLiteral("/media/clip.mp4  (saved by default)"),
                           QStringLiteral("Video file, 320x180, from video: ") + b +
                               QStringLiteral("/media/clip-vp8.webm"),
                           QStringLiteral("Video file, 1280x720, 1:30, from JSON-LD: ") + b +
                               QStringLiteral("/media/clip.webm"),
                           QStringLiteral("Player page, from embed: ") + b +
                               QStringLiteral("/web/hls.html"),
                           QStringLiteral("HLS stream, from embed: ") + b +
                               QStringLiteral("/hls/ts/master.m3u8")}));
    EXPECT_EQ(main().addressEdit()->text(), b + QStringLiteral("/media/clip.webm"));

    // Cancel leaves the address as it was.
    AnswerChooser(main(), 1, [](ClipChooser& chooser) { chooser.reject(); });
    EXPECT_EQ(main().addressEdit()->text(), b + QStringLiteral("/media/clip.webm"));

    // A page without clips says so, and nothing can be chosen.
    main().addressEdit()->setText(ToQString(server().address("/web/article.html")));
    // With rows 0, the chooser counts as shown once the reading message has been replaced by the
    // error.
    const ChooserAnswer none = AnswerChooser(main(), 0, [](ClipChooser& chooser) {
        // With no rows, OK stays disabled, so reject is the only way out.
        EXPECT_FALSE(chooser.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        chooser.reject();
    });
    EXPECT_EQ(none.status, QStringLiteral("Error: Cant get and check video link."));
    EXPECT_TRUE(none.lines.isEmpty());
    // The address is still the page's own, not a clip.
    EXPECT_EQ(main().addressEdit()->text(), ToQString(server().address("/web/article.html")));
}

TEST_F(JobTest, AClipOnlyTheBrowserEngineFindsIsOfferedToo)
{
    // The page builds its player in a script from a query it posts.
    main().addressEdit()->setText(ToQString(server().address("/played/app.html")));
    // One row is awaited. OK is clicked without choosing a row, and the address must become that
    // one row's manifest.
    const ChooserAnswer answer = AnswerChooser(main(), 1, [](ClipChooser& chooser) {
        chooser.buttons()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(answer.status,
              QStringLiteral("Choose the clip of \"A single-page app's film\" to save:"));
    // The expected address keeps its query and token, so the manifest's address is taken whole.
    const QString manifest = ToQString(server().address("/played/signed/manifest.mpd?token=t7"));
    EXPECT_EQ(answer.lines, QStringList{QStringLiteral("DASH stream, from browser: ") + manifest +
                                        QStringLiteral("  (saved by default)")});
    EXPECT_EQ(main().addressEdit()->text(), manifest);
}

TEST_F(JobTest, TheAddressFieldsMenuOffersThePagesClips)
{
    QStringList items;
    bool enabled = false;
    // The single shot is queued before the menu is asked for. It waits up to 5 s for a popup,
    // records each item's object name and whether ListClips1 is enabled, then closes the menu.
    auto look = [&] {
        QTimer::singleShot(0, &main(), [&] {
            WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // If there is no popup, or it is not a QMenu, items and enabled keep their earlier
            // values.
            if (!menu)
                return;
            items.clear();
            for (QAction* action : menu->actions()) {
                items << action->objectName();
                if (action->objectName() == QStringLiteral("ListClips1"))
                    enabled = action->isEnabled();
            }
            menu->close();
        });
        main().showAddressMenu(main().addressEdit()->mapToGlobal(QPoint(4, 4)));
    };
    // With an empty address, ListClips1 must be in the menu but disabled.
    main().addressEdit()->clear();
    look();
    EXPECT_TRUE(items.contains(QStringLiteral("ListClips1")))
        << items.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(enabled) << "no address, no page to read";
    // Any non-empty address enables the item, even one under the reserved .invalid domain.
    main().addressEdit()->setText(QStringLiteral("http://example.invalid/page"));
    look();
    EXPECT_TRUE(enabled);
}

TEST_F(JobTest, TheAddressFieldsMenuKeepsTheSubtitleChoice)
{
    // Opens the menu's subtitle items; `choose` (if any) is triggered.
    auto subtitleItems = [this](int choose) {
        QStringList checked;
        QTimer::singleShot(0, &main(), [&checked, choose] {
            WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->objectName() != QStringLiteral("Subtitles1") || !action->menu())
                    continue;
                const QList<QAction*> items = action->menu()->actions();
                for (QAction* item : items)
                    if (item->isChecked())
                        checked << item->text();
                // An index outside the submenu triggers nothing.
                if (choose >= 0 && choose < items.size())
                    items[choose]->trigger();
            }
            menu->close();
        });
        main().showAddressMenu(main().addressEdit()->mapToGlobal(QPoint(4, 4)));
        return checked;
    };
    // The en, de list shows as one checked item. By the checks below, index 2 switches the choice
    // to None and index 0 then switches it to Automatic.
    Preferences().setSubtitleChoice({SubtitleChoice::Mode::Languages, {"en", "de"}});
    EXPECT_EQ(subtitleItems(2), QStringList{QStringLiteral("&Only en, de")})
        << "a list chosen on the command line is shown, not lost";
    EXPECT_EQ(Preferences().subtitleChoice().mode, SubtitleChoice::Mode::None);
    EXPECT_EQ(subtitleItems(0), QStringList{QStringLiteral("&None")});
    EXPECT_EQ(Preferences().subtitleChoice().mode, SubtitleChoice::Mode::Automatic);
}

} // namespace
} // namespace clipvane
