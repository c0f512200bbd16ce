#pragma once

#include "cli/consoleview.h"
#include "core/conversion/outputformat.h"
#include "core/job/jobcontroller.h"
#include "platform/executor.h"
#include "platform/interruptions.h"
#include "platform/loopexecutor.h"

#include <optional>
#include <string>
#include <vector>

namespace clipvane {

// What became of each page of the call.
struct PageResult
{
    std::string address;
    JobEnd end;
    int status = 0;
    bool skipped = false; // never started: an interruption or a converter gone came first
};

// The pages of one call of the command line, one job after another on the
// loop: each job started once the previous one's end has been said, the
// ticker each second, and an interruption (Ctrl+C, a closed terminal or
// pipe) that cancels the job in progress and skips the rest.
class BatchRun
{
public:
    struct Settings
    {
        std::string folder; // ends in "/"
        OutputFormat format = OutputFormat::Avi;
        int connections = kDefaultConnections;
        std::optional<SubtitleChoice> subtitles; // nothing: as the preference keeps it
        std::optional<std::int64_t> rateLimit;   // nothing: as the preference keeps it
    };

    BatchRun(LoopExecutor& loop, JobController& job, ConsoleJobView& view,
             std::vector<std::string> addresses, Settings settings);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Runs every page to its end; the exit status of the call: that of the
    // first page that did not save, 0 when every one did.
    int run();
    const std::vector<PageResult>& results() const { return m_results; }

private:
    void startNext();
    void jobEnded(const JobEnd& end);
    void sayEnd(const JobEnd& end, int status);
    void takeInterruption();
    // Runs a call whose errors are the program's to report, not to end it.
    template <class Step> void guarded(Step&& step);

    LoopExecutor& m_loop;
    JobController& m_job;
    ConsoleJobView& m_view;
    const std::vector<std::string> m_addresses;
    const Settings m_settings;
    std::vector<PageResult> m_results;
    std::size_t m_next = 0;
    int m_status = 0;
    // The first interruption while a job ran decides the status of that
    // cancelled job and skips the rest. One after a job's end changes
    // nothing of it: its end was decided once, by the job.
    platform::Interruption m_cancelledBy = platform::Interruption::None;
    // Once the converter cannot be started, no later job can convert either.
    bool m_cannotGoOn = false;
};

// The closing report: a line a page and the counts, or the summary event.
void PrintSummary(ConsoleJobView& view, const std::vector<PageResult>& results, int status);

} // namespace clipvane
