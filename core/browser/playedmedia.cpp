/*
 * Sorts one request a playing page made into an HLS playlist, a DASH manifest, a whole media file
 * or nothing. The declared type is checked before the path's ending. Segments and subtitle tracks
 * are turned away before the broader video and audio rules can claim them.
 */
#include "core/browser/playedmedia.h"

#include "core/base/asciicase.h"
#include "core/net/weburl.h"

#include <array>
#include <string_view>

namespace clipvane {

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::optional<PlayedKind> PlayedKindOf(const std::string& address, const std::string& mimeType)
{
    // Parameters after ';' are dropped and the rest is lowercased, so "Application/X-MpegURL;
    // charset=utf-8" becomes "application/x-mpegurl", which holds "mpegurl".
    const std::string type = AsciiLower(mimeType.substr(0, mimeType.find(';')));
    if (type.find("mpegurl") != std::string::npos)
        return PlayedKind::Hls;
    if (type == "application/dash+xml")
        return PlayedKind::Dash;
    const std::string path = AsciiLower(PathOf(address));
    if (EndsWith(path, ".m3u8"))
        return PlayedKind::Hls;
    if (EndsWith(path, ".mpd"))
        return PlayedKind::Dash;
    // A player's pieces: never a clip on their own.
    static constexpr std::array<std::string_view, 6> kSegments = {".ts",   ".m4s",  ".m4f",
                                                                  ".cmfv", ".cmfa", ".vtt"};
    // This runs before the "video/" prefix test, so a path ending in ".ts" still yields nothing
    // even when its answer declared video/mp4.
    for (const std::string_view segment : kSegments) {
        if (EndsWith(path, segment))
            return std::nullopt;
    }
    if (type == "video/mp2t" || type == "video/iso.segment" || type == "text/vtt")
        return std::nullopt;
    if (type.rfind("video/", 0) == 0 || type.rfind("audio/", 0) == 0)
        return PlayedKind::File;
    static constexpr std::array<std::string_view, 9> kFiles = {
        ".mp4", ".m4v", ".webm", ".mov", ".mkv", ".flv", ".mp3", ".m4a", ".ogg"};
    for (const std::string_view file : kFiles) {
        if (EndsWith(path, file))
            return PlayedKind::File;
    }
    return std::nullopt;
}

} // namespace clipvane
