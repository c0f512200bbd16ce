/*
 * Sends every box through one local function that either stores the box while recording is on or
 * runs a modal QMessageBox over the active window. The three public calls differ only in the text
 * and the icon. MessageBoxRecorder switches recording on and off through the two file-level
 * globals, and take hands over what was stored.
 */
#include "ui/common/messages.h"

#include "core/base/messagetext.h"

#include <QApplication>
#include <QMessageBox>

namespace clipvane {

namespace {

bool g_recording = false;
std::vector<ShownBox> g_recorded;

void show(const QString& caption, const std::string& text, BoxIcon icon)
{
    ShownBox box{caption, QString::fromStdString(text), icon};
    if (g_recording) {
        g_recorded.push_back(box);
        return;
    }
    // Only Stop gets an icon; None shows the box without one.
    QMessageBox dialog(icon == BoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                       box.caption, box.text, QMessageBox::Ok, QApplication::activeWindow());
    // Plain text, so any markup inside a message is shown as it is written.
    dialog.setTextFormat(Qt::PlainText);
    dialog.exec();
}

} // namespace

void ShowMessage(const std::string& text)
{
    show(QString::fromLatin1(kApplicationTitle), text, BoxIcon::None);
}

void ShowExceptionReport(const std::string& message)
{
    show(QString::fromLatin1(kApplicationTitle), WithReportPeriod(message), BoxIcon::Stop);
}

void ShowErrorBox(const std::string& text)
{
    show(QString::fromLatin1(kApplicationTitle), text, BoxIcon::Stop);
}

void MessageBoxRecorder::start()
{
    g_recording = true;
    // Starting also drops boxes left from an earlier run.
    g_recorded.clear();
}

void MessageBoxRecorder::stop()
{
    // Boxes that were not taken are discarded.
    g_recording = false;
    g_recorded.clear();
}

bool MessageBoxRecorder::recording()
{
    return g_recording;
}

std::vector<ShownBox> MessageBoxRecorder::take()
{
    std::vector<ShownBox> boxes;
    // The swap leaves the store empty, so each box is handed out once.
    boxes.swap(g_recorded);
    return boxes;
}

} // namespace clipvane
