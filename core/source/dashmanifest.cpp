#include "core/source/dashmanifest.h"

#include "core/base/asciicase.h"
#include "core/base/blanks.h"
#include "core/base/strtoint.h"
#include "core/net/weburl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <tuple>
#include <vector>

namespace clipvane::dash {

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

bool Is(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name)
{
    if (!node)
        return std::nullopt;
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::vector<const xmlNode*> Children(const xmlNode* node, const char* name)
{
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (Is(child, name))
            found.push_back(child);
    return found;
}

const xmlNode* Child(const xmlNode* node, const char* name)
{
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (Is(child, name))
            return child;
    return nullptr;
}

std::string Text(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return {};
    std::string text = TrimmedBlanks(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::int64_t Number(const std::optional<std::string>& text, std::int64_t otherwise)
{
    if (!text)
        return otherwise;
    return DecimalValue(TrimmedBlanks(*text)).value_or(otherwise);
}

// "FIRST-LAST" of a range attribute.
std::optional<hls::ByteRange> RangeOf(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const auto dash = text->find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    const auto first = DecimalValue(text->substr(0, dash));
    const auto last = DecimalValue(text->substr(dash + 1));
    if (!first || !last || *first < 0 || *last < *first || *last == INT64_MAX)
        return std::nullopt;
    return hls::ByteRange{*last - *first + 1, *first};
}

// The address a level names: its BaseURL against the one above.
std::string BaseOf(const xmlNode* node, const std::string& above)
{
    const xmlNode* baseUrl = Child(node, "BaseURL");
    if (!baseUrl)
        return above;
    const std::string resolved = AbsoluteWebAddress(above, Text(baseUrl));
    return resolved.empty() ? above : resolved;
}

bool Protected(const xmlNode* node)
{
    return Child(node, "ContentProtection") != nullptr;
}

// The segment template of a level and the ones above it, the nearest first:
// what a level leaves out, the one above says.
struct Templates
{
    std::vector<const xmlNode*> levels;

    std::optional<std::string> attribute(const char* name) const
    {
        for (const xmlNode* level : levels)
            if (auto value = Attribute(level, name))
                return value;
        return std::nullopt;
    }
    const xmlNode* timeline() const
    {
        for (const xmlNode* level : levels)
            if (const xmlNode* found = Child(level, "SegmentTimeline"))
                return found;
        return nullptr;
    }
};

// $RepresentationID$, $Number$, $Time$, $Bandwidth$ (with a %0Nd width)
// and $$ filled in.
std::string Filled(const std::string& pattern, const std::string& id, std::int64_t number,
                   std::int64_t time, std::int64_t bandwidth)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '$') {
            out += pattern[i++];
            continue;
        }
        const auto end = pattern.find('$', i + 1);
        if (end == std::string::npos) {
            out += pattern.substr(i);
            break;
        }
        const std::string tag = pattern.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.empty()) {
            out += '$';
            continue;
        }
        const auto percent = tag.find('%');
        const std::string name = tag.substr(0, percent);
        std::size_t width = 0;
        if (percent != std::string::npos) {
            // "%0Nd": at least N digits.
            const std::string format = tag.substr(percent + 1);
            if (format.size() >= 2 && format.back() == 'd')
                width = static_cast<std::size_t>(std::clamp<std::int64_t>(
                    DecimalValue(format.substr(0, format.size() - 1)).value_or(0), 0, 32));
        }
        std::string value;
        if (name == "RepresentationID")
            value = id;
        else if (name == "Number")
            value = std::to_string(number);
        else if (name == "Time")
            value = std::to_string(time);
        else if (name == "Bandwidth")
            value = std::to_string(bandwidth);
        else
            value = "$" + tag + "$"; // not ours to fill
        if (name != "RepresentationID" && value.size() < width)
            value.insert(0, width - value.size(), '0');
        out += value;
    }
    return out;
}

struct Choice
{
    const xmlNode* set = nullptr;
    const xmlNode* representation = nullptr;
};

std::string Kind(const xmlNode* set, const xmlNode* representation)
{
    for (const xmlNode* node : {representation, set}) {
        const std::string mime = AsciiLower(Attribute(node, "mimeType").value_or(""));
        if (mime.rfind("video/", 0) == 0)
            return "video";
        if (mime.rfind("audio/", 0) == 0)
            return "audio";
        // Text as documents; text wrapped in MP4 fragments is none we read.
        if (mime == "text/vtt" || mime == "application/ttml+xml")
            return "text";
        if (!mime.empty())
            return "other";
        std::string type = AsciiLower(Attribute(node, "contentType").value_or(""));
        if (!type.empty())
            return type;
    }
    if (const xmlNode* component = Child(set, "ContentComponent"))
        return AsciiLower(Attribute(component, "contentType").value_or(""));
    if (Attribute(representation, "width") || Attribute(set, "width"))
        return "video";
    return {};
}

