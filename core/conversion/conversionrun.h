#pragma once

#include "core/base/trackfeed.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/outputformat.h"
#include "core/conversion/workfolders.h"
#include "core/subtitles/subtitlefetch.h"
#include "platform/executor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clipvane {

class ConverterRunner;

// Where a conversion stands, for the job's display.
enum class ConversionPhase
{
    Merging,  // a separate sound joins the video, for a converter that takes one file
    Probing,  // what the download holds is asked
    Starting, // the converter runs; its description of the clip is awaited
    Converting,
    Verifying, // the converted file is measured against its source
};

// What the page gives the converted file besides the clip: its tags, and
// what is fetched while the clip downloads (its subtitles, its picture).
class ClipCompanions
{
public:
    virtual ~ClipCompanions() = default;
    // Runs `then` once everything is fetched: at once when it is. Several
    // may wait.
    virtual void whenFetched(std::function<void()> then) = 0;
    virtual const FetchedSubtitles& subtitles() const = 0;
    // The page's picture in a file of its own; nothing when the page has
    // none, or it could not be had.
    virtual const CoverFile* cover() const = 0;
    virtual const ClipTags& tags() const = 0;
};

// What was downloaded, for the conversion.
struct ConversionInput
{
    bool separateSound = false; // the sound came apart, in the folders' sound file
    std::string title;          // names an MP3 in its tag
};

struct ConversionEnd
{
    enum class Kind
    {
        Converted,
        Failed,
        Cancelled,
        ConverterNotStarted, // the converter program could not be started at all
    };
    Kind kind = Kind::Failed;
    std::string message; // what the user reads, for the failures
    std::string file;    // the converted clip in the temp folder, when converted
    // The subtitles are in the file; else they go beside it.
    bool subtitlesInside = false;
    // The video's first timestamp in the download, as ffprobe said it; -1:
    // not known.
    double videoStartSeconds = -1;
    // The converter would not take the page's picture: the file is made
    // without it.
    bool coverRefused = false;
};

// What every conversion works with: the owner's thread, the one converter
// runner of the program, the work folders (whose tool folder is known once
// the converter is installed, before any conversion starts).
struct ConversionTools
{
    Executor& executor;
    ConverterRunner& converter;
    const JobFolders& folders;
};

// One conversion of a downloaded clip into one output format, from the
// downloaded files to a converted file in the temp folder that has been
// judged whole. It never waits: its phases and its end come through the
// executor. Each format has its own run (see MakeConversionRun); the job
// knows none of their steps.
class ConversionRun
{
public:
    struct Events
    {
        std::function<void(ConversionPhase)> phaseChanged;
        // Once a run, last; the run may be destroyed from inside it.
        std::function<void(const ConversionEnd&)> ended;
    };

    explicit ConversionRun(ConversionTools tools) : m_tools(tools) {}
    virtual ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    void setEvents(Events events) { m_events = std::move(events); }
    // Whether the format keeps the sound alone: a stream of video is then
    // not even fetched where the sound comes apart from it.
    virtual bool soundOnly() const { return false; }
    // Whether the format may carry the page's picture as its cover.
    virtual bool keepsCover() const { return false; }
    // What goes into the file besides the clip, where its format holds it;
    // given before the download starts, and outliving the run's work.
    void setCompanions(ClipCompanions* companions) { m_companions = companions; }
    // A segmented download of `tracks` tracks that last `milliseconds` is
    // about to start: the feeds (one a track) through which the run would
    // convert it while it comes, or none. The run says nothing of this work
    // until start(); if it cannot finish it well, start() converts the
    // finished download as any other.
    virtual std::vector<std::shared_ptr<TrackFeed>> convertBeside(std::size_t tracks,
                                                                  std::int64_t milliseconds);
    // The download did not end whole: whatever runs beside it stops. No end follows.
    virtual void abandonBeside() {}
    // The download is whole.
    virtual void start(const ConversionInput& input) = 0;
    // Stops whatever runs; the end follows as cancelled, at once or once the
    // converter has been taken back.
    virtual void cancel() = 0;

    ConversionPhase phase() const { return m_phase; }
    bool over() const { return m_over; }
    // The saved file's extension: ".AVI", or what the plan chose.
    const std::string& extension() const { return m_extension; }
    // The clip's length as far as the conversion knows it, for the gauges; 0: unknown.
    std::int32_t durationSeconds() const { return m_durationSeconds; }

protected:
    void enter(ConversionPhase phase);
    void end(ConversionEnd conversionEnd);
    // The failure of a converter's run as the user reads it: a full work
    // disk is said beside it.
    ConversionEnd failure() const;
    // Runs a step the event loop called; what it raises stops the converter
    // and ends the run as failed, with what it said.
    void guarded(const std::function<void()>& step);
    // The converter's events for a step of this run.
    // A converter that cannot be started ends the run, unless `notStarted` takes that.
    void listenToConverter(std::function<void()> described, std::function<void()> ended,
                           std::function<void()> notStarted = {});

    ConversionTools m_tools;
    ClipCompanions* m_companions = nullptr;
    std::string m_extension = ".AVI";
    std::int32_t m_durationSeconds = 0;
    bool m_cancelled = false;

private:
    Events m_events;
    ConversionPhase m_phase = ConversionPhase::Starting;
    bool m_over = false;
    bool m_listening = false;
};

// The run that makes `format`.
std::unique_ptr<ConversionRun> MakeConversionRun(OutputFormat format, ConversionTools tools);

// Puts a converted clip that could not be saved aside in the temp folder
// under a name of its own, which no later job reuses or deletes; returns
// where it now is (where it was, when even that fails).
std::string KeepUnsaved(const JobFolders& folders, const std::string& converted,
                        const std::string& title, const std::string& extension);

// Clips put aside by KeepUnsaved start with this.
inline constexpr const char* kUnsavedPrefix = "unsaved-";

// What a failed conversion says.
inline constexpr const char* kConvertError = "Error: Cant convert video file.";

} // namespace clipvane
