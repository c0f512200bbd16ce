/*
 * Finds the videos a web page names, from its markup alone and without running it. FindPageMedia
 * first picks the page's charset. It then feeds the bytes to libxml2's HTML push parser, whose SAX
 * callbacks startElement, endElement and characters fill one Gathered record with Open Graph and
 * Twitter meta tags, JSON-LD blocks, <video> sources and tracks, iframes, and addresses found in
 * other scripts. The record's Slot list keeps the order in which these things stood, so
 * clipsInOrder can rebuild each clip in page order. From the same record FindPageMedia builds flat
 * media and player lists, a title, a picture, a date and subtitle tracks, each address resolved
 * against the page's base.
 */
#include "core/source/pagemedia.h"

#include "core/base/asciicase.h"
#include "core/base/blanks.h"
#include "core/base/utf8.h"
#include "platform/textencoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace clipvane {

namespace {

using Json = nlohmann::json;

// The parts of a page that name a video, gathered as the parser goes.
struct Gathered
{
    // Open Graph's structured video properties: each og:video (or a second
    // address of a kind already given) starts a video of its own.
    struct OpenGraphVideo
    {
        // The three addresses an entry may carry; readers try them in the order secure, url,
        // plain. type is stored lower-cased.
        std::string secure, url, plain, type;
        int width = 0, height = 0;
        // -1 when no positive duration was declared; a width or height of 0 means none was
        // declared.
        double seconds = -1;
    };
    // Where each thing that names a clip stood in the page, in order: what
    // it is, and its place in the list of its kind (for scripts, the range
    // of the addresses found in it).
    struct Slot
    {
        enum What
        {
            OpenGraph,
            Twitter,
            JsonLd,
            Video,
            Script,
            Iframe,
        } what;
        // Place in the list of its kind; for Script, the first index into scriptMedia.
        std::size_t index;
        // Used by Script only: one past the last index into scriptMedia, so index..end is the
        // range that one script added.
        std::size_t end = 0;
    };
    struct Source
    {
        std::string address;
        std::string type;
    };

    // The first <base href> as written; FindPageMedia resolves it against the page's own address.
    std::string base;
    bool baseSeen = false;
    std::vector<OpenGraphVideo> openGraph;
    std::vector<std::string> twitterStreams;
    // ogTitle and twitterTitle keep the first value found; htmlTitle gathers only the first
    // <title>'s text.
    std::string ogTitle, twitterTitle, htmlTitle;
    // Each keeps the first value found, and a later tag of the same kind leaves it as it is;
    // metaDate stays open until a tag yields a calendar date.
    std::string ogImage, twitterImage, poster, metaDate;
    bool titleSeen = false;
    // A count rather than a flag, so a <title> opened inside another still closes in step;
    // titleSeen stops any later <title> from adding text.
    int inTitle = 0;
    // For a <script>, at most one of inJsonLd and inScript is set, chosen by its type attribute,
    // and its text goes to jsonLd or script to match.
    bool inJsonLd = false;
    std::string jsonLd;
    // Any other script, read for the player it sets up; only the addresses
    // found in it are kept.
    bool inScript = false;
    std::string script;
    // Addresses from every script, data-setup attribute and JSON-LD block, in the order found and
    // each once; ScriptMedia caps this whole list at 16.
    std::vector<std::string> scriptMedia;
    // Raw text of each JSON-LD block, parsed only later, by both FindPageMedia and clipsInOrder.
    std::vector<std::string> jsonLdBlocks;
    // Nesting depth of open <video> elements; a <source> or <track> counts only while it is above
    // 0.
    int videoDepth = 0;
    // One list of sources per <video>: the element's own src and data-src first, then its <source>
    // children.
    std::vector<std::vector<Source>> videos;
    std::vector<std::pair<int, int>> videoSizes; // each <video>'s declared width and height
    std::vector<std::string> iframes;
    // <track> of a <video>: subtitles and captions, as the page declares them.
    std::vector<SubtitleTrack> tracks;
    std::vector<std::size_t> trackVideo;     // the <video> of each, by its place in `videos`
    std::vector<SubtitleTrack> scriptTracks; // set up in a player's script
    // Everything that names a clip, in page order; clipsInOrder walks it, and each index points
    // into the list of its kind.
    std::vector<Slot> order;

    // Notes the addresses a script (or a set-up attribute) gave since `from`.
    void scriptFound(std::size_t from)
    {
        // A Script slot is recorded only when something new was added, so no slot covers an empty
        // range.
        if (scriptMedia.size() > from)
            order.push_back({Slot::Script, from, scriptMedia.size()});
    }
};

// A declared size: a number, or a text that is one ("640", "640px").
int declaredNumber(const std::string& text)
{
    int value = 0;
    // Only leading digits are read: "640px" gives 640 and "px640" gives 0, and a run passing
    // 100000 gives 0 rather than a size.
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > 100000)
            return 0;
    }
    return value;
}

std::string text(const xmlChar* value)
{
    return value ? reinterpret_cast<const char*>(value) : std::string();
}

std::optional<std::string> attribute(const xmlChar** attributes, const char* name)
{
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
        if (AsciiLower(text(a[0])) == name)
            return text(a[1]);
    return std::nullopt;
}

// The keys under which players and page state name their film.
constexpr const char* kMediaKeys[] = {"file",     "src",       "contentUrl", "playbackUrl",
                                      "hls_url",  "hlsUrl",    "dash_url",   "dashUrl",
                                      "videoUrl", "video_url", "streamUrl",  "stream_url"};

// Whether a found address names a film by its path: what a script's words
// must show before they count (a script names images, styles and code too).
bool NamesAFilm(std::string_view address)
{
    // Query and fragment are cut before the extension test, so "a.mp4?t=3" counts; the path must
    // be longer than the extension, so a bare ".mp4" does not.
    std::string path(address.substr(0, address.find_first_of("?#")));
    path = AsciiLower(path);
    for (const char* extension : {".mp4", ".m4v", ".webm", ".m3u8", ".mpd", ".mov", ".flv"})
        if (path.size() > std::strlen(extension) &&
            path.compare(path.size() - std::strlen(extension), std::string::npos, extension) == 0)
            return true;
    return false;
}

