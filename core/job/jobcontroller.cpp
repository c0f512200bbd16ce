#include "core/job/jobcontroller.h"

#include "core/conversion/converterrunner.h"
#include "core/conversion/toolinstall.h"
#include "core/download/downloadworker.h"
#include "core/download/hlsdownload.h"
#include "core/download/resumejournal.h"
#include "core/job/progressmath.h"
#include "core/net/ratelimit.h"
#include "core/settings/outputfolder.h"
#include "core/settings/preferences.h"
#include "core/source/clipsource.h"
#include "core/source/resolutionworker.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/userlocale.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace clipvane {

namespace {

// A full disk is said beside the job's own message, so that the user looks
// at the disk and not at the network or the clip.
std::string WithDiskProblem(const std::string& message, const std::optional<Failure>& failure)
{
    if (failure && platform::IsDiskFull(*failure))
        return message + " " + platform::ErrorText(failure->errorNumber) + ".";
    return message;
}

// How a resolution that found no clip ends the job: its outcome, and the
// resolution's own message or a fixed one.
struct ResolutionEnd
{
    ResolveFailure failure;
    JobOutcome outcome;
    const char* fixedMessage; // null: the resolution's own words
};

constexpr ResolutionEnd kResolutionEnds[] = {
    // Said as it is where the page's failure says what it was; the firewall
    // where it may be one (see the message's fallback below).
    {ResolveFailure::NoConnection, JobOutcome::NoConnection, nullptr},
    {ResolveFailure::PlaylistUnreadable, JobOutcome::PlaylistUnreadable, nullptr},
    {ResolveFailure::NoVideoLink, JobOutcome::NoVideoLink, JobController::kLinkError},
    {ResolveFailure::Unexpected, JobOutcome::Failed, nullptr},
    {ResolveFailure::CertificateRefused, JobOutcome::CertificateRefused, nullptr},
    {ResolveFailure::LiveStream, JobOutcome::LiveStream, nullptr},
    {ResolveFailure::ProtectedStream, JobOutcome::ProtectedStream, nullptr},
    {ResolveFailure::NoBrowserEngine, JobOutcome::NoBrowserEngine, nullptr},
};

// The job's stage during each phase of its conversion.
JobStage StageOf(ConversionPhase phase)
{
    switch (phase) {
    case ConversionPhase::Merging:
        return JobStage::Merging;
    case ConversionPhase::Probing:
        return JobStage::Probing;
    case ConversionPhase::Starting:
        return JobStage::StartingConversion;
    case ConversionPhase::Converting:
        return JobStage::Converting;
    case ConversionPhase::Verifying:
        return JobStage::Verifying;
    }
    return JobStage::Converting;
}

} // namespace

JobController::JobController(Executor& executor, JobView& view, std::unique_ptr<ClipSource> source,
                             JobFolders folders)
    : m_executor(executor), m_view(view), m_source(std::move(source)),
      m_folders(std::move(folders)), m_toolInstall(executor),
      m_converter(std::make_unique<ConverterRunner>(executor)), m_companions(executor)
{
    ResolutionEvents events;
    events.connectionChecked = [this] {
        m_status.step = JobStep::LookingUp;
        publish();
    };
    events.linkLookedUp = [this](const std::optional<std::string>& title) {
        // Only a page that was read replaces the title.
        if (title)
            m_job.title = *title;
        m_status.title = m_job.title;
        setGauges(50, 15);
    };
    events.pagePlaying = [this] {
        m_status.step = JobStep::PlayingPage;
        publish();
    };
    events.resolved = [this](const Resolution& resolution) {
        guarded([this, &resolution] { resolutionEnded(resolution); });
    };
    m_resolution = std::make_unique<ResolutionWorker>(executor, *m_source, std::move(events));
}

JobController::~JobController() = default;

