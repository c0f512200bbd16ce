#pragma once

#include "core/source/hlsplaylist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// MPEG-DASH manifests (MPD) as far as a finished video needs them: the
// periods in order, each adaptation set's representations, and their
// segments however they are addressed (a single file by BaseURL with
// SegmentBase, SegmentList with ranges, SegmentTemplate with a duration or a
// SegmentTimeline), read into the segment model the HLS download fetches.
namespace clipvane::dash {

// One representation chosen to be fetched, joined across the periods.
struct Track
{
    std::string id;
    std::int64_t bandwidth = 0;
    int width = 0;
    int height = 0;
    std::string language;
    hls::Media media; // its initialisation sections and segments, absolute
};

// A text set: its documents (one file, or segments), as declared.
struct TextTrack
{
    std::string language;
    std::string label;
    bool isDefault = false; // Role "main"
    bool captions = false;  // Role "caption"
    bool ttml = false;      // TTML; else WebVTT
    hls::Media media;
};

enum class Refusal
{
    None,
    Live,       // type="dynamic": not finished
    Protected,  // ContentProtection on what would be fetched
    Unreadable, // not a manifest, nothing to fetch, or more than any real one holds
};

struct Reading
{
    Refusal refusal = Refusal::None;
    // The best video (the most pixels, then the highest bandwidth; with its
    // sound when the two are muxed), and the best separate sound: the set
    // marked main, else the first, at its highest bandwidth.
    std::optional<Track> video;
    std::optional<Track> sound;
    // Its WebVTT and TTML text sets (of a manifest of one period).
    std::vector<TextTrack> subtitles;
    double seconds = 0;
};

// Whether the text is a DASH manifest (its root element is MPD).
bool IsManifest(std::string_view text);

// `base` is the manifest's own (final) address, for its relative BaseURLs.
Reading ReadManifest(std::string_view text, const std::string& base);

// An ISO 8601 duration ("PT1H2M3.5S", "P1DT2H") in seconds; nothing when
// it is no such duration.
std::optional<double> DurationSeconds(std::string_view text);

// Segments a track may hold at most: more than any real clip has.
inline constexpr std::size_t kMostSegments = 200000;

} // namespace clipvane::dash