// `key: "value"`, `"key":"value"` or `key = 'value'` in a script, without
// running it: each value under a media key that names a film, its escapes
// (`\/`, `\u002F`, `\u0026`) read as a script would read them.
void ScriptMedia(std::string_view script, std::vector<std::string>& found)
{
    // The cap counts everything the vector already holds, and callers pass one vector for the
    // whole page, so a page yields at most 16 such addresses.
    constexpr std::size_t kMostFound = 16;
    for (const char* key : kMediaKeys) {
        const std::string_view k(key);
        for (std::size_t at = script.find(k);
             at != std::string_view::npos && found.size() < kMostFound;
             at = script.find(k, at + 1)) {
            // The whole word, possibly quoted.
            if (at > 0) {
                // A letter, digit, _, - or . before the key makes it part of a longer word, as in
                // mysrc or data-src.
                const char before = script[at - 1];
                if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' ||
                    before == '-' || before == '.')
                    continue;
            }
            std::size_t i = at + k.size();
            // A quoted key must open with the same quote that closes it: "src" passes, while 'src"
            // and src" are skipped.
            if (i < script.size() && (script[i] == '"' || script[i] == '\'')) {
                if (at == 0 || script[at - 1] != script[i])
                    continue;
                ++i;
            }
            while (i < script.size() && (script[i] == ' ' || script[i] == '\t'))
                ++i;
            // Only : (an object literal or JSON) and = (an assignment) may follow the key.
            if (i >= script.size() || (script[i] != ':' && script[i] != '='))
                continue;
            ++i;
            while (i < script.size() && (script[i] == ' ' || script[i] == '\t'))
                ++i;
            // A value that is not a quoted string, such as a variable or a call, is not followed.
            if (i >= script.size() || (script[i] != '"' && script[i] != '\''))
                continue;
            const char quote = script[i++];
            std::string value;
            // The value ends at its closing quote. A line break before that, or more than 4096
            // characters, leaves it unclosed, and the test after the loop then drops it.
            for (; i < script.size() && script[i] != quote && value.size() < 4096; ++i) {
                if (script[i] == '\\' && i + 1 < script.size()) {
                    if (script.substr(i + 1, 5) == "u002F" || script.substr(i + 1, 5) == "u002f") {
                        value += '/';
                        i += 5;
                    } else if (script.substr(i + 1, 5) == "u0026") {
                        value += '&';
                        i += 5;
                    } else {
                        value += script[++i];
                    }
                    continue;
                }
                if (script[i] == '\n')
                    break;
                value += script[i];
            }
            // Kept only if closed, named as a film by its path, and new; a styles.css under src is
            // dropped here.
            if (i < script.size() && script[i] == quote && NamesAFilm(value) &&
                std::find(found.begin(), found.end(), value) == found.end())
                found.push_back(value);
        }
    }
}

// The quoted value of `key` in a script's object (`key: "v"`, `"key":"v"`),
// or of a bare `true`/`false`; empty when it has none.
std::string ObjectValue(std::string_view object, std::string_view key)
{
    for (std::size_t at = object.find(key); at != std::string_view::npos;
         at = object.find(key, at + 1)) {
        // Each occurrence of the key is tried in turn until one has a value; a letter, digit or _
        // before it marks a longer word.
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(object[at - 1])) || object[at - 1] == '_'))
            continue;
        std::size_t i = at + key.size();
        // An optional quote after the key admits the "key": form.
        if (i < object.size() && (object[i] == '"' || object[i] == '\''))
            ++i;
        while (i < object.size() && (object[i] == ' ' || object[i] == '\t'))
            ++i;
        if (i >= object.size() || object[i] != ':')
            continue;
        ++i;
        while (i < object.size() && (object[i] == ' ' || object[i] == '\t'))
            ++i;
        // A value starting with true returns "true" at once; isDefault in ScriptTracks compares
        // against this word.
        if (object.substr(i, 4) == "true")
            return "true";
        if (i >= object.size() || (object[i] != '"' && object[i] != '\''))
            continue;
        const char quote = object[i++];
        const std::size_t end = object.find(quote, i);
        // An unclosed value, or one over 2048 characters, sends the search on to the next
        // occurrence of the key.
        if (end == std::string_view::npos || end - i > 2048)
            continue;
        std::string value(object.substr(i, end - i));
        // Only the \/ escape is undone, by dropping each backslash before a slash: "en\/a.vtt"
        // gives "en/a.vtt".
        for (std::size_t slash = value.find("\\/"); slash != std::string::npos;
             slash = value.find("\\/", slash))
            value.erase(slash, 1);
        return value;
    }
    return {};
}

