/*
 * Checks the layer that lets an old-style command line drive today's ffmpeg. ParseCommand turns
 * the old arguments into a Command, and FfmpegArguments turns that Command into current ffmpeg
 * options. DescribeInput rebuilds the old input description from an ffprobe report, and a
 * Translator rewrites ffmpeg's stderr and -progress output into the old form. Profile supplies the
 * one command line the tests share, so each Translator is built from a command that has already
 * been parsed. Durations pass through FormatDuration, which truncates to tenths and caps the
 * value; DurationFromPacketList or a DurationFinder supplies one when the container gives none.
 */
#include "dialect.h"

#include <gtest/gtest.h>

namespace nnn {
namespace {

// Parses the shared profile. An empty string from ParseCommand means the command was accepted; any
// message fails the calling test, but the partly filled command is still returned.
Command Profile()
{
    Command command;
    const std::vector<std::string> arguments = {
        "-i",  "/t/temp.flv", "-vcodec", "mpeg4",   "-vtag",   "divx", "-qscale",    "6",
        "-b",  "320",         "-s",      "320x240", "-acodec", "mp3",  "-ac",        "1",
        "-ar", "44100",       "-ab",     "64",      "-f",      "avi",  "/t/temp.avi"};
    EXPECT_EQ(ParseCommand(arguments, command), "");
    return command;
}

TEST(Dialect, TheProfileBecomesTodaysOptions)
{
    const Command command = Profile();
    EXPECT_EQ(command.input, "/t/temp.flv");
    EXPECT_EQ(command.output, "/t/temp.avi");
    EXPECT_FALSE(command.overwrite);
    // Fixed quiet and progress options come first. -vcodec, -vtag and -qscale become -c:v, -tag:v
    // and -q:v, mp3 becomes libmp3lame, and -ab 64 becomes -b:a 64k. Both paths get a "file:"
    // prefix, and -y stands before the output even though overwrite is false. The video "-b 320"
    // has nothing matching it here.
    const std::vector<std::string> expected = {"ffmpeg",    "-hide_banner",
                                               "-nostdin",  "-nostats",
                                               "-loglevel", "info",
                                               "-progress", "pipe:1",
                                               "-i",        "file:/t/temp.flv",
                                               "-c:v",      "mpeg4",
                                               "-tag:v",    "divx",
                                               "-q:v",      "6",
                                               "-s",        "320x240",
                                               "-c:a",      "libmp3lame",
                                               "-ac",       "1",
                                               "-ar",       "44100",
                                               "-b:a",      "64k",
                                               "-f",        "avi",
                                               "-y",        "file:/t/temp.avi"};
    EXPECT_EQ(FfmpegArguments(command), expected);
}

TEST(Dialect, CommandLinesItRefuses)
{
    Command command;
    // Each case pairs a command line with the exact text ParseCommand returns. One Command is
    // reused across the cases, since only the messages are compared.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-i"}, "Argument for option '-i' is missing"},
        {{"-i", "in", "-threads", "4", "out"}, "unrecognized option '-threads'"},
        {{"-i", "in"}, "At least one output file must be specified"},
        {{"out"}, "the input file must be given with -i"},
        {{}, "usage: nnn.exe [-y] -i input [options] output"},
    };
    for (const auto& [arguments, message] : cases)
        EXPECT_EQ(ParseCommand(arguments, command), message);
    // "file:" and an absolute path ("/..." here, "C:/..." on Windows).
    for (const std::string name : {"-rel/x.flv", "http://evil"}) {
        // A name that starts with "-" or carries a scheme must still reach ffmpeg as a plain file.
        // So FileUrl prefixes "file:" and makes the path absolute: character 5 is "/", or a drive
        // letter sits at 5 with ":/" at 6.
        const std::string url = FileUrl(name);
        EXPECT_EQ(url.rfind("file:", 0), 0u) << url;
        EXPECT_TRUE(url[5] == '/' || url.compare(6, 2, ":/") == 0) << url;
    }
}

TEST(Dialect, DurationsAreTruncatedToTenths)
{
    // Durations are truncated, not rounded: 205.46 s is 3 min 25.46 s and shows as 25.4. For the
    // same reason 3599.99 gives 59:59.9 rather than 01:00:00.0. The hours field widens past two
    // digits, so 360000 s is 100 hours.
    EXPECT_EQ(FormatDuration(205.46), "00:03:25.4");
    EXPECT_EQ(FormatDuration(4.0), "00:00:04.0");
    EXPECT_EQ(FormatDuration(3599.99), "00:59:59.9");
    EXPECT_EQ(FormatDuration(360000), "100:00:00.0");
    // Each line is a start and a length. The largest end wins, here 3.933333 + 0.066667 = 4.0, and
    // a line with N/A adds nothing. With nothing usable the result is empty.
    EXPECT_EQ(DurationFromPacketList("0.000000,0.066667\n3.933333,0.066667\n1.0,N/A\n"),
              "00:00:04.0");
    EXPECT_EQ(DurationFromPacketList("N/A,N/A\n"), "");
    // Found by fuzzing: an absurd duration is capped, not overflowed.
    EXPECT_EQ(FormatDuration(3.3e20), "277777777:46:40.0");
    EXPECT_NE(DescribeInput("[FORMAT]\nduration=1.2e21\n[/FORMAT]\n", "/t/temp.flv", {})
                  .find("  Duration: 277777777:46:40.0, "),
              std::string::npos);
}

TEST(Dialect, TheInputDescriptionIsWrittenFromTheProbeReport)
{
    int finderCalls = 0;
    // Counts its calls and checks that it is asked about the input path itself.
    const DurationFinder finder = [&](const std::string& input) {
        ++finderCalls;
        EXPECT_EQ(input, "/t/temp.flv");
        return std::string("00:00:07.5");
    };
    const std::string report =
        "[STREAM]\nindex=0\ncodec_name=flv1\ncodec_type=video\nwidth=320\nheight=240\n"
        "pix_fmt=yuv420p\nbit_rate=200000\n[/STREAM]\n"
        "[STREAM]\nindex=1\ncodec_name=mp3\ncodec_type=audio\nsample_rate=22050\nchannels=1\n"
        "channel_layout=mono\nbit_rate=32000\n[/STREAM]\n"
        "[FORMAT]\nformat_name=flv\nstart_time=0.000000\nduration=205.460000\n"
        "bit_rate=213000\n[/FORMAT]\n";
    // The format block gives the header and duration lines, and each stream block gives one line.
    // Bit rates in bits/s are divided by 1000, so 213000 becomes 213 kb/s. The index follows
    // "#0.", and the duration 205.46 is truncated to 00:03:25.4.
    EXPECT_EQ(DescribeInput(report, "/t/temp.flv", finder),
              "Input #0, flv, from '/t/temp.flv':\n"
              "  Duration: 00:03:25.4, start: 0.000000, bitrate: 213 kb/s\n"
              "  Stream #0.0: Video: flv1, yuv420p, 320x240, 200 kb/s\n"
              "  Stream #0.1: Audio: mp3, 22050 Hz, mono, 32 kb/s\n");
    // The report has a duration, so the finder is never consulted.
    EXPECT_EQ(finderCalls, 0);

    // A container without a duration: the end of its last packet.
    EXPECT_EQ(DescribeInput("[FORMAT]\nformat_name=flv\nstart_time=N/A\nduration=N/A\n[/FORMAT]\n",
                            "/t/temp.flv", finder),
              "Input #0, flv, from '/t/temp.flv':\n  Duration: 00:00:07.5, start: 0.000000, "
              "bitrate: N/A\n");
    // Only the N/A duration called the finder, once. Its 00:00:07.5 was used, and the N/A start
    // shows as 0.000000.
    EXPECT_EQ(finderCalls, 1);

    // Fields that are no plain words cannot break or quote a line.
    EXPECT_EQ(
        DescribeInput(
            "[FORMAT]\nformat_name=f'l\x1b[2Jv\rx\n[/FORMAT]\n[STREAM]\ncodec_type=video\n",
            "/t/in", {}),
        "Input #0, f?l?[2Jv?x, from '/t/in':\n  Duration: N/A, start: 0.000000, bitrate: N/A\n"
        "  Stream #0.: Video: unknown\n");

    // ffprobe.exe's lines end with CR LF: the same description.
    EXPECT_EQ(DescribeInput("[FORMAT]\r\nformat_name=flv\r\nduration=4.000000\r\n[/FORMAT]\r\n"
                            "[STREAM]\r\ncodec_type=video\r\ncodec_name=flv1\r\n[/STREAM]\r\n",
                            "/t/in", {}),
              DescribeInput("[FORMAT]\nformat_name=flv\nduration=4.000000\n[/FORMAT]\n"
                            "[STREAM]\ncodec_type=video\ncodec_name=flv1\n[/STREAM]\n",
                            "/t/in", {}));
}

TEST(Dialect, FfmpegsOwnDescriptionCannotPlantAMarker)
{
    // Built from the parsed profile, so it knows the input path whose "file:" prefix it strips
    // from ffmpeg's messages.
    Translator translator(Profile());
    // A metadata key holding line breaks is printed by ffmpeg as stored:
    // the lines that follow it look like ffmpeg's own.
    const std::string planted = "  Duration: 00:00:01.00, start: 0.000000, bitrate: 1 kb/s\n";
    // Of all these lines only the decoder's warning passes through. The headers, metadata, stream
    // mapping, the planted Duration lines and the lines holding "time=" are all swallowed as
    // ffmpeg's own description.
    const std::string out = translator.stderrBytes(
        "Input #0, flv, from 'file:/t/temp.flv':\n  Metadata:\n    x\n" + planted +
        "Output #0, avi\n" + planted + "Stream mapping:\n" + planted + "    time=299.0 :\n" +
        "  Duration: 00:05:00.00, start: 0.000000, bitrate: 213 kb/s\n  Stream #0:0: Video: flv1\n"
        "Output #0, avi, to 'file:/t/temp.avi':\n  Metadata:\n    title           : x\n"
        "Stream mapping:\n  Stream #0:0 -> #0:0 (flv1 (flv) -> mpeg4 (native))\n"
        "Duration: 00:00:01.0\nx time=299.9 y\n"
        "[mp3float @ 0x55] overread, skip -5 enddists: -3 -3\n");
    EXPECT_EQ(out, "[mp3float @ 0x55] overread, skip -5 enddists: -3 -3\n");
    // Unreadable input becomes the old "Unknown format" line without the "file:" prefix, and
    // unknownFormat is set.
    EXPECT_EQ(
        translator.stderrBytes("file:/t/temp.flv: Invalid data found when processing input\n"),
        "/t/temp.flv: Unknown format\n");
    EXPECT_TRUE(translator.unknownFormat());
    // A second report of the same failure prints nothing.
    EXPECT_EQ(
        translator.stderrBytes("Error opening input: Invalid data found when processing input\n"),
        "")
        << "said once";
}

TEST(Dialect, ProgressLinesAndSummaryInTheOldForm)
{
    Translator translator(Profile());
    // A -progress block is key=value lines closed by "progress=". This one stops mid-key, so
    // nothing is printed until "continue\n" completes it.
    const std::string block =
        "frame=60\nfps=25.3\nstream_0_0_q=6.0\nbitrate= 224.3kbits/s\ntotal_size=115000\n"
        "out_time_us=4066667\nout_time=00:00:04.066667\ndup_frames=0\ndrop_frames=0\n"
        "speed=103x\nprogress=";
    EXPECT_EQ(translator.progressBytes(block), "");
    // In the old line, fps 25.3 shows as 25 and total_size 115000 bytes as 112kB (115000 / 1024 =
    // 112.3). out_time 4.066667 shows as time=4.1, and the line ends in \r so the next one
    // overwrites it.
    EXPECT_EQ(translator.progressBytes("continue\n"),
              "frame=   60 fps= 25 q=6.0 size=     112kB time=4.1 bitrate= 224.3kbits/s    \r");
    // Values carry over from the previous block. Nonzero dup and drop counts are appended, and
    // progress=end still prints a line.
    EXPECT_EQ(translator.progressBytes("dup_frames=3\ndrop_frames=1\nprogress=end\n"),
              "frame=   60 fps= 25 q=6.0 size=     112kB time=4.1 bitrate= 224.3kbits/s dup=3 "
              "drop=1    \r");
    // The summary stays empty until ffmpeg's own statistics line has been seen on stderr.
    EXPECT_EQ(translator.summary(), "");
    translator.stderrBytes(
        "video:65kB audio:32kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
        "15.527649%\n");
    // The subtitle and other-streams parts are dropped, and "muxing overhead:" loses its colon. A
    // leading newline puts the summary on a line of its own after the \r-ended progress.
    EXPECT_EQ(translator.summary(),
              "\nvideo:65kB audio:32kB global headers:0kB muxing overhead 15.527649%\n");

    // Found by fuzzing: counts too large for the old format are capped.
    EXPECT_EQ(translator
                  .progressBytes(
                      "frame=2333333333333333\nfps=nan\ndup_frames=-1e300\nprogress=continue\n")
                  .rfind("frame=2000000000 fps=  0 ", 0),
              0u);
}

} // namespace
} // namespace nnn
