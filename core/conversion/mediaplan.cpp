/*
 * Builds the ffprobe and ffmpeg command lines behind a conversion. ffprobe's key=value report is
 * parsed into MediaStreams, and PlanConversion turns those into a ConversionPlan: stream maps,
 * codec choices, a container and the output's extension. AddSubtitleInputs and AddCoverAndTags
 * then splice more output options into that plan ahead of its "-f". FfmpegArguments wraps the
 * inputs, the plan's options and the output into one command. The remaining functions judge a plan
 * or a finished run: whether it only copies, whether the output lasts as long as its source, and
 * whether the converter reported success without a full disk.
 */
#include "core/conversion/mediaplan.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace clipvane {

namespace {

// Parses the whole text as a number, or gives `otherwise`: "12.5" gives 12.5, but "", "N/A" or
// "12x" give the fallback, since either no digits were read or something is left after them.
double number(const std::string& text, double otherwise)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' ? value : otherwise;
}

// Whether copied streams can go into MP4 unchanged. A missing stream never stands in the way, so a
// source with neither stream counts as fitting.
bool fitsInMp4(const std::optional<MediaStream>& video, const std::optional<MediaStream>& audio)
{
    const bool videoFits = !video || video->codec == "h264" || video->codec == "hevc";
    const bool audioFits = !audio || audio->codec == "aac" || audio->codec == "mp3";
    return videoFits && audioFits;
}

// AAC in MPEG-TS (or a bare AAC stream) carries ADTS headers, which MP4
// wants turned into its own form, or the file will not play.
bool hasAdts(const MediaStreams& streams)
{
    return streams.container == "mpegts" || streams.container == "aac" ||
           streams.container == "hls";
}

// The sound alone: as MP3 (LAME's variable rate at quality 2, about 190
// kbit/s, the title in an ID3v2.3 tag most players read), or copied as it
// is into the file its kind is kept in.
ConversionPlan PlanSound(OutputFormat format, const std::string& map, const std::string& codec,
                         bool adts, const std::string& title)
{
    ConversionPlan plan;
    std::vector<std::string>& o = plan.options;
    // The one sound stream is mapped, and -vn, -sn and -dn keep video, subtitles and data out, so
    // nothing else reaches the file.
    o.insert(o.end(), {"-map", map, "-vn", "-sn", "-dn"});
    if (format == OutputFormat::Mp3) {
        // "-map_metadata -1" drops the source's tags, so only the title set next is written.
        o.insert(o.end(), {"-c:a", "libmp3lame", "-q:a", "2", "-map_metadata", "-1"});
        if (!title.empty())
            o.insert(o.end(), {"-metadata", "title=" + title});
        o.insert(o.end(), {"-id3v2_version", "3", "-f", "mp3"});
        plan.extension = ".mp3";
        return plan;
    }
    o.insert(o.end(), {"-c:a", "copy"});
    // Copying keeps the codec, so the container follows it: AAC goes to M4A through the ipod
    // muxer, with its ADTS headers rewritten when present. MP3, Opus and Vorbis go to their own
    // files, and any other codec goes to Matroska audio.
    if (codec == "aac") {
        if (adts)
            o.insert(o.end(), {"-bsf:a", "aac_adtstoasc"});
        o.insert(o.end(), {"-movflags", "+faststart", "-f", "ipod"});
        plan.extension = ".m4a";
    } else if (codec == "mp3") {
        o.insert(o.end(), {"-f", "mp3"});
        plan.extension = ".mp3";
    } else if (codec == "opus") {
        o.insert(o.end(), {"-f", "opus"});
        plan.extension = ".opus";
    } else if (codec == "vorbis") {
        o.insert(o.end(), {"-f", "ogg"});
        plan.extension = ".ogg";
    } else {
        o.insert(o.end(), {"-f", "matroska"});
        plan.extension = ".mka";
    }
    return plan;
}

} // namespace

// Only the listed fields are requested, so the report holds the container's name, length and
// start, and for each stream its index, type, codec, size and attached-picture flag.
std::vector<std::string> MediaProbeArguments(const std::string& file)
{
    const std::string entries = "format=format_name,duration,start_time:"
                                "stream=index,codec_type,codec_name,width,height:"
                                "stream_disposition=attached_pic";
    return {"ffprobe", "-v",  "error",   "-show_entries",
            entries,   "-of", "default", FfmpegFileUrl(file)};
}