// A player's captions set up in a script (`tracks: [{file: "en.vtt", kind:
// "captions", label: "English"}]`): each subtitle document a `file` or
// `src` names, with what its object says of it.
void ScriptTracks(std::string_view script, std::vector<SubtitleTrack>& found)
{
    // The cap counts what the vector already holds, and one vector serves every script of the
    // page, so a page yields at most 32 tracks.
    constexpr std::size_t kMostTracks = 32;
    for (std::size_t close = script.find('}');
         close != std::string_view::npos && found.size() < kMostTracks;
         close = script.find('}', close + 1)) {
        // For each }, the nearest { before it opens the object, so only innermost objects are
        // read: in {tracks: [{file: "en.vtt"}]} that is {file: "en.vtt"}. Objects over 1024
        // characters are skipped.
        const std::size_t open = script.rfind('{', close);
        if (open == std::string_view::npos || close - open > 1024)
            continue;
        const std::string_view object = script.substr(open, close - open + 1);
        std::string file = ObjectValue(object, "file");
        if (file.empty())
            file = ObjectValue(object, "src");
        const std::string path = AsciiLower(file.substr(0, file.find_first_of("?#")));
        bool subtitles = false;
        // Only subtitle documents count, judged by the extension of the path without query or
        // fragment, so "en.vtt?v=2" passes.
        for (const char* extension : {".vtt", ".srt", ".ttml", ".dfxp"})
            subtitles = subtitles || (path.size() > std::strlen(extension) &&
                                      path.compare(path.size() - std::strlen(extension),
                                                   std::string::npos, extension) == 0);
        const std::string kind = AsciiLower(ObjectValue(object, "kind"));
        // A missing kind counts as subtitles; any other kind, such as chapters, drops the object.
        if (!subtitles || (!kind.empty() && kind != "captions" && kind != "subtitles"))
            continue;
        SubtitleTrack track;
        track.address = file;
        track.label = ObjectValue(object, "label");
        // The first of srclang, language and lang that has a value gives the language.
        for (const char* key : {"srclang", "language", "lang"})
            if (track.language.empty())
                track.language = ObjectValue(object, key);
        track.captions = kind == "captions";
        track.isDefault = ObjectValue(object, "default") == "true";
        found.push_back(std::move(track));
    }
}

void noteMeta(Gathered& g, const xmlChar** attributes)
{
    // The key comes from property, else name, else itemprop, lower-cased; a tag with no key or no
    // content is ignored.
    const std::string key =
        AsciiLower(attribute(attributes, "property")
                       .value_or(attribute(attributes, "name")
                                     .value_or(attribute(attributes, "itemprop").value_or(""))));
    const std::optional<std::string> content = attribute(attributes, "content");
    if (!content || key.empty())
        return;
    // Returns the field of the current Open Graph video. A new entry, with its Slot in order, is
    // started first when there is none yet or this field is already filled. So og:video then
    // og:video:secure_url fill one entry, while two og:video tags make two.
    auto current = [&g](std::string Gathered::OpenGraphVideo::*field) -> std::string& {
        if (g.openGraph.empty() || !(g.openGraph.back().*field).empty()) {
            g.order.push_back({Gathered::Slot::OpenGraph, g.openGraph.size()});
            g.openGraph.emplace_back();
        }
        return g.openGraph.back().*field;
    };
    // type, width, height and duration describe the entry last started and are dropped when no
    // og:video address has come before them; a duration of 0 is stored as -1.
    if (key == "og:video")
        current(&Gathered::OpenGraphVideo::plain) = *content;
    else if (key == "og:video:url")
        current(&Gathered::OpenGraphVideo::url) = *content;
    else if (key == "og:video:secure_url")
        current(&Gathered::OpenGraphVideo::secure) = *content;
    else if (key == "og:video:type" && !g.openGraph.empty())
        g.openGraph.back().type = AsciiLower(*content);
    else if (key == "og:video:width" && !g.openGraph.empty())
        g.openGraph.back().width = declaredNumber(*content);
    else if (key == "og:video:height" && !g.openGraph.empty())
        g.openGraph.back().height = declaredNumber(*content);
    else if ((key == "og:video:duration" || key == "video:duration") && !g.openGraph.empty())
        g.openGraph.back().seconds = declaredNumber(*content) > 0 ? declaredNumber(*content) : -1;
    else if (key == "twitter:player:stream") {
        g.order.push_back({Gathered::Slot::Twitter, g.twitterStreams.size()});
        g.twitterStreams.push_back(*content);
    } else if (key == "og:title" && g.ogTitle.empty())
        g.ogTitle = *content;
    else if (key == "twitter:title" && g.twitterTitle.empty())
        g.twitterTitle = *content;
    else if ((key == "og:image:secure_url" || key == "og:image:url" || key == "og:image") &&
             g.ogImage.empty())
        g.ogImage = *content;
    else if ((key == "twitter:image" || key == "twitter:image:src") && g.twitterImage.empty())
        g.twitterImage = *content;
    else if (g.metaDate.empty() &&
             (key == "uploaddate" || key == "datepublished" || key == "video:release_date" ||
              key == "og:video:release_date" || key == "article:published_time"))
        g.metaDate = CalendarDate(*content);
}

