/*
 * Lists the clips a page offers by fetching it with a browser-like request and a cookie share of
 * its own, asking once more after an HTTP error. A media answer becomes the only clip; otherwise
 * the markup's clips are listed, each embedded player is fetched and its own clips follow it, and
 * the main clip is chosen. When no clip is chosen, AddPlayedClips runs the page in a browser
 * engine and adds what it saw. Addresses are kept unique throughout, and the stop flag is checked
 * before each player and before the browser run.
 */
#include "core/source/pageclips.h"

#include "core/browser/pageplayer.h"
#include "core/net/webfetch.h"
#include "core/source/webpagesource.h"

#include <algorithm>

namespace clipvane {

namespace {

// HLS is checked first: a content type containing "mpegurl", a body that begins with "#EXTM3U", or
// an address LooksLikeHls accepts. Then DASH: "dash" in the type or "<MPD" anywhere in the body.
// Anything else is a file. The type is searched with case, as given.
PageClip::Kind kindOfAnswer(const FetchedDocument& answer, const std::string& address)
{
    const std::string type = answer.contentType;
    if (type.find("mpegurl") != std::string::npos || answer.body.rfind("#EXTM3U", 0) == 0 ||
        LooksLikeHls(address))
        return PageClip::Kind::Hls;
    if (type.find("dash") != std::string::npos || answer.body.find("<MPD") != std::string::npos)
        return PageClip::Kind::Dash;
    return PageClip::Kind::File;
}

// The clips a browser engine saw the page ask for or show, when its markup
// named none: playlists and manifests, what its document names, then files.
void AddPlayedClips(ClipListing& listing, const std::string& at, const StopFlag* stop)
{
    // A flag of 0 never asks to stop; PlayPage is handed it when the caller gave no flag.
    const StopFlag never{0};
    const PlayedPage played = PlayPage(at, stop ? *stop : never);
    if (played.outcome != PlayedPage::Outcome::Played) {
        listing.message = played.message;
        // A stop keeps the message but sets no refusal; any other failure to play counts as no
        // browser engine.
        if (played.outcome != PlayedPage::Outcome::Stopped)
            listing.refusal = ResolveFailure::NoBrowserEngine;
        return;
    }
    if (played.protectedPlayback) {
        listing.message = kProtectedMessage;
        listing.refusal = ResolveFailure::ProtectedStream;
        return;
    }
    const std::string playedAt = played.address.empty() ? at : played.address;
    const PageFindings shown = FindPageMedia(played.document, playedAt, "utf-8");
    if (!shown.title.empty())
        listing.title = shown.title;
    // Skips an address already listed and any player, so players the browser saw are not followed;
    // each clip added is marked as coming from the browser.
    auto add = [&listing](PageClip clip) {
        const bool listed =
            std::any_of(listing.clips.begin(), listing.clips.end(),
                        [&](const PageClip& c) { return c.address == clip.address; });
        if (!listed && clip.kind != PageClip::Kind::Player) {
            clip.from = "browser";
            listing.clips.push_back(std::move(clip));
        }
    };
    auto clipOf = [](const PlayedMedia& seen) {
        PageClip clip;
        clip.address = seen.address;
        clip.kind = seen.kind == PlayedKind::Hls    ? PageClip::Kind::Hls
                    : seen.kind == PlayedKind::Dash ? PageClip::Kind::Dash
                                                    : PageClip::Kind::File;
        return clip;
    };
    // Playlists and manifests the browser saw are added first, then the document's clips, then
    // plain files; main points at the first new one.
    const std::size_t first = listing.clips.size();
    for (const PlayedMedia& seen : played.media) {
        if (seen.kind != PlayedKind::File)
            add(clipOf(seen));
    }
    for (const PageClip& clip : shown.clips)
        add(clip);
    for (const PlayedMedia& seen : played.media) {
        if (seen.kind == PlayedKind::File)
            add(clipOf(seen));
    }
    // For example, with 3 clips from the markup and 2 added here, main is 3; with none added, main
    // equals clips.size(), meaning none.
    listing.main = listing.clips.size() > first ? first : listing.clips.size();
}

} // namespace

ClipListing ListPageClips(const std::string& pageAddress, const StopFlag* stop)
{
    ClipListing listing;
    // Shared by the page, its second try and its players, so cookies set by one reach the others,
    // but not other listings.
    auto share = std::make_shared<RequestShare>();
    FetchedDocument page = FetchDocument(pageAddress, BrowserPageRequest(share), stop);
    // The second answer replaces the first only if it was reached, even when its status is still
    // 400 or above.
    if (page.reached && page.status >= 400) {
        FetchedDocument again = FetchDocument(pageAddress, BrowserPageRequest(share), stop);
        if (again.reached)
            page = std::move(again);
    }
    listing.main = 0;
    if (!page.reached) {
        listing.certificate = page.failure.certificate;
        listing.message = page.failure.certificate
                              ? CertificateMessage(pageAddress, page.failure.reason)
                              : UnreachableMessage(pageAddress, page.failure).value_or("");
        return listing;
    }
    // An error page that was reached: read stays false and no message is set.
    if (page.status >= 400)
        return listing;
    listing.read = true;
    const std::string at = page.finalAddress.empty() ? pageAddress : page.finalAddress;
    if (page.isMedia) {
        PageClip clip;
        clip.address = at;
        clip.kind = kindOfAnswer(page, at);
        clip.from = "address";
        clip.type = page.contentType;
        listing.clips.push_back(clip);
        return listing;
    }

    const PageFindings found = FindPageMedia(page.body, at, CharsetOf(page.contentType));
    listing.title = found.title;
    const std::string mainAddress = found.media.empty() ? std::string() : found.media.front();
    std::size_t players = 0;
    std::size_t firstEmbedded = 0;
    bool embeddedSeen = false;
    for (const PageClip& clip : found.clips) {
        listing.clips.push_back(clip);
        // Only player clips are fetched; a player at the page's own address is not, nor is any
        // once the stop flag is raised.
        if (clip.kind != PageClip::Kind::Player || players++ == WebPageSource::kMostPlayers ||
            clip.address == at || (stop && stop->load() == 1))
            continue;
        RequestProfile request = BrowserPageRequest(share);
        // The player is asked for with the page as its referrer.
        request.headers.push_back("Referer: " + at);
        const FetchedDocument inner = FetchDocument(clip.address, request, stop);
        if (!inner.reached || inner.status >= 400)
            continue;
        const std::string innerAt = inner.finalAddress.empty() ? clip.address : inner.finalAddress;
        std::vector<PageClip> own;
        if (inner.isMedia) {
            PageClip media;
            media.address = innerAt;
            media.kind = kindOfAnswer(inner, innerAt);
            media.type = inner.contentType;
            own.push_back(media);
        } else {
            PageFindings embedded =
                FindPageMedia(inner.body, innerAt, CharsetOf(inner.contentType));
            own = std::move(embedded.clips);
            if (listing.title.empty())
                listing.title = embedded.title;
        }
        for (PageClip& inside : own) {
            const bool listed =
                std::any_of(listing.clips.begin(), listing.clips.end(),
                            [&](const PageClip& c) { return c.address == inside.address; });
            // Players found inside a player are not followed, and an address already listed is
            // dropped.
            if (inside.kind == PageClip::Kind::Player || listed)
                continue; // one level deep, as a job looks; each clip once
            inside.from = "embed";
            // Remembers where the first clip found inside any player landed.
            if (!embeddedSeen) {
                embeddedSeen = true;
                firstEmbedded = listing.clips.size();
            }
            listing.clips.push_back(std::move(inside));
        }
    }
    // The main clip is the listed one at the first address in found.media; else the first clip
    // from inside a player; else none, as clips.size().
    const auto named = std::find_if(listing.clips.begin(), listing.clips.end(),
                                    [&](const PageClip& c) { return c.address == mainAddress; });
    if (!mainAddress.empty() && named != listing.clips.end())
        listing.main = static_cast<std::size_t>(named - listing.clips.begin());
    else if (embeddedSeen)
        listing.main = firstEmbedded;
    else
        listing.main = listing.clips.size();
    // Nothing a job could save in the markup: what the page plays in a browser.
    if (listing.main == listing.clips.size() && !(stop && stop->load() == 1))
        AddPlayedClips(listing, at, stop);
    return listing;
}

} // namespace clipvane
