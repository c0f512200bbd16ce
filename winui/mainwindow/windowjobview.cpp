#include "winui/mainwindow/windowjobview.h"

#include "winui/common/controls.h"
#include "winui/mainwindow/mainwindow.h"
#include "winui/progress/progresswindow.h"

namespace clipvane::winui {

void WindowJobView::jobStarted()
{
    m_notices.clear();
    if (m_progress)
        m_progress->show();
    m_main.hide();
}

void WindowJobView::statusChanged(const JobStatus& status)
{
    if (!m_progress)
        return;
    m_progress->setStepGauge(status.gauges.step);
    m_progress->setTotalGauge(status.gauges.total);
    m_progress->setOperation(m_wording.operation(status));
    m_progress->setTitle(m_wording.title(status));
}

void WindowJobView::jobEnded(const JobEnd& end)
{
    const WindowJobEnd steps = PlanWindowJobEnd(end, m_main.openWhenDone(), m_wording, m_notices);
    m_notices.clear();
    ShowMessage(steps.message);
    if (steps.quitProgram) {
        ::PostQuitMessage(1);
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

} // namespace clipvane::winui
