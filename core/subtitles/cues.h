#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

// One cue of a subtitle track: when it shows, and its text, lines apart by
// "\n", styling taken out.
struct Cue
{
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;

    bool operator==(const Cue&) const = default;
};

// A subtitle document read: its cues in order, what could not be read, and
// where an HLS segment places its times (X-TIMESTAMP-MAP), when it says.
struct CueReading
{
    bool recognised = false; // it was the kind of document it was read as
    std::vector<Cue> cues;
    int skipped = 0; // cues that did not parse
    // X-TIMESTAMP-MAP: the stream time (90 kHz) that the local time maps to.
    bool mapped = false;
    std::int64_t mapMpegTs = 0;
    std::int64_t mapLocalMs = 0;
};

// WebVTT (and SubRip, whose cues read the same way once numbered lines are
// passed over). Tags (<b>, <c.x>, <v Name>) and the cue settings are
// dropped; entities decoded; a cue whose times do not parse is skipped.
CueReading ReadWebVtt(std::string_view text);

// TTML (and its DFXP and IMSC forms): each <p> with begin and end (or dur),
// <br/> as a line break, nested <span> text kept.
CueReading ReadTtml(std::string_view text);

// The cues of the segments of one track, in order, placed against the
// video: each segment's times moved by its X-TIMESTAMP-MAP so that the
// video's first timestamp (`videoStartSeconds`, as ffprobe reports it for
// the stream) is zero. A cue that spans a segment border comes in both:
// it is kept once.
std::vector<Cue> JoinSegments(const std::vector<CueReading>& segments, double videoStartSeconds);

// The cues as a SubRip document (UTF-8, CR LF line ends as players expect).
std::string WriteSubRip(const std::vector<Cue>& cues);
// The cues as a WebVTT document.
std::string WriteWebVtt(const std::vector<Cue>& cues);

} // namespace clipvane