void JobController::installConverter(std::function<void(const std::string& problem)> settled)
{
    if (m_toolInstall.running())
        return;
    m_tool = ToolState::Installing;
    m_toolInstall.start([] { return InstallConverterTool(); },
                        [this, settled = std::move(settled)](Result<std::string>& tool) {
                            converterSettled(tool);
                            if (settled)
                                settled(tool.errorText());
                        });
}

void JobController::converterSettled(const Result<std::string>& toolFolder)
{
    m_tool = toolFolder ? ToolState::Ready : ToolState::Missing;
    if (toolFolder)
        m_folders.tool = toolFolder.value();
    if (m_job.stage != JobStage::AwaitingConverter)
        return;
    if (m_job.cancelled) {
        endCancelled();
        return;
    }
    if (m_tool == ToolState::Missing) {
        failJob(JobOutcome::NoConverter, kNoConverter);
        return;
    }
    guarded([this] { startConversion(); });
}

void JobController::reportCompanionProblems()
{
    const std::vector<std::string>& problems = m_companions.problems();
    for (std::size_t i = m_companionProblemsTold; i < problems.size(); ++i)
        m_view.notice(problems[i]);
    m_companionProblemsTold = problems.size();
}

const TransferWorker* JobController::downloadWorker() const
{
    return m_worker && !m_worker->ended() ? m_worker.get() : nullptr;
}

void JobController::releaseConverter()
{
    m_conversion.reset();
    m_converter.reset();
}

std::string JobController::titleInTheFolder() const
{
    return UniqueOutputTitle(m_request.outputFolder, FileTitleOnThisSystem(m_job.title),
                             m_conversion->extension());
}

std::string JobController::outputPath() const
{
    return m_request.outputFolder + m_job.title + m_conversion->extension();
}

void JobController::publish()
{
    m_view.statusChanged(m_status);
}

void JobController::setGauges(int step, int total)
{
    m_status.gauges = {step, total};
    publish();
}

void JobController::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Nothing unexpected may leave the user behind a progress window
        // that cannot be closed.
        if (busy()) {
            if (m_converter)
                m_converter->stop();
            failJob(JobOutcome::Failed, e.what());
        }
    }
}

void JobController::endJob(JobEnd end)
{
    m_job.stage = JobStage::Idle;
    m_companions.stop();
    m_lastEnd = std::move(end);
    m_view.jobEnded(m_lastEnd);
}

void JobController::failJob(JobOutcome outcome, const std::string& message)
{
    endJob({outcome, message, {}});
}

void JobController::endCancelled()
{
    m_job.stage = JobStage::Idle;
    // As a saved clip would be named: the title the next job starts from.
    m_job.title = titleInTheFolder();
    setGauges(100, 100);
    endJob({JobOutcome::Cancelled, {}, {}});
}

void JobController::refuse(JobOutcome outcome, const std::string& message)
{
    m_lastEnd = {outcome, message, {}};
    m_view.jobEnded(m_lastEnd);
}

void JobController::start(const JobRequest& request)
{
    if (busy())
        return;
    if (!m_converter || m_tool == ToolState::Missing) {
        refuse(JobOutcome::NoConverter, kNoConverter);
        return;
    }
    if (!m_folders.tempReady) {
        refuse(JobOutcome::TempFolderUnusable, "The temporary folder \"" + m_folders.temp +
                                                   "\" cannot be used, so no video can be saved. "
                                                   "Please see the message shown at start.");
        return;
    }
    // Said before any request: not after the whole download and conversion.
    if (const std::string problem = OutputFolderProblem(request.outputFolder); !problem.empty()) {
        refuse(JobOutcome::OutputFolderUnusable, problem);
        return;
    }
    // Only a page that is read replaces the title.
    Job next;
    next.title = m_job.title;
    m_job = next;
    m_request = request;
    // The format's one mention: its conversion run, which also says what
    // of the clip to download.
    m_conversion = MakeConversionRun(request.format, {m_executor, *m_converter, m_folders});
    m_status = {};
    m_job.stage = JobStage::Resolving;
    m_view.jobStarted();
    publish();
    m_resolution->start(request.address);
}