bool HoldsSound(const xmlNode* set, const xmlNode* representation)
{
    const std::string codecs = AsciiLower(
        Attribute(representation, "codecs").value_or(Attribute(set, "codecs").value_or("")));
    for (const char* sound : {"mp4a", "opus", "vorbis", "ac-3", "ec-3", "flac", "mp3"})
        if (codecs.find(sound) != std::string::npos)
            return true;
    return false;
}

std::int64_t Bandwidth(const xmlNode* representation)
{
    return Number(Attribute(representation, "bandwidth"), 0);
}

std::int64_t Pixels(const xmlNode* set, const xmlNode* representation)
{
    const std::int64_t width =
        Number(Attribute(representation, "width"), Number(Attribute(set, "width"), 0));
    const std::int64_t height =
        Number(Attribute(representation, "height"), Number(Attribute(set, "height"), 0));
    return width > 0 && height > 0 && width < 100000 && height < 100000 ? width * height : 0;
}

std::optional<Choice> BestVideo(const xmlNode* period)
{
    std::optional<Choice> best;
    for (const xmlNode* set : Children(period, "AdaptationSet"))
        for (const xmlNode* representation : Children(set, "Representation")) {
            if (Kind(set, representation) != "video")
                continue;
            const auto better = [&](const Choice& other) {
                const std::int64_t pixels = Pixels(set, representation);
                const std::int64_t otherPixels = Pixels(other.set, other.representation);
                return pixels != otherPixels
                           ? pixels > otherPixels
                           : Bandwidth(representation) > Bandwidth(other.representation);
            };
            if (!best || better(*best))
                best = Choice{set, representation};
        }
    return best;
}

bool Main(const xmlNode* set)
{
    for (const xmlNode* role : Children(set, "Role"))
        if (Attribute(role, "value").value_or("") == "main")
            return true;
    return false;
}

std::optional<Choice> BestSound(const xmlNode* period)
{
    const xmlNode* chosen = nullptr;
    for (const xmlNode* set : Children(period, "AdaptationSet")) {
        bool sound = false;
        for (const xmlNode* representation : Children(set, "Representation"))
            sound = sound || Kind(set, representation) == "audio";
        if (!sound)
            continue;
        if (!chosen || (Main(set) && !Main(chosen)))
            chosen = set;
    }
    std::optional<Choice> best;
    for (const xmlNode* representation : Children(chosen, "Representation"))
        if (Kind(chosen, representation) == "audio" &&
            (!best || Bandwidth(representation) > Bandwidth(best->representation)))
            best = Choice{chosen, representation};
    return best;
}

