/*
 * Shows a running job in the two windows: jobStarted swaps the main window for the progress
 * window, statusChanged copies the gauges and worded texts onto it, and jobEnded has
 * PlanWindowJobEnd turn the end, the open-when-done choice and the notices gathered since the
 * start into steps it then carries out in order.
 */
#include "ui/mainwindow/windowjobview.h"

#include "ui/common/desktopshell.h"
#include "ui/common/messages.h"
#include "ui/common/qtext.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/progress/progresswindow.h"

#include <QCoreApplication>

namespace clipvane {

void WindowJobView::jobStarted()
{
    // Only this job's notices may reach its end plan, so those of an earlier job are dropped here.
    m_notices.clear();
    if (m_progress) {
        m_progress->show();
        m_progress->raise();
    }
    m_main.hide();
}

void WindowJobView::statusChanged(const JobStatus& status)
{
    if (!m_progress)
        return;
    m_progress->setStepGauge(status.gauges.step);
    m_progress->setTotalGauge(status.gauges.total);
    m_progress->setOperation(ToQString(m_wording.operation(status)));
    m_progress->setTitle(ToQString(m_wording.title(status)));
}

void WindowJobView::jobEnded(const JobEnd& end)
{
    const WindowJobEnd steps = PlanWindowJobEnd(end, m_main.openWhenDone(), m_wording, m_notices);
    m_notices.clear();
    ShowMessage(steps.message);
    if (steps.quitProgram) {
        QCoreApplication::exit(1);
        return;
    }
    if (!steps.documentToOpen.empty())
        OpenDocument(steps.documentToOpen);
    if (steps.clearAddress)
        m_main.clearAddress();
    if (!steps.restoreMainWindow)
        return;
    m_main.show();
    if (m_progress)
        m_progress->hide();
}

} // namespace clipvane
