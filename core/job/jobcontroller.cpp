#include "core/job/jobcontroller.h"

#include "core/base/error.h"
#include "core/conversion/commandline.h"
#include "core/conversion/consoleoutput.h"
#include "core/conversion/converterrunner.h"
#include "core/conversion/mediaprobe.h"
#include "core/conversion/toolinstall.h"
#include "core/download/downloadworker.h"
#include "core/download/hlsdownload.h"
#include "core/job/progressmath.h"
#include "core/settings/preferences.h"
#include "core/source/clipsource.h"
#include "core/source/resolutionworker.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <algorithm>

namespace clipvane {

namespace {

// A full disk is said beside the job's own message, so that the user looks
// at the disk and not at the network or the clip.
// Less room than this on the work disk after a failed conversion: the disk
// is what stopped it. A conversion writes in chunks far smaller.
constexpr std::uint64_t kNearlyFullDisk = std::uint64_t{1} << 20;

std::string WithDiskProblem(const std::string& message, const std::optional<Failure>& failure)
{
    if (failure && platform::IsDiskFull(*failure))
        return message + " " + platform::ErrorText(failure->errorNumber) + ".";
    return message;
}

} // namespace

JobController::JobController(Executor& executor, JobView& view, std::unique_ptr<ClipSource> source,
                             JobFolders folders)
    : m_executor(executor), m_view(view), m_source(std::move(source)),
      m_folders(std::move(folders)), m_converter(std::make_unique<ConverterRunner>(executor)),
      m_probe(std::make_unique<MediaProbe>(executor, [this](const Result<MediaStreams>& streams) {
          guarded([this, &streams] {
              if (m_probingBeside)
                  probedBeside(streams);
              else if (m_job.stage == JobStage::Probing)
                  sourceProbed(streams);
              else if (m_job.stage == JobStage::Verifying)
                  outputProbed(streams);
          });
      }))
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
    events.resolved = [this](const Resolution& resolution) {
        guarded([this, &resolution] { resolutionEnded(resolution); });
    };
    m_resolution = std::make_unique<ResolutionWorker>(executor, *m_source, std::move(events));
    ConverterRunner::Events converterEvents;
    converterEvents.inputDescribed = [this] { guarded([this] { conversionDescribed(); }); };
    converterEvents.ended = [this] { guarded([this] { conversionEnded(); }); };
    converterEvents.failedToStart = [this](const std::string& message) {
        if (m_job.stage == JobStage::StartingConversion)
            failJob(JobOutcome::ConverterNotStarted, message);
    };
    m_converter->setEvents(std::move(converterEvents));
}

JobController::~JobController()
{
    if (m_toolThread.joinable())
        m_toolThread.join();
}

void JobController::installConverter(std::function<void(const std::string& problem)> settled)
{
    if (m_toolThread.joinable())
        m_toolThread.join();
    m_tool = ToolState::Installing;
    m_toolThread = std::thread([this, settled = std::move(settled)] {
        const Result<std::string> tool = InstallConverterTool();
        m_executor.post(m_lifeline.guard([this, tool, settled] {
            converterSettled(tool);
            if (settled)
                settled(tool.errorText());
        }));
    });
}

void JobController::converterSettled(const Result<std::string>& toolFolder)
{
    if (m_toolThread.joinable())
        m_toolThread.join();
    m_tool = toolFolder ? ToolState::Ready : ToolState::Missing;
    if (toolFolder) {
        m_folders.tool = toolFolder.value();
        m_probe->useProgram(ConverterProgram(m_folders.tool, "ffprobe"));
    }
    if (m_job.stage != JobStage::AwaitingConverter)
        return;
    if (m_job.cancelled) {
        finishJob();
        return;
    }
    if (m_tool == ToolState::Missing) {
        failJob(JobOutcome::NoConverter, kNoConverter);
        return;
    }
    guarded([this] { startConversion(); });
}

const TransferWorker* JobController::downloadWorker() const
{
    return m_worker && !m_worker->ended() ? m_worker.get() : nullptr;
}

void JobController::releaseConverter()
{
    m_converter.reset();
}

std::string JobController::outputPath() const
{
    return m_request.outputFolder + m_job.title + m_extension;
}

