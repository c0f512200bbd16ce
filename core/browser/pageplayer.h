#pragma once

#include "core/browser/playedmedia.h"
#include "core/net/requestprofile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace clipvane {

// A media request a playing page made, and how the engine made it.
struct PlayedMedia
{
    std::string address;
    PlayedKind kind = PlayedKind::File;
    std::string referer; // the page or frame that asked for it; empty when none was sent
};

// What a page showed once a browser engine had run its scripts.
struct PlayedPage
{
    enum class Outcome
    {
        Played,       // the page was loaded and watched (it may hold nothing)
        NoEngine,     // no engine is installed; see message
        EngineFailed, // the engine would not start or broke off; see message
        Stopped,      // the stop flag was set
    };
    Outcome outcome = Outcome::Played;
    std::string message;
    std::string address; // where the page ended up, redirects followed
    // The main frame's document as its scripts left it, for the page reader.
    std::string document;
    // HLS playlists, DASH manifests and media files it asked for, in order.
    std::vector<PlayedMedia> media;
    // It asked for protected playback (Encrypted Media Extensions).
    bool protectedPlayback = false;
    std::string userAgent; // as the engine sent it
    // The cookies the page was given, in the Netscape cookie-file form.
    std::vector<std::string> cookieLines;
    // Milliseconds from the engine's start: it answered, the first clip was
    // seen, the page was done with (-1: never).
    struct Milestones
    {
        double engineReady = -1;
        double firstMedia = -1;
        double pageDone = -1;
    };
    Milestones milestones;
};

// The bounds of one page's playing.
struct PlayBounds
{
    int mostMilliseconds = 15000;
    // Once a clip was seen, the page is done after this long without a request.
    int quietMilliseconds = 700;
    // With nothing seen, a loaded page is done after this long without one.
    int idleMilliseconds = 2500;
    // The bytes the page may bring in, all its requests together.
    std::int64_t mostBytes = std::int64_t{256} * 1024 * 1024;
};

// The engine's program: what CLIPVANE_BROWSER names (a path, or "none"
// for none at all), else the first of the system's usual places that
// exists; empty when there is none.
std::string FindBrowserEngine();

// Loads `address` (http or https) in a fresh headless engine with a profile
// of its own, scripts on, sound muted and autoplay allowed, and watches what
// the page and its frames request until it has shown a clip and gone quiet,
// or the bounds are reached. Blocks its thread; the stop flag ends it, and
// the engine, at once. The engine and its profile are gone when it returns.
PlayedPage PlayPage(const std::string& address, const StopFlag& stop,
                    const PlayBounds& bounds = {});

} // namespace clipvane