void startElement(void* context, const xmlChar* rawName, const xmlChar** attributes)
{
    auto& g = *static_cast<Gathered*>(context);
    const std::string name = AsciiLower(text(rawName));
    if (name == "meta") {
        noteMeta(g, attributes);
    } else if (name == "base" && !g.baseSeen) {
        if (const auto href = attribute(attributes, "href")) {
            g.base = *href;
            g.baseSeen = true;
        }
    } else if (name == "title") {
        ++g.inTitle;
    } else if (name == "script") {
        // A type containing ld+json makes the block JSON-LD; any other type, or none, is read as a
        // script. Both buffers are cleared, so text from an earlier unclosed script does not carry
        // over.
        const std::string type = AsciiLower(attribute(attributes, "type").value_or(""));
        g.inJsonLd = type.find("ld+json") != std::string::npos;
        g.inScript = !g.inJsonLd;
        g.jsonLd.clear();
        g.script.clear();
    } else if (name == "video") {
        ++g.videoDepth;
        // The Slot is pushed before the list grows, so its index is the new element's place in
        // videos; videoSizes grows in step, one pair per <video>.
        g.order.push_back({Gathered::Slot::Video, g.videos.size()});
        g.videos.emplace_back();
        g.videoSizes.emplace_back(declaredNumber(attribute(attributes, "width").value_or("")),
                                  declaredNumber(attribute(attributes, "height").value_or("")));
        // The first poster on the page is kept as the last fallback for the picture.
        if (const auto poster = attribute(attributes, "poster"); poster && g.poster.empty())
            g.poster = *poster;
        // video.js sets its player up in an attribute of JSON.
        if (const auto setup = attribute(attributes, "data-setup")) {
            // Addresses in the data-setup JSON become a Script slot placed right after this Video
            // slot.
            const std::size_t before = g.scriptMedia.size();
            ScriptMedia(*setup, g.scriptMedia);
            g.scriptFound(before);
        }
        for (const char* which : {"src", "data-src"})
            if (const auto address = attribute(attributes, which))
                g.videos.back().push_back({*address, {}});
    } else if (name == "source" && g.videoDepth > 0) {
        // While videoDepth is above 0, videos is not empty, and back() is the most recently
        // started <video>.
        const std::string type = AsciiLower(attribute(attributes, "type").value_or(""));
        for (const char* which : {"src", "data-src"})
            if (const auto address = attribute(attributes, which))
                g.videos.back().push_back({*address, type});
    } else if (name == "track" && g.videoDepth > 0) {
        // Chapters, descriptions and metadata are no text to read along.
        const std::string kind = AsciiLower(attribute(attributes, "kind").value_or("subtitles"));
        // A track without a kind attribute counts as subtitles; one without src is skipped.
        const auto source = attribute(attributes, "src");
        if ((kind == "subtitles" || kind == "captions") && source) {
            SubtitleTrack track;
            track.address = *source;
            track.language = attribute(attributes, "srclang").value_or("");
            track.label = attribute(attributes, "label").value_or("");
            track.captions = kind == "captions";
            // default is a boolean attribute, so its presence alone, whatever its value, marks the
            // track.
            track.isDefault = attribute(attributes, "default").has_value();
            g.tracks.push_back(std::move(track));
            // Links the track to the last started <video> by its index in videos, which
            // clipsInOrder matches against each Video slot.
            g.trackVideo.push_back(g.videos.size() - 1);
        }
    } else if (name == "iframe") {
        for (const char* which : {"src", "data-src"})
            if (const auto address = attribute(attributes, which)) {
                // src and data-src each make a separate iframe entry with its own Slot.
                g.order.push_back({Gathered::Slot::Iframe, g.iframes.size()});
                g.iframes.push_back(*address);
            }
    }
}

void endElement(void* context, const xmlChar* rawName)
{
    auto& g = *static_cast<Gathered*>(context);
    const std::string name = AsciiLower(text(rawName));
    // The inTitle check ignores a stray </title>; closing the first title sets titleSeen.
    if (name == "title" && g.inTitle > 0) {
        --g.inTitle;
        g.titleSeen = true;
    } else if (name == "script" && g.inJsonLd) {
        // The JSON-LD slot goes in before the Script slot for addresses found in it. In
        // clipsInOrder its VideoObjects therefore come first, and the same address found again by
        // the scan only fills in what they lack.
        g.order.push_back({Gathered::Slot::JsonLd, g.jsonLdBlocks.size()});
        // A JSON-LD block that is no VideoObject may still name the film.
        const std::size_t before = g.scriptMedia.size();
        ScriptMedia(g.jsonLd, g.scriptMedia);
        g.scriptFound(before);
        // Moved and then cleared, since a moved-from string is valid but its contents unspecified.
        g.jsonLdBlocks.push_back(std::move(g.jsonLd));
        g.jsonLd.clear();
        g.inJsonLd = false;
    } else if (name == "script" && g.inScript) {
        const std::size_t before = g.scriptMedia.size();
        // Captions and media addresses are read from the same text, then the buffer is emptied for
        // the next script.
        ScriptTracks(g.script, g.scriptTracks);
        ScriptMedia(g.script, g.scriptMedia);
        g.scriptFound(before);
        g.script.clear();
        g.inScript = false;
    } else if (name == "video" && g.videoDepth > 0) {
        --g.videoDepth;
    }
}

constexpr std::size_t kLongestTitleText = std::size_t{64} * 1024;
// A script is read this far for a player's set-up; what a hostile page
// sends beyond is not held.
constexpr std::size_t kLongestScript = std::size_t{2} * 1024 * 1024;

void characters(void* context, const xmlChar* chars, int length)
{
    auto& g = *static_cast<Gathered*>(context);
    // A negative length is treated as 0.
    const std::string_view piece(reinterpret_cast<const char*>(chars),
                                 static_cast<std::size_t>(std::max(length, 0)));
    // One text run may arrive in several calls, so each piece is appended. JSON-LD text is kept
    // whole; other scripts stop at kLongestScript, and the piece that crosses the limit is cut to
    // fit.
    if (g.inJsonLd)
        g.jsonLd.append(piece);
    else if (g.inScript && g.script.size() < kLongestScript)
        g.script.append(piece.substr(0, kLongestScript - g.script.size()));
    else if (g.inTitle > 0 && !g.titleSeen && g.htmlTitle.size() < kLongestTitleText)
        // A file name keeps some fifty characters of it; a page whose title
        // runs for megabytes is not held whole.
        g.htmlTitle.append(piece.substr(0, kLongestTitleText - g.htmlTitle.size()));
}

// Parse errors are dropped; a malformed page is read as far as the parser gets.
void ignoreMessage(void*, xmlErrorPtr) {}

// The charset a page declares in its first bytes, as browsers look for it.
std::string declaredCharset(std::string_view page)
{
    // Only the first 4096 bytes are searched, lower-cased.
    const std::string head = AsciiLower(page.substr(0, 4096));
    for (std::size_t at = head.find("<meta"); at != std::string::npos;
         at = head.find("<meta", at + 5)) {
        const auto end = head.find('>', at);
        // The tag runs to its >, or to 512 characters if there is none. Both <meta charset=x> and
        // the http-equiv form match: content="text/html; charset=shift_jis" gives "shift_jis".
        const std::string tag = head.substr(at, end == std::string::npos ? 512 : end - at);
        const auto charset = tag.find("charset=");
        if (charset == std::string::npos)
            continue;
        std::size_t i = charset + 8;
        // Leading quotes and spaces are skipped; the name ends at a quote, space, ; or /.
        while (i < tag.size() && (tag[i] == '"' || tag[i] == '\'' || tag[i] == ' '))
            ++i;
        std::size_t j = i;
        while (j < tag.size() && tag[j] != '"' && tag[j] != '\'' && tag[j] != ' ' &&
               tag[j] != ';' && tag[j] != '/')
            ++j;
        // An empty name moves the search on to the next <meta>.
        if (j > i)
            return tag.substr(i, j - i);
    }
    return {};
}