// The segments of one representation in one period, added to `media`.
// False when they cannot be told, or are more than any real clip has.
bool AddSegments(const xmlNode* period, const Choice& choice, const std::string& base,
                 double periodSeconds, hls::Media& media)
{
    const std::string address = BaseOf(choice.representation, base);
    const std::string id = Attribute(choice.representation, "id").value_or("");
    const std::int64_t bandwidth = Bandwidth(choice.representation);
    auto tooMany = [&media] { return media.segments.size() >= kMostSegments; };
    auto addMap = [&media](const std::string& uri, std::optional<hls::ByteRange> range) {
        media.maps.push_back({uri, range, -1});
        return static_cast<int>(media.maps.size() - 1);
    };

    Templates templates;
    for (const xmlNode* level : {choice.representation, choice.set, period})
        if (const xmlNode* found = Child(level, "SegmentTemplate"))
            templates.levels.push_back(found);
    const xmlNode* list = nullptr;
    for (const xmlNode* level : {choice.representation, choice.set, period})
        if (!list)
            list = Child(level, "SegmentList");

    if (!templates.levels.empty() && templates.attribute("media")) {
        const std::int64_t timescale =
            std::max<std::int64_t>(1, Number(templates.attribute("timescale"), 1));
        const std::int64_t startNumber = Number(templates.attribute("startNumber"), 1);
        int map = -1;
        if (const auto initialization = templates.attribute("initialization"))
            map = addMap(
                AbsoluteWebAddress(address, Filled(*initialization, id, startNumber, 0, bandwidth)),
                std::nullopt);
        const std::string pattern = *templates.attribute("media");
        std::int64_t number = startNumber;
        auto add = [&](std::int64_t time, std::int64_t duration) {
            hls::Segment segment;
            segment.uri = AbsoluteWebAddress(address, Filled(pattern, id, number, time, bandwidth));
            segment.seconds = static_cast<double>(duration) / static_cast<double>(timescale);
            segment.map = map;
            segment.sequence = static_cast<std::uint64_t>(number);
            ++number;
            media.segments.push_back(std::move(segment));
        };
        if (const xmlNode* timeline = templates.timeline()) {
            std::int64_t time = 0;
            const std::vector<const xmlNode*> entries = Children(timeline, "S");
            const double periodEnd = periodSeconds * static_cast<double>(timescale);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                time = Number(Attribute(entries[i], "t"), time);
                const std::int64_t duration = Number(Attribute(entries[i], "d"), 0);
                std::int64_t repeats = Number(Attribute(entries[i], "r"), 0);
                if (duration <= 0 || time < 0)
                    return false;
                if (repeats < 0) {
                    // Until the next entry's start, or the period's end.
                    const double until =
                        i + 1 < entries.size()
                            ? static_cast<double>(Number(Attribute(entries[i + 1], "t"), INT64_MAX))
                            : periodEnd;
                    repeats =
                        static_cast<std::int64_t>(std::ceil((until - static_cast<double>(time)) /
                                                            static_cast<double>(duration))) -
                        1;
                }
                for (std::int64_t r = 0; r <= repeats; ++r) {
                    if (tooMany())
                        return false;
                    add(time, duration);
                    if (time > INT64_MAX - duration)
                        return false;
                    time += duration;
                }
            }
            return true;
        }
        const std::int64_t duration = Number(templates.attribute("duration"), 0);
        if (duration <= 0 || periodSeconds <= 0)
            return false;
        const double count = std::ceil(periodSeconds * static_cast<double>(timescale) /
                                       static_cast<double>(duration));
        if (count > static_cast<double>(kMostSegments))
            return false;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(count); ++i) {
            add(i * duration, duration);
            // The last one lasts what is left of the period.
            if (i + 1 == static_cast<std::int64_t>(count))
                media.segments.back().seconds = periodSeconds - static_cast<double>(i * duration) /
                                                                    static_cast<double>(timescale);
        }
        return true;
    }

    if (list) {
        const std::int64_t timescale =
            std::max<std::int64_t>(1, Number(Attribute(list, "timescale"), 1));
        const double seconds = static_cast<double>(Number(Attribute(list, "duration"), 0)) /
                               static_cast<double>(timescale);
        int map = -1;
        if (const xmlNode* initialization = Child(list, "Initialization")) {
            const auto source = Attribute(initialization, "sourceURL");
            map = addMap(source ? AbsoluteWebAddress(address, *source) : address,
                         RangeOf(Attribute(initialization, "range")));
        }
        const std::vector<const xmlNode*> urls = Children(list, "SegmentURL");
        for (std::size_t i = 0; i < urls.size(); ++i) {
            if (tooMany())
                return false;
            hls::Segment segment;
            const auto media_ = Attribute(urls[i], "media");
            segment.uri = media_ ? AbsoluteWebAddress(address, *media_) : address;
            segment.range = RangeOf(Attribute(urls[i], "mediaRange"));
            segment.map = map;
            segment.sequence = i;
            // The last one lasts what is left of the period.
            segment.seconds = i + 1 == urls.size() && periodSeconds > 0
                                  ? std::max(0.0, periodSeconds - seconds * static_cast<double>(i))
                                  : seconds;
            media.segments.push_back(std::move(segment));
        }
        return !urls.empty();
    }

    // A single file: its index and initialisation ranges only say where its
    // parts are; the whole file is the representation.
    if (address.empty())
        return false;
    hls::Segment whole;
    whole.uri = address;
    whole.seconds = periodSeconds;
    media.segments.push_back(std::move(whole));
    return true;
}

} // namespace

bool IsManifest(std::string_view text)
{
    const auto root = text.find("<MPD");
    return root != std::string_view::npos && root < 4096;
}

