/*
 * Runs the command line's pages one after another on a single loop and records what became of
 * each. run sets up a one-second ticker that drives the job and a 100 ms poll for interruptions,
 * then posts startNext. Each job's end comes back through the view's ended handler to jobEnded,
 * which records the result and posts the next start. m_next counts the pages started, so m_next -
 * 1 is the running page for jobEnded and sayEnd. Once an interruption has been taken or the
 * converter could not be started, startNext records the remaining pages as skipped and quits the
 * loop.
 */
#include "cli/batchrun.h"

#include "cli/jsonevents.h"
#include "cli/terminaltext.h"
#include "platform/folders.h"

namespace clipvane {

BatchRun::BatchRun(LoopExecutor& loop, JobController& job, ConsoleJobView& view,
                   std::vector<std::string> addresses, Settings settings)
    : m_loop(loop), m_job(job), m_view(view), m_addresses(std::move(addresses)),
      m_settings(std::move(settings))
{
}

template <class Step> void BatchRun::guarded(Step&& step)
{
    // An exception from the job is written to the error stream and swallowed, so one failing call
    // does not end the loop and the batch.
    try {
        step();
    } catch (const std::exception& e) {
        m_view.report(e.what());
    }
}

int BatchRun::run()
{
    // Catching starts before any job runs, so takeInterruption can pick up interruptions from the
    // first job on.
    platform::CatchInterruptions();
    m_view.setEndedHandler([this](const JobEnd& end) { jobEnded(end); });
    Timer ticker(m_loop);
    // Both timers live in this stack frame, so they tick only while run is inside m_loop.run.
    ticker.start(1000, true, [this] { guarded([this] { m_job.tick(); }); });
    Timer interrupts(m_loop);
    interrupts.start(100, true, [this] { takeInterruption(); });
    // Posted rather than called, so the first job starts from inside the running loop, like every
    // later one.
    m_loop.post([this] { startNext(); });
    m_loop.run();
    // The handler captures this, so it is cleared before run returns.
    m_view.setEndedHandler({});
    return m_status;
}

void BatchRun::startNext()
{
    // This is also the normal end: once every page has been started, the loop quits here. After an
    // interruption or a converter that could not start, each page not yet started is recorded as
    // skipped with kExitCancelled.
    if (m_next >= m_addresses.size() || m_cancelledBy != platform::Interruption::None ||
        m_cannotGoOn) {
        for (; m_next < m_addresses.size(); ++m_next)
            m_results.push_back(
                {m_addresses[m_next], {JobOutcome::Cancelled, {}, {}}, kExitCancelled, true});
        m_loop.quit();
        return;
    }
    m_view.beginJob(m_addresses[m_next], m_next, m_addresses.size());
    // Advanced before the job starts, so the running page is at m_next - 1 for jobEnded and
    // sayEnd.
    ++m_next;
    guarded([this] {
        JobRequest request(m_addresses[m_next - 1], m_settings.folder, m_settings.format,
                           m_settings.connections);
        request.subtitles = m_settings.subtitles;
        request.rateLimit = m_settings.rateLimit;
        m_job.start(request);
    });
}

void BatchRun::jobEnded(const JobEnd& end)
{
    // A cancelled job takes its status from the interruption behind it (129 for a hang-up, 141 for
    // a broken pipe, otherwise kExitCancelled); any other outcome maps through ExitStatusFor.
    const int status = end.outcome == JobOutcome::Cancelled ? CancelledStatus(m_cancelledBy)
                                                            : ExitStatusFor(end.outcome);
    m_results.push_back({m_addresses[m_next - 1], end, status, false});
    m_cannotGoOn = m_cannotGoOn || end.outcome == JobOutcome::ConverterNotStarted;
    // Only the first non-zero status is kept: with pages saved, failed (5), then failed (6), the
    // call exits with 5.
    if (m_status == 0)
        m_status = status;
    sayEnd(end, status);
    // The next page once this turn of the loop is over.
    m_loop.post([this] { startNext(); });
}

void BatchRun::sayEnd(const JobEnd& end, int status)
{
    const std::string& address = m_addresses[m_next - 1];
    const bool json = m_view.style() == ConsoleJobView::Style::Json;
    // The plain styles print only the saved path here, because the view's own jobEnded has already
    // printed failures and cancels. JSON needs an explicit event that carries the address and the
    // status.
    if (end.outcome == JobOutcome::Saved) {
        if (json)
            m_view.json(
                JsonEvent("saved", {{"address", JsonString(address)},
                                    {"path", JsonString(platform::PathForDisplay(end.savedPath))},
                                    {"format", JsonString(FormatWord(m_settings.format))}}));
        else
            m_view.line("Saved: " + TerminalSafe(platform::PathForDisplay(end.savedPath)));
        return;
    }
    if (!json)
        return; // the view has said the failure already
    if (end.outcome == JobOutcome::Cancelled)
        m_view.json(JsonEvent(
            "cancelled", {{"address", JsonString(address)}, {"status", std::to_string(status)}}));
    else
        m_view.json(JsonEvent("failed", {{"address", JsonString(address)},
                                         {"message", JsonString(end.message)},
                                         {"status", std::to_string(status)}}));
}

void BatchRun::takeInterruption()
{
    platform::Interruption interruption = platform::TakeInterruption();
    // A reader that closed the pipe counts as an interruption even without a signal; the view
    // notices it from failed writes.
    if (interruption == platform::Interruption::None && m_view.outputGone())
        interruption = platform::Interruption::BrokenPipe;
    // Only the first interruption is acted on; later ones leave m_cancelledBy and the running job
    // alone.
    if (interruption == platform::Interruption::None ||
        m_cancelledBy != platform::Interruption::None)
        return;
    m_cancelledBy = interruption;
    // With no job running, nothing is cancelled here; startNext sees m_cancelledBy and skips the
    // rest.
    if (m_job.busy())
        guarded([this] { m_job.cancel(); });
}

void PrintSummary(ConsoleJobView& view, const std::vector<PageResult>& results, int status)
{
    // Skipped pages count as cancelled, alongside jobs that ended cancelled.
    int saved = 0, failed = 0, cancelled = 0;
    for (const PageResult& r : results) {
        if (r.end.outcome == JobOutcome::Saved)
            ++saved;
        else if (r.skipped || r.end.outcome == JobOutcome::Cancelled)
            ++cancelled;
        else
            ++failed;
    }
    if (view.style() == ConsoleJobView::Style::Json) {
        view.json(JsonEvent("summary", {{"saved", std::to_string(saved)},
                                        {"failed", std::to_string(failed)},
                                        {"cancelled", std::to_string(cancelled)},
                                        {"status", std::to_string(status)}}));
        return;
    }
    // A single page's outcome has already been printed, so the plain summary appears only for two
    // or more pages; JSON always gets its summary event.
    if (results.size() < 2)
        return;
    view.line("Summary: " + std::to_string(saved) + " saved, " + std::to_string(failed) +
              " failed, " + std::to_string(cancelled) + " cancelled");
    for (const PageResult& r : results) {
        if (r.end.outcome == JobOutcome::Saved)
            view.line("  saved: " + TerminalSafe(platform::PathForDisplay(r.end.savedPath)));
        else if (r.skipped)
            view.line("  cancelled (not started): " + TerminalSafe(r.address));
        else if (r.end.outcome == JobOutcome::Cancelled)
            view.line("  cancelled: " + TerminalSafe(r.address));
        else
            view.line("  failed: " + TerminalSafe(r.address) + ": " + TerminalSafe(r.end.message));
    }
}

} // namespace clipvane