bool validUtf8(std::string_view text)
{
    // ASCII bytes pass one at a time; any other byte must start a sequence that Utf8CharLength
    // accepts, and a length of 0 means invalid.
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void gather(std::string_view page, const std::string& address, const std::string& charset,
            Gathered& g)
{
    // CDATA blocks go to the same characters callback as text.
    htmlSAXHandler sax{};
    sax.startElement = startElement;
    sax.endElement = endElement;
    sax.characters = characters;
    sax.cdataBlock = characters;
    sax.serror = ignoreMessage;

    // A charset given by the caller comes first, then the page's own <meta>, then a guess: UTF-8
    // if every byte sequence is valid, else Windows-1252.
    std::string encoding = charset.empty() ? declaredCharset(page) : AsciiLower(charset);
    if (encoding.empty())
        encoding = validUtf8(page) ? "utf-8" : "windows-1252";
    // Latin-1 as the web means it: Windows-1252, whose extra letters a page
    // that says ISO-8859-1 uses all the same.
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "us-ascii")
        encoding = "windows-1252";

    // The context is freed by htmlFreeParserCtxt whenever gather returns, early or not.
    std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlCreatePushParserCtxt(&sax, &g, nullptr, 0, address.c_str(), XML_CHAR_ENCODING_NONE),
        htmlFreeParserCtxt);
    if (!context)
        return;
    // NONET keeps the parser from fetching anything over the network; errors and warnings are not
    // reported.
    htmlCtxtUseOptions(context.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // A byte order mark says more than any declaration; else the declared
    // or guessed charset, when the parser knows it.
    const bool marked =
        page.size() >= 2 &&
        ((page[0] == '\xFF' && page[1] == '\xFE') || (page[0] == '\xFE' && page[1] == '\xFF') ||
         (page.size() >= 3 && page[0] == '\xEF' && page[1] == '\xBB' && page[2] == '\xBF'));
    std::string decoded;
    // With a byte order mark present, no encoding is forced.
    if (!marked) {
        // When libxml has a converter for this name, the bytes go in as they are.
        if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str())) {
            xmlSwitchToEncoding(context.get(), handler);
        } else if (Result<std::string> text = platform::DecodeText(std::string(page), encoding)) {
            // A charset the parser has no converter for (on Windows, any
            // but the Unicode ones and Latin-1): the system's converter
            // makes the page UTF-8 first.
            decoded = std::move(text).value();
            // decoded lives until gather returns, so page can view it through the parse loop
            // below.
            page = decoded;
            if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8"))
                xmlSwitchToEncoding(context.get(), utf8);
            // Nor may the page's own <meta charset> switch it back.
            htmlCtxtUseOptions(context.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                                  HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
        }
    }
    // The page goes in 64 KiB pieces, each small enough for the int size the parser takes. A
    // failing chunk stops the loop only when the parser has also turned SAX off, since after that
    // no more callbacks would run.
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    for (std::size_t at = 0; at < page.size(); at += kChunk) {
        const std::size_t size = std::min(kChunk, page.size() - at);
        if (htmlParseChunk(context.get(), page.data() + at, static_cast<int>(size), 0) != 0 &&
            context->disableSAX)
            break;
    }
    // The terminating call ends the document, so the parser finishes what the page left open.
    htmlParseChunk(context.get(), nullptr, 0, 1);
}

bool isVideoObject(const Json& object)
{
    // @type may be a string or an array of strings; only the exact word VideoObject matches.
    const auto type = object.find("@type");
    if (type == object.end())
        return false;
    if (type->is_string())
        return type->get_ref<const std::string&>() == "VideoObject";
    if (type->is_array())
        for (const Json& each : *type)
            if (each.is_string() && each.get_ref<const std::string&>() == "VideoObject")
                return true;
    return false;
}

std::string firstString(const Json& value)
{
    // A string is taken as it is, an array gives its first non-empty entry, and an object gives
    // its url read the same way: [{"url": "a.jpg"}] gives "a.jpg". Numbers and other values give
    // empty.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_array()) {
        for (const Json& item : value)
            if (std::string s = firstString(item); !s.empty())
                return s;
    }
    if (value.is_object()) {
        const auto url = value.find("url");
        return url == value.end() ? std::string() : firstString(*url);
    }
    return {};
}

std::string firstStringOf(const Json& object, const char* key)
{
    const auto value = object.find(key);
    return value == object.end() ? std::string() : firstString(*value);
}

// Every VideoObject, however deep (in @graph, arrays, other objects).
void videoObjects(const Json& value, std::vector<const Json*>& found, int depth = 0)
{
    // Recursion stops past 64 levels. A VideoObject's own children are searched too, so one nested
    // inside another is also found.
    if (depth > 64)
        return;
    if (value.is_array()) {
        for (const Json& item : value)
            videoObjects(item, found, depth + 1);
    } else if (value.is_object()) {
        if (isVideoObject(value))
            found.push_back(&value);
        for (const auto& item : value.items())
            videoObjects(item.value(), found, depth + 1);
    }
}

