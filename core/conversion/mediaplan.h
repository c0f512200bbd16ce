#pragma once

#include "core/conversion/outputformat.h"
#include "core/cover/picture.h"
#include "platform/result.h"

#include <optional>
#include <string>
#include <vector>

namespace clipvane {

// One stream of a media file, as ffprobe names it.
struct MediaStream
{
    int index = 0;
    std::string codec; // ffprobe's codec name: "h264", "aac", "flv1", ...
    int width = 0;
    int height = 0;
};

// What a downloaded file holds: its container, its length and its first
// video and sound streams (a cover picture is no video).
struct MediaStreams
{
    std::string container;    // ffprobe's format name: "flv", "mpegts", "mov,mp4,m4a,3gp,3g2,mj2"
    double seconds = -1;      // -1: not known
    double startSeconds = -1; // the first timestamp; -1: not known
    std::optional<MediaStream> video;
    std::optional<MediaStream> audio;
};

// The ffprobe command whose report ReadProbeReport reads: the container's
// and the streams' own fields, one "key=value" a line, never the file's
// metadata (which may hold anything).
std::vector<std::string> MediaProbeArguments(const std::string& file);
MediaStreams ReadProbeReport(const std::string& report);

// How ffmpeg makes the chosen format of a file: the options between the
// inputs and the output, and the output's extension.
struct ConversionPlan
{
    std::vector<std::string> options;
    std::string extension; // ".mp4", ".m4a", ".mkv", ".mka", ".mp3", ".opus", ".ogg"
};

// The plan for `format` (any but AVI) of `source`; `sound`, when given,
// is a second input that carries the sound. Fails for a source with nothing
// to save.
// `title` names an MP3 in its tag.
[[nodiscard]] Result<ConversionPlan> PlanConversion(OutputFormat format, const MediaStreams& source,
                                                    const MediaStreams* sound = nullptr,
                                                    const std::string& title = {});

// MP3 of the first sound stream of the one input: nothing a description of
// the file says changes it, so ffmpeg can start before one is read (a file
// without sound fails in ffmpeg).
ConversionPlan PlanMp3OfFirstSound(const std::string& title);

// A subtitle stream to be put into the converted file, from an input of
// its own: its ISO 639-2 language, its title, whether players show it first.
struct SubtitleStream
{
    std::string language;
    std::string title;
    bool isDefault = false;
};

// Adds the subtitle inputs that follow the clip's (the first of them is
// input `firstInput`) to a plan for MP4 or Matroska: mapped, coded as the
// container takes them, tagged.
void AddSubtitleInputs(ConversionPlan& plan, std::size_t firstInput,
                       const std::vector<SubtitleStream>& subtitles);

// What a saved file says of its clip in its tags.
struct ClipTags
{
    std::string title;
    std::string date;   // "YYYY-MM-DD" or "YYYY"
    std::string source; // the page's address
};

// A cover picture in a file of its own.
struct CoverFile
{
    PictureKind kind = PictureKind::Jpeg;
    std::string file;
};

// Adds the tags to a plan (a title the plan has already is kept), and the
// cover where the container keeps one: MP3 and MP4 as a picture stream
// from an input of its own, appended to `inputs`; Matroska as an
// attachment. Other containers keep no cover. Whether the cover is in.
bool AddCoverAndTags(ConversionPlan& plan, const ClipTags& tags, const CoverFile* cover,
                     std::vector<std::string>& inputs);

// ffmpeg's whole command line for a plan, with its progress as "key=value"
// lines on its standard output and nothing but errors on its standard error.
// `streamed`: the inputs are pipes that fill as the download comes.
std::vector<std::string> FfmpegArguments(const std::vector<std::string>& inputs,
                                         const ConversionPlan& plan, const std::string& output,
                                         bool streamed = false);

// Whether the plan only copies streams from container to container: a
// conversion that keeps up with any download.
bool CopiesOnly(const ConversionPlan& plan);

// "file:" and the path: a name is read neither as an option nor as another
// protocol.
std::string FfmpegFileUrl(const std::string& path);

// Whether a converted file is whole: it lasts as long as its source, give
// or take what stream ends differ by. Unknown lengths prove nothing.
bool LastsAsLong(double outputSeconds, double sourceSeconds);

// ffmpeg's command line that puts a video and its separate sound into one
// Matroska file, neither re-encoded: the adapter takes one input.
std::vector<std::string> MergeArguments(const std::string& video, const std::string& sound,
                                        const std::string& merged);

// What a converter's run says of itself, to be judged.
struct ConverterReport
{
    int exitCode = 0;
    bool stoppedByRunner = false;        // given up on, whatever it wrote
    bool fileWritten = false;            // its output file is there
    const std::string* output = nullptr; // what it printed (its errors)
};

// The converter ended well by its own account: status 0, a file, no word
// of a full disk. Its file is then whole for the designed AVI (the adapter
// checks it); the other formats are measured against their source.
bool ConvertedAsItSays(const ConverterReport& report);
// It said the disk filled while it wrote.
bool ConverterFoundDiskFull(const ConverterReport& report);

} // namespace clipvane
