/*
 * Drives one conversion with ffmpeg in one of two ways sharing one MediaProbe and the runner. The
 * usual way probes the download, and a separate sound after it, plans from the description, runs
 * ffmpeg with progress and then measures the result against the source. The way beside, offered by
 * convertBeside before start, feeds each track through a pipe, probes the first track's head (then
 * the second's, when there are two) and runs a plan that only copies while the download goes on;
 * start decides whether that run is kept or dropped. probed sends each probe result to the step
 * waiting for it, judged by m_beside, m_probingBeside and the phase. A run that fails with
 * subtitles or a cover is made once more without them, and a result made beside that does not
 * measure whole is redone from the download.
 */
#include "core/conversion/ffmpegconversion.h"

#include "core/conversion/converterrunner.h"
#include "core/conversion/toolinstall.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <algorithm>

namespace clipvane {

namespace {

// Truncates to whole seconds: 59.9 gives 59, -1 or 0 gives 0, and anything above 1e9 is held at
// 1e9.
std::int32_t WholeSeconds(double seconds)
{
    return seconds > 0 ? static_cast<std::int32_t>(std::min(seconds, 1e9)) : 0;
}

} // namespace

// Every probe result goes through guarded to probed, which picks the waiting step.
FfmpegConversion::FfmpegConversion(ConversionTools tools, OutputFormat format)
    : ConversionRun(tools), m_probe(m_tools.executor,
                                    [this](const Result<MediaStreams>& streams) {
                                        guarded([this, &streams] { probed(streams); });
                                    }),
      m_format(format)
{
    // Lets convertedPath name a file before any plan has set the extension.
    m_extension = ".mp4"; // until a plan chooses
}

FfmpegConversion::~FfmpegConversion()
{
    // Stops the feeds and any converter still running beside.
    dropBeside();
}

std::vector<std::shared_ptr<TrackFeed>> FfmpegConversion::convertBeside(std::size_t tracks,
                                                                        std::int64_t milliseconds)
{
    // A plan is made of one input and at most its separate sound.
    if (m_beside != Beside::None || tracks == 0 || tracks > 2 || m_tools.folders.tool.empty())
        return {};
    m_probe.useProgram(ConverterProgram(m_tools.folders.tool, "ffprobe"));
    PipeFeed::Events events;
    // Each head written is counted by headWritten; any feed that breaks drops the whole conversion
    // beside.
    events.headWritten = m_lifeline.guard([this] { guarded([this] { headWritten(); }); });
    events.broken = m_lifeline.guard([this] { dropBeside(); });
    std::vector<std::shared_ptr<TrackFeed>> feeds;
    for (std::size_t t = 0; t < tracks; ++t) {
        auto feed =
            std::make_shared<PipeFeed>(m_tools.executor, m_tools.folders.trackHead(t), events);
        if (!feed->start(m_tools.folders.temp, m_tools.folders.trackPipeName(t))) {
            // The feeds already made are not returned and m_beside stays None, so the caller gets
            // an empty list and the usual way remains.
            m_feeds.clear();
            return {};
        }
        m_feeds.push_back(feed);
        feeds.push_back(feed);
    }
    m_beside = Beside::AwaitingHeads;
    // A playlist length of 90500 ms becomes 90.5 s; zero or negative means unknown, -1.
    m_streamSeconds = milliseconds > 0 ? static_cast<double>(milliseconds) / 1000 : -1;
    return feeds;
}

void FfmpegConversion::headWritten()
{
    // Counts heads until every feed has written one; only then does the first head get probed.
    if (m_beside != Beside::AwaitingHeads || ++m_headsWritten < m_feeds.size())
        return;
    m_beside = Beside::Describing;
    m_videoStreams.reset();
    m_probe.start(m_feeds.front()->headFile());
}

void FfmpegConversion::headProbed(const Result<MediaStreams>& streams)
{
    if (!streams) {
        dropBeside();
        return;
    }
    // With two feeds the first description is kept as the video and the second head probed as the
    // sound.
    if (m_feeds.size() == 2 && !m_videoStreams) {
        m_videoStreams = streams.value();
        m_probe.start(m_feeds.back()->headFile());
        return;
    }
    const MediaStreams& source = m_videoStreams ? *m_videoStreams : streams.value();
    const MediaStreams* sound = m_videoStreams ? &streams.value() : nullptr;
    const Result<ConversionPlan> plan = PlanConversion(m_format, source, sound);
    m_videoStreams.reset();
    // Only plans that copy every stream run beside the download; anything needing encoding waits
    // for the usual way.
    if (!plan || !CopiesOnly(plan.value())) {
        dropBeside();
        return;
    }
    m_besidePlan = plan.value();
    m_videoStartSeconds = source.startSeconds;
    // The feeds hold what comes meanwhile (the picture is small beside a
    // stream's first segments); one that overflows breaks off, and the
    // download is converted the usual way.
    m_beside = Beside::AwaitingCompanions;
    // With companions the start waits until they are fetched, so the tags, picture and subtitles
    // can go in.
    if (m_companions)
        m_companions->whenFetched(m_lifeline.guard([this] { guarded([this] { startBeside(); }); }));
    else
        startBeside();
}

void FfmpegConversion::startBeside()
{
    // Guards against a fetch that completes after the conversion beside was dropped.
    if (m_beside != Beside::AwaitingCompanions)
        return;
    std::vector<std::string> inputs;
    for (const std::shared_ptr<PipeFeed>& feed : m_feeds)
        inputs.push_back(feed->pipePath());
    ConversionPlan plan = m_besidePlan;
    addCompanions(plan, inputs);
    m_beside = Beside::Running;
    m_extension = plan.extension;
    // The playlist's length is the measure, as no whole download has been probed.
    m_sourceSeconds = m_streamSeconds;
    // Removed first, so the file test in convertedAsItSays reflects only this run.
    platform::DeleteFile(convertedPath());
    // The third callback drops the conversion beside if ffmpeg cannot start.
    listenToConverter([this] { besideDescribed(); }, [this] { besideEnded(); },
                      [this] { dropBeside(); });
    m_tools.converter.startWithProgress(ConverterProgram(m_tools.folders.tool, "ffmpeg"),
                                        FfmpegArguments(inputs, plan, convertedPath(), true));
}

void FfmpegConversion::besideDescribed()
{
    m_besideDescribed = true;
    // Before start the description is only remembered; start replays it.
    if (m_downloadWhole)
        described();
}

void FfmpegConversion::besideEnded()
{
    if (m_beside != Beside::Running)
        return;
    m_besideEnded = true;
    // Before start the end is only remembered; start replays it once the download is whole.
    if (m_downloadWhole)
        finishBeside();
}

void FfmpegConversion::finishBeside()
{
    // A cancelled run counts as well, so measure ends it as Cancelled instead of converting again.
    const bool convertedWell = m_cancelled || convertedAsItSays();
    m_beside = Beside::Over;
    stopFeeds();
    if (!convertedWell) {
        convertAgain();
        return;
    }
    m_resultBeside = true;
    measure();
}

void FfmpegConversion::convertAgain()
{
    // Cleared so the new run is measured against its own probe and not the playlist length.
    m_resultBeside = false;
    m_sourceSeconds = -1;
    m_durationSeconds = 0;
    m_besideDescribed = false;
    m_besideEnded = false;
    convertDownload();
}

void FfmpegConversion::dropBeside()
{
    const Beside was = m_beside;
    // Returns at once when there is nothing beside to stop, so repeated calls are harmless.
    if (was == Beside::None || was == Beside::Over)
        return;
    m_beside = Beside::Over;
    if (was == Beside::Describing)
        m_probe.stop();
    if (was == Beside::Running) {
        // Events are cleared before the stop, so nothing of the stopped run reaches this object.
        m_tools.converter.setEvents({});
        m_tools.converter.stop();
    }
    stopFeeds();
    m_sourceSeconds = -1;
}

void FfmpegConversion::stopFeeds()
{
    for (const std::shared_ptr<PipeFeed>& feed : m_feeds)
        feed->stop();
    m_feeds.clear();
}

bool FfmpegConversion::convertedAsItSays() const
{
    const ConverterRunner& converter = m_tools.converter;
    // Exit status, whether the runner stopped a silent converter, whether the file exists and the
    // printed errors together decide the verdict.
    return ConvertedAsItSays({converter.exitCode(), converter.stoppedByRunner(),
                              platform::FileExists(convertedPath()), &converter.output()});
}

void FfmpegConversion::start(const ConversionInput& input)
{
    m_input = input;
    // From here on the events of a conversion beside are acted on rather than remembered.
    m_downloadWhole = true;
    // A conversion beside already running is kept, and what it reported before start is replayed
    // in order.
    if (m_beside == Beside::Running) {
        enter(ConversionPhase::Starting);
        if (m_besideDescribed)
            described();
        if (m_besideEnded)
            finishBeside();
        return;
    }
    // Too soon to have begun: the download is converted as it is.
    dropBeside();
    convertDownload();
}

void FfmpegConversion::convertDownload()
{
    m_probe.useProgram(ConverterProgram(m_tools.folders.tool, "ffprobe"));
    // The plan depends on what the download holds.
    m_videoStreams.reset();
    // The Probing phase makes probed send the description to sourceProbed.
    enter(ConversionPhase::Probing);
    m_probe.start(m_tools.folders.download());
}

void FfmpegConversion::probed(const Result<MediaStreams>& streams)
{
    // Checked in this order: the heads of a conversion beside, then the MP3's description read
    // beside ffmpeg, then the phase.
    if (m_beside == Beside::Describing)
        headProbed(streams);
    else if (m_probingBeside)
        probedBeside(streams);
    else if (phase() == ConversionPhase::Probing)
        sourceProbed(streams);
    else if (phase() == ConversionPhase::Verifying)
        outputProbed(streams);
}

void FfmpegConversion::sourceProbed(const Result<MediaStreams>& streams)
{
    if (!streams) {
        end({ConversionEnd::Kind::Failed, kConvertError, {}});
        return;
    }
    // A separate sound needs two probes: the video's description is kept and the sound file probed
    // next.
    if (m_input.separateSound && !m_videoStreams) {
        m_videoStreams = streams.value();
        m_probe.start(m_tools.folders.sound());
        return;
    }
    const MediaStreams& source = m_videoStreams ? *m_videoStreams : streams.value();
    const MediaStreams* sound = m_videoStreams ? &streams.value() : nullptr;
    const Result<ConversionPlan> plan = PlanConversion(m_format, source, sound, m_input.title);
    if (!plan) {
        end({ConversionEnd::Kind::Failed, kConvertError, {}});
        return;
    }
    m_sourceSeconds = source.seconds;
    m_videoStartSeconds = source.startSeconds;
    std::vector<std::string> inputs = {m_tools.folders.download()};
    // The sound file is added after the download as a second input.
    if (sound)
        inputs.push_back(m_tools.folders.sound());
    ConversionPlan withCompanions = plan.value();
    addCompanions(withCompanions, inputs);
    startFfmpeg(withCompanions, inputs);
}

void FfmpegConversion::addCompanions(ConversionPlan& plan, std::vector<std::string>& inputs)
{
    // Subtitles are added before the cover and tags, so their inputs follow the media inputs
    // directly.
    m_subtitlesInside = addSubtitles(plan, inputs);
    ClipTags tags;
    tags.title = m_input.title;
    const CoverFile* cover = nullptr;
    if (m_companions) {
        tags = m_companions->tags();
        // After a refusal the cover is left out, but the tags are still written.
        if (!m_companionsRefused)
            cover = m_companions->cover();
    }
    m_coverInside = AddCoverAndTags(plan, tags, cover, inputs);
}

bool FfmpegConversion::addSubtitles(ConversionPlan& plan, std::vector<std::string>& inputs)
{
    // Only MP4 and Matroska carry subtitles here; false leaves them to go beside the clip.
    const bool container = plan.extension == ".mp4" || plan.extension == ".mkv";
    if (!container || m_companionsRefused || !m_companions ||
        m_companions->subtitles().tracks.empty())
        return false;
    std::vector<SubtitleStream> streams;
    // Index of the first subtitle input: with a download and a sound, it is 2.
    const std::size_t firstInput = inputs.size();
    for (const FetchedSubtitle& subtitle : m_companions->subtitles().tracks) {
        // Placed against the video's own first timestamp, as the converted
        // file starts it at zero.
        const std::string path =
            m_tools.folders.temp + "temp.subtitles" + std::to_string(streams.size()) + ".vtt";
        if (!platform::WriteWholeFile(path, WriteWebVtt(PlacedCues(subtitle, m_videoStartSeconds)),
                                      0600))
            return false; // beside the clip, then, where a full disk says so
        inputs.push_back(path);
        streams.push_back(
            {Iso639Part2(subtitle.track.language), subtitle.track.label, subtitle.track.isDefault});
    }
    AddSubtitleInputs(plan, firstInput, streams);
    return true;
}

void FfmpegConversion::startFfmpeg(const ConversionPlan& plan,
                                   const std::vector<std::string>& inputs)
{
    m_extension = plan.extension;
    // Removed first so a file left by an earlier run cannot pass for this one.
    platform::DeleteFile(convertedPath());
    enter(ConversionPhase::Starting);
    // described moves the phase from Starting to Converting; converterEnded leads to measure.
    listenToConverter([this] { described(); }, [this] { converterEnded(); });
    m_tools.converter.startWithProgress(ConverterProgram(m_tools.folders.tool, "ffmpeg"),
                                        FfmpegArguments(inputs, plan, convertedPath()));
}

void FfmpegConversion::described()
{
    // Only from Starting, so a description replayed late changes nothing.
    if (phase() != ConversionPhase::Starting)
        return;
    // A source of 125.7 s gives 125; an unknown length gives 0 until the description beside fills
    // it in.
    m_durationSeconds = WholeSeconds(m_sourceSeconds);
    enter(ConversionPhase::Converting);
}

void FfmpegConversion::probedBeside(const Result<MediaStreams>& streams)
{
    // Reached only from the MP3 path, where ffmpeg already runs.
    m_probingBeside = false;
    if (streams)
        m_sourceSeconds = streams.value().seconds;
    // Fills in the gauges' length when the conversion began without it.
    if (phase() == ConversionPhase::Converting && m_durationSeconds == 0)
        m_durationSeconds = WholeSeconds(m_sourceSeconds);
    // The converter ended first and its measure was held for this length.
    if (m_endAwaitingSource) {
        m_endAwaitingSource = false;
        measure();
    }
}

void FfmpegConversion::converterEnded()
{
    if (phase() != ConversionPhase::Converting && phase() != ConversionPhase::Starting)
        return;
    // A cancelled or failed run has nothing to measure, so the wait for the description ends.
    if (m_probingBeside && (m_cancelled || !convertedAsItSays())) {
        m_probe.stop();
        m_probingBeside = false;
    }
    if (m_probingBeside) {
        // The source's length is still being read: the measure waits for it.
        m_endAwaitingSource = true;
        return;
    }
    measure();
}

void FfmpegConversion::measure()
{
    // In this order: cancellation, then the converter's own verdict, then the length.
    if (m_cancelled) {
        end({ConversionEnd::Kind::Cancelled, {}, {}});
        return;
    }
    if (!convertedAsItSays()) {
        // A failed run with subtitles or a cover is tried again without them before it counts as
        // failed.
        if (withoutCompanionsAgain())
            return;
        end(failure());
        return;
    }
    // A file that ffmpeg says it wrote is measured before it is called done:
    // by ffmpeg's own count of the clip's time it wrote when that reaches the
    // source's end, else by reading the file.
    if (m_sourceSeconds > 0 && LastsAsLong(m_tools.converter.timeSeconds(), m_sourceSeconds)) {
        end(converted());
        return;
    }
    // The Verifying phase makes probed send the file's description to outputProbed.
    enter(ConversionPhase::Verifying);
    m_probe.start(convertedPath());
}

void FfmpegConversion::outputProbed(const Result<MediaStreams>& streams)
{
    if (streams && LastsAsLong(streams.value().seconds, m_sourceSeconds))
        end(converted());
    else if (m_resultBeside)
        convertAgain();
    else if (!withoutCompanionsAgain())
        end(failure());
}

bool FfmpegConversion::withoutCompanionsAgain()
{
    // Subtitles and pictures never cost the clip: a converter that would
    // not take them makes the clip without; the subtitles go beside it.
    if ((!m_subtitlesInside && !m_coverInside) || m_cancelled)
        return false;
    m_subtitlesInside = false;
    m_coverInside = false;
    m_companionsRefused = true;
    convertDownload();
    return true;
}

ConversionEnd FfmpegConversion::converted() const
{
    ConversionEnd done{ConversionEnd::Kind::Converted, {}, convertedPath()};
    done.subtitlesInside = m_subtitlesInside;
    done.videoStartSeconds = m_videoStartSeconds;
    // Reported only when a cover existed and was left out.
    done.coverRefused = m_companionsRefused && m_companions && m_companions->cover();
    return done;
}

void FfmpegConversion::cancel()
{
    m_cancelled = true;
    // In these states no converter runs, so the probe is stopped and the run ends here.
    if (phase() == ConversionPhase::Probing || phase() == ConversionPhase::Verifying ||
        m_endAwaitingSource) {
        // Nothing of the converter runs: only a description was awaited.
        m_probe.stop();
        m_probingBeside = false;
        m_endAwaitingSource = false;
        end({ConversionEnd::Kind::Cancelled, {}, {}});
        return;
    }
    // Its end follows once the system has taken the converter back.
    m_tools.converter.stop();
}

void Mp3Conversion::start(const ConversionInput& input)
{
    // A separate sound needs its own description before the plan, so it takes the usual way.
    if (input.separateSound) {
        FfmpegConversion::start(input);
        return;
    }
    m_probe.useProgram(ConverterProgram(m_tools.folders.tool, "ffprobe"));
    // Unknown until the description read beside arrives.
    m_sourceSeconds = -1;
    ConversionPlan plan = PlanMp3OfFirstSound(input.title);
    std::vector<std::string> inputs = {m_tools.folders.download()};
    addCompanions(plan, inputs);
    startFfmpeg(plan, inputs);
    // Set so probed sends the result to probedBeside; with the phase at Starting it would
    // otherwise be ignored.
    m_probingBeside = true;
    m_endAwaitingSource = false;
    m_probe.start(m_tools.folders.download());
}

} // namespace clipvane