void JobController::resolutionEnded(const Resolution& resolution)
{
    if (m_job.stage != JobStage::Resolving)
        return;
    if (m_job.cancelled) {
        endCancelled();
        return;
    }
    if (resolution.title)
        m_job.title = *resolution.title;
    for (const ResolutionEnd& known : kResolutionEnds) {
        if (known.failure != resolution.failure)
            continue;
        std::string message = known.fixedMessage ? known.fixedMessage : resolution.message;
        if (message.empty() && known.outcome == JobOutcome::NoConnection)
            message = kFirewallError;
        failJob(known.outcome, message);
        return;
    }
    m_job.expectedSize = resolution.clip.expectedSize;
    setGauges(100, 30);
    // The service always announced a length; a stream of today's web need not.
    if (m_job.expectedSize == 0 && !resolution.clip.lengthOptional) {
        failJob(JobOutcome::DownloadFailed, kDownloadError);
        return;
    }
    // Every connection of the download (and of what comes with the clip)
    // shares the job's bound.
    ResolvedClip clip = resolution.clip;
    if (const std::int64_t rate = m_request.rateLimit.value_or(Preferences().rateLimit()); rate > 0)
        clip.request.rate = std::make_shared<RateLimit>(rate);
    // Fetched while the clip downloads: they never make the job longer
    // than their own fetch.
    const ResolvedClip::PageFacts& page = clip.page;
    m_companions.start(
        clip, m_request.subtitles.value_or(Preferences().subtitleChoice()),
        m_request.userLanguage.value_or(platform::UserLanguage()),
        {m_job.title, page.date, page.source.empty() ? m_request.address : page.source},
        m_conversion->keepsCover() ? m_folders.temp + "temp.cover" : std::string());
    m_companionProblemsTold = 0;
    m_conversion->setCompanions(&m_companions);
    startDownload(clip);
}

void JobController::startDownload(const ResolvedClip& clip)
{
    m_job.stage = JobStage::Downloading;
    m_status.step = JobStep::DownloadStarting;
    m_status.gauges.step = 0;
    m_status.bytesDone = 0;
    m_status.bytesExpected = m_job.expectedSize;
    publish();

    const std::string file = m_folders.download();
    const std::string sound = m_folders.sound();
    // Another page's stopped download waits aside for its page; this
    // page's comes back into place; what waited a week goes.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    ExpireSetAsideParts(m_folders.temp, now.count(), kSetAsidePartSeconds);
    SwapInPartOf(file, m_request.address);
    SwapInPartOf(sound, m_request.address);
    m_separateSound = false;
    m_streamMilliseconds = 0;
    // The last job's worker goes first, with anything it still held.
    m_worker.reset();
    std::unique_ptr<TransferWorker> worker;
    if (clip.hls) {
        HlsPlan plan;
        if (clip.hls->sound && m_conversion->soundOnly()) {
            // The sound comes apart from the video: the video is not fetched.
            plan.tracks.push_back({*clip.hls->sound, file});
        } else {
            plan.tracks.push_back({clip.hls->video, file});
            if (clip.hls->sound) {
                plan.tracks.push_back({*clip.hls->sound, sound});
                m_separateSound = true;
            }
        }
        // What an earlier job of this page left of the same stream is
        // taken up by its segments; any other is gone.
        bool takenUp = false;
        for (const HlsTrack& track : plan.tracks)
            takenUp = takenUp || KeptSegmentsOf(track, m_request.address).pieces > 0;
        for (const std::string& work : {file, sound})
            if (!takenUp || std::none_of(plan.tracks.begin(), plan.tracks.end(),
                                         [&work](const HlsTrack& t) { return t.file == work; })) {
                platform::DeleteFile(work);
                platform::DeleteFile(JournalPathOf(work));
            }
        plan.request = clip.request;
        plan.connections = m_request.connections;
        plan.resumeKey = m_request.address;
        // Converted while it comes where the run can: the job then ends
        // soon after the download does.
        // (Not with subtitles to join it: they are taken in at the end; nor
        // when part of it was there before: the feed begins with the file.)
        if (m_tool == ToolState::Ready && !m_companions.subtitlesChosen() && !takenUp)
            plan.feeds = m_conversion->convertBeside(
                plan.tracks.size(), std::llround(plan.tracks.front().media.seconds * 1000));
        auto hls = std::make_unique<HlsDownloadWorker>(m_executor, std::move(plan));
        m_streamMilliseconds = hls->totalMilliseconds();
        worker = std::move(hls);
    } else {
        // What an earlier job of this page left of its file is taken up;
        // any other is gone.
        if (KeptBytes(file, m_request.address) == 0) {
            platform::DeleteFile(file);
            platform::DeleteFile(JournalPathOf(file));
        }
        platform::DeleteFile(sound);
        DownloadLimits limits;
        limits.expectedSize = m_job.expectedSize;
        limits.unknownLengthCeiling = Preferences().unknownLengthCeiling();
        limits.request = clip.request;
        limits.resumeKey = m_request.address;
        worker = std::make_unique<DownloadWorker>(m_executor, clip.streamUrl, file, limits);
    }
    // What the download's end raises ends the job with its message, as
    // every other step's does.
    worker->setDoneHandler([this] { guarded([this] { downloadFinished(); }); });
    m_worker = std::move(worker);
    m_worker->start();
}