// A document of an object or an array, as JSON-LD is; nothing else.
std::optional<Json> readJson(std::string block)
{
    // Parsing with exceptions off marks bad text as discarded; a valid document that is neither
    // object nor array is refused as well.
    auto parsed = [](const std::string& text) -> std::optional<Json> {
        Json document = Json::parse(text, nullptr, false);
        if (document.is_discarded() || !(document.is_object() || document.is_array()))
            return std::nullopt;
        return document;
    };
    if (std::optional<Json> document = parsed(block))
        return document;
    // Old pages wrap it for browsers that did not know scripts.
    for (const char* wrapper : {"<!--", "-->", "<![CDATA[", "]]>", "//"}) {
        for (auto at = block.find(wrapper); at != std::string::npos; at = block.find(wrapper))
            block.erase(at, std::string(wrapper).size());
    }
    return parsed(block);
}

std::string pathOf(const std::string& address)
{
    return AsciiLower(PathOf(address));
}

bool endsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// MP4 first, HLS next, what cannot be told after, WebM last.
int preference(const Gathered::Source& source)
{
    // Type and extension both count. The callers' stable sort keeps page order among equal ranks,
    // so a .mp4 source comes before a .webm one wherever it stood.
    const std::string path = pathOf(source.address);
    if (source.type.find("mp4") != std::string::npos || endsWith(path, ".mp4") ||
        endsWith(path, ".m4v"))
        return 0;
    if (source.type.find("mpegurl") != std::string::npos || endsWith(path, ".m3u8"))
        return 1;
    if (source.type.find("webm") != std::string::npos || endsWith(path, ".webm"))
        return 3;
    return 2;
}

bool hasMediaExtension(const std::string& address)
{
    // Differs from NamesAFilm's list: adds .ts and .mkv and leaves out .mpd. It decides whether a
    // player-typed Open Graph address still names a media file.
    const std::string path = pathOf(address);
    for (const char* extension : {".mp4", ".m4v", ".webm", ".m3u8", ".mov", ".flv", ".ts", ".mkv"})
        if (endsWith(path, extension))
            return true;
    return false;
}

PageClip::Kind kindOf(const std::string& address, const std::string& type)
{
    const std::string path = pathOf(address);
    // The type is checked before the extension: a type containing mpegurl, or a path ending in
    // .m3u8, gives Hls; dash or .mpd gives Dash; anything else is File.
    if (type.find("mpegurl") != std::string::npos || endsWith(path, ".m3u8"))
        return PageClip::Kind::Hls;
    if (type.find("dash") != std::string::npos || endsWith(path, ".mpd"))
        return PageClip::Kind::Dash;
    return PageClip::Kind::File;
}

// A JSON-LD number: 640, "640", or {"value": 640} as QuantitativeValue has it.
int jsonNumber(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    // A QuantitativeValue object is unwrapped to its value. A number counts only between 0 and
    // 100000, truncated, so 720.9 gives 720; a string goes through declaredNumber, so {"value":
    // "1280px"} gives 1280.
    const Json& value = found->is_object() && found->contains("value") ? (*found)["value"] : *found;
    if (value.is_number())
        return value.get<double>() > 0 && value.get<double>() < 100000
                   ? static_cast<int>(value.get<double>())
                   : 0;
    return value.is_string() ? declaredNumber(value.get<std::string>()) : 0;
}

PageClip clipFrom(const char* from, PageClip::Kind kind = PageClip::Kind::File)
{
    // Every field not set here keeps PageClip's defaults.
    PageClip clip;
    clip.from = from;
    clip.kind = kind;
    return clip;
}