// Reads ffprobe's default output, where each [FORMAT] or [STREAM] block is key=value lines closed
// by [/FORMAT] or [/STREAM]. Fields gather in a map that is cleared at each opening tag and read
// at the closing one; absent fields read as empty and fall back through `number`. Only the first
// video stream that is not an attached picture is kept, and only the first audio stream, so a
// later cover or a second track never replaces them.
MediaStreams ReadProbeReport(const std::string& report)
{
    MediaStreams streams;
    std::istringstream lines(report);
    std::map<std::string, std::string> fields;
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        // ffprobe on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[STREAM]" || line == "[FORMAT]") {
            section = line;
            fields.clear();
        } else if (line == "[/FORMAT]") {
            streams.container = fields["format_name"];
            streams.seconds = number(fields["duration"], -1);
            streams.startSeconds = number(fields["start_time"], -1);
        } else if (line == "[/STREAM]") {
            MediaStream stream;
            stream.index = static_cast<int>(number(fields["index"], 0));
            stream.codec = fields["codec_name"];
            stream.width = static_cast<int>(number(fields["width"], 0));
            stream.height = static_cast<int>(number(fields["height"], 0));
            const bool picture = fields["DISPOSITION:attached_pic"] == "1";
            if (fields["codec_type"] == "video" && !picture && !streams.video)
                streams.video = stream;
            else if (fields["codec_type"] == "audio" && !streams.audio)
                streams.audio = stream;
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            // Splits at the first '=', so a value that itself holds '=' stays whole.
            fields[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return streams;
}

// Sound comes from the second input when `sound` has an audio stream, and from the source
// otherwise. audioInput is that input's number in the "input:index" map specifiers. Sound-only
// formats go to PlanSound. For the other formats, video is always mapped from input 0, and both
// streams are then either copied as they are (Original) or made into H.264 and AAC in MP4.
Result<ConversionPlan> PlanConversion(OutputFormat format, const MediaStreams& source,
                                      const MediaStreams* sound, const std::string& title)
{
    const std::optional<MediaStream> audio = sound && sound->audio ? sound->audio : source.audio;
    const int audioInput = sound && sound->audio ? 1 : 0;
    if (SoundOnly(format)) {
        if (!audio)
            return Failure{"the file holds no sound"};
        return PlanSound(
            format, std::to_string(audioInput) + ":" + std::to_string(audio->index), audio->codec,
            audio->codec == "aac" && hasAdts(audioInput == 1 && sound ? *sound : source), title);
    }
    const std::optional<MediaStream>& video = source.video;
    if (!video && !audio)
        return Failure{"the file holds neither video nor sound"};

    ConversionPlan plan;
    std::vector<std::string>& o = plan.options;
    if (video)
        o.insert(o.end(), {"-map", "0:" + std::to_string(video->index)});
    if (audio)
        o.insert(o.end(),
                 {"-map", std::to_string(audioInput) + ":" + std::to_string(audio->index)});

    // The probe of the input the sound is taken from decides: AAC from MPEG-TS, bare AAC or HLS
    // needs its ADTS headers rewritten for MP4 or M4A.
    const bool adts =
        audio && audio->codec == "aac" && hasAdts(audioInput == 1 && sound ? *sound : source);
    // Original copies every mapped stream. For example, h264 with opus does not fit MP4, so the
    // plan ends with "-f matroska" and ".mkv", while aac alone gives ".m4a".
    if (format == OutputFormat::Original) {
        const bool mp4 = fitsInMp4(video, audio);
        o.insert(o.end(), {"-c", "copy"});
        if (mp4 && video && video->codec == "hevc")
            o.insert(o.end(), {"-tag:v:0", "hvc1"}); // the tag players look for
        if (mp4 && adts)
            o.insert(o.end(), {"-bsf:a", "aac_adtstoasc"});
        o.insert(o.end(), {"-f", mp4 ? "mp4" : "matroska"});
        plan.extension = mp4 ? (video ? ".mp4" : ".m4a") : (video ? ".mkv" : ".mka");
        return plan;
    }

    // MP4 that plays everywhere: H.264 and AAC, kept as they are when the
    // source already has them. (The video's options name its stream: a
    // cover picture may follow as a second.)
    if (video && video->codec == "h264") {
        o.insert(o.end(), {"-c:v:0", "copy"});
    } else if (video) {
        // Any other video codec is re-encoded with libx264 at CRF 23, veryfast preset, in yuv420p.
        // A 853x480 source is then scaled to 852x480 by the filter below.
        o.insert(o.end(), {"-c:v:0", "libx264", "-preset:v:0", "veryfast", "-crf:v:0", "23",
                           "-pix_fmt:v:0", "yuv420p"});
        // H.264 in 4:2:0 wants even sides; an odd one loses its last line.
        if (video->width % 2 != 0 || video->height % 2 != 0)
            o.insert(o.end(), {"-filter:v:0", "scale=trunc(iw/2)*2:trunc(ih/2)*2"});
    }
    if (audio && audio->codec == "aac") {
        o.insert(o.end(), {"-c:a", "copy"});
        if (adts)
            o.insert(o.end(), {"-bsf:a", "aac_adtstoasc"});
    } else if (audio) {
        // Sound other than AAC, MP3 included, is encoded to AAC at 160 kbit/s, since this branch
        // always makes MP4.
        o.insert(o.end(), {"-c:a", "aac", "-b:a", "160k"});
    }
    // "+faststart" moves the index to the front after writing, so playback can begin before the
    // whole file is read.
    o.insert(o.end(), {"-movflags", "+faststart", "-f", "mp4"});
    // Sound alone in this format becomes ".m4a".
    plan.extension = video ? ".mp4" : ".m4a";
    return plan;
}

// Maps "0:a:0", the first audio stream of input 0, so no probe is needed. The empty codec is never
// looked at, because the Mp3 branch returns before the copy branches.
ConversionPlan PlanMp3OfFirstSound(const std::string& title)
{
    return PlanSound(OutputFormat::Mp3, "0:a:0", {}, false, title);
}

// Global options come first, then each input after its "-i", then the plan's output options, with
// the output path last. "-progress pipe:1" prints progress as key=value lines on standard output,
// and "-y" overwrites an existing output.
std::vector<std::string> FfmpegArguments(const std::vector<std::string>& inputs,
                                         const ConversionPlan& plan, const std::string& output,
                                         bool streamed)
{
    std::vector<std::string> arguments = {"-nostdin", "-hide_banner", "-v",     "error",
                                          "-nostats", "-progress",    "pipe:1", "-y"};
    for (const std::string& input : inputs) {
        // ffmpeg reads each of several inputs on a thread of its own, and
        // its main loop naps whenever one's small queue has nothing: over
        // pipes that fill as a download comes, that made a remux take
        // seconds instead of a tenth of one.
        if (streamed)
            arguments.insert(arguments.end(), {"-thread_queue_size", "256"});
        arguments.insert(arguments.end(), {"-i", FfmpegFileUrl(input)});
    }
    arguments.insert(arguments.end(), plan.options.begin(), plan.options.end());
    arguments.push_back(FfmpegFileUrl(output));
    return arguments;
}

// Subtitle j is ffmpeg input firstInput+j, and its first stream is mapped. The plans built here
// map no subtitles of their own, so output subtitle stream s:j is input j's, and its metadata and
// disposition address it by that index.
void AddSubtitleInputs(ConversionPlan& plan, std::size_t firstInput,
                       const std::vector<SubtitleStream>& subtitles)
{
    if (subtitles.empty())
        return;
    // Any extension other than ".mp4", ".mkv" included, gets SubRip.
    const bool mp4 = plan.extension == ".mp4";
    std::vector<std::string> added;
    for (std::size_t j = 0; j < subtitles.size(); ++j)
        added.insert(added.end(), {"-map", std::to_string(firstInput + j) + ":0"});
    // MP4 players read timed text as mov_text; Matroska takes SubRip.
    added.insert(added.end(), {"-c:s", mp4 ? "mov_text" : "srt"});
    for (std::size_t j = 0; j < subtitles.size(); ++j) {
        const std::string stream = "s:" + std::to_string(j);
        added.insert(added.end(), {"-metadata:s:" + stream, "language=" + subtitles[j].language});
        if (!subtitles[j].title.empty())
            added.insert(added.end(), {"-metadata:s:" + stream, "title=" + subtitles[j].title});
        // "0" clears the default flag, so players show first only the subtitles marked isDefault.
        added.insert(added.end(),
                     {"-disposition:" + stream, subtitles[j].isDefault ? "default" : "0"});
    }
    // Before the container is named: the options belong to the output.
    auto format = std::find(plan.options.begin(), plan.options.end(), "-f");
    plan.options.insert(format, added.begin(), added.end());
}

// Tags go in as global -metadata. A title is added only when no option already starts with
// "title=", such as the MP3 title from PlanSound. How the cover is stored depends on the extension
// the plan chose.
bool AddCoverAndTags(ConversionPlan& plan, const ClipTags& tags, const CoverFile* cover,
                     std::vector<std::string>& inputs)
{
    std::vector<std::string>& o = plan.options;
    std::vector<std::string> added;
    const auto titled = std::find_if(o.begin(), o.end(), [](const std::string& option) {
        return option.rfind("title=", 0) == 0;
    });
    if (!tags.title.empty() && titled == o.end())
        added.insert(added.end(), {"-metadata", "title=" + tags.title});
    if (!tags.date.empty())
        added.insert(added.end(), {"-metadata", "date=" + tags.date});
    if (!tags.source.empty())
        added.insert(added.end(), {"-metadata", "comment=" + tags.source});

    const std::string& extension = plan.extension;
    bool inside = false;
    if (cover && (extension == ".mp3" || extension == ".mp4" || extension == ".m4a")) {
        // A picture stream marked as the cover: MP3's APIC frame, MP4's
        // covr atom. Both hold JPEG and PNG; anything else becomes JPEG.
        o.erase(std::remove(o.begin(), o.end(), "-vn"), o.end());
        // In ".mp4" the picture is the second video stream, after the clip's own. In ".mp3" and
        // ".m4a", which carry no video, it is the first.
        const std::string stream = "v:" + std::to_string(extension == ".mp4" ? 1 : 0);
        const bool kept = cover->kind == PictureKind::Jpeg || cover->kind == PictureKind::Png;
        // The cover input's number is inputs.size() before the push below, so with one clip input
        // the cover is input 1.
        added.insert(added.end(),
                     {"-map", std::to_string(inputs.size()) + ":0", "-c:" + stream,
                      kept ? "copy" : "mjpeg", "-disposition:" + stream, "attached_pic"});
        if (!kept)
            added.insert(added.end(), {"-q:" + stream, "2"});
        if (extension == ".mp3")
            added.insert(added.end(), {"-metadata:s:" + stream, "comment=Cover (front)"});
        inputs.push_back(cover->file);
        inside = true;
    } else if (cover && (extension == ".mkv" || extension == ".mka")) {
        // Matroska keeps pictures as attachments, by name and type.
        added.insert(added.end(),
                     {"-attach", FfmpegFileUrl(cover->file), "-metadata:s:t:0",
                      std::string("mimetype=") + PictureMimeType(cover->kind), "-metadata:s:t:0",
                      std::string("filename=cover") + PictureExtension(cover->kind)});
        inside = true;
    }
    // Before the container is named: the options belong to the output.
    auto format = std::find(o.begin(), o.end(), "-f");
    o.insert(format, added.begin(), added.end());
    // True only when the cover was placed. Without a cover, or for ".opus" and ".ogg", this is
    // false while the tags are still added.
    return inside;
}

// Walks each option together with the value after it. Any codec option (-c, -c:…, -codec…,
// -acodec, -vcodec) whose value is not "copy" means something is encoded. "-c:v:0 libx264", or the
// subtitles' "-c:s mov_text", give false; a plan with no codec options gives true.
bool CopiesOnly(const ConversionPlan& plan)
{
    const std::vector<std::string>& o = plan.options;
    for (std::size_t i = 0; i + 1 < o.size(); ++i) {
        const bool codec = o[i] == "-c" || o[i].rfind("-c:", 0) == 0 ||
                           o[i].rfind("-codec", 0) == 0 || o[i] == "-acodec" || o[i] == "-vcodec";
        if (codec && o[i + 1] != "copy")
            return false;
    }
    return true;
}

std::string FfmpegFileUrl(const std::string& path)
{
    return "file:" + path;
}

// The output may be up to 2 s short: against a 60 s source, 58.5 s passes and 57 s fails. An
// unknown output length (-1) fails, and an unknown source length (≤ 0) lets anything pass.
bool LastsAsLong(double outputSeconds, double sourceSeconds)
{
    constexpr double kSlackSeconds = 2.0;
    if (sourceSeconds <= 0)
        return true;
    return outputSeconds >= 0 && outputSeconds + kSlackSeconds >= sourceSeconds;
}

// Copies the first video stream of input 0 and the first audio stream of input 1 into Matroska,
// with the same progress and overwrite options as FfmpegArguments.
std::vector<std::string> MergeArguments(const std::string& video, const std::string& sound,
                                        const std::string& merged)
{
    return {"-nostdin",
            "-hide_banner",
            "-v",
            "error",
            "-nostats",
            "-progress",
            "pipe:1",
            "-y",
            "-i",
            FfmpegFileUrl(video),
            "-i",
            FfmpegFileUrl(sound),
            "-map",
            "0:v:0",
            "-map",
            "1:a:0",
            "-c",
            "copy",
            "-f",
            "matroska",
            FfmpegFileUrl(merged)};
}

bool ConverterFoundDiskFull(const ConverterReport& report)
{
    // With no output text there is no word of a full disk. The platform's disk-full message may
    // appear anywhere in the text.
    return report.output && report.output->find(platform::DiskFullText()) != std::string::npos;
}

bool ConvertedAsItSays(const ConverterReport& report)
{
    // stoppedByRunner outweighs a zero status: a run that was given up on never counts as
    // converted.
    return !report.stoppedByRunner && report.exitCode == 0 && report.fileWritten &&
           !ConverterFoundDiskFull(report);
}

} // namespace clipvane
