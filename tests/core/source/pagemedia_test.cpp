/*
 * Checks FindPageMedia, which reads an HTML page's text, with the page's address and an optional
 * header charset, without running its scripts. It returns PageFindings: media (addresses in the
 * order a job tries them), players, clips with what each declares, subtitles, a title, a picture
 * and a date. Relative addresses resolve against the page, or against a base element when one is
 * present. Captured pages are compared with a table of what another extractor found, and hand-made
 * pages cover meta tags, JSON-LD, video elements, scripts, charsets and broken markup.
 * IsoDurationSeconds and CalendarDate are checked on their own.
 */
#include "core/source/pagemedia.h"
#include "support/corpus.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace clipvane {
namespace {

// Reads one file from the pages corpus.
std::string Shared(const std::string& name)
{
    return test::CorpusFile("pages", name);
}

// Built on getline: a trailing separator adds no empty part, but an empty part between two
// separators is kept.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// Where the other extractor found nothing and the page does hold a video:
// this company page plays its clip in a <video src> (an MP4 at 640p, its
// type "video/mp4" in the element's data-sources).
const std::map<std::string, std::string> kBetterAnswers = {
    {"linkedin-company",
     "https://dms.licdn.com/playlist/vid/v2/D5610AQFm-4FcWDnaZg/mp4-640p-30fp-crf28/"
     "mp4-640p-30fp-crf28/0/1727719279755?e=2147483647&v=beta&t=XKTlrx2-5ob6XOsyK2eZ3z2b2xluNAm4-"
     "d-jATMhOiU"},
};

// Pages captured from real sites, each read as the program reads a page,
// against what another extractor found on it: the same address (or one of
// its alternatives) on the pages with a video, none on the others.
TEST(PageMedia, RealPagesGiveWhatTheyHold)
{
    CLIPVANE_NEEDS_CORPUS("pages");
    // expected.tsv has a header row, then one row per page: its name, its address, and in the
    // fourth column the accepted addresses separated by '|', or '-' for no video.
    const std::vector<std::string> rows = Split(Shared("expected.tsv"), '\n');
    ASSERT_GT(rows.size(), 90u);
    int withVideo = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> columns = Split(rows[i], '\t');
        ASSERT_GE(columns.size(), 4u) << rows[i];
        const std::string& name = columns[0];
        SCOPED_TRACE(name);
        const std::string page = Shared(name + ".html");
        ASSERT_FALSE(page.empty());
        const PageFindings found = FindPageMedia(page, columns[1]);
        // A page listed in kBetterAnswers is checked against that address instead of its table
        // row.
        if (const auto better = kBetterAnswers.find(name); better != kBetterAnswers.end()) {
            ASSERT_FALSE(found.media.empty());
            EXPECT_EQ(found.media.front(), better->second);
            continue;
        }
        if (columns[3] == "-") {
            // The message after << is evaluated only when the check fails, that is when media has
            // an element, so front() is then valid.
            EXPECT_TRUE(found.media.empty()) << found.media.front();
            continue;
        }
        ++withVideo;
        ASSERT_FALSE(found.media.empty());
        const std::vector<std::string> right = Split(columns[3], '|');
        // Only the first address found is compared, and it may match any of the row's
        // alternatives.
        EXPECT_NE(std::find(right.begin(), right.end(), found.media.front()), right.end())
            << found.media.front();
    }
    // Ten rows carry a video by the table, not counting the pages in kBetterAnswers.
    EXPECT_EQ(withVideo, 10);
}