std::optional<double> DurationSeconds(std::string_view text)
{
    const std::string t = TrimmedBlanks(text);
    if (t.size() < 3 || t[0] != 'P')
        return std::nullopt;
    double seconds = 0;
    bool inTime = false;
    std::string number;
    for (std::size_t i = 1; i < t.size(); ++i) {
        const char c = t[i];
        if (c == 'T') {
            inTime = true;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            number += c;
            continue;
        }
        if (number.empty() || number.size() > 30)
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (*end != '\0')
            return std::nullopt;
        number.clear();
        double unit = 0;
        if (!inTime && c == 'Y')
            unit = 365 * 86400.0;
        else if (!inTime && c == 'M')
            unit = 30 * 86400.0;
        else if (!inTime && c == 'W')
            unit = 7 * 86400.0;
        else if (!inTime && c == 'D')
            unit = 86400;
        else if (inTime && c == 'H')
            unit = 3600;
        else if (inTime && c == 'M')
            unit = 60;
        else if (inTime && c == 'S')
            unit = 1;
        else
            return std::nullopt;
        seconds += value * unit;
    }
    if (!number.empty() || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

Reading ReadManifest(std::string_view text, const std::string& base)
{
    Reading reading;
    reading.refusal = Refusal::Unreadable;
    // No manifest declares entities; one that does is refused before the
    // parser could be asked to expand them.
    if (!IsManifest(text) || text.find("<!ENTITY") != std::string_view::npos ||
        text.find("<!DOCTYPE") != std::string_view::npos ||
        text.size() > static_cast<std::size_t>(INT32_MAX))
        return reading;
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), base.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!Is(root, "MPD"))
        return reading;
    if (AsciiLower(Attribute(root, "type").value_or("static")) == "dynamic") {
        reading.refusal = Refusal::Live;
        return reading;
    }
    const std::string rootBase = BaseOf(root, base);
    const double total =
        DurationSeconds(Attribute(root, "mediaPresentationDuration").value_or("")).value_or(0);
    const std::vector<const xmlNode*> periods = Children(root, "Period");
    Track video;
    Track sound;
    bool haveVideo = false;
    bool haveSound = false;
    double start = 0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const xmlNode* period = periods[i];
        start = DurationSeconds(Attribute(period, "start").value_or("")).value_or(start);
        double seconds = DurationSeconds(Attribute(period, "duration").value_or("")).value_or(-1);
        if (seconds < 0 && i + 1 < periods.size())
            if (auto next = DurationSeconds(Attribute(periods[i + 1], "start").value_or("")))
                seconds = *next - start;
        if (seconds < 0)
            seconds = total - start;
        const std::string periodBase = BaseOf(period, rootBase);
        const std::optional<Choice> best = BestVideo(period);
        const std::optional<Choice> bestSound =
            best && HoldsSound(best->set, best->representation) ? std::nullopt : BestSound(period);
        for (const auto& [choice, track, have] :
             {std::tuple{best, &video, &haveVideo}, std::tuple{bestSound, &sound, &haveSound}}) {
            if (!choice)
                continue;
            if (Protected(choice->set) || Protected(choice->representation)) {
                reading.refusal = Refusal::Protected;
                return reading;
            }
            if (!AddSegments(period, *choice, BaseOf(choice->set, periodBase), seconds,
                             track->media))
                return reading;
            if (!*have) {
                track->id = Attribute(choice->representation, "id").value_or("");
                track->bandwidth = Bandwidth(choice->representation);
                const std::int64_t pixels = Pixels(choice->set, choice->representation);
                track->width =
                    pixels > 0
                        ? static_cast<int>(Number(Attribute(choice->representation, "width"),
                                                  Number(Attribute(choice->set, "width"), 0)))
                        : 0;
                track->height =
                    pixels > 0
                        ? static_cast<int>(Number(Attribute(choice->representation, "height"),
                                                  Number(Attribute(choice->set, "height"), 0)))
                        : 0;
                track->language = Attribute(choice->set, "lang").value_or("");
            }
            *have = true;
            track->media.seconds += std::max(0.0, seconds);
        }
        start += std::max(0.0, seconds);
    }
    if (!haveVideo && !haveSound)
        return reading;
    // Subtitles of a single period: each period's text starts its own clock.
    for (const xmlNode* set : periods.size() == 1 ? Children(periods[0], "AdaptationSet")
                                                  : std::vector<const xmlNode*>{}) {
        const std::vector<const xmlNode*> representations = Children(set, "Representation");
        if (representations.empty() || Kind(set, representations[0]) != "text" || Protected(set) ||
            Protected(representations[0]))
            continue;
        TextTrack track;
        const std::string periodBase = BaseOf(periods[0], rootBase);
        const double seconds =
            DurationSeconds(Attribute(periods[0], "duration").value_or("")).value_or(total);
        if (!AddSegments(periods[0], Choice{set, representations[0]}, BaseOf(set, periodBase),
                         seconds, track.media) ||
            track.media.segments.empty())
            continue; // a subtitle that cannot be told never costs the clip
        track.language = Attribute(set, "lang").value_or("");
        if (const xmlNode* label = Child(set, "Label"))
            track.label = Text(label);
        for (const xmlNode* role : Children(set, "Role")) {
            const std::string value = Attribute(role, "value").value_or("");
            track.isDefault = track.isDefault || value == "main";
            track.captions = track.captions || value == "caption";
        }
        const std::string mime = AsciiLower(Attribute(representations[0], "mimeType")
                                                .value_or(Attribute(set, "mimeType").value_or("")));
        track.ttml = mime == "application/ttml+xml";
        reading.subtitles.push_back(std::move(track));
    }
    reading.refusal = Refusal::None;
    reading.seconds = total > 0 ? total : start;
    if (haveVideo)
        reading.video = std::move(video);
    if (haveSound)
        reading.sound = std::move(sound);
    return reading;
}

} // namespace clipvane::dash
