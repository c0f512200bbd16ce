/*
 * Tests of the conversion plan and of every output format end to end. The ConversionPlan tests
 * call PlanConversion, AddCoverAndTags and ReadProbeReport directly and look for option fragments
 * in the joined option list. The job test serves many media files in turn as one clip's stream,
 * runs a whole job in each format and probes the saved file. Where a stream must be left
 * untouched, it compares the source and result with Packets(), which hashes each packet or frame
 * through ffmpeg's framemd5 output. The test ends by checking the "[1]" naming across extensions.
 */
#include "core/conversion/mediaplan.h"
#include "support/aviprobe.h"
#include "support/corpus.h"
#include "support/jobfixture.h"

#include <QProcess>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace clipvane {
namespace {

using standin::Response;
using test::JobTest;

// Each packet of a file's first stream of a kind ("v" or "a") by its size
// and content, not its timing (containers count time in units of their own);
// or, `decoded`, each frame it decodes to.
std::vector<std::string> Packets(const std::string& file, const char* kind, bool decoded)
{
    // -v error keeps ffmpeg's chatter off the output. The map picks the first stream of the kind,
    // such as 0:v:0.
    QStringList arguments = {
        QStringLiteral("-v"),   QStringLiteral("error"),
        QStringLiteral("-i"),   QFile::decodeName(QByteArray::fromStdString(file)),
        QStringLiteral("-map"), QStringLiteral("0:") + QLatin1String(kind) + QStringLiteral(":0")};
    // With stream copy, framemd5 hashes packets as stored; without it, it hashes decoded frames.
    if (!decoded)
        arguments << QStringLiteral("-c") << QStringLiteral("copy");
    // The hash list goes to standard output.
    arguments << QStringLiteral("-f") << QStringLiteral("framemd5") << QStringLiteral("-");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // The exit status is not checked: a failed run yields an empty list, which callers reject with
    // their non-empty check.
    ffmpeg.waitForFinished(60000);
    std::vector<std::string> packets;
    std::istringstream lines(ffmpeg.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with '#' are framemd5's header.
        if (line.empty() || line[0] == '#')
            continue;
        // A framemd5 line is stream, dts, pts, duration, size, hash. Starting the search before
        // the last comma finds the comma before the size, so "0, 0, 0, 40, 1234, <hash>" keeps "
        // 1234, <hash>" and drops the timing.
        const auto sizeAt = line.rfind(',', line.rfind(',') - 1);
        packets.push_back(line.substr(sizeAt + 1));
    }
    return packets;
}

TEST(ConversionPlan, WhatEachFormatMakesOfEachSource)
{
    // Builds a 10-second source. The audio stream's index is 1 when there is video and 0 when
    // there is not, and audio gets no size.
    auto streams = [](const char* container, const char* video, const char* audio, int w = 320,
                      int h = 240) {
        MediaStreams s;
        s.container = container;
        s.seconds = 10;
        if (video)
            s.video = MediaStream{0, video, w, h};
        if (audio)
            s.audio = MediaStream{video ? 1 : 0, audio, 0, 0};
        return s;
    };
    const struct
    {
        const char* name;
        OutputFormat format;
        MediaStreams source;
        std::string extension; // empty: refused
        // Fragments that must occur in the space-joined options.
        std::vector<std::string> has;
    } cases[] = {
        {"H.264 and AAC stay as they are in MP4",
         OutputFormat::Mp4,
         streams("flv", "h264", "aac"),
         ".mp4",
         {"-c:v:0 copy", "-c:a copy"}},
        {"Sorenson and MP3 become H.264 and AAC",
         OutputFormat::Mp4,
         streams("flv", "flv1", "mp3"),
         ".mp4",
         {"-c:v:0 libx264", "-c:a aac", "+faststart"}},
        {"an odd side loses a line",
         OutputFormat::Mp4,
         streams("flv", "flv1", "mp3", 320, 233),
         ".mp4",
         {"-filter:v:0 scale=trunc(iw/2)*2:trunc(ih/2)*2"}},
        {"ADTS sound from MPEG-TS is made MP4's own",
         OutputFormat::Mp4,
         streams("mpegts", "h264", "aac"),
         ".mp4",
         {"-bsf:a aac_adtstoasc"}},
        {"sound alone in MP4",
         OutputFormat::Mp4,
         streams("mp3", nullptr, "mp3"),
         ".m4a",
         {"-c:a aac"}},
        {"original that fits MP4",
         OutputFormat::Original,
         streams("flv", "h264", "mp3"),
         ".mp4",
         {"-c copy", "-f mp4"}},
        {"original H.265 tagged for players",
         OutputFormat::Original,
         streams("mpegts", "hevc", "aac"),
         ".mp4",
         {"-tag:v:0 hvc1", "-bsf:a aac_adtstoasc"}},
        {"original that does not fit MP4",
         OutputFormat::Original,
         streams("matroska,webm", "vp9", "opus"),
         ".mkv",
         {"-c copy", "-f matroska"}},
        {"original sound that does not fit",
         OutputFormat::Original,
         streams("matroska,webm", nullptr, "opus"),
         ".mka",
         {"-f matroska"}},
        {"original sound that fits",
         OutputFormat::Original,
         streams("mov", nullptr, "aac"),
         ".m4a",
         {"-f mp4"}},
        {"nothing to save", OutputFormat::Mp4, streams("flv", nullptr, nullptr), "", {}},
        {"MP3 of a film's sound: the picture left out",
         OutputFormat::Mp3,
         streams("flv", "h264", "aac"),
         ".mp3",
         {"-map 0:1 -vn", "-c:a libmp3lame -q:a 2", "-id3v2_version 3", "-f mp3"}},
        {"MP3 of nothing but a picture",
         OutputFormat::Mp3,
         streams("flv", "h264", nullptr),
         "",
         {}},
        {"AAC sound untouched in M4A",
         OutputFormat::Sound,
         streams("mpegts", "h264", "aac"),
         ".m4a",
         {"-vn", "-c:a copy", "-bsf:a aac_adtstoasc", "-f ipod"}},
        {"Opus sound in its own file",
         OutputFormat::Sound,
         streams("matroska,webm", "vp9", "opus"),
         ".opus",
         {"-c:a copy", "-f opus"}},
        {"Vorbis sound in Ogg",
         OutputFormat::Sound,
         streams("matroska,webm", "vp8", "vorbis"),
         ".ogg",
         {"-f ogg"}},
        {"MP3 sound stays MP3",
         OutputFormat::Sound,
         streams("flv", "flv1", "mp3"),
         ".mp3",
         {"-c:a copy", "-f mp3"}},
        {"any other sound in Matroska",
         OutputFormat::Sound,
         streams("mpegts", "h264", "ac3"),
         ".mka",
         {"-f matroska"}},
    };
    // For the odd-side case, height 233 becomes trunc(233/2)*2 = 232 in the scale filter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ConversionPlan> plan = PlanConversion(c.format, c.source);
        // A plan must succeed exactly when an extension is expected; refused plans have nothing
        // else to check.
        ASSERT_EQ(plan.ok(), !c.extension.empty());
        if (!plan)
            continue;
        EXPECT_EQ(plan.value().extension, c.extension);
        std::string joined;
        // Joining with spaces lets a fragment spanning two options, such as "-c:v:0 copy", match.
        for (const std::string& option : plan.value().options)
            joined += option + " ";
        for (const std::string& part : c.has)
            EXPECT_NE(joined.find(part), std::string::npos) << joined;
    }
}