// Pages made the way real sites make them, each with one way of naming its
// video; the title read as the user will see it (before the file-name rule).
TEST(PageMedia, EachWayOfNamingAVideo)
{
    // Relative addresses resolve against this page: a.mp4 becomes /news/a.mp4 and /clips/9.mp4
    // sits at the host's root.
    const std::string page = "https://site.example/news/story.html?id=1";
    // A secure_url is taken over an og:video that is a text/html player page, and entities in
    // attributes are decoded. Flash is skipped, and a title's spaces are collapsed. A JSON-LD
    // @graph with @type as a list still counts. data-src wins over the "//:0" placeholder, and
    // blob, data, javascript and file addresses give nothing. An iframe goes to players, not
    // media.
    const struct
    {
        const char* name;
        std::string html;
        std::string charset; // from the Content-Type header
        std::string media;   // the first address, or empty for none
        std::string title;
        std::string player; // the first <iframe>, if one is expected
    } cases[] = {
        {"secure address beside a player page",
         "<meta property=\"og:video\" content=\"https://site.example/player?id=7\">"
         "<meta property=\"og:video:type\" content=\"text/html\">"
         "<meta property=\"og:video:secure_url\" "
         "content=\"https://cdn.example/v/7.mp4?a=1&amp;b=2\">"
         "<meta property=\"og:title\" content=\"Harbour &amp; lights\">",
         "", "https://cdn.example/v/7.mp4?a=1&b=2", "Harbour & lights", ""},
        {"Flash is skipped", "<meta property=\"og:video\" content=\"https://s.example/p.swf\">", "",
         "", "", ""},
        {"twitter stream",
         "<meta name=\"twitter:player:stream\" content=\"/clips/9.mp4\">"
         "<meta name=\"twitter:title\" content=\"  Nine   lives \">",
         "", "https://site.example/clips/9.mp4", "Nine lives", ""},
        {"relative JSON-LD inside @graph",
         "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":"
         "[{\"@type\":\"WebPage\"},{\"@type\":[\"VideoObject\"],\"name\":\"Graph clip\","
         "\"contentUrl\":\"media/graph.mp4\"}]}</script><title>Other</title>",
         "", "https://site.example/news/media/graph.mp4", "Graph clip", ""},
        {"a source under a base",
         "<base href=\"https://static.example/assets/\"><video><source src=\"clip.webm\" "
         "type=\"video/webm\"><source src=\"clip.mp4\" type=\"video/mp4\"></video>",
         "", "https://static.example/assets/clip.mp4", "", ""},
        {"lazy data-src beside a placeholder",
         "<video src=\"//:0\" data-src=\"//cdn.example/lazy.mp4\"></video>", "",
         "https://cdn.example/lazy.mp4", "", ""},
        {"addresses that are no web media",
         "<video src=\"blob:https://site.example/1\"><source src=\"data:video/mp4;base64,AAAA\">"
         "<source src=\"javascript:play()\"><source src=\"file:///etc/passwd\"></video>",
         "", "", "", ""},
        {"an embedded player", "<title>Embed</title><p><iframe src=\"/embed/42\"></iframe></p>", "",
         "", "Embed", "https://site.example/embed/42"},
        {"entities in the title", "<title>Tom &amp; Jerry &#8211; the &quot;chase&quot;</title>",
         "", "", "Tom & Jerry \xE2\x80\x93 the \"chase\"", ""},
        {"Latin-1 by the header", "<title>Caf\xE9 cr\xE8me</title>", "iso-8859-1", "",
         "Caf\xC3\xA9 cr\xC3\xA8me", ""},
        {"Latin-1 by the page", "<meta charset=\"ISO-8859-1\"><title>na\xEFve</title>", "", "",
         "na\xC3\xAFve", ""},
        {"UTF-8 by the page", "<meta charset=\"utf-8\"><title>\xE6\x97\xA5\xE6\x9C\xAC</title>", "",
         "", "\xE6\x97\xA5\xE6\x9C\xAC", ""},
        // Charsets the parser has no converter of its own for, on every system.
        {"Shift_JIS by the page", "<meta charset=\"Shift_JIS\"><title>\x93\xAE\x89\xE6</title>", "",
         "", "\xE5\x8B\x95\xE7\x94\xBB", ""},
        {"windows-1251 by the header", "<title>\xCA\xE8\xED\xEE</title>", "windows-1251", "",
         "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", ""},
        {"Windows-1252 by the page",
         "<meta charset=\"windows-1252\"><title>\x93quoted\x94 \x80</title>", "", "",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC", ""},
        {"broken and unclosed", "<html><head><title>Half<body><div><video src=\"a.mp4\"><p>", "",
         "https://site.example/news/a.mp4", "Half", ""},
        {"a NUL byte", std::string("<title>Nul</title>\0<video src=\"n.mp4\"></video>", 46), "",
         "https://site.example/news/n.mp4", "Nul", ""},
        {"HLS after MP4 in one video",
         "<video><source src=\"s.m3u8\" type=\"application/x-mpegURL\"><source src=\"s.mp4\">"
         "</video>",
         "", "https://site.example/news/s.mp4", "", ""},
        // Players set up in scripts, read without running them.
        {"a JW-style set-up",
         "<div id=\"p\"></div><script>jwplayer(\"p\").setup({ file: \"/v/jw.m3u8\", image: "
         "\"/i/poster.jpg\" });</script>",
         "", "https://site.example/v/jw.m3u8", "", ""},
        {"sources of a player",
         "<script>player.load({sources: [{file: 'https://cdn.example/a.mp4', label: '720p'}]})"
         "</script>",
         "", "https://cdn.example/a.mp4", "", ""},
        {"video.js data-setup",
         "<video id=\"v\" data-setup='{\"sources\":[{\"src\":\"//cdn.example/vjs.mpd\"}]}'>"
         "</video>",
         "", "https://cdn.example/vjs.mpd", "", ""},
        {"framework state with escaped slashes",
         "<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":{\"clip\":{"
         "\"playbackUrl\":\"https:\\/\\/cdn.example\\/n\\/master.m3u8?t=1\\u0026s=2\"}}}</script>",
         "", "https://cdn.example/n/master.m3u8?t=1&s=2", "", ""},
        {"page state in a variable",
         "<script>window.__INITIAL_STATE__ = {\"video\":{\"hlsUrl\":\"/hls/s.m3u8\"}};</script>",
         "", "https://site.example/hls/s.m3u8", "", ""},
        {"a JSON-LD block that is no VideoObject",
         "<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"video\":{"
         "\"contentUrl\":\"/v/ld.mp4\"}}</script>",
         "", "https://site.example/v/ld.mp4", "", ""},
        {"scripts that name no film",
         "<script>img.src = \"/i/a.png\"; load({src: 'app.ts'}); var file = \"data.json\"; "
         "var profile = \"x.mp4\";</script>",
         "", "", "", ""},
        {"a tag's own address comes before a script's",
         "<video src=\"tag.mp4\"></video><script>setup({file: \"script.mp4\"})</script>", "",
         "https://site.example/news/tag.mp4", "", ""},
    };
    // Each case passes its own charset, which is empty when the page alone decides it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The NUL case is built with an explicit length of 46, so the string keeps the byte and
        // the video after it. Within one video element the MP4 source comes before the HLS one,
        // and a tag's address comes before a script's.
        const PageFindings found = FindPageMedia(c.html, page, c.charset);
        EXPECT_EQ(found.media.empty() ? std::string() : found.media.front(), c.media);
        EXPECT_EQ(found.title, c.title);
        // A player is checked only when a case expects one; its address resolves like any other.
        if (!c.player.empty()) {
            ASSERT_FALSE(found.players.empty());
            EXPECT_EQ(found.players.front(), c.player);
        }
    }
}

} // namespace
} // namespace clipvane

