#pragma once

#include "core/net/requestprofile.h"
#include "core/subtitles/cues.h"
#include "core/subtitles/subtitletrack.h"

#include <cstddef>
#include <string>
#include <vector>

namespace clipvane {

// The cues of one chosen track as they came: one reading a document (or a
// segment), not yet placed against the video.
struct FetchedSubtitle
{
    SubtitleTrack track;
    std::vector<CueReading> parts;
    // Whether the parts are segments placed by their X-TIMESTAMP-MAP (HLS).
    bool mapped = false;
};

struct FetchedSubtitles
{
    std::vector<FetchedSubtitle> tracks;
    // What was left out and why, a sentence each, for the job's report.
    std::vector<std::string> problems;
};

// What a track may bring in at most, all its documents together.
inline constexpr std::size_t kMostSubtitleBytes = std::size_t{5} * 1024 * 1024;

// Fetches the documents of `tracks` as `request` asks (the clip's own
// request: its cookies and Referer). A track that cannot be had (not
// found, too large, not subtitles, no cue readable, not a web address) is
// left out with a problem said; the others are kept. Blocks its thread;
// the stop flag ends it.
FetchedSubtitles FetchSubtitles(const std::vector<SubtitleTrack>& tracks,
                                const RequestProfile& request, const StopFlag& stop);

// The track's cues placed against the video, whose first timestamp is
// `videoStartSeconds` (as ffprobe reports it; unknown: -1, and the first
// segment's own start is taken for it).
std::vector<Cue> PlacedCues(const FetchedSubtitle& subtitle, double videoStartSeconds);

// The file name a subtitle takes beside a saved clip: "Title.en.srt", and
// "Title.en.cc.srt" for captions; a language that is no language is "und".
std::string SubtitleFileName(const std::string& clipFileName, const SubtitleTrack& track,
                             const std::string& extension);

} // namespace clipvane