TEST(ConversionPlan, TheCoverAndTagsGoWhereTheContainerKeepsThem)
{
    MediaStreams film;
    film.container = "mpegts";
    film.video = MediaStream{0, "flv1", 320, 240};
    film.audio = MediaStream{1, "mp3", 0, 0};
    // Title, date and address; the date and address are expected back as metadata.
    const ClipTags tags{"Title", "2024-03-05", "https://site.test/v"};
    const struct
    {
        const char* name;
        OutputFormat format;
        PictureKind kind;
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
        bool input; // the picture is an input of its own
    } cases[] = {
        {"MP4: a second picture stream, copied; only the film is encoded",
         OutputFormat::Mp4,
         PictureKind::Jpeg,
         {"-c:v:0 libx264", "-map 1:0 -c:v:1 copy -disposition:v:1 attached_pic",
          "-metadata date=2024-03-05", "-metadata comment=https://site.test/v"},
         {"-c:v libx264"},
         true},
        {"MP3: the picture kept where the video was left out, WebP made JPEG",
         OutputFormat::Mp3,
         PictureKind::Webp,
         {"-map 1:0 -c:v:0 mjpeg -disposition:v:0 attached_pic",
          "-metadata:s:v:0 comment=Cover (front)", "-metadata title=Title"},
         {"-vn"},
         true},
        {"Matroska: an attachment",
         OutputFormat::Original,
         PictureKind::Png,
         {"-attach file:/tmp/c.png", "mimetype=image/png", "filename=cover.png"},
         {"attached_pic"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ConversionPlan> planned = PlanConversion(c.format, film, nullptr, "Title");
        ASSERT_TRUE(planned);
        ConversionPlan plan = planned.value();
        // The inputs start with the download. When the cover becomes an input of its own, it is
        // appended as input 1, which "-map 1:0" refers to.
        std::vector<std::string> inputs = {"download"};
        const CoverFile cover{c.kind, "/tmp/c.png"};
        AddCoverAndTags(plan, tags, &cover, inputs);
        EXPECT_EQ(inputs.size(), c.input ? 2U : 1U);
        std::string joined;
        for (const std::string& option : plan.options)
            joined += option + " ";
        for (const std::string& part : c.has)
            EXPECT_NE(joined.find(part), std::string::npos) << part << "\n" << joined;
        for (const std::string& part : c.hasNot)
            EXPECT_EQ(joined.find(part), std::string::npos) << part << "\n" << joined;
        // The first and last match coincide, so "title=" appears no more than once.
        EXPECT_EQ(joined.find("title="), joined.rfind("title=")) << "one title";
        // The second-last option is "-f", so the container's name is the last option.
        EXPECT_EQ(plan.options[plan.options.size() - 2], "-f") << "the container named last";
    }
}

TEST(ConversionPlan, TheProbeReportIsReadWithoutTheFilesOwnWords)
{
    const MediaStreams s = ReadProbeReport("[STREAM]\nindex=0\ncodec_name=mjpeg\ncodec_type=video\n"
                                           "width=300\nheight=300\nDISPOSITION:attached_pic=1\n"
                                           "[/STREAM]\n[STREAM]\nindex=1\ncodec_name=aac\n"
                                           "codec_type=audio\nDISPOSITION:attached_pic=0\n"
                                           "[/STREAM]\n[FORMAT]\nformat_name=mov,mp4\n"
                                           "duration=N/A\n[/FORMAT]\n");
    // A stream marked attached_pic is not taken as video. The audio keeps index 1, the format name
    // stays whole, and an N/A duration reads as -1.
    EXPECT_FALSE(s.video) << "a cover picture is no video";
    ASSERT_TRUE(s.audio);
    EXPECT_EQ(s.audio->index, 1);
    EXPECT_EQ(s.container, "mov,mp4");
    EXPECT_EQ(s.seconds, -1);
}

TEST(ConversionPlan, AReportWithWindowsLineEndsReadsTheSame)
{
    // ffprobe.exe ends its lines with CR LF.
    const MediaStreams s = ReadProbeReport("[STREAM]\r\nindex=0\r\ncodec_name=h264\r\n"
                                           "codec_type=video\r\nwidth=640\r\nheight=360\r\n"
                                           "[/STREAM]\r\n[FORMAT]\r\nformat_name=flv\r\n"
                                           "duration=4.000000\r\n[/FORMAT]\r\n");
    ASSERT_TRUE(s.video);
    EXPECT_EQ(s.video->codec, "h264");
    EXPECT_EQ(s.video->width, 640);
    EXPECT_EQ(s.container, "flv");
    // "4.000000" reads as 4 seconds, and the CR is not left on the values.
    EXPECT_EQ(s.seconds, 4);
}

// Whether a stream must come out untouched: packet for packet, or (where the
// new container frames it its own way) frame for frame.
enum class Untouched
{
    // No comparison; the stream is only probed for its codec.
    Changed,
    // Packets copied as stored must match one for one.
    SamePackets,
    // Decoded frames must match, where the new container frames packets its own way.
    SameFrames,
};

// Each kind of source saved in each format through the whole job, from real
// recordings and from media of today's kinds; the streams that must not be
// touched are compared packet by packet.
TEST_F(JobTest, EachFormatSavesWhatItPromises)
{
    struct Case
    {
        std::string name;
        // The bytes served as the clip's stream.
        std::string bytes;
        OutputFormat format;
        const char* extension; // nullptr: the conversion fails
        const char* video;     // the codec, or nullptr for none
        // The expected audio codec, or nullptr for none.
        const char* audio;
        Untouched untouched;
    };
    // The old players' and today's FLVs, made here; the same kinds as real
    // recorders wrote them when the corpus is beside the clone.
    const struct
    {
        // The file name for MadeMedia, then the name of the same kind in the flv corpus.
        const char* made;
        const char* real;
    } flvs[] = {
        {"sorenson-mp3.flv", "sorenson-mp3.flv"},
        {"h264-aac.flv", "h264-aac-bbb.flv"},
        {"h264-only.flv", "h264-only.flv"},
        {"sorenson-only.flv", "sorenson-only.flv"},
    };
    std::vector<Case> cases;
    // A second, recorded pass runs only when the flv corpus folder exists; otherwise a note is
    // printed and the loop stops.
    for (const bool real : {false, true}) {
        if (real && !test::CorpusFolder("flv")) {
            std::cout << test::CorpusMissingNote("flv") << "\n";
            break;
        }
        // flv(i) takes row i of the table from the corpus or from made media, as the pass
        // requires.
        auto flv = [&](int i) {
            return real ? test::CorpusFile("flv", flvs[i].real) : test::MadeMedia(flvs[i].made);
        };
        const std::string from = real ? " (recorded)" : " (made)";
        cases.insert(cases.end(),
                     {
                         {"Sorenson and MP3 to MP4" + from, flv(0), OutputFormat::Mp4, ".mp4",
                          "h264", "aac", Untouched::Changed},
                         {"Sorenson and MP3 kept" + from, flv(0), OutputFormat::Original, ".mkv",
                          "flv1", "mp3", Untouched::SamePackets},
                         {"H.264 and AAC kept" + from, flv(1), OutputFormat::Original, ".mp4",
                          "h264", "aac", Untouched::SamePackets},
                         {"H.264 and AAC to MP4, copied" + from, flv(1), OutputFormat::Mp4, ".mp4",
                          "h264", "aac", Untouched::SamePackets},
                         {"H.264 alone kept" + from, flv(2), OutputFormat::Original, ".mp4", "h264",
                          nullptr, Untouched::SamePackets},
                         {"Sorenson alone to MP4" + from, flv(3), OutputFormat::Mp4, ".mp4", "h264",
                          nullptr, Untouched::Changed},
                         {"Sorenson and MP3 to MP3" + from, flv(0), OutputFormat::Mp3, ".mp3",
                          nullptr, "mp3", Untouched::Changed},
                         // An MP3 file frames its sound in its own way (a header frame
                         // with the encoder's delay); the plan's table shows the copy.
                         {"MP3 sound kept" + from, flv(0), OutputFormat::Sound, ".mp3", nullptr,
                          "mp3", Untouched::Changed},
                         {"AAC sound kept" + from, flv(1), OutputFormat::Sound, ".m4a", nullptr,
                          "aac", Untouched::SamePackets},
                         {"a picture alone has no sound" + from, flv(2), OutputFormat::Mp3, nullptr,
                          nullptr, nullptr, Untouched::Changed},
                     });
    }
    cases.insert(cases.end(),
                 {
                     {"VP9 and Opus to MP4", server().mediaBytes("clip.webm"), OutputFormat::Mp4,
                      ".mp4", "h264", "aac", Untouched::Changed},
                     {"VP9 and Opus kept", server().mediaBytes("clip.webm"), OutputFormat::Original,
                      ".mkv", "vp9", "opus", Untouched::SamePackets},
                     {"VP8 and Vorbis kept", server().mediaBytes("clip-vp8.webm"),
                      OutputFormat::Original, ".mkv", "vp8", "vorbis", Untouched::SamePackets},
                     {"MPEG-TS kept in MP4", server().mediaBytes("clip.ts"), OutputFormat::Original,
                      ".mp4", "h264", "aac", Untouched::SameFrames},
                     {"sound alone to MP4", server().mediaBytes("sound.m4a"), OutputFormat::Mp4,
                      ".m4a", nullptr, "aac", Untouched::SamePackets},
                     {"Opus alone kept", server().mediaBytes("sound.webm"), OutputFormat::Original,
                      ".mka", nullptr, "opus", Untouched::SamePackets},
                     {"sound alone to AVI", server().mediaBytes("sound.m4a"), OutputFormat::Avi,
                      nullptr, nullptr, nullptr, Untouched::Changed},
                     // Ogg pages the first packets otherwise than WebM does.
                     {"Opus sound kept", server().mediaBytes("clip.webm"), OutputFormat::Sound,
                      ".opus", nullptr, "opus", Untouched::Changed},
                     {"Vorbis sound kept", server().mediaBytes("clip-vp8.webm"),
                      OutputFormat::Sound, ".ogg", nullptr, "vorbis", Untouched::Changed},
                     {"MPEG-TS sound to MP3", server().mediaBytes("clip.ts"), OutputFormat::Mp3,
                      ".mp3", nullptr, "mp3", Untouched::Changed},
                     {"no media at all", "<html><body>Gone</body></html>", OutputFormat::Mp4,
                      nullptr, nullptr, nullptr, Untouched::Changed},
                 });
    // Clip 1001's stream route is replaced by each case's bytes, so every case saves under the
    // same title.
    const std::string stream = "/streams/" + server().clipByVid("1001")->streamId + ".flv";
    const std::string source = m_out + "source";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A media file that could not be loaded would give a short body; this stops it passing as
        // a conversion failure.
        ASSERT_GT(c.bytes.size(), 20u);
        Response response;
        response.body = c.bytes;
        server().setRoute(stream, response);
        main().setOutputFormat(c.format);
        const std::vector<std::string> shown = texts(run(page("1001")));
        // A case with no extension must fail with kConvertError and leave nothing saved.
        if (!c.extension) {
            EXPECT_EQ(shown, (std::vector<std::string>{JobController::kConvertError}));
            EXPECT_TRUE(outputFiles().isEmpty());
            continue;
        }
        ASSERT_EQ(shown, (std::vector<std::string>{"Done."}));
        const std::string saved = m_out + "Harbour lights at dusk" + c.extension;
        ASSERT_EQ(outputFiles(), QStringList{QString::fromStdString(saved.substr(m_out.size()))});
        // Each probed stream is reported as codec_name and codec_type joined by '|', as the
        // searches below expect.
        const std::string streams = test::ProbeStreams(saved, "stream=codec_type,codec_name");
        // Video must be present exactly when a video codec is expected.
        EXPECT_EQ(streams.find("codec_type=video") != std::string::npos, c.video != nullptr)
            << streams;
        if (c.video) {
            EXPECT_NE(streams.find(std::string("codec_name=") + c.video + "|codec_type=video"),
                      std::string::npos)
                << streams;
        }
        if (c.audio) {
            EXPECT_NE(streams.find(std::string("codec_name=") + c.audio + "|codec_type=audio"),
                      std::string::npos)
                << streams;
        }
        // MP3 output must carry the clip's title as a tag.
        if (c.format == OutputFormat::Mp3) {
            const std::string tags = test::ProbeStreams(saved, "format_tags=title");
            EXPECT_NE(tags.find("title=Harbour lights at dusk"), std::string::npos) << tags;
        }
        // The original bytes are written next to the output so both can be hashed the same way. A
        // stream kind the case does not expect is skipped.
        if (c.untouched != Untouched::Changed) {
            test::WriteFile(QString::fromStdString(source), c.bytes);
            const bool decoded = c.untouched == Untouched::SameFrames;
            for (const char* kind : {"v", "a"}) {
                if ((kind[0] == 'v' && !c.video) || (kind[0] == 'a' && !c.audio))
                    continue;
                const std::vector<std::string> before = Packets(source, kind, decoded);
                EXPECT_FALSE(before.empty());
                EXPECT_EQ(Packets(saved, kind, decoded), before) << kind << " changed";
            }
            QFile::remove(QString::fromStdString(source));
        }
        // Removed so the next case's single-file check sees only its own output.
        QFile::remove(QString::fromStdString(saved));
    }

    // The [n] rule looks at the name actually used.
    server().clearOverrides();
    main().setOutputFormat(OutputFormat::Avi);
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    main().setOutputFormat(OutputFormat::Original);
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(outputFiles(), (QStringList{QStringLiteral("Harbour lights at dusk.AVI"),
                                          QStringLiteral("Harbour lights at dusk.mkv"),
                                          QStringLiteral("[1]Harbour lights at dusk.mkv")}));
    // Later tests expect AVI output.
    main().setOutputFormat(OutputFormat::Avi);
}

} // namespace
} // namespace clipvane