namespace clipvane {
namespace {

// Every clip once, in the order the page names it, with what it declares:
// the alternatives of one element are one clip, a second naming of an
// address adds what it knows, a player is a player.
TEST(PageMedia, TheClipsOfAPageInItsOrder)
{
    // One film is named three times (secure_url, an http og:video, and JSON-LD), beside a player
    // page, a two-source video, a script stream, an iframe and a DASH video.
    const std::string page =
        "<html><head><meta property=\"og:video:secure_url\" content=\"https://h/film.mp4\">"
        "<meta property=\"og:video\" content=\"http://h/film.mp4\">"
        "<meta property=\"og:video:width\" content=\"1920\">"
        "<meta property=\"og:video:height\" content=\"1080\">"
        "<meta property=\"og:video\" content=\"https://h/player?id=7\">"
        "<meta property=\"og:video:type\" content=\"text/html\"></head><body>"
        "<video width=\"320\" height=\"180\"><source src=\"teaser.webm\" type=\"video/webm\">"
        "<source src=\"teaser.mp4\" type=\"video/mp4\"></video>"
        "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\",\"contentUrl\":"
        "\"https://h/film.mp4\",\"duration\":\"PT2M5S\"}</script>"
        "<script>player.setup({file: \"\\/streams\\/live.m3u8\"})</script>"
        "<iframe src=\"https://other/embed/9\"></iframe>"
        "<video src=\"https://h/manifest.mpd\"></video></body></html>";
    const PageFindings found = FindPageMedia(page, "https://h/article/1");
    struct Expected
    {
        const char* address;
        PageClip::Kind kind;
        const char* from;
        int width, height;
        double seconds;
    };
    // The http og:video joins the https film already seen, and JSON-LD adds its PT2M5S, 2 × 60 + 5
    // = 125 seconds. The og:video:width and height give 1920x1080. The webm and mp4 sources are
    // one clip, the mp4 sized by its element. Kind follows the address: .m3u8 is Hls, .mpd is
    // Dash, and a text/html og:video or an iframe is Player.
    const Expected expected[] = {
        {"https://h/film.mp4", PageClip::Kind::File, "og:video", 1920, 1080, 125},
        {"https://h/player?id=7", PageClip::Kind::Player, "og:video", 0, 0, -1},
        {"https://h/article/teaser.mp4", PageClip::Kind::File, "video", 320, 180, -1},
        {"https://h/streams/live.m3u8", PageClip::Kind::Hls, "script", 0, 0, -1},
        {"https://other/embed/9", PageClip::Kind::Player, "embed", 0, 0, -1},
        {"https://h/manifest.mpd", PageClip::Kind::Dash, "video", 0, 0, -1},
    };
    ASSERT_EQ(found.clips.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].address);
        const PageClip& clip = found.clips[i];
        EXPECT_EQ(clip.address, expected[i].address);
        EXPECT_EQ(clip.kind, expected[i].kind);
        EXPECT_EQ(clip.from, expected[i].from);
        EXPECT_EQ(clip.width, expected[i].width);
        EXPECT_EQ(clip.height, expected[i].height);
        // 0 for width or height and -1 for seconds mean the page declared none.
        EXPECT_EQ(clip.seconds, expected[i].seconds);
    }
    // The job's order is unchanged: the film the page names first in it.
    ASSERT_FALSE(found.media.empty());
    EXPECT_EQ(found.media.front(), "https://h/film.mp4");
}

