#pragma once

#include <string_view>

namespace clipvane {

// Takes a track of a segmented download as its file receives it, in the
// file's order, on the download's thread: what lets a conversion read the
// stream while it comes. It never makes the download wait.
class TrackFeed
{
public:
    virtual ~TrackFeed() = default;
    // The next piece of the track: an initialisation section or a segment.
    virtual void take(std::string_view bytes, bool initialisation) = 0;
    // No more comes: the track is whole, or the download stopped short.
    virtual void finish(bool whole) = 0;
};

} // namespace clipvane