std::string JobController::convertedPath() const
{
    return m_request.format == OutputFormat::Avi ? m_folders.adapterOutput()
                                                 : m_folders.converted(m_extension);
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
    m_lastEnd = std::move(end);
    m_view.jobEnded(m_lastEnd);
}

void JobController::failJob(JobOutcome outcome, const std::string& message)
{
    endJob({outcome, message, {}});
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
    // Only a page that is read replaces the title.
    Job next;
    next.title = m_job.title;
    m_job = next;
    m_request = request;
    m_extension = request.format == OutputFormat::Avi ? ".AVI" : ".mp4";
    m_sourceSeconds = -1;
    m_probingBeside = false;
    m_endAwaitingSource = false;
    m_verified = false;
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
        finishJob();
        return;
    }
    if (resolution.title)
        m_job.title = *resolution.title;
    switch (resolution.failure) {
    case ResolveFailure::NoConnection:
        // Said as it is where the page's failure says what it was; the
        // firewall where it may be one.
        failJob(JobOutcome::NoConnection,
                resolution.message.empty() ? kFirewallError : resolution.message);
        return;
    case ResolveFailure::PlaylistUnreadable:
        failJob(JobOutcome::PlaylistUnreadable, resolution.message);
        return;
    case ResolveFailure::NoVideoLink:
        failJob(JobOutcome::NoVideoLink, kLinkError);
        return;
    case ResolveFailure::Unexpected:
        failJob(JobOutcome::Failed, resolution.message);
        return;
    case ResolveFailure::CertificateRefused:
        failJob(JobOutcome::CertificateRefused, resolution.message);
        return;
    case ResolveFailure::LiveStream:
        failJob(JobOutcome::LiveStream, resolution.message);
        return;
    case ResolveFailure::ProtectedStream:
        failJob(JobOutcome::ProtectedStream, resolution.message);
        return;
    case ResolveFailure::NoLength:
    case ResolveFailure::None:
        break;
    }
    m_job.expectedSize = resolution.clip.expectedSize;
    setGauges(100, 30);
    // The service always announced a length; a stream of today's web need not.
    if (m_job.expectedSize == 0 && !resolution.clip.lengthOptional) {
        failJob(JobOutcome::DownloadFailed, kDownloadError);
        return;
    }
    startDownload(resolution.clip);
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
    platform::DeleteFile(file);
    platform::DeleteFile(sound);
    m_separateSound = false;
    m_streamMilliseconds = 0;
    std::unique_ptr<TransferWorker> worker;
    if (clip.hls) {
        HlsPlan plan;
        if (clip.hls->sound && SoundOnly(m_request.format)) {
            // The sound comes apart from the video: the video is not fetched.
            plan.tracks.push_back({*clip.hls->sound, file});
        } else {
            plan.tracks.push_back({clip.hls->video, file});
            if (clip.hls->sound) {
                plan.tracks.push_back({*clip.hls->sound, sound});
                m_separateSound = true;
            }
        }
        plan.request = clip.request;
        plan.connections = m_request.connections;
        auto hls = std::make_unique<HlsDownloadWorker>(m_executor, std::move(plan));
        m_streamMilliseconds = hls->totalMilliseconds();
        worker = std::move(hls);
    } else {
        DownloadLimits limits;
        limits.expectedSize = m_job.expectedSize;
        limits.unknownLengthCeiling = Preferences().unknownLengthCeiling();
        limits.request = clip.request;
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
        finishJob();
        return;
    }
    // A download that failed or ended short is not converted and called done.
    const TransferWorker* worker = m_worker.get();
    if (worker && worker->bytesWhole() > 0)
        m_job.expectedSize = worker->bytesWhole();
    if (!worker || worker->failed() || worker->bytesShown() < m_job.expectedSize) {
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
    if (m_request.format == OutputFormat::Avi && m_separateSound) {
        // The converter takes one file: the sound joins the video first.
        m_job.stage = JobStage::Merging;
        platform::DeleteFile(m_folders.merged());
        m_converter->startWithProgress(
            ConverterProgram(m_folders.tool, "ffmpeg"),
            MergeArguments(m_folders.download(), m_folders.sound(), m_folders.merged()));
        return;
    }
    if (m_request.format == OutputFormat::Avi) {
        startAdapter();
        return;
    }
    if (m_request.format == OutputFormat::Mp3 && !m_separateSound) {
        // MP3 needs nothing the description says: ffmpeg starts at once,
        // and the description, read beside it, gives the gauges their
        // length and the result its measure.
        const ConversionPlan plan = PlanMp3OfFirstSound(m_job.title);
        m_extension = plan.extension;
        m_sourceSeconds = -1;
        platform::DeleteFile(convertedPath());
        m_job.stage = JobStage::StartingConversion;
        m_converter->startWithProgress(
            ConverterProgram(m_folders.tool, "ffmpeg"),
            FfmpegArguments({m_folders.download()}, plan, convertedPath()));
        m_probingBeside = true;
        m_endAwaitingSource = false;
        m_probe->start(m_folders.download());
        return;
    }
    // The other formats depend on what the download holds.
    m_job.stage = JobStage::Probing;
    m_videoStreams.reset();
    m_probe->start(m_folders.download());
}

