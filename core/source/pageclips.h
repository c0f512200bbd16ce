#pragma once

#include "core/net/internet.h"
#include "core/source/clipsource.h"
#include "core/source/pagemedia.h"

#include <cstddef>
#include <string>
#include <vector>

namespace clipvane {

// What a page holds, for a user to choose from: its clips in the order the
// page names them, each player it embeds followed by the player's own clips
// (one level deep, as a job looks), and the one a job on the page saves.
struct ClipListing
{
    bool read = false;        // the page was read (a film's own address counts)
    bool certificate = false; // not read: a secure site's certificate was not trusted
    std::string message;      // why not, where more can be said than "no video link"
    // Read, but without a clip for a reason of its own: the page plays only
    // in a browser and none could be run, or it asked for protected playback.
    ResolveFailure refusal = ResolveFailure::None;
    std::string title;
    std::vector<PageClip> clips;
    // The clip a job takes: the first the page names in the job's order
    // (Open Graph, twitter, JSON-LD, <video>, scripts), else the first of
    // the first player that has one. clips.size() when there is none.
    std::size_t main = 0;
};

// Reads the page as a job does (a browser's request, redirects followed, a
// refusal asked again) and lists it; nothing is downloaded but pages.
[[nodiscard]] ClipListing ListPageClips(const std::string& pageAddress,
                                        const StopFlag* stop = nullptr);

} // namespace clipvane