void JobController::downloadFinished()
{
    m_status.bytesDone.reset();
    if (m_job.cancelled) {
        m_conversion->abandonBeside();
        endCancelled();
        return;
    }
    // A download that failed or ended short is not converted and called done.
    const TransferWorker* worker = m_worker.get();
    if (worker && worker->bytesWhole() > 0)
        m_job.expectedSize = worker->bytesWhole();
    if (!worker || worker->failed() || worker->bytesShown() < m_job.expectedSize) {
        m_conversion->abandonBeside();
        failJob(JobOutcome::DownloadFailed,
                WithDiskProblem(kDownloadError, worker ? worker->failure() : std::nullopt));
        return;
    }
    if (m_tool == ToolState::Installing) {
        m_job.stage = JobStage::AwaitingConverter;
        return;
    }
    if (m_tool == ToolState::Missing) {
        failJob(JobOutcome::NoConverter, kNoConverter);
        return;
    }
    startConversion();
}

void JobController::startConversion()
{
    // The conversion takes the subtitles and the picture in: it waits for
    // their fetch, as for the converter's install.
    if (m_companions.fetching()) {
        m_job.stage = JobStage::AwaitingConverter;
        m_companions.whenFetched([this] {
            guarded([this] {
                if (m_job.stage == JobStage::AwaitingConverter && !m_job.cancelled &&
                    m_tool == ToolState::Ready)
                    startConversion();
            });
        });
        return;
    }
    reportCompanionProblems();
    ConversionRun::Events events;
    events.phaseChanged = [this](ConversionPhase phase) {
        guarded([this, phase] { conversionPhase(phase); });
    };
    events.ended = [this](const ConversionEnd& end) {
        guarded([this, &end] { conversionEnded(end); });
    };
    m_conversion->setEvents(std::move(events));
    m_conversion->start({m_separateSound, m_job.title});
}

void JobController::conversionPhase(ConversionPhase phase)
{
    m_job.stage = StageOf(phase);
    if (phase != ConversionPhase::Converting)
        return;
    m_job.durationSeconds = m_conversion->durationSeconds();
    m_conversionGauges = {};
    if (m_job.cancelled)
        return;
    m_status.step = JobStep::Converting;
    publish();
}

