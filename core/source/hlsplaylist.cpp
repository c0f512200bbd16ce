/*
 * Reads HLS playlists into the segment model: a master playlist into its variants and renditions,
 * with helpers that choose the best variant and its sound and subtitle renditions, and a media
 * playlist into segments with their keys, initialisation maps and byte ranges. In a media
 * playlist, tags before a URI line are held as pending state and applied to the next segment,
 * while KEY and MAP stay in force for every later segment until replaced. Byte ranges without an
 * offset continue from where the last range of the same address ended, so ranges must be read in
 * playlist order. IvOf supplies each segment's AES-128 IV from its key and sequence number.
 */
#include "core/source/hlsplaylist.h"

#include "core/base/asciicase.h"
#include "core/net/weburl.h"

#include <cstdlib>
#include <limits>
#include <map>

namespace clipvane::hls {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so lines ending in CRLF lose their
// '\r'; newlines are left alone because linesOf splits on them.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Each line of a playlist, blanks around it gone; a BOM before the first.
std::vector<std::string_view> linesOf(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The bound is `<=` so a last line with no newline is still read; "a\nb" gives "a" and "b",
    // and a text ending in '\n' yields one more, empty, piece that is dropped.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            trimmed(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// NAME=VALUE,NAME="VALUE, with commas",...; names in upper case, quotes gone.
std::map<std::string, std::string> attributesOf(std::string_view list)
{
    std::map<std::string, std::string> attributes;
    std::size_t i = 0;
    // Separators are skipped at the top of each pass, so an unquoted value stops just before its
    // comma; parsing ends at the first chunk without '='; a later duplicate name overwrites an
    // earlier one. Example: `BANDWIDTH=800000,CODECS="a,b"` gives BANDWIDTH "800000" and CODECS
    // "a,b".
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == ','))
            ++i;
        const std::size_t equals = list.find('=', i);
        if (equals == std::string_view::npos)
            break;
        const std::string name = AsciiUpper(trimmed(list.substr(i, equals - i)));
        i = equals + 1;
        std::string value;
        // An unclosed quote takes the rest of the list as the value.
        if (i < list.size() && list[i] == '"') {
            const std::size_t close = list.find('"', i + 1);
            value = std::string(list.substr(
                i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            i = close == std::string_view::npos ? list.size() : close + 1;
        } else {
            const std::size_t comma = list.find(',', i);
            value = std::string(trimmed(list.substr(
                i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
            i = comma == std::string_view::npos ? list.size() : comma;
        }
        attributes[name] = value;
    }
    return attributes;
}

bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

std::string_view valueOf(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// Returns -1 when no digits are parsed, so callers treat any negative as absent; trailing text is
// ignored, so "12abc" gives 12.
std::int64_t integer(std::string_view text)
{
    const std::string s(trimmed(text));
    char* end = nullptr;
    const long long value = std::strtoll(s.c_str(), &end, 10);
    return end == s.c_str() ? -1 : value;
}

// Accepts "0x" and 1 to 32 hex digits, padded on the left with zeros to 32, then read two digits
// per byte, most significant first; "0x1" gives fifteen zero bytes and then 1.
std::optional<std::array<std::uint8_t, 16>> ivOf(std::string text)
{
    if (text.size() < 3 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X"))
        return std::nullopt;
    text = text.substr(2);
    if (text.size() > 32 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    text = std::string(32 - text.size(), '0') + text;
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t i = 0; i < 16; ++i)
        iv[i] = static_cast<std::uint8_t>(std::strtoul(text.substr(i * 2, 2).c_str(), nullptr, 16));
    return iv;
}

// "LENGTH[@OFFSET]"; without an offset it goes on where the previous
// range of the same resource ended.
std::optional<ByteRange> rangeOf(std::string_view text, const std::string& uri,
                                 std::map<std::string, std::int64_t>& ends)
{
    // Example: "500@1000" gives offset 1000, length 500, and records 1500 as the address's end; a
    // following "300" for the same address then gives offset 1500. An offset-less range with no
    // earlier one is refused.
    const std::size_t at = text.find('@');
    ByteRange range;
    range.length = integer(text.substr(0, at));
    if (range.length <= 0)
        return std::nullopt;
    if (at != std::string_view::npos) {
        range.offset = integer(text.substr(at + 1));
        if (range.offset < 0)
            return std::nullopt;
    } else {
        const auto previous = ends.find(uri);
        if (previous == ends.end())
            return std::nullopt;
        range.offset = previous->second;
    }
    // A range that would end past any file there can be is no range.
    if (range.length > std::numeric_limits<std::int64_t>::max() - range.offset)
        return std::nullopt;
    ends[uri] = range.offset + range.length;
    return range;
}

} // namespace

bool IsPlaylist(std::string_view text)
{
    // Only the first 64 bytes are looked at, and the first non-blank line among them must open
    // with the tag.
    const std::vector<std::string_view> lines = linesOf(text.substr(0, 64));
    return !lines.empty() && startsWith(lines.front(), "#EXTM3U");
}

bool IsMasterPlaylist(std::string_view text)
{
    for (const std::string_view line : linesOf(text))
        if (startsWith(line, "#EXT-X-STREAM-INF"))
            return true;
    return false;
}

Master ReadMaster(std::string_view text, const std::string& base)
{
    Master master;
    // Holds a STREAM-INF's attributes until the next non-tag line, its address; a second
    // STREAM-INF before any address replaces it, and a variant whose address resolves to nothing
    // is dropped.
    std::optional<Variant> pending;
    for (const std::string_view line : linesOf(text)) {
        if (startsWith(line, "#EXT-X-STREAM-INF:")) {
            const auto a = attributesOf(valueOf(line));
            Variant variant;
            variant.bandwidth = a.count("BANDWIDTH") ? integer(a.at("BANDWIDTH")) : 0;
            if (a.count("RESOLUTION")) {
                const std::string& resolution = a.at("RESOLUTION");
                // The lowered copy only locates 'x' or 'X'; its index holds in the original
                // because the length is unchanged. "1920X1080" gives 1920 by 1080.
                const std::size_t x = AsciiLower(resolution).find('x');
                if (x != std::string::npos) {
                    variant.width = static_cast<int>(integer(resolution.substr(0, x)));
                    variant.height = static_cast<int>(integer(resolution.substr(x + 1)));
                }
            }
            if (a.count("AUDIO"))
                variant.audioGroup = a.at("AUDIO");
            if (a.count("SUBTITLES"))
                variant.subtitleGroup = a.at("SUBTITLES");
            pending = variant;
        } else if (startsWith(line, "#EXT-X-MEDIA:")) {
            const auto a = attributesOf(valueOf(line));
            Rendition rendition;
            rendition.type = a.count("TYPE") ? AsciiUpper(a.at("TYPE")) : std::string();
            rendition.groupId = a.count("GROUP-ID") ? a.at("GROUP-ID") : std::string();
            if (a.count("URI"))
                rendition.uri = AbsoluteWebAddress(base, a.at("URI"));
            rendition.isDefault = a.count("DEFAULT") && AsciiUpper(a.at("DEFAULT")) == "YES";
            rendition.language = a.count("LANGUAGE") ? a.at("LANGUAGE") : std::string();
            rendition.name = a.count("NAME") ? a.at("NAME") : std::string();
            // Captions for the deaf and hard of hearing say so.
            rendition.describesSounds =
                a.count("CHARACTERISTICS") &&
                a.at("CHARACTERISTICS").find("public.accessibility.describes-music-and-sound") !=
                    std::string::npos;
            master.renditions.push_back(rendition);
        } else if (line.front() != '#' && pending) {
            pending->uri = AbsoluteWebAddress(base, std::string(line));
            if (!pending->uri.empty())
                master.variants.push_back(*pending);
            pending.reset();
        }
    }
    return master;
}

std::optional<std::size_t> BestVariant(const Master& master)
{
    std::optional<std::size_t> best;
    // The earliest variant wins ties in both pixels and bandwidth; a variant with no RESOLUTION
    // counts as 0 pixels. Example: 1280x720 at 3000000 loses to 1920x1080 at 2000000. No variants
    // gives nothing.
    for (std::size_t i = 0; i < master.variants.size(); ++i) {
        const Variant& v = master.variants[i];
        if (!best) {
            best = i;
            continue;
        }
        const Variant& b = master.variants[*best];
        const std::int64_t pixels = std::int64_t{v.width} * v.height;
        const std::int64_t bestPixels = std::int64_t{b.width} * b.height;
        if (pixels > bestPixels || (pixels == bestPixels && v.bandwidth > b.bandwidth))
            best = i;
    }
    return best;
}

std::vector<const Rendition*> SubtitlesOf(const Master& master, const Variant& variant)
{
    std::vector<const Rendition*> found;
    for (const Rendition& r : master.renditions) {
        // A variant that names no group still has the master's subtitles.
        const bool group = variant.subtitleGroup.empty() || r.groupId == variant.subtitleGroup;
        if (r.type == "SUBTITLES" && group && !r.uri.empty())
            found.push_back(&r);
    }
    return found;
}

const Rendition* SoundOf(const Master& master, const Variant& variant)
{
    if (variant.audioGroup.empty())
        return nullptr;
    const Rendition* first = nullptr;
    // A DEFAULT=YES rendition of the group is returned at once; otherwise the first listed one
    // with an address. Renditions with no URI are never chosen.
    for (const Rendition& r : master.renditions) {
        if (r.type != "AUDIO" || r.groupId != variant.audioGroup || r.uri.empty())
            continue;
        if (r.isDefault)
            return &r;
        if (!first)
            first = &r;
    }
    return first;
}

MediaReading ReadMedia(std::string_view text, const std::string& base)
{
    MediaReading reading;
    Media& media = reading.media;
    if (!IsPlaylist(text)) {
        reading.refusal = Refusal::Unreadable;
        return reading;
    }
    bool ended = false;
    bool gaps = false;
    bool protectedKey = false;
    // Starts at EXT-X-MEDIA-SEQUENCE (negatives and absence give 0) and counts up by one per
    // segment, feeding IvOf.
    std::uint64_t sequence = 0;
    // -1 means no key or map is in force; otherwise an index into media.keys or media.maps.
    int key = -1;
    int map = -1;
    bool discontinuity = false;
    // -1 means no EXTINF since the last segment, which makes the next URI line unreadable.
    double seconds = -1;
    std::optional<std::string> rangeText;
    // Per address, the byte just past its last range, for offset-less BYTERANGE values.
    std::map<std::string, std::int64_t> ends;
    for (const std::string_view line : linesOf(text)) {
        if (startsWith(line, "#EXT-X-MEDIA-SEQUENCE:")) {
            const std::int64_t first = integer(valueOf(line));
            sequence = first > 0 ? static_cast<std::uint64_t>(first) : 0;
        } else if (startsWith(line, "#EXT-X-ENDLIST")) {
            ended = true;
        } else if (startsWith(line, "#EXT-X-GAP")) {
            gaps = true;
        } else if (startsWith(line, "#EXT-X-DISCONTINUITY") &&
                   !startsWith(line, "#EXT-X-DISCONTINUITY-SEQUENCE")) {
            discontinuity = true;
        } else if (startsWith(line, "#EXTINF:")) {
            const std::string value(valueOf(line));
            seconds = std::strtod(value.c_str(), nullptr);
        } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
            rangeText = std::string(valueOf(line));
        } else if (startsWith(line, "#EXT-X-KEY:")) {
            const auto a = attributesOf(valueOf(line));
            const std::string method = a.count("METHOD") ? AsciiUpper(a.at("METHOD")) : "";
            // An absent KEYFORMAT counts as "identity".
            const std::string format = a.count("KEYFORMAT") ? a.at("KEYFORMAT") : "identity";
            const std::string uri = a.count("URI") ? a.at("URI") : "";
            // METHOD=NONE stops decryption for the segments that follow.
            if (method == "NONE") {
                key = -1;
            } else if (method != "AES-128" || format != "identity" ||
                       AsciiLower(uri).rfind("skd:", 0) == 0) {
                // SAMPLE-AES, SAMPLE-AES-CTR, or no method of RFC 8216 at all.
                protectedKey = true;
            } else {
                Key k;
                k.uri = AbsoluteWebAddress(base, uri);
                if (k.uri.empty()) {
                    reading.refusal = Refusal::Unreadable;
                    return reading;
                }
                if (a.count("IV")) {
                    k.iv = ivOf(a.at("IV"));
                    if (!k.iv) {
                        reading.refusal = Refusal::Unreadable;
                        return reading;
                    }
                }
                media.keys.push_back(k);
                // This key applies to every later segment and map until the next KEY tag.
                key = static_cast<int>(media.keys.size()) - 1;
            }
        } else if (startsWith(line, "#EXT-X-MAP:")) {
            const auto a = attributesOf(valueOf(line));
            Map m;
            m.uri = a.count("URI") ? AbsoluteWebAddress(base, a.at("URI")) : std::string();
            if (m.uri.empty()) {
                reading.refusal = Refusal::Unreadable;
                return reading;
            }
            if (a.count("BYTERANGE")) {
                m.range = rangeOf(a.at("BYTERANGE"), m.uri, ends);
                // A map's BYTERANGE must name its offset; one that relies on a previous range is
                // refused.
                if (!m.range || a.at("BYTERANGE").find('@') == std::string::npos) {
                    reading.refusal = Refusal::Unreadable;
                    return reading;
                }
            }
            // The map keeps the key in force at its own tag.
            m.key = key;
            media.maps.push_back(m);
            map = static_cast<int>(media.maps.size()) - 1;
        } else if (line.front() != '#') {
            Segment segment;
            segment.uri = AbsoluteWebAddress(base, std::string(line));
            if (segment.uri.empty() || seconds < 0) {
                reading.refusal = Refusal::Unreadable;
                return reading;
            }
            segment.seconds = seconds;
            if (rangeText) {
                segment.range = rangeOf(*rangeText, segment.uri, ends);
                if (!segment.range) {
                    reading.refusal = Refusal::Unreadable;
                    return reading;
                }
            }
            segment.key = key;
            segment.map = map;
            segment.sequence = sequence++;
            segment.discontinuity = discontinuity;
            media.seconds += seconds;
            media.segments.push_back(std::move(segment));
            // These three apply to one segment only, so they are cleared after each URI line.
            seconds = -1;
            rangeText.reset();
            discontinuity = false;
        }
    }
    // Refusals are ranked: Protected, then Gaps, then Live, then no segments. A live playlist with
    // a SAMPLE-AES key is thus Protected; the segments read stay in media either way.
    if (protectedKey)
        reading.refusal = Refusal::Protected;
    else if (gaps)
        reading.refusal = Refusal::Gaps;
    else if (!ended)
        reading.refusal = Refusal::Live;
    else if (media.segments.empty())
        reading.refusal = Refusal::Unreadable;
    return reading;
}

std::array<std::uint8_t, 16> IvOf(const Key& key, std::uint64_t sequence)
{
    if (key.iv)
        return *key.iv;
    // Without an explicit IV, the sequence fills the last eight bytes, most significant first,
    // after eight zeros; sequence 258 gives bytes 14 and 15 as 1 and 2.
    std::array<std::uint8_t, 16> iv{};
    for (int i = 0; i < 8; ++i)
        iv[15 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    return iv;
}

} // namespace clipvane::hls
