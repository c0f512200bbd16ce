#pragma once

#include "core/conversion/conversionrun.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/mediaprobe.h"
#include "core/conversion/pipefeed.h"

#include <optional>

namespace clipvane {

// ffmpeg's formats (MP4, the original streams, the sound untouched): what
// the download holds is asked first, the plan made of it, ffmpeg run with
// its progress, and the result measured against its source before it
// counts as converted.
//
// A segmented stream whose plan only copies is converted while it
// downloads: the head of each track is described, ffmpeg reads the tracks
// through pipes as they come, and ends soon after the download does. Its
// result counts only when the download came whole and the result is
// measured whole; anything else (the converter fell behind, stopped, or
// made less) leaves the finished download to be converted the usual way.
class FfmpegConversion : public ConversionRun
{
public:
    FfmpegConversion(ConversionTools tools, OutputFormat format);
    ~FfmpegConversion() override;
    FfmpegConversion(const FfmpegConversion&) = delete;
    FfmpegConversion& operator=(const FfmpegConversion&) = delete;

    std::vector<std::shared_ptr<TrackFeed>> convertBeside(std::size_t tracks,
                                                          std::int64_t milliseconds) override;
    void abandonBeside() override { dropBeside(); }
    void start(const ConversionInput& input) override;
    void cancel() override;
    bool soundOnly() const override { return SoundOnly(m_format); }
    bool keepsCover() const override { return true; }

protected:
    void startFfmpeg(const ConversionPlan& plan, const std::vector<std::string>& inputs);
    std::string convertedPath() const { return m_tools.folders.converted(m_extension); }
    // The tags, and the subtitles and the picture where the plan's
    // container holds them.
    void addCompanions(ConversionPlan& plan, std::vector<std::string>& inputs);

    MediaProbe m_probe;
    double m_sourceSeconds = -1;     // the length the result must keep; -1: not known
    double m_videoStartSeconds = -1; // the download's first timestamp; -1: not known
    bool m_subtitlesInside = false;  // the converted file carries the subtitles
    bool m_coverInside = false;      // ... and the page's picture
    // The converter failed with them: the clip is made again without.
    bool m_companionsRefused = false;
    // The download's description read beside a conversion that did not
    // wait for it; the conversion's end waits for it when it is first.
    bool m_probingBeside = false;
    bool m_endAwaitingSource = false;

private:
    enum class Beside
    {
        None,
        AwaitingHeads, // until each track's head is written
        Describing,
        AwaitingCompanions, // planned; the tags and the picture are being fetched
        Running,
        Over, // finished or given up
    };

    // The usual way, from the whole download.
    void convertDownload();
    void headWritten();
    void headProbed(const Result<MediaStreams>& streams);
    void startBeside();
    void besideDescribed();
    void besideEnded();
    // The download is whole and the converter beside it has ended.
    void finishBeside();
    // Stops the feeds and whatever of the conversion beside still runs.
    void dropBeside();
    // What ffmpeg made beside the download is not whole: the download is
    // converted the usual way.
    void convertAgain();
    void stopFeeds();
    // The converter's own report of its run, with its file there.
    bool convertedAsItSays() const;

    void probed(const Result<MediaStreams>& streams);
    void sourceProbed(const Result<MediaStreams>& streams);
    // The fetched subtitles as inputs of their own, for MP4 and Matroska;
    // false when they go beside the file instead.
    bool addSubtitles(ConversionPlan& plan, std::vector<std::string>& inputs);
    ConversionEnd converted() const;
    // After a failed run with subtitles or a picture: the clip made again
    // without them. False when there were none to leave out.
    bool withoutCompanionsAgain();
    void probedBeside(const Result<MediaStreams>& streams);
    void described();
    void converterEnded();
    void measure();
    void outputProbed(const Result<MediaStreams>& streams);

    OutputFormat m_format;
    ConversionInput m_input;
    std::optional<MediaStreams> m_videoStreams; // probed, while the sound is
    ConversionPlan m_besidePlan;                // awaiting the companions

    Beside m_beside = Beside::None;
    std::vector<std::shared_ptr<PipeFeed>> m_feeds;
    std::size_t m_headsWritten = 0;
    double m_streamSeconds = -1;  // the segmented stream's, by its playlist
    bool m_downloadWhole = false; // start() was called
    bool m_besideDescribed = false;
    bool m_besideEnded = false;
    bool m_resultBeside = false; // what is measured was made beside the download
    Lifeline m_lifeline;
};

// MP3 needs nothing the description says: ffmpeg starts at once, and the
// description, read beside it, gives the gauges their length and the
// result its measure. A sound that came apart is planned as the others are.
class Mp3Conversion : public FfmpegConversion
{
public:
    explicit Mp3Conversion(ConversionTools tools) : FfmpegConversion(tools, OutputFormat::Mp3) {}

    // An encoding that may fall behind the download is not run beside it.
    std::vector<std::shared_ptr<TrackFeed>> convertBeside(std::size_t /*tracks*/,
                                                          std::int64_t /*milliseconds*/) override
    {
        return {};
    }
    void start(const ConversionInput& input) override;
};

} // namespace clipvane