TEST(PageMedia, DurationsAsJsonLdWritesThem)
{
    // Lower-case designators are accepted. A designator with no number, a number with no unit, a
    // colon form, an unknown unit, an empty string and a month in the date part (P1M) all give -1.
    // PT1H2M3.5S is 3600 + 120 + 3.5.
    const std::pair<const char*, double> cases[] = {
        {"PT1M30S", 90}, {"PT90S", 90}, {"PT1H2M3.5S", 3723.5}, {"P1DT1S", 86401}, {"pt2m", 120},
        {"PT", -1},      {"P", -1},     {"1:30", -1},           {"PT1X", -1},      {"PT5M30", -1},
        {"", -1},        {"P1M", -1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(IsoDurationSeconds(text), seconds) << text;
}

} // namespace
} // namespace clipvane

namespace clipvane {
namespace {

TEST(PageMedia, TheTracksOfAVideoAreItsSubtitles)
{
    // Only tracks inside the video count. Chapters and metadata tracks are skipped, as are data
    // and file addresses, and a repeat of the first track adds nothing.
    const PageFindings found = FindPageMedia(
        "<html><body><video src=\"/v/film.mp4\">"
        "<track src=\"subs/en.vtt\" srclang=\"en\" label=\"English\" default>"
        "<track kind=\"captions\" src=\"/subs/de-cc.vtt\" srclang=\"de\" label=\"Deutsch (CC)\">"
        "<track kind=\"chapters\" src=\"/subs/chapters.vtt\" srclang=\"en\">"
        "<track kind=\"metadata\" src=\"/subs/thumbs.vtt\">"
        "<track src=\"data:text/vtt,WEBVTT\" srclang=\"fr\">"
        "<track src=\"file:///etc/passwd\" srclang=\"it\">"
        "<track src=\"subs/en.vtt\" srclang=\"en\" label=\"English\" default>"
        "</video><track src=\"/outside.vtt\"></body></html>",
        "https://site.test/watch/page.html");
    std::vector<SubtitleTrack> expected(2);
    expected[0].address = "https://site.test/watch/subs/en.vtt";
    expected[0].language = "en";
    expected[0].label = "English";
    expected[0].isDefault = true;
    expected[1].address = "https://site.test/subs/de-cc.vtt";
    expected[1].language = "de";
    expected[1].label = "Deutsch (CC)";
    expected[1].captions = true;
    EXPECT_EQ(found.subtitles, expected);
    ASSERT_EQ(found.clips.size(), 1U);
    // The clip lists the languages whose tracks can be fetched, each once.
    EXPECT_EQ(found.clips[0].subtitles, (std::vector<std::string>{"en", "de"}))
        << "the languages that can be fetched, each once";
}

TEST(PageMedia, APlayersTracksSetUpInAScriptAreItsSubtitles)
{
    // Tracks are read from a script's setup call, with escaped slashes undone; thumbnails and
    // chapters tracks are skipped.
    const PageFindings found = FindPageMedia(
        "<html><body><div id=\"p\"></div><script>\n"
        "jwplayer(\"p\").setup({ file: \"/v/film.mp4\", image: \"/v/poster.jpg\",\n"
        "  tracks: [{ file: \"/v/en.vtt\", label: \"English\", kind: \"captions\", "
        "\"default\": true },\n"
        "           { \"file\": \"https:\\/\\/cdn.test\\/v\\/de.srt?x=1\", \"label\": \"Deutsch\", "
        "\"srclang\": \"de\" },\n"
        "           { file: \"/v/thumbs.vtt\", kind: \"thumbnails\" },\n"
        "           { file: \"/v/chapters.vtt\", kind: \"chapters\" }] });\n"
        "</script></body></html>",
        "https://site.test/watch");
    ASSERT_EQ(found.media, std::vector<std::string>{"https://site.test/v/film.mp4"});
    ASSERT_EQ(found.subtitles.size(), 2U);
    EXPECT_EQ(found.subtitles[0].address, "https://site.test/v/en.vtt");
    EXPECT_EQ(found.subtitles[0].label, "English");
    EXPECT_TRUE(found.subtitles[0].captions);
    EXPECT_TRUE(found.subtitles[0].isDefault);
    EXPECT_EQ(found.subtitles[1].address, "https://cdn.test/v/de.srt?x=1");
    EXPECT_EQ(found.subtitles[1].language, "de");
    // A quoted "default": true sets isDefault, and srclang gives the language.
    EXPECT_FALSE(found.subtitles[1].isDefault);
}

TEST(PageMedia, ARealPagesTrackOfASongIsNoVideosSubtitles)
{
    CLIPVANE_NEEDS_CORPUS("pages");
    // Its one <track> is the words of a song in an <audio>, which no job saves.
    const std::string page = test::CorpusFile("pages", "wikipedia.html");
    // The page does hold the track, so an empty result shows it was passed over, not missed.
    ASSERT_NE(page.find("<track src=\"//en.wikipedia.org/w/index.php?title=TimedText:"),
              std::string::npos);
    EXPECT_TRUE(FindPageMedia(page, "https://en.wikipedia.org/x").subtitles.empty());
}

} // namespace
} // namespace clipvane