void JobController::startAdapter()
{
    platform::DeleteFile(m_folders.adapterOutput());
    m_job.stage = JobStage::StartingConversion;
    m_converter->start(ConverterCommandLine(m_folders.tool, m_folders.temp));
}

void JobController::sourceProbed(const Result<MediaStreams>& streams)
{
    if (!streams) {
        failJob(JobOutcome::ConversionFailed, kConvertError);
        return;
    }
    if (m_separateSound && !m_videoStreams) {
        m_videoStreams = streams.value();
        m_probe->start(m_folders.sound());
        return;
    }
    const MediaStreams& source = m_videoStreams ? *m_videoStreams : streams.value();
    const MediaStreams* sound = m_videoStreams ? &streams.value() : nullptr;
    const Result<ConversionPlan> plan =
        PlanConversion(m_request.format, source, sound, m_job.title);
    if (!plan) {
        failJob(JobOutcome::ConversionFailed, kConvertError);
        return;
    }
    m_extension = plan.value().extension;
    m_sourceSeconds = source.seconds;
    platform::DeleteFile(convertedPath());
    m_job.stage = JobStage::StartingConversion;
    std::vector<std::string> inputs = {m_folders.download()};
    if (sound)
        inputs.push_back(m_folders.sound());
    m_converter->startWithProgress(ConverterProgram(m_folders.tool, "ffmpeg"),
                                   FfmpegArguments(inputs, plan.value(), convertedPath()));
}

void JobController::probedBeside(const Result<MediaStreams>& streams)
{
    m_probingBeside = false;
    if (streams)
        m_sourceSeconds = streams.value().seconds;
    if (m_job.stage == JobStage::Converting && m_job.durationSeconds == 0 && m_sourceSeconds > 0)
        m_job.durationSeconds = static_cast<std::int32_t>(std::min(m_sourceSeconds, 1e9));
    if (m_endAwaitingSource) {
        m_endAwaitingSource = false;
        measureConverted();
    }
}

void JobController::outputProbed(const Result<MediaStreams>& streams)
{
    m_verified = streams && LastsAsLong(streams.value().seconds, m_sourceSeconds);
    finishJob();
}

void JobController::conversionDescribed()
{
    if (m_job.stage != JobStage::StartingConversion)
        return;
    if (m_request.format != OutputFormat::Avi) {
        m_job.durationSeconds =
            m_sourceSeconds > 0 ? static_cast<std::int32_t>(std::min(m_sourceSeconds, 1e9)) : 0;
    } else {
        try {
            m_job.durationSeconds = DurationToSeconds(m_converter->duration());
        } catch (const ConvertError&) {
            // "N/A": the clip converts all the same, only its gauges cannot move.
            m_job.durationSeconds = 0;
        }
    }
    m_job.stage = JobStage::Converting;
    m_conversionGauges = {};
    if (m_job.cancelled)
        return;
    m_status.step = JobStep::Converting;
    publish();
}

