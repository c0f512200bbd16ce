#pragma once

#include "core/net/weburl.h"
#include "core/subtitles/subtitletrack.h"

#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

// One clip a page names, with what the page declares of it.
struct PageClip
{
    enum class Kind
    {
        File,   // a media file (MP4, WebM, FLV, ...)
        Hls,    // an HLS playlist
        Dash,   // a DASH manifest
        Player, // an embedded player page, whose own clips are its own
    };
    std::string address; // absolute
    Kind kind = Kind::File;
    // Where the page names it: "og:video", "twitter", "JSON-LD", "video",
    // "script" or "embed".
    std::string from;
    std::string type; // the declared type, if any
    int width = 0;    // 0: not declared
    int height = 0;
    double seconds = -1; // -1: not declared
    // The languages of the subtitles it carries ("und": not said).
    std::vector<std::string> subtitles;
};

// What a web page offers of a video: the media addresses it names, best
// first, and the players it embeds, all made absolute; and its title.
struct PageFindings
{
    // In the order they are to be tried: Open Graph (secure address, then
    // address, then plain), twitter:player:stream, JSON-LD VideoObject
    // contentUrl, then <video> and <source> (MP4 before HLS before WebM).
    std::vector<std::string> media;
    // <iframe src> players, in page order.
    std::vector<std::string> players;
    // og:title, twitter:title, JSON-LD name, then <title>, entities decoded
    // and blanks collapsed; empty when the page names none.
    std::string title;
    // Every clip and player once, in the order the page names them (the
    // alternatives of one <video> or one og:video are one clip).
    std::vector<PageClip> clips;
    // The <track> subtitles and captions of its <video> elements, made
    // absolute (web addresses only), each once.
    std::vector<SubtitleTrack> subtitles;
    // The picture that stands for the clip, made absolute (a web address or
    // nothing): og:image, JSON-LD thumbnailUrl, twitter:image, then a
    // <video poster>.
    std::string picture;
    // When the clip was put on the web, as "YYYY-MM-DD" (or "YYYY"): JSON-LD
    // uploadDate or datePublished, then the page's meta tags; empty when the
    // page says no date that reads as one.
    std::string date;
};

// The calendar date an ISO 8601 date or time begins with ("2024-03-05",
// "2024-03-05T10:00:00Z" → "2024-03-05"; "2024" → "2024"); empty for any
// other text.
std::string CalendarDate(std::string_view text);

// "file", "hls", "dash", "player".
const char* ClipKindWord(PageClip::Kind kind);

// An ISO 8601 duration as JSON-LD writes it ("PT1M30.5S", "P0DT2H"), in
// seconds; -1 when it is no such duration.
double IsoDurationSeconds(std::string_view text);

// Reads an HTML page with a real parser (libxml2's, as a stream of events:
// no tree is built, so memory stays near the page's size). `pageAddress` is
// the final address after redirects, the base of relative addresses unless
// the page names a <base href>. `charset` is the one the Content-Type header
// named, if any; else the page's own <meta> says, else UTF-8 when the bytes
// are UTF-8 and Windows-1252 when not, as browsers read them. Only http and
// https addresses are kept; placeholders ("//:0", "about:", "blob:",
// "data:", "javascript:") never are.
PageFindings FindPageMedia(std::string_view page, const std::string& pageAddress,
                           const std::string& charset = {});

// Whether an address names an HLS playlist (its path ends in ".m3u8").
bool LooksLikeHls(const std::string& address);

// The charset a Content-Type header value names ("text/html; charset=x"),
// or empty.
std::string CharsetOf(const std::string& contentType);

} // namespace clipvane