namespace clipvane {
namespace {

TEST(PageMedia, ThePagesPictureAndDate)
{
    // og:image comes before the other pictures, then a JSON-LD thumbnail (the first of a list),
    // then a video poster. An og:image that is a data address is no picture. Dates are cut to the
    // calendar day, and text that is no valid date gives "".
    const struct
    {
        const char* name;
        const char* head;
        const char* body;
        const char* picture;
        const char* date;
    } cases[] = {
        {"Open Graph first, made absolute",
         "<meta property=\"og:image\" content=\"/img/og.jpg\">"
         "<meta name=\"twitter:image\" content=\"/img/tw.jpg\">"
         "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\","
         "\"thumbnailUrl\":\"/img/ld.jpg\",\"uploadDate\":\"2024-03-05T10:00:00+01:00\"}</script>",
         "<video poster=\"/img/poster.jpg\" src=\"/v.mp4\"></video>",
         "https://site.test/img/og.jpg", "2024-03-05"},
        {"JSON-LD's list of pictures and its publication",
         "<script type=\"application/ld+json\">{\"@graph\":[{\"@type\":\"VideoObject\","
         "\"thumbnailUrl\":[\"https://cdn.test/a.jpg\",\"https://cdn.test/b.jpg\"],"
         "\"datePublished\":\"2021-12-31\"}]}</script>",
         "", "https://cdn.test/a.jpg", "2021-12-31"},
        {"a card's picture, a microdata date",
         "<meta name=\"twitter:image:src\" content=\"t.png\">",
         "<div itemscope><meta itemprop=\"uploadDate\" content=\"2019-07-01T00:00:00Z\"></div>",
         "https://site.test/watch/t.png", "2019-07-01"},
        {"the poster, when nothing else: a picture not on the web is none",
         "<meta property=\"og:image\" content=\"data:image/png;base64,iVBORw0KGgo=\">",
         "<video poster=\"p.webp\"><source src=\"v.mp4\"></video>",
         "https://site.test/watch/p.webp", ""},
        {"dates that are none", "<meta property=\"article:published_time\" content=\"yesterday\">",
         "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\","
         "\"uploadDate\":\"2024-13-01\"}</script>",
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's head and body are wrapped in a minimal page at one address, against which
        // relative pictures resolve.
        const PageFindings found = FindPageMedia(std::string("<html><head>") + c.head +
                                                     "</head><body>" + c.body + "</body></html>",
                                                 "https://site.test/watch/page.html");
        EXPECT_EQ(found.picture, c.picture);
        EXPECT_EQ(found.date, c.date);
    }
}

TEST(PageMedia, CalendarDatesAsPagesWriteThem)
{
    // A bare year is kept. Single-digit parts, trailing text, month zero, day-first order and the
    // empty string give "", and so does 1850-01-01. Leading space and a time after the date are
    // dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-05", "2024-03-05"},
        {"2024-03-05T10:00:00Z", "2024-03-05"},
        {" 2024-03-05 10:00", "2024-03-05"},
        {"2024", "2024"},
        {"2024-3-5", ""},
        {"2024-02-30x", ""},
        {"2024-00-10", ""},
        {"1850-01-01", ""},
        {"05.03.2024", ""},
        {"", ""},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(CalendarDate(text), date) << text;
}

TEST(PageMedia, RealPagesNameTheirPicture)
{
    CLIPVANE_NEEDS_CORPUS("pages");
    const std::vector<std::string> rows = Split(Shared("expected.tsv"), '\n');
    int named = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> columns = Split(rows[i], '\t');
        const std::string page = Shared(columns[0] + ".html");
        // (One capture was saved as UTF-8 under its old declaration, which
        // the parser believes and so stops early.)
        if (page.find("og:image\" content=\"http") == std::string::npos ||
            page.find("charset=\"windows-1251\"") != std::string::npos)
            continue;
        SCOPED_TRACE(columns[0]);
        ++named;
        const std::string picture = FindPageMedia(page, columns[1]).picture;
        // The picture must start with "http", the page's og:image.
        EXPECT_EQ(picture.rfind("http", 0), 0U) << picture;
    }
    EXPECT_GT(named, 0) << "the pages kept name pictures as Open Graph does";
}

} // namespace
} // namespace clipvane
