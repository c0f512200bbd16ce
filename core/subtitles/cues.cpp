/*
 * Reads WebVTT (and SubRip) and TTML subtitle documents into CueReading values holding cues in
 * milliseconds. It joins the readings of HLS subtitle segments onto the video's timeline and
 * writes cues back out as SubRip or WebVTT. ReadWebVtt splits the text into lines and walks its
 * blocks, using ClockMs for times, PlainText to strip tags and ReadTimestampMap for the header's
 * X-TIMESTAMP-MAP. ReadTtml parses with libxml2 and walks the tree for <p> elements, timed by
 * TtmlTime. JoinSegments shifts each segment by its map, sorts, and keeps a cue repeated across a
 * border once; the writers format times with Clock and pass text through TextLines.
 */
#include "core/subtitles/cues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <optional>

namespace clipvane {

namespace {

// "hh:mm:ss.ttt", "mm:ss.ttt" or SubRip's "hh:mm:ss,ttt", in milliseconds.
std::optional<std::int64_t> ClockMs(std::string_view text)
{
    // Up to three colon-separated numbers, counted in `count`. Trace "01:02:03.5": parts {1,2,3},
    // count 3, fraction "5" padded to 500, result ((1*60+2)*60+3)*1000+500 = 3723500.
    std::int64_t parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        // Each part must begin with a digit, and a fourth colon-separated part refuses the text.
        if (i >= text.size() || text[i] < '0' || text[i] > '9' || count == 3)
            return std::nullopt;
        std::int64_t value = 0;
        std::size_t digits = 0;
        // At most nine digits per part keep the value in range; a tenth digit is left unread, so
        // the check after the loop finds a digit where '.' or ',' must be and refuses the text.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        parts[count++] = value;
        if (i < text.size() && text[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    // Two parts at least, and a fraction is required: "00:01" with no fraction is refused.
    if (count < 2 || i >= text.size() || (text[i] != '.' && text[i] != ','))
        return std::nullopt;
    ++i;
    std::int64_t fraction = 0;
    std::size_t digits = 0;
    // Digits past the third are read but dropped, not rounded: "00:01.23456" gives a fraction of
    // 234.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (digits < 3)
            fraction = fraction * 10 + (text[i] - '0');
        ++digits;
        ++i;
    }
    // The fraction must end the text, so callers trim it and cut cue settings off first.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    // A short fraction is scaled to milliseconds: ".5" is 500, ".05" is 50.
    for (; digits < 3; ++digits)
        fraction *= 10;
    const std::int64_t hours = count == 3 ? parts[0] : 0;
    const std::int64_t minutes = count == 3 ? parts[1] : parts[0];
    const std::int64_t seconds = count == 3 ? parts[2] : parts[1];
    // Minutes and seconds above 59 are refused; hours have no upper bound.
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
}

// Only spaces and tabs; line breaks are split off before this is called.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A cue's text without its tags, its entities decoded.
std::string PlainText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A tag runs to the next '>' and is dropped whole; a '<' with no '>' after it drops the
        // rest of the line.
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        // Only the listed entities are decoded; any other '&' is copied as it stands.
        if (text[i] == '&') {
            static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
                {"&amp;", "&"},
                {"&lt;", "<"},
                {"&gt;", ">"},
                {"&nbsp;", "\xC2\xA0"},
                {"&lrm;", "\xE2\x80\x8E"},
                {"&rlm;", "\xE2\x80\x8F"},
                {"&quot;", "\""},
                {"&apos;", "'"}};
            bool decoded = false;
            for (const auto& [entity, value] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += value;
                    // Leaves i on the entity's last character so the loop's ++i steps past it;
                    // decoding happens once, so "&amp;lt;" gives "&lt;".
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        out += text[i];
    }
    return out;
}

// "MPEGTS:900000,LOCAL:00:00:00.000", in either order.
void ReadTimestampMap(std::string_view value, CueReading& reading)
{
    // Parts are split at commas and trimmed; keys other than MPEGTS and LOCAL are passed over.
    bool haveTs = false;
    bool haveLocal = false;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view part = Trimmed(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        if (part.rfind("MPEGTS:", 0) == 0) {
            std::int64_t ts = 0;
            std::size_t digits = 0;
            for (const char c : part.substr(7)) {
                // A non-digit or more than 15 digits abandons the whole map before `mapped` is
                // set.
                if (c < '0' || c > '9' || ++digits > 15)
                    return;
                ts = ts * 10 + (c - '0');
            }
            reading.mapMpegTs = ts;
            // "MPEGTS:" with no digits stores 0 but does not count as read.
            haveTs = digits > 0;
        } else if (part.rfind("LOCAL:", 0) == 0) {
            const auto local = ClockMs(part.substr(6));
            if (!local)
                return;
            reading.mapLocalMs = *local;
            haveLocal = true;
        }
    }
    // The map is used only when both halves were read.
    reading.mapped = haveTs && haveLocal;
}

// A cue's lines as a document may hold them: a blank line would end the
// cue, and an arrow would start another.
std::vector<std::string> TextLines(const std::string& text)
{
    // The loop runs while start <= size so the piece after the last '\n' is taken too.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        // Repeats until no arrow is left: "--->" first becomes "-->" and then "->".
        for (std::size_t at = line.find("-->"); at != std::string::npos; at = line.find("-->"))
            line.replace(at, 3, "->");
        // A line of only blanks would end the cue early in the written document, so it is dropped.
        if (!Trimmed(line).empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Negative times are written as zero. Trace 3723500 with ',': "01:02:03,500"; hours are not capped
// at two digits.
std::string Clock(std::int64_t ms, char separator)
{
    if (ms < 0)
        ms = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), separator,
                  static_cast<long long>(ms % 1000));
    return text;
}

} // namespace

// The leading three bytes are dropped when they match this marker.
CueReading ReadWebVtt(std::string_view text)
{
    CueReading reading;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // Splits at CR, LF or CR LF, taking CR LF as one break so it does not make a blank line that
    // would end a cue.
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    std::size_t i = 0;
    // A "WEBVTT" first line marks the document; without it (SubRip) i stays 0 and only a timing
    // line at the recognised = true below marks it.
    if (!lines.empty() && lines[0].rfind("WEBVTT", 0) == 0) {
        reading.recognised = true;
        // The header, to its first blank line.
        for (++i; i < lines.size() && !Trimmed(lines[i]).empty(); ++i) {
            if (lines[i].rfind("X-TIMESTAMP-MAP=", 0) == 0)
                ReadTimestampMap(lines[i].substr(16), reading);
        }
    }
    while (i < lines.size()) {
        while (i < lines.size() && Trimmed(lines[i]).empty())
            ++i;
        if (i >= lines.size())
            break;
        // A block: an identifier (or SubRip's number) perhaps, then its times.
        std::size_t timing = i;
        // When the block's first line has no arrow but its second does, the first is an identifier
        // or SubRip's number and is passed over.
        if (lines[timing].find("-->") == std::string_view::npos && timing + 1 < lines.size() &&
            lines[timing + 1].find("-->") != std::string_view::npos)
            ++timing;
        const std::string_view head = lines[timing];
        const std::size_t arrow = head.find("-->");
        // A block runs to the next blank line, whatever it is.
        std::size_t end = timing + 1;
        while (end < lines.size() && !Trimmed(lines[end]).empty())
            ++end;
        if (arrow == std::string_view::npos) {
            // NOTE, STYLE and REGION blocks, and whatever else is no cue.
            i = end;
            continue;
        }
        reading.recognised = true;
        // After the end time come the cue settings, cut off at the first blank or tab.
        const std::string_view after = Trimmed(head.substr(arrow + 3));
        const auto start = ClockMs(Trimmed(head.substr(0, arrow)));
        const auto stop = ClockMs(after.substr(0, after.find_first_of(" \t")));
        // Times that do not parse, or an end before the start, count as skipped; a cue whose end
        // equals its start is kept.
        if (!start || !stop || *stop < *start) {
            ++reading.skipped;
            i = end;
            continue;
        }
        // The block's remaining lines are the text, each stripped of tags and joined with "\n".
        Cue cue{*start, *stop, {}};
        for (std::size_t line = timing + 1; line < end; ++line) {
            if (!cue.text.empty())
                cue.text += '\n';
            cue.text += PlainText(lines[line]);
        }
        reading.cues.push_back(std::move(cue));
        i = end;
    }
    return reading;
}

namespace {

// A TTML time expression in milliseconds: a clock ("00:00:01.500",
// "00:00:01:12" with frames at 30 a second) or an offset ("1.5s", "1500ms",
// "90000t" at `tickRate`, "2m", "1h").
std::optional<std::int64_t> TtmlTime(std::string_view text, double tickRate)
{
    text = Trimmed(text);
    if (text.empty())
        return std::nullopt;
    if (text.find(':') != std::string_view::npos) {
        // Clocks with a fraction go through ClockMs first; what fails there is tried as whole
        // seconds with optional frames.
        if (const auto ms = ClockMs(text))
            return ms;
        // hh:mm:ss or hh:mm:ss:frames
        int parts[4] = {0, 0, 0, 0};
        int count = 0;
        std::size_t i = 0;
        while (i < text.size() && count < 4) {
            int value = 0;
            std::size_t digits = 0;
            // Six digits at most per part keep the int in range.
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
                value = value * 10 + (text[i++] - '0');
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            parts[count++] = value;
            if (i < text.size() && text[i] == ':')
                ++i;
            else
                break;
        }
        // Three or four parts, and nothing after them.
        if (i != text.size() || count < 3)
            return std::nullopt;
        // Frames at 30 a second, in integer division: "00:00:01:12" gives 1000 + 12000/30 = 1400.
        return (std::int64_t{parts[0]} * 3600 + std::int64_t{parts[1]} * 60 + parts[2]) * 1000 +
               std::int64_t{parts[3]} * 1000 / 30;
    }
    // An offset: digits and dots, then its unit.
    std::size_t unit = 0;
    while (unit < text.size() && ((text[unit] >= '0' && text[unit] <= '9') || text[unit] == '.'))
        ++unit;
    if (unit == 0)
        return std::nullopt;
    double value = 0;
    try {
        // std::stod throws on a number it cannot read (such as "."), which refuses the time.
        value = std::stod(std::string(text.substr(0, unit)));
    } catch (...) {
        return std::nullopt;
    }
    const std::string_view metric = text.substr(unit);
    double ms = 0;
    if (metric == "h")
        ms = value * 3600000;
    else if (metric == "m")
        ms = value * 60000;
    else if (metric == "s")
        ms = value * 1000;
    else if (metric == "ms")
        ms = value;
    else if (metric == "t" && tickRate > 0)
        ms = value * 1000 / tickRate;
    else
        return std::nullopt;
    // Rounded to the nearest millisecond.
    return std::llround(ms);
}

// libxml2 keeps a namespace prefix apart from the name, so "tt:p" compares as "p"; namespaces are
// not checked.
std::string LocalName(const xmlNode* node)
{
    return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name)
{
    // The first attribute with that local name, in any namespace; its value is copied into a
    // string and libxml2's copy freed.
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (LocalName(reinterpret_cast<const xmlNode*>(a)) == name) {
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
            std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        }
    }
    return std::nullopt;
}

void TextOf(const xmlNode* node, std::string& out)
{
    // Runs of blanks become one space, and a blank at the start or after a space or line break is
    // dropped.
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            // Blanks in the markup are one blank, as TTML's default says.
            const char* chars = reinterpret_cast<const char*>(child->content);
            for (const char* c = chars; c && *c; ++c) {
                const bool blank = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
                if (blank && (out.empty() || out.back() == ' ' || out.back() == '\n'))
                    continue;
                out += blank ? ' ' : *c;
            }
        } else if (child->type == XML_ELEMENT_NODE) {
            // <br/> ends the line: trailing spaces go before the "\n".
            if (LocalName(child) == "br") {
                while (!out.empty() && out.back() == ' ')
                    out.pop_back();
                out += '\n';
            } else {
                // Other elements (such as <span>) give their text in place.
                TextOf(child, out);
            }
        }
    }
}

