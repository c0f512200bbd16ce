/*
 * Tests reading subtitle cues from WebVTT, SubRip and TTML, joining segmented cue lists onto one
 * timeline, and writing cues back out. Each reader returns a CueReading: whether the input was
 * recognised, its cues with millisecond times and plain text, how many blocks were skipped, and
 * for WebVTT any timestamp map. JoinSegments places segments by those maps and the video's start
 * time. The writers are checked by reading their output back.
 */
#include "core/subtitles/cues.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

TEST(Cues, WebVttAndSubRipAreReadWithTheirTimesAndPlainText)
{
    // A BOM and a title on the header, a timestamp map, and NOTE and STYLE blocks that give no
    // cues; a cue identifier line precedes the first cue, and cue settings follow its times.
    const CueReading vtt = ReadWebVtt("\xEF\xBB\xBFWEBVTT - a title\r\n"
                                      "X-TIMESTAMP-MAP=LOCAL:00:00:00.000,MPEGTS:900000\r\n"
                                      "\r\n"
                                      "NOTE a comment\r\nover two lines\r\n\r\n"
                                      "STYLE\r\n::cue { color: red }\r\n\r\n"
                                      "intro\r\n"
                                      "00:01.000 --> 00:02.500 align:start line:0\r\n"
                                      "<v Anna>Hello, <b>world</b> &amp; you</v>\r\n"
                                      "second &lt;line&gt;\r\n"
                                      "\r\n"
                                      "01:00:00.000 --> 01:00:01.000\r\n"
                                      "An hour in\r\n"
                                      "\r\n"
                                      "00:05.000 --> 00:04.000\r\n"
                                      "backwards: skipped\r\n"
                                      "\r\n"
                                      "00:xx.000 --> 00:06.000\r\n"
                                      "unreadable: skipped\r\n");
    EXPECT_TRUE(vtt.recognised);
    EXPECT_TRUE(vtt.mapped);
    EXPECT_EQ(vtt.mapMpegTs, 900000);
    EXPECT_EQ(vtt.mapLocalMs, 0);
    // The cue that ends before it starts and the one with an unreadable time are counted as
    // skipped, not returned.
    EXPECT_EQ(vtt.skipped, 2);
    // A minutes-only time reads 00:01.000 as 1000 ms; 01:00:00.000 gives 3600000. Voice and bold
    // tags are stripped and entities decoded.
    EXPECT_EQ(vtt.cues, (std::vector<Cue>{{1000, 2500, "Hello, world & you\nsecond <line>"},
                                          {3600000, 3601000, "An hour in"}}));

    // ReadWebVtt also takes SubRip, with its comma decimal marks and numeric counters and no
    // header.
    const CueReading srt = ReadWebVtt("1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                                      "2\n00:00:03,250 --> 00:00:04,000\n<i>Two</i>\nlines\n");
    EXPECT_TRUE(srt.recognised);
    EXPECT_FALSE(srt.mapped);
    EXPECT_EQ(srt.cues, (std::vector<Cue>{{1000, 2000, "One"}, {3250, 4000, "Two\nlines"}}));

    // Empty text, an HTML page and PNG bytes are all not recognised.
    for (const char* junk : {"", "<html><body>Not found</body></html>", "\x89PNG\r\n\x1a\n"}) {
        SCOPED_TRACE(junk);
        EXPECT_FALSE(ReadWebVtt(junk).recognised);
    }
}

TEST(Cues, TtmlIsReadInItsTimeForms)
{
    // Times come as clock values, as ticks at tickRate 10000000 per second (30000000t is 3000 ms),
    // as an offset with a dur (5s plus 1500ms ends at 6500), and as frames, where 00:00:07:15
    // reads as 7500 ms.
    const CueReading ttml = ReadTtml(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\""
        " ttp:tickRate=\"10000000\" xml:lang=\"de\"><body><div>\n"
        "  <p begin=\"00:00:01.000\" end=\"00:00:02.000\">Guten <span tts:color=\"red\">Tag</span>"
        "<br/>zweite   Zeile</p>\n"
        "  <p begin=\"30000000t\" end=\"40000000t\">Ticks</p>\n"
        "  <p begin=\"5s\" dur=\"1500ms\">Offset</p>\n"
        "  <p begin=\"00:00:07:15\" end=\"00:00:08:00\">Frames</p>\n"
        "  <p begin=\"later\" end=\"never\">skipped</p>\n"
        "</div></body></tt>\n");
    EXPECT_TRUE(ttml.recognised);
    EXPECT_EQ(ttml.skipped, 1);
    // Spans are dropped, br becomes a line break and runs of spaces fold into one.
    EXPECT_EQ(ttml.cues, (std::vector<Cue>{{1000, 2000, "Guten Tag\nzweite Zeile"},
                                           {3000, 4000, "Ticks"},
                                           {5000, 6500, "Offset"},
                                           {7500, 8000, "Frames"}}));
    // Nothing from outside is read in.
    const CueReading outside = ReadTtml("<!DOCTYPE tt [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                        "<tt><body><p begin=\"1s\" end=\"2s\">&x;</p></body></tt>");
    // The external entity must not be expanded, so no cue may carry text from the file it names.
    for (const Cue& cue : outside.cues)
        EXPECT_EQ(cue.text.find("root"), std::string::npos);
    EXPECT_FALSE(ReadTtml("<html/>").recognised);
    EXPECT_FALSE(ReadTtml("not xml at all <<<").recognised);
}

TEST(Cues, SegmentsArePlacedByTheirMapAndACueOverABorderIsKeptOnce)
{
    // The video starts at 10 s of stream time (900000 at 90 kHz).
    auto segment = [](std::int64_t mpegts, std::vector<Cue> cues) {
        // Builds a mapped, recognised reading whose local zero lies at the given MPEG-TS value.
        CueReading reading;
        reading.recognised = true;
        reading.mapped = true;
        reading.mapMpegTs = mpegts;
        reading.cues = std::move(cues);
        return reading;
    };
    const std::vector<CueReading> segments = {
        segment(900000, {{0, 1000, "first"}, {3500, 4000, "over the border"}}),
        segment(900000, {{3500, 4000, "over the border"}, {4000, 5000, "next"}}),
        // A segmenter that cut the cue at its border, and one whose map
        // starts its own local clock anew.
        segment(900000, {{7000, 8000, "cut"}}),
        segment(900000 + 8 * 90000, {{0, 500, "cut"}, {1000, 2000, "after"}}),
    };
    // The video starts at 900000, so the first three segments keep their local times; the fourth's
    // map lies 8 s later, moving its cues by 8000 ms. Its 0 to 500 "cut" meets the earlier 7000 to
    // 8000 one and they merge into 7000 to 8500, "after" lands at 9000 to 10000, and the repeated
    // border cue is kept once.
    EXPECT_EQ(JoinSegments(segments, 10.0), (std::vector<Cue>{{0, 1000, "first"},
                                                              {3500, 4000, "over the border"},
                                                              {4000, 5000, "next"},
                                                              {7000, 8500, "cut"},
                                                              {9000, 10000, "after"}}));
    // The video starting later than the cues: what ended before is gone.
    EXPECT_EQ(JoinSegments({segment(900000, {{0, 1000, "gone"}, {1500, 2500, "cut in"}})}, 12.0),
              (std::vector<Cue>{{0, 500, "cut in"}}));
}

TEST(Cues, WrittenAsSubRipAndWebVttTheyReadBackAlike)
{
    const std::vector<Cue> cues = {
        {0, 1500, "One"}, {3723004, 3724000, "Two\n\nlines --> arrow"}, {5000, 6000, ""}};
    // 3723004 ms is written as 01:02:03,004. The blank line inside the text is dropped, "-->"
    // becomes "->" so it cannot be read as a timing line, and the cue with empty text is not
    // written.
    EXPECT_EQ(WriteSubRip(cues), "1\r\n00:00:00,000 --> 00:00:01,500\r\nOne\r\n\r\n"
                                 "2\r\n01:02:03,004 --> 01:02:04,000\r\nTwo\r\nlines -> arrow\r\n"
                                 "\r\n");
    const std::vector<Cue> expected = {{0, 1500, "One"}, {3723004, 3724000, "Two\nlines -> arrow"}};
    EXPECT_EQ(ReadWebVtt(WriteSubRip(cues)).cues, expected);
    EXPECT_EQ(ReadWebVtt(WriteWebVtt(cues)).cues, expected);
}

} // namespace
} // namespace clipvane
