/*
 * Carries a job's progress and end to the main and progress windows. Each status goes first to a
 * running list run, then to the progress window's gauges, labels and caption. Notices gather until
 * the job ends. While a list runs, jobEnded only records each end in the run; endListRun later
 * reports the whole run, or the end that stopped it as a single job's.
 */
#include "winui/mainwindow/windowjobview.h"

#include "core/queue/listrun.h"
#include "winui/common/controls.h"
#include "winui/mainwindow/mainwindow.h"
#include "winui/progress/progresswindow.h"

namespace clipvane::winui {

void WindowJobView::jobStarted()
{
    // Notices belong to one job, so each new job starts with none.
    m_notices.clear();
    showPlace();
    if (m_progress)
        m_progress->show();
    m_main.hide();
}

void WindowJobView::statusChanged(const JobStatus& status)
{
    // The list run hears every status, even with no progress window.
    if (m_listRun)
        m_listRun->statusChanged(status);
    if (!m_progress)
        return;
    showPlace();
    m_progress->setStepGauge(status.gauges.step);
    m_progress->setTotalGauge(status.gauges.total);
    m_progress->setOperation(m_wording.operation(status));
    m_progress->setTitle(m_wording.title(status));
}

void WindowJobView::showPlace()
{
    // Outside a running list the place is empty, which leaves the plain caption.
    if (m_progress)
        m_progress->setPlace(m_listRun && m_listRun->running()
                                 ? ListPlaceText(m_listRun->number(), m_listRun->total())
                                 : std::string());
}

void WindowJobView::jobEnded(const JobEnd& end)
{
    if (m_listRun && m_listRun->running()) {
        // The job's own rules hold, but no message stops the list: what
        // went wrong is written on the address.
        if (end.outcome == JobOutcome::Saved && m_main.openWhenDone() && !end.savedPath.empty())
            OpenDocument(end.savedPath);
        m_notices.clear();
        m_listRun->jobEnded(end);
        return;
    }
    endSingleJob(end);
}

void WindowJobView::endListRun()
{
    const ListRun::Summary& summary = m_listRun->summary();
    if (summary.stoppedBy) {
        // What stops every address is told as a single job's end; the
        // progress window may have been up for an earlier address.
        endSingleJob(*summary.stoppedBy);
    } else {
        ShowMessage(ListRunEndMessage(summary));
    }
    showPlace();
    m_main.show();
    if (m_progress)
        m_progress->hide();
}

void WindowJobView::endSingleJob(const JobEnd& end)
{
    const WindowJobEnd steps = PlanWindowJobEnd(end, m_main.openWhenDone(), m_wording, m_notices);
    // The plan has used the notices; clearing them keeps the next job's end from repeating them.
    m_notices.clear();
    ShowMessage(steps.message);
    // Posting quit with code 1 ends the message loop, so no later step runs.
    if (steps.quitProgram) {
        ::PostQuitMessage(1);
        return;
    }
    if (!steps.documentToOpen.empty())
        OpenDocument(steps.documentToOpen);
    if (steps.clearAddress)
        m_main.clearAddress();
    // When the plan keeps the main window hidden, the progress window stays up too.
    if (!steps.restoreMainWindow)
        return;
    m_main.show();
    if (m_progress)
        m_progress->hide();
}

} // namespace clipvane::winui