void TtmlCues(const xmlNode* node, double tickRate, CueReading& reading)
{
    // Walks the siblings from `node`; a <p> becomes one cue and is not searched further, while any
    // other element (body, div) is searched for <p>s inside.
    for (const xmlNode* child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (LocalName(child) == "p") {
            const auto begin = TtmlTime(Attribute(child, "begin").value_or(""), tickRate);
            auto end = TtmlTime(Attribute(child, "end").value_or(""), tickRate);
            // dur is read only when end is missing and begin parsed: end = begin + dur.
            if (!end && begin) {
                if (const auto dur = TtmlTime(Attribute(child, "dur").value_or(""), tickRate))
                    end = *begin + *dur;
            }
            if (!begin || !end || *end < *begin) {
                ++reading.skipped;
                continue;
            }
            std::string text;
            TextOf(child, text);
            // Trailing blanks and breaks are dropped; TextOf already dropped leading ones. A cue
            // may be left with empty text; the writers pass such cues over.
            while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
                text.pop_back();
            reading.cues.push_back(Cue{*begin, *end, std::move(text)});
            continue;
        }
        TtmlCues(child->children, tickRate, reading);
    }
}

} // namespace

CueReading ReadTtml(std::string_view text)
{
    CueReading reading;
    // Nothing from outside: no network, no entities read in.
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Text that is not XML gives a reading not recognised, with no cues.
    if (!document)
        return reading;
    const xmlNode* root = xmlDocGetRootElement(document);
    // Only a root named "tt" is read as TTML.
    if (root && LocalName(root) == "tt") {
        reading.recognised = true;
        double tickRate = 0;
        // A tickRate that does not parse stays 0, which refuses every offset in ticks.
        if (const auto rate = Attribute(root, "tickRate")) {
            try {
                tickRate = std::stod(*rate);
            } catch (...) {
                tickRate = 0;
            }
        }
        TtmlCues(root->children, tickRate, reading);
        // Document order need not be time order; the stable sort keeps document order among equal
        // starts.
        std::stable_sort(reading.cues.begin(), reading.cues.end(),
                         [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; });
    }
    xmlFreeDoc(document);
    return reading;
}