void JobController::conversionEnded()
{
    if (m_job.stage == JobStage::Merging) {
        if (m_job.cancelled) {
            finishJob();
            return;
        }
        if (m_converter->exitCode() != 0 || m_converter->stoppedByRunner() ||
            !platform::ReplaceFileWith(m_folders.merged(), m_folders.download()).ok()) {
            failJob(JobOutcome::ConversionFailed, kConvertError);
            return;
        }
        startAdapter();
        return;
    }
    if (m_job.stage != JobStage::Converting && m_job.stage != JobStage::StartingConversion)
        return;
    if (m_probingBeside && (m_job.cancelled || !ConvertedAsItSays(converterReport()))) {
        m_probe->stop();
        m_probingBeside = false;
    }
    if (m_probingBeside) {
        // The source's length is still being read: the measure waits for it.
        m_endAwaitingSource = true;
        return;
    }
    measureConverted();
}

void JobController::measureConverted()
{
    // A file that ffmpeg says it wrote is measured before it is called done:
    // by ffmpeg's own count of the clip's time it wrote when that reaches the
    // source's end, else by reading the file.
    if (m_request.format != OutputFormat::Avi && !m_job.cancelled &&
        ConvertedAsItSays(converterReport())) {
        if (m_sourceSeconds > 0 && LastsAsLong(m_converter->timeSeconds(), m_sourceSeconds)) {
            m_verified = true;
            finishJob();
            return;
        }
        m_job.stage = JobStage::Verifying;
        m_probe->start(convertedPath());
        return;
    }
    finishJob();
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
    if (m_job.stage == JobStage::Converting && m_converter) {
        // Ended and not yet told: its closing summary hides the last time,
        // so the gauges keep theirs until the end.
        if (m_converter->finished())
            return;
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
    case JobStage::StartingConversion:
    case JobStage::Converting:
        if (m_endAwaitingSource) {
            // The converter is done; only the description was awaited.
            m_probe->stop();
            m_probingBeside = false;
            m_endAwaitingSource = false;
            finishJob();
            break;
        }
        if (m_converter)
            m_converter->stop();
        break;
    case JobStage::Probing:
    case JobStage::Verifying:
        m_probe->stop();
        finishJob();
        break;
    case JobStage::AwaitingConverter:
        finishJob();
        break;
    case JobStage::Idle:
        break;
    }
}

void JobController::finishJob()
{
    m_job.stage = JobStage::Idle;
    m_job.title = UniqueOutputTitle(m_request.outputFolder, m_job.title, m_extension);
    if (!m_job.cancelled) {
        finishConvertedJob();
        return;
    }
    setGauges(100, 100);
    endJob({JobOutcome::Cancelled, {}, {}});
}

std::string JobController::keepUnsaved(const std::string& converted) const
{
    const std::string aside =
        m_folders.temp +
        UniqueOutputTitle(m_folders.temp, kUnsavedPrefix + m_job.title, m_extension) + m_extension;
    return platform::MoveFile(converted, aside).ok() ? aside : converted;
}

ConverterReport JobController::converterReport() const
{
    if (!m_converter)
        return {1, true, false, nullptr};
    return {m_converter->exitCode(), m_converter->stoppedByRunner(),
            platform::FileExists(convertedPath()), &m_converter->output()};
}

void JobController::finishConvertedJob()
{
    const std::string converted = convertedPath();
    const bool convertedWell = ConvertedAsItSays(converterReport()) &&
                               (m_request.format == OutputFormat::Avi || m_verified);
    if (!convertedWell) {
        // The converter says when the disk filled while it wrote; one that
        // words it otherwise (a C library that calls it an invalid
        // argument) leaves the work disk all but full behind it.
        const std::optional<std::uint64_t> left = platform::FreeBytes(m_folders.temp);
        const bool diskFull =
            ConverterFoundDiskFull(converterReport()) || (left && *left < kNearlyFullDisk);
        failJob(JobOutcome::ConversionFailed,
                diskFull ? std::string(kConvertError) + " " + platform::DiskFullText() + "."
                         : std::string(kConvertError));
        return;
    }
    const std::string target = outputPath();
    if (const Status moved = platform::MoveFile(converted, target); !moved) {
        // The converted clip is put aside where the next job will not delete
        // it, so the user can still rescue it.
        const std::string kept = keepUnsaved(converted);
        failJob(JobOutcome::MoveFailed, "Error: Cant move the video file to \"" + target +
                                            "\": " + moved.failure().text + ". It is kept as \"" +
                                            kept + "\".");
        return;
    }
    setGauges(100, 100);
    endJob({JobOutcome::Saved, {}, target});
}

} // namespace clipvane
