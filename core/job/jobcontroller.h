#pragma once

#include "core/conversion/conversionrun.h"
#include "core/conversion/outputformat.h"
#include "core/download/hlsdownload.h"
#include "core/job/companionwork.h"
#include "core/job/job.h"
#include "core/job/joboutcome.h"
#include "core/job/jobstatus.h"
#include "core/job/jobview.h"
#include "platform/executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace clipvane {

class ClipSource;
class ConverterRunner;
class TransferWorker;
class ResolutionWorker;
struct Resolution;
struct ResolvedClip;

// What Start is asked to do.
struct JobRequest
{
    JobRequest(std::string page, std::string folder, OutputFormat chosenFormat = OutputFormat::Avi,
               int connectionCount = kDefaultConnections)
        : address(std::move(page)), outputFolder(std::move(folder)), format(chosenFormat),
          connections(connectionCount)
    {
    }

    std::string address;      // the page, as the user gave it
    std::string outputFolder; // where the clip goes; ends in "/"
    OutputFormat format = OutputFormat::Avi;
    // The connections an HLS stream is fetched over at once.
    int connections = kDefaultConnections;
    // The subtitles wanted (nothing: as the preferences keep it), and the
    // user's own language ("de") for the automatic choice (nothing: the
    // system's).
    std::optional<SubtitleChoice> subtitles;
    std::optional<std::string> userLanguage;
    // The bound on the download's speed over all its connections, in bytes
    // a second; 0: none; nothing: as the preferences keep it.
    std::optional<std::int64_t> rateLimit;
};

// One job at a time from Start to the file in the output folder, in three
// phases: the resolution on a thread of its own, the download worker, the
// conversion run of the chosen format; then the move, and the one-second
// ticker throughout. It owns the job's variables, the converter runner and
// the clip source, and tells its view what happens as values. Of the
// format it decides only what to download; the conversion run does the
// rest. It never waits: every phase reports back through the executor of
// the thread that owns it.
class JobController
{
public:
    // The converter tool is not there yet: see installConverter.
    JobController(Executor& executor, JobView& view, std::unique_ptr<ClipSource> source,
                  JobFolders folders);
    ~JobController();
    JobController(const JobController&) = delete;
    JobController& operator=(const JobController&) = delete;

    // Installs the converter tool off the owner's thread (a check of an
    // installed one may run it for seconds); `settled` is told on the
    // owner's thread, with the problem's text or nothing. A job started
    // before then goes on and waits for it before converting; once it has
    // failed, Start refuses with a message.
    void installConverter(std::function<void(const std::string& problem)> settled);
    bool converterReady() const { return m_tool == ToolState::Ready; }
    bool converterInstalling() const { return m_tool == ToolState::Installing; }

    void start(const JobRequest& request);
    // The one-second ticker: the gauges of the download and the conversion.
    void tick();
    // Stops whatever phase runs; the job then ends as cancelled.
    void cancel();

    bool busy() const { return m_job.stage != JobStage::Idle; }
    const Job& current() const { return m_job; }
    const JobStatus& status() const { return m_status; }
    const JobFolders& folders() const { return m_folders; }
    // How the latest job ended.
    const JobEnd& lastEnd() const { return m_lastEnd; }

    // The worker of the current download; null once it has ended.
    const TransferWorker* downloadWorker() const;
    ConverterRunner* converter() const { return m_converter.get(); }
    // Stops and frees the converter runner: the last thing of a run.
    void releaseConverter();

    static constexpr const char* kFirewallError = "Error: Allow Mirvola by Windows Firewall.";
    static constexpr const char* kLinkError = "Error: Cant get and check video link.";
    static constexpr const char* kDownloadError = "Error: Cant download video file.";
    static constexpr const char* kConvertError = clipvane::kConvertError;
    static constexpr const char* kNoConverter =
        "The converter could not be prepared when Clipvane started, so no video can be converted. "
        "Please restart Clipvane.";
    // Clips that could not be moved into the output folder wait in the temp
    // folder under this prefix; nothing deletes them.
    static constexpr const char* kUnsavedPrefix = clipvane::kUnsavedPrefix;

private:
    enum class ToolState
    {
        Installing,
        Ready,
        Missing,
    };

    void resolutionEnded(const Resolution& resolution);
    void startDownload(const ResolvedClip& clip);
    void downloadFinished();
    void startConversion();
    void conversionPhase(ConversionPhase phase);
    void conversionEnded(const ConversionEnd& end);
    void moveIntoTheFolder(const std::string& converted);
    // The clip's title as its file in the output folder: a name this system
    // takes, "[n]" in front where it is taken.
    std::string titleInTheFolder() const;
    std::string outputPath() const;

    void publish();
    void setGauges(int step, int total);
    void failJob(JobOutcome outcome, const std::string& message);
    void refuse(JobOutcome outcome, const std::string& message);
    void endCancelled();
    void endJob(JobEnd end);
    // Runs a step the event loop called; what it raises ends the job instead
    // of crossing the loop.
    void guarded(const std::function<void()>& step);

    void converterSettled(const Result<std::string>& toolFolder);
    // Tells the view what was left out of the subtitles and the picture
    // since last told.
    void reportCompanionProblems();

    Executor& m_executor;
    JobView& m_view;
    std::unique_ptr<ClipSource> m_source;
    std::unique_ptr<ResolutionWorker> m_resolution;
    JobFolders m_folders;
    ToolState m_tool = ToolState::Installing;
    BackgroundWork<Result<std::string>> m_toolInstall;
    std::unique_ptr<ConverterRunner> m_converter;
    // The current job's conversion, from its Start until the next one.
    std::unique_ptr<ConversionRun> m_conversion;
    bool m_separateSound = false;          // the download brought its sound apart: temp.sound
    std::int64_t m_streamMilliseconds = 0; // of an HLS stream, 0 otherwise
    Job m_job;
    JobRequest m_request{{}, {}};
    JobStatus m_status;
    GaugeValues m_conversionGauges; // the latest of this conversion's ticks
    JobEnd m_lastEnd;
    std::unique_ptr<TransferWorker> m_worker;
    CompanionWork m_companions;
    std::size_t m_companionProblemsTold = 0;
    Lifeline m_lifeline;
};

} // namespace clipvane