std::vector<Cue> JoinSegments(const std::vector<CueReading>& segments, double videoStartSeconds)
{
    // Trace of the shift below: MPEGTS 900000 and LOCAL 0 with a video starting at 10 s give
    // 900000/90 - 0 - 10000 = 0; with the video at 0 s they give 10000.
    const std::int64_t videoStartMs = std::llround(videoStartSeconds * 1000);
    std::vector<Cue> joined;
    for (const CueReading& segment : segments) {
        // Local time mapLocalMs is stream time mapMpegTs (at 90 kHz).
        const std::int64_t shift =
            segment.mapped ? segment.mapMpegTs / 90 - segment.mapLocalMs - videoStartMs : 0;
        for (const Cue& cue : segment.cues) {
            Cue placed{cue.startMs + shift, cue.endMs + shift, cue.text};
            // Cues that end at or before zero are dropped; one that starts before zero is cut to
            // start at zero.
            if (placed.endMs <= 0)
                continue;
            placed.startMs = std::max<std::int64_t>(placed.startMs, 0);
            joined.push_back(std::move(placed));
        }
    }
    // Stable, so cues with equal starts keep segment order.
    std::stable_sort(joined.begin(), joined.end(),
                     [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; });
    // A cue over a segment border comes in both segments, whole or cut at
    // the border: kept once.
    std::vector<Cue> kept;
    for (Cue& cue : joined) {
        bool merged = false;
        // `kept` is sorted by start, so the scan back stops at the first kept cue starting more
        // than 60 s earlier. Same text that starts at or before a kept cue's end extends it:
        // {5000, 7000, "Hi"} then {6000, 9000, "Hi"} becomes {5000, 9000}.
        for (auto it = kept.rbegin(); it != kept.rend() && it->startMs + 60000 >= cue.startMs;
             ++it) {
            if (it->text == cue.text && cue.startMs <= it->endMs) {
                it->endMs = std::max(it->endMs, cue.endMs);
                merged = true;
                break;
            }
        }
        if (!merged)
            kept.push_back(std::move(cue));
    }
    return kept;
}

std::string WriteSubRip(const std::vector<Cue>& cues)
{
    std::string out;
    int number = 0;
    for (const Cue& cue : cues) {
        // Cues with empty text are passed over and take no number, so numbers run from 1 without
        // gaps.
        if (cue.text.empty())
            continue;
        out += std::to_string(++number) + "\r\n" + Clock(cue.startMs, ',') + " --> " +
               Clock(cue.endMs, ',') + "\r\n";
        for (const std::string& line : TextLines(cue.text))
            out += line + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::string WriteWebVtt(const std::vector<Cue>& cues)
{
    // The header, then cues with no identifiers and '.' before the milliseconds.
    std::string out = "WEBVTT\n\n";
    for (const Cue& cue : cues) {
        if (cue.text.empty())
            continue;
        out += Clock(cue.startMs, '.') + " --> " + Clock(cue.endMs, '.') + "\n";
        for (const std::string& line : TextLines(cue.text))
            out += line + "\n";
        out += "\n";
    }
    return out;
}

} // namespace clipvane