// The clips in the order the page named them, each once.
std::vector<PageClip> clipsInOrder(const Gathered& g, const std::string& from)
{
    std::vector<PageClip> clips;
    // Resolves the reference against from and drops empty results and Flash (.swf). The kind comes
    // from address and type unless the clip is a Player. A repeated address merges into the first
    // clip: its size only if the first has none, its length only if the first's is unknown,
    // nothing else.
    auto note = [&](const std::string& reference, PageClip clip) {
        clip.address = AbsoluteWebAddress(from, reference);
        if (clip.address.empty() || endsWith(pathOf(clip.address), ".swf"))
            return;
        if (clip.kind != PageClip::Kind::Player)
            clip.kind = kindOf(clip.address, clip.type);
        for (PageClip& known : clips) {
            if (known.address != clip.address)
                continue;
            // Named twice: what the second names adds to the first.
            if (known.width == 0 && known.height == 0) {
                known.width = clip.width;
                known.height = clip.height;
            }
            if (known.seconds < 0)
                known.seconds = clip.seconds;
            return;
        }
        clips.push_back(std::move(clip));
    };
    for (const Gathered::Slot& slot : g.order) {
        switch (slot.what) {
        case Gathered::Slot::OpenGraph: {
            const Gathered::OpenGraphVideo& video = g.openGraph[slot.index];
            // An html or flash type names a player page. Its addresses are taken only if they have
            // a media extension; failing that, the first non-empty one becomes a Player clip with
            // its type cleared, as with a text/html og:video naming an /embed/1 page.
            const bool player = video.type.find("html") != std::string::npos ||
                                video.type.find("flash") != std::string::npos;
            PageClip clip = clipFrom("og:video");
            clip.type = video.type;
            clip.width = video.width;
            clip.height = video.height;
            clip.seconds = video.seconds;
            const std::string* chosen = nullptr;
            for (const std::string* address : {&video.secure, &video.url, &video.plain})
                if (!chosen && !address->empty() && (!player || hasMediaExtension(*address)))
                    chosen = address;
            if (!chosen && player) {
                for (const std::string* address : {&video.secure, &video.url, &video.plain})
                    if (!chosen && !address->empty())
                        chosen = address;
                clip.kind = PageClip::Kind::Player;
                clip.type.clear();
            }
            if (chosen)
                note(*chosen, clip);
            break;
        }
        case Gathered::Slot::Twitter:
            note(g.twitterStreams[slot.index], clipFrom("twitter"));
            break;
        case Gathered::Slot::JsonLd: {
            // Each VideoObject gives at most one clip: its contentUrl if it has one, else its
            // embedUrl as a Player.
            const std::optional<Json> document = readJson(g.jsonLdBlocks[slot.index]);
            if (!document)
                break;
            std::vector<const Json*> objects;
            videoObjects(*document, objects);
            for (const Json* object : objects) {
                PageClip clip = clipFrom("JSON-LD");
                clip.width = jsonNumber(*object, "width");
                clip.height = jsonNumber(*object, "height");
                // IsoDurationSeconds gives -1 when there is no usable duration, the same unknown
                // length that merging tests for.
                clip.seconds = IsoDurationSeconds(firstStringOf(*object, "duration"));
                if (const std::string content = firstStringOf(*object, "contentUrl");
                    !content.empty()) {
                    note(content, clip);
                } else if (const std::string embed = firstStringOf(*object, "embedUrl");
                           !embed.empty()) {
                    clip.kind = PageClip::Kind::Player;
                    note(embed, clip);
                }
            }
            break;
        }
        case Gathered::Slot::Video: {
            // A sorted copy, so only the best-ranked source becomes this clip, though every source
            // still reaches FindPageMedia's media list.
            std::vector<Gathered::Source> sources = g.videos[slot.index];
            std::stable_sort(sources.begin(), sources.end(),
                             [](const Gathered::Source& a, const Gathered::Source& b) {
                                 return preference(a) < preference(b);
                             });
            if (!sources.empty()) {
                PageClip clip = clipFrom("video");
                clip.type = sources.front().type;
                clip.width = g.videoSizes[slot.index].first;
                clip.height = g.videoSizes[slot.index].second;
                // Lists the languages of this <video>'s tracks once each, "und" for a track
                // without srclang, skipping any whose address does not resolve.
                for (std::size_t t = 0; t < g.tracks.size(); ++t) {
                    const std::string& language = g.tracks[t].language;
                    const std::string said = language.empty() ? "und" : language;
                    if (g.trackVideo[t] == slot.index &&
                        !AbsoluteWebAddress(from, g.tracks[t].address).empty() &&
                        std::find(clip.subtitles.begin(), clip.subtitles.end(), said) ==
                            clip.subtitles.end())
                        clip.subtitles.push_back(said);
                }
                note(sources.front().address, clip);
            }
            break;
        }
        case Gathered::Slot::Script:
            // One clip for each address the script added, from index up to end.
            for (std::size_t i = slot.index; i < slot.end; ++i)
                note(g.scriptMedia[i], clipFrom("script"));
            break;
        case Gathered::Slot::Iframe:
            note(g.iframes[slot.index], clipFrom("embed", PageClip::Kind::Player));
            break;
        }
    }
    return clips;
}

} // namespace

bool LooksLikeHls(const std::string& address)
{
    // Only the extension of the lower-cased path counts.
    return endsWith(pathOf(address), ".m3u8");
}

std::string CharsetOf(const std::string& contentType)
{
    // Example: text/html; Charset="UTF-8" gives utf-8. The value after charset= is lower-cased,
    // cut at the next ;, stripped of quotes and passed through CollapsedBlanks; with no charset=
    // the result is empty.
    const std::string lower = AsciiLower(contentType);
    const auto at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string value = lower.substr(at + 8);
    value = value.substr(0, value.find(';'));
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    return CollapsedBlanks(value);
}