void JobController::conversionEnded(const ConversionEnd& end)
{
    if (!busy())
        return;
    m_job.stage = JobStage::Idle;
    switch (end.kind) {
    case ConversionEnd::Kind::Cancelled:
        endCancelled();
        return;
    case ConversionEnd::Kind::ConverterNotStarted:
        failJob(JobOutcome::ConverterNotStarted, end.message);
        return;
    case ConversionEnd::Kind::Failed:
        failJob(JobOutcome::ConversionFailed, end.message);
        return;
    case ConversionEnd::Kind::Converted:
        if (end.coverRefused)
            m_view.notice("The page's picture is left out: the converter could not use it.");
        moveIntoTheFolder(end.file);
        // A format that holds no subtitles has them beside it.
        if (m_lastEnd.outcome == JobOutcome::Saved && !end.subtitlesInside &&
            !m_companions.subtitles().tracks.empty()) {
            m_companions.writeBeside(m_lastEnd.savedPath, end.videoStartSeconds);
            reportCompanionProblems();
        }
        return;
    }
}

void JobController::moveIntoTheFolder(const std::string& converted)
{
    m_job.title = titleInTheFolder();
    const std::string target = outputPath();
    if (const Status moved = platform::MoveFile(converted, target); !moved) {
        // The converted clip is put aside where the next job will not delete
        // it, so the user can still rescue it.
        const std::string kept =
            KeepUnsaved(m_folders, converted, m_job.title, m_conversion->extension());
        std::string reason = moved.failure().text;
        if (!reason.empty() && reason.back() == '.')
            reason.pop_back(); // the sentence's own stop follows
        failJob(JobOutcome::MoveFailed, "Error: Cant move the video file to \"" +
                                            platform::PathForDisplay(target) + "\": " + reason +
                                            ". It is kept as \"" + platform::PathForDisplay(kept) +
                                            "\".");
        return;
    }
    setGauges(100, 100);
    endJob({JobOutcome::Saved, {}, target});
}

void JobController::tick()
{
    if (m_job.downloading() && m_worker) {
        const std::int64_t shown = m_worker->bytesShown();
        // The stream's own answer outranks the length query's figure.
        if (const std::int64_t whole = m_worker->bytesWhole(); whole > 0) {
            m_job.expectedSize = whole;
            m_status.bytesExpected = whole;
        }
        // An HLS stream goes by the clip's time, whose whole it knows.
        const GaugeValues g =
            m_streamMilliseconds > 0
                ? DownloadGauges(m_worker->millisecondsShown(), m_streamMilliseconds)
            : m_job.expectedSize > 0 ? DownloadGauges(shown, m_job.expectedSize)
                                     : DownloadGaugesWithoutLength(shown);
        m_status.step = JobStep::Downloading;
        m_status.bytesDone = shown;
        setGauges(g.step, g.total);
    }
    if (m_job.stage == JobStage::Converting && m_converter && m_conversion) {
        // Ended and not yet told: its closing summary hides the last time,
        // so the gauges keep theirs until the end.
        if (m_converter->finished())
            return;
        // A length read beside the conversion may come after its start.
        m_job.durationSeconds = m_conversion->durationSeconds();
        GaugeValues g = ConversionGauges(m_converter->timeSeconds(), m_job.durationSeconds);
        // The encoded time only grows; a line that hides it (the closing
        // summary, read a moment before the end is) must not pull the gauges
        // back for a tick.
        if (g.total < m_conversionGauges.total)
            g = m_conversionGauges;
        m_conversionGauges = g;
        setGauges(g.step, g.total);
    }
}

void JobController::cancel()
{
    m_job.cancelled = true;
    switch (m_job.stage) {
    case JobStage::Resolving:
        m_resolution->stop();
        break;
    case JobStage::Downloading:
        if (m_worker)
            m_worker->requestStop();
        break;
    case JobStage::Merging:
    case JobStage::Probing:
    case JobStage::StartingConversion:
    case JobStage::Converting:
    case JobStage::Verifying:
        // Its end, cancelled, follows: at once, or once the converter is back.
        if (m_conversion)
            m_conversion->cancel();
        break;
    case JobStage::AwaitingConverter:
        endCancelled();
        break;
    case JobStage::Idle:
        break;
    }
}

} // namespace clipvane
