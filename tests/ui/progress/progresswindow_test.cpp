/*
 * Checks the Qt progress window from the outside, finding each child widget by its object name.
 * The tests cover where the children sit and what they say, what assistive technology reports for
 * the two gauges and the Cancel button, and that the window refuses both close() and Escape. A
 * Gauge is also tested alone: it clamps to 0..100, shows its percent as text, reports from
 * setProgress whether the value changed, and fills in proportion to its value. The last test
 * connects the window to a JobController whose JobView counts callbacks, then checks that a Cancel
 * click only flags the current job. Each test builds its own widgets on the stack, so no state is
 * shared between tests.
 */
#include "core/conversion/converterrunner.h"
#include "core/job/jobcontroller.h"
#include "core/job/jobstartup.h"
#include "core/source/playlist.h"
#include "core/source/videoservice.h"
#include "support/testenv.h"
#include "ui/progress/progresswindow.h"
#include "ui/skin/gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace clipvane {
namespace {

// What a screen reader hears of the window's drawn controls.
TEST(ProgressWindow, AScreenReaderHearsTheGaugesByTheirLabelsWithTheirValues)
{
    ProgressWindow window;
    window.setOperation(QStringLiteral("Downloading..."));
    window.show();
    // Accessibility is queried only once the window is shown and exposed; the assertion stops the
    // test if exposure never happens.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One row per control: its object name, the role and name a reader must report, and the value
    // text, which is compared only for progress bars, so the button's empty value is never
    // checked.
    struct Case
    {
        const char* name;
        QAccessible::Role role;
        const char* heard;
        const char* value;
    };
    const Case cases[] = {
        {"sGauge1", QAccessible::ProgressBar, "Downloading...", "42%"},
        {"sGauge2", QAccessible::ProgressBar, "Total Progress:", "7%"},
        {"sSpeedButton1", QAccessible::Button, "Cancel", ""},
    };
    // The values are set before the loop so each bar's Value text can be compared: 42 must read
    // "42%" and 7 must read "7%".
    window.findChild<Gauge*>(QStringLiteral("sGauge1"))->setProgress(42);
    window.findChild<Gauge*>(QStringLiteral("sGauge2"))->setProgress(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // findChild searches the whole widget tree by object name; a null result fails the row,
        // with SCOPED_TRACE naming which row it was.
        QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->role(), c.role);
        EXPECT_EQ(heard->text(QAccessible::Name), QString::fromLatin1(c.heard));
        if (c.role == QAccessible::ProgressBar) {
            EXPECT_EQ(heard->text(QAccessible::Value), QString::fromLatin1(c.value));
            ASSERT_NE(heard->valueInterface(), nullptr);
            // The maximum of 100 matches the percent scale of the Value text.
            EXPECT_EQ(heard->valueInterface()->maximumValue().toInt(), 100);
        }
    }
}

TEST(ProgressWindow, LayoutTextsAndARefusedClose)
{
    ProgressWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Devad Ivava ri VIV OroR..."));
    // A fixed 389 by 163 window: its minimum and maximum sizes are equal, so it cannot be resized.
    EXPECT_EQ(window.size(), QSize(389, 163));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Control
    {
        const char* name;
        QPoint place;
        QSize size; // an empty size: sized to its text
        const char* text;
    };
    // Positions are relative to the window. Rows with an empty size check only position and text,
    // and gauges (null text) check only geometry.
    const Control controls[] = {
        {"sLabel3", {8, 8}, {369, 13}, "Video Title: <untitled>"},
        {"sLabel1", {8, 32}, {}, "Current Operation:"},
        {"sGauge1", {8, 48}, {369, 17}, nullptr},
        {"sLabel2", {8, 80}, {}, "Total Progress:"},
        {"sGauge2", {8, 96}, {369, 17}, nullptr},
        {"sSpeedButton1", {304, 128}, {73, 25}, "Cancel"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), c.place);
        // A default QSize is (-1, -1), for which isEmpty is true, so auto-sized labels skip the
        // size check.
        if (!c.size.isEmpty()) {
            EXPECT_EQ(w->size(), c.size);
        }
        if (c.text) {
            // The generic "text" property lets labels and the tool button be compared the same
            // way.
            EXPECT_EQ(w->property("text").toString(), QString::fromLatin1(c.text));
        }
    }
    // Reached with Tab, as every button is; a click leaves the focus where it was.
    EXPECT_EQ(window.cancelButton()->focusPolicy(), Qt::TabFocus);
    EXPECT_TRUE(window.titleLabel()->alignment() & Qt::AlignHCenter);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // close() returns false when the close event is ignored; after that refusal, and again after
    // Escape, the window must still be visible.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    // A long operation widens its label; the title keeps its width.
    window.setOperation(
        QStringLiteral("Downloading... (1 953 125 KB of 1 953 125 KB) and a little more"));
    // Well past the natural width of "Current Operation:", so the label grew with its text instead
    // of keeping its first width.
    EXPECT_GT(window.operationLabel()->width(), 300);
    window.setTitle(
        QStringLiteral("title: a very long title that goes on and on and on and on and on and on"));
    // 369 is the title label's width from the layout table, kept even for text much longer than
    // that.
    EXPECT_EQ(window.titleLabel()->width(), 369);
    window.hide();
}

TEST(ProgressWindow, GaugesClampAndShowTheirPercent)
{
    Gauge gauge;
    gauge.resize(369, 17);
    // Pairs of input and expected stored value: 130 clamps to 100, -5 to 0, and 47, 0 and 100 pass
    // through unchanged; the text is always the stored value followed by "%".
    const std::pair<int, int> cases[] = {{47, 47}, {130, 100}, {-5, 0}, {0, 0}, {100, 100}};
    for (const auto& [value, shown] : cases) {
        gauge.setProgress(value);
        EXPECT_EQ(gauge.progress(), shown) << value;
        EXPECT_EQ(gauge.text(), QString::number(shown) + QLatin1Char('%'));
    }
    // setProgress returns whether the value changed. After the loop the gauge already holds 100,
    // so setting 100 returns false and setting 99 returns true.
    EXPECT_FALSE(gauge.setProgress(100)) << "the same value does not redraw";
    EXPECT_TRUE(gauge.setProgress(99));

    // The bar is filled from the left in proportion to the value.
    gauge.setProgress(50);
    // At 50 the fill covers about half of the 369-pixel width: x=5 is in the filled part, drawn
    // black, and x=360 is in the unfilled part, drawn white.
    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(5, 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(360, 2)), QColor(Qt::white));
}

// Cancel only raises flags; with no phase running that is all it does.
class CancelOnlyView : public JobView
{
public:
    void jobStarted() override { ++changes; }
    void statusChanged(const JobStatus&) override { ++changes; }
    void jobEnded(const JobEnd&) override { ++changes; }
    // Counts every JobView callback; the test expects it to stay at 0, so the click must reach no
    // running phase.
    int changes = 0;
};

TEST(ProgressWindow, CancelWithNoPhaseOnlySetsCancelled)
{
    CancelOnlyView view;
    // The controller gets empty hosts and folders and is never started in this test.
    JobController controller(test::MainExecutor(), view,
                             std::make_unique<VideoService>(ServiceHosts{}), JobFolders{});
    ProgressWindow window;
    window.setController(&controller);
    EXPECT_FALSE(controller.current().cancelled);
    // A real mouse click through QTest, so the button's click path is exercised rather than a
    // direct call.
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(controller.current().cancelled);
    EXPECT_EQ(view.changes, 0);
}

} // namespace
} // namespace clipvane