PageFindings FindPageMedia(std::string_view page, const std::string& pageAddress,
                           const std::string& charset)
{
    Gathered g;
    // The copy is made only when a NUL is present, so any other page is parsed in place.
    if (page.find('\0') != std::string_view::npos) {
        // A browser reads on past a NUL byte; the parser would stop there.
        std::string copy(page);
        std::replace(copy.begin(), copy.end(), '\0', ' ');
        gather(copy, pageAddress, charset, g);
    } else {
        gather(page, pageAddress, charset, g);
    }

    PageFindings found;
    // <base href> is itself resolved against the page; if that gives nothing, the page's own
    // address is the base for every later address.
    const std::string base =
        g.baseSeen ? AbsoluteWebAddress(pageAddress, g.base) : std::string(pageAddress);
    const std::string& from = base.empty() ? pageAddress : base;
    // Gathers resolved media addresses, each once, dropping Flash files and anything that does not
    // resolve.
    auto add = [&](const std::string& reference) {
        const std::string address = AbsoluteWebAddress(from, reference);
        if (!address.empty() && endsWith(pathOf(address), ".swf"))
            return;
        if (!address.empty() &&
            std::find(found.media.begin(), found.media.end(), address) == found.media.end())
            found.media.push_back(address);
    };

    // The media list follows a fixed order of sources, not page order: Open Graph, Twitter
    // streams, JSON-LD contentUrl, <video> sources, then script addresses.
    for (const Gathered::OpenGraphVideo& video : g.openGraph) {
        // A player page, or Flash, stands for no media of its own; only an
        // address that names a media file is taken from such an entry.
        const bool player = video.type.find("html") != std::string::npos ||
                            video.type.find("flash") != std::string::npos;
        for (const std::string* address : {&video.secure, &video.url, &video.plain})
            if (!address->empty() && (!player || hasMediaExtension(*address)))
                add(*address);
    }
    for (const std::string& stream : g.twitterStreams)
        add(stream);

    std::string jsonLdName, jsonLdPicture, jsonLdDate;
    // Each VideoObject adds its contentUrl. The first name, thumbnail and upload or publication
    // date found among them are kept for the fallbacks below.
    for (const std::string& block : g.jsonLdBlocks) {
        const std::optional<Json> document = readJson(block);
        if (!document)
            continue;
        std::vector<const Json*> objects;
        videoObjects(*document, objects);
        for (const Json* object : objects) {
            add(firstStringOf(*object, "contentUrl"));
            if (jsonLdName.empty())
                jsonLdName = firstStringOf(*object, "name");
            if (jsonLdPicture.empty())
                jsonLdPicture = firstStringOf(*object, "thumbnailUrl");
            for (const char* key : {"uploadDate", "datePublished"})
                if (jsonLdDate.empty())
                    jsonLdDate = CalendarDate(firstStringOf(*object, key));
        }
    }

    // The loop variable is a copy, so sorting leaves g as it was. Unlike clipsInOrder, every
    // source is kept here, best-ranked first.
    for (std::vector<Gathered::Source> sources : g.videos) {
        std::stable_sort(sources.begin(), sources.end(),
                         [](const Gathered::Source& a, const Gathered::Source& b) {
                             return preference(a) < preference(b);
                         });
        for (const Gathered::Source& source : sources)
            add(source.address);
    }

    // Last of all, the players set up in scripts and the state pages keep.
    for (const std::string& reference : g.scriptMedia)
        add(reference);

    // Iframes form a separate players list, resolved and kept once each; no .swf test is made
    // here.
    for (const std::string& reference : g.iframes) {
        const std::string address = AbsoluteWebAddress(from, reference);
        if (!address.empty() &&
            std::find(found.players.begin(), found.players.end(), address) == found.players.end())
            found.players.push_back(address);
    }

    // Titles in this order: Open Graph, Twitter, JSON-LD name, then <title>; the first not empty
    // after CollapsedBlanks wins.
    for (const std::string* title : {&g.ogTitle, &g.twitterTitle, &jsonLdName, &g.htmlTitle}) {
        found.title = CollapsedBlanks(*title);
        if (!found.title.empty())
            break;
    }
    // Pictures in this order: Open Graph, JSON-LD thumbnail, Twitter, then poster; the first that
    // resolves to an address is kept.
    for (const std::string* picture : {&g.ogImage, &jsonLdPicture, &g.twitterImage, &g.poster}) {
        found.picture = AbsoluteWebAddress(from, CollapsedBlanks(*picture));
        if (!found.picture.empty())
            break;
    }
    // A JSON-LD date is preferred to one from meta tags.
    found.date = jsonLdDate.empty() ? g.metaDate : jsonLdDate;
    found.clips = clipsInOrder(g, from);
    // <track> subtitles come before script ones. Each is resolved, and a track equal to one
    // already listed, or with no resolvable address, is dropped.
    std::vector<SubtitleTrack> all = g.tracks;
    all.insert(all.end(), g.scriptTracks.begin(), g.scriptTracks.end());
    for (SubtitleTrack track : all) {
        track.address = AbsoluteWebAddress(from, track.address);
        const bool listed = std::any_of(found.subtitles.begin(), found.subtitles.end(),
                                        [&](const SubtitleTrack& t) { return t == track; });
        if (!track.address.empty() && !listed)
            found.subtitles.push_back(std::move(track));
    }
    return found;
}

std::string CalendarDate(std::string_view text)
{
    // True when text holds count digits starting at from.
    auto digits = [&text](std::size_t from, std::size_t count) {
        if (text.size() < from + count)
            return false;
        return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // Leading blanks are skipped. A year alone, or a year followed by a blank, gives just "YYYY";
    // otherwise "YYYY-MM-DD" is required, with month 1 to 12 and day 1 to 31, so
    // "YYYY-MM-DDThh:mm" gives "YYYY-MM-DD".
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first);
    // A text comparison works here because both sides are four digits; a year before 1900 gives
    // empty.
    if (!digits(0, 4) || text.substr(0, 4) < "1900")
        return {};
    const bool more = text.size() > 4 && !(text[4] == ' ' || text[4] == '\t');
    if (!more)
        return std::string(text.substr(0, 4));
    if (text[4] != '-' || !digits(5, 2) || text.size() < 10 || text[7] != '-' || !digits(8, 2))
        return {};
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    // A time may follow; nothing else may.
    if (text.size() > 10 && text[10] != 'T' && text[10] != 't' && text[10] != ' ')
        return {};
    return std::string(text.substr(0, 10));
}

const char* ClipKindWord(PageClip::Kind kind)
{
    switch (kind) {
    case PageClip::Kind::File:
        return "file";
    case PageClip::Kind::Hls:
        return "hls";
    case PageClip::Kind::Dash:
        return "dash";
    case PageClip::Kind::Player:
        return "player";
    }
    // Reached only for a value outside the enum, which then reads as file.
    return "file";
}

double IsoDurationSeconds(std::string_view text)
{
    // P[nD]T[nH][nM][n[.n]S]: the parts a clip's length takes.
    if (text.size() < 3 || (text[0] != 'P' && text[0] != 'p'))
        return -1;
    // Worked: "PT1M30.5S" gives 60 + 30.5 = 90.5, and "P1DT2H" gives 86400 + 7200 = 93600.
    double seconds = 0;
    bool time = false;
    bool any = false;
    std::size_t i = 1;
    while (i < text.size()) {
        if (text[i] == 'T' || text[i] == 't') {
            time = true;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.'))
            ++j;
        // Each number needs a unit after it, so "PT5" and "PTS" give -1.
        if (j == i || j == text.size())
            return -1;
        const double value = std::strtod(std::string(text.substr(i, j - i)).c_str(), nullptr);
        const char unit = static_cast<char>(text[j] & ~0x20); // upper case
        // Days count only before T, and hours, minutes and seconds only after it, so "P1M"
        // (months) and any year or week part give -1.
        if (unit == 'D' && !time)
            seconds += value * 86400;
        else if (unit == 'H' && time)
            seconds += value * 3600;
        else if (unit == 'M' && time)
            seconds += value * 60;
        else if (unit == 'S' && time)
            seconds += value;
        else
            return -1;
        any = true;
        i = j + 1;
    }
    // With no number at all, as in "PTT", the result is -1 rather than 0.
    return any ? seconds : -1;
}

} // namespace clipvane
