#pragma once

#include <optional>
#include <string>

namespace clipvane {

// What a request a playing page made is, as a clip: the kinds a job can
// save; nothing for anything else (scripts, pictures, the segments a
// player fetches once it has read a playlist or a manifest).
enum class PlayedKind
{
    Hls,  // an HLS playlist
    Dash, // a DASH manifest
    File, // a whole media file
};

// Judges one request by its address (any query string aside) and, once it
// has answered, by the type its answer declared (empty before then).
std::optional<PlayedKind> PlayedKindOf(const std::string& address, const std::string& mimeType);

} // namespace clipvane
