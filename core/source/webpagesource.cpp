/*
 * Resolves an arbitrary web page that the video service does not handle into a downloadable media
 * stream. resolveFrom takes the first answer, retries an error answer as a browser would, then
 * looks for media in the page's markup, then in the players it embeds one level deep, and last by
 * playing the page in a browser engine. It fetches the candidates in order until one answers as
 * media. A media answer that is an HLS playlist or a DASH manifest is read by ReadHls or ReadDash
 * into separate video and sound streams plus subtitles; a plain file keeps the length its answer
 * reported. One RequestShare carries cookies through the job's page and media requests.
 */
#include "core/source/webpagesource.h"

#include "core/browser/pageplayer.h"
#include "core/net/weburl.h"
#include "core/source/dashmanifest.h"
#include "core/source/pagemedia.h"
#include "core/source/videopage.h"

#include <algorithm>

namespace clipvane {

namespace {

// The last part of the media's path, without its extension: the title of
// last resort.
std::string FileNameOf(const std::string& address)
{
    // For "/v/My%20Clip.mp4" this gives "My Clip". With no '/' in the path, find_last_of returns
    // npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = PercentDecoded(PathOf(address));
    name = name.substr(name.find_last_of('/') + 1);
    // The dot > 0 test keeps a name such as ".hidden" whole, so it is not erased to nothing.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The hls and dash flags make resolveFrom read the stream through ReadHls or ReadDash; length is
// the size the answer reported.
struct Media
{
    std::string address;
    std::int64_t length = 0;
    bool hls = false;
    bool dash = false;
};

// An answer that is media, as the job takes it on.
Media MediaOf(const FetchedDocument& answer, const std::string& asked)
{
    // An HLS playlist is recognised by a body that starts with #EXTM3U, also after a fixed
    // three-byte prefix, or by a content type that names mpegurl in either of two letter cases.
    const bool playlist = answer.body.rfind("#EXTM3U", 0) == 0 ||
                          answer.body.rfind("\xEF\xBB\xBF#EXTM3U", 0) == 0 ||
                          answer.contentType.find("mpegurl") != std::string::npos ||
                          answer.contentType.find("mpegURL") != std::string::npos;
    const bool manifest =
        answer.contentType.find("dash+xml") != std::string::npos || dash::IsManifest(answer.body);
    // The address reached after redirects is preferred, so later requests go straight to where the
    // media answered.
    return Media{answer.finalAddress.empty() ? asked : answer.finalAddress, answer.length, playlist,
                 manifest};
}

// A DASH manifest's best video and sound, fetched like HLS; or why not.
void ReadDash(const std::string& address, const RequestProfile& request, const StopFlag& stop,
              Resolution& result)
{
    const FetchedDocument manifest = FetchDocument(address, request, &stop, true);
    const std::string at = manifest.finalAddress.empty() ? address : manifest.finalAddress;
    dash::Reading reading = manifest.reached && manifest.status < 400
                                ? dash::ReadManifest(manifest.body, at)
                                : dash::Reading{};
    // Each refusal ends the read with a failure set in result; result.clip.hls is then never set.
    switch (reading.refusal) {
    case dash::Refusal::Live:
        result.failure = ResolveFailure::LiveStream;
        result.message = kLiveStreamMessage;
        return;
    case dash::Refusal::Protected:
        result.failure = ResolveFailure::ProtectedStream;
        result.message = kProtectedMessage;
        return;
    case dash::Refusal::Unreadable:
        result.failure = ResolveFailure::NoVideoLink;
        return;
    case dash::Refusal::None:
        break;
    }
    for (const dash::TextTrack& text : reading.subtitles) {
        // Documents whole, one or several; ranges of a file are none we read.
        if (std::any_of(text.media.segments.begin(), text.media.segments.end(),
                        [](const hls::Segment& segment) { return segment.range.has_value(); }))
            continue;
        // A track of a single segment becomes a File that points at that segment, with its segment
        // list cleared. A longer track stays as Segments, and its address is set to its first
        // segment.
        SubtitleTrack track;
        for (const hls::Segment& segment : text.media.segments)
            track.segments.push_back(segment.uri);
        track.address = track.segments.front();
        const bool whole = track.segments.size() == 1;
        track.form = whole ? SubtitleTrack::Form::File : SubtitleTrack::Form::Segments;
        if (whole)
            track.segments.clear();
        track.language = text.language;
        track.label = text.label;
        track.isDefault = text.isDefault;
        track.captions = text.captions;
        result.clip.subtitles.push_back(std::move(track));
    }
    ResolvedClip::Hls streams;
    // When there is video, sound goes alongside it as a separate stream. A manifest with sound
    // only puts that sound in the video slot, so the clip still has one stream.
    if (reading.video) {
        streams.video = std::move(reading.video->media);
        if (reading.sound)
            streams.sound = std::move(reading.sound->media);
    } else {
        streams.video = std::move(reading.sound->media); // sound alone
    }
    result.clip.hls = std::move(streams);
}

// The first candidate that answers as media, asked the way its player would.
std::optional<Media> FirstMedia(const std::vector<std::string>& candidates,
                                const RequestProfile& request, const StopFlag& stop,
                                std::optional<RequestFailure>& certificateProblem)
{
    // Counts the candidates tried. The loop stops at kMostCandidates even when more remain, and it
    // stops early once the stop flag reads 1.
    std::size_t tried = 0;
    for (const std::string& candidate : candidates) {
        if (tried++ == WebPageSource::kMostCandidates || stop.load() == 1)
            break;
        const FetchedDocument answer = FetchDocument(candidate, request, &stop);
        // Only the first certificate failure is kept, to explain things if no candidate answers;
        // the remaining candidates are still tried.
        if (!answer.reached && answer.failure.certificate && !certificateProblem)
            certificateProblem = answer.failure;
        // A player page or an error page in the place of a film is none.
        if (answer.reached && answer.isMedia)
            return MediaOf(answer, candidate);
    }
    return std::nullopt;
}

} // namespace

// Failures are written into result through refuse, and the function then returns early without
// setting result.clip.hls; resolveFrom checks result.ok() before it uses the clip.
void ReadHls(const std::string& address, const RequestProfile& request, const StopFlag& stop,
             Resolution& result)
{
    auto refuse = [&result](hls::Refusal refusal) {
        switch (refusal) {
        case hls::Refusal::Live:
            result.failure = ResolveFailure::LiveStream;
            result.message = kLiveStreamMessage;
            return;
        case hls::Refusal::Protected:
            result.failure = ResolveFailure::ProtectedStream;
            result.message = kProtectedMessage;
            return;
        case hls::Refusal::Gaps:
            result.failure = ResolveFailure::ProtectedStream;
            result.message = kGapsMessage;
            return;
        // None is listed only so the switch covers every value; no call in this function passes
        // it.
        case hls::Refusal::Unreadable:
        case hls::Refusal::None:
            result.failure = ResolveFailure::NoVideoLink;
            return;
        }
    };
    auto media = [&](const std::string& uri) -> std::optional<hls::Media> {
        const FetchedDocument list = FetchDocument(uri, request, &stop, true);
        const std::string at = list.finalAddress.empty() ? uri : list.finalAddress;
        // A media playlist that is a master again (or itself): no video to be had.
        if (!list.reached || list.status >= 400 || hls::IsMasterPlaylist(list.body)) {
            refuse(hls::Refusal::Unreadable);
            return std::nullopt;
        }
        hls::MediaReading reading = hls::ReadMedia(list.body, at);
        if (reading.refusal != hls::Refusal::None) {
            refuse(reading.refusal);
            return std::nullopt;
        }
        return std::move(reading.media);
    };

    // The first answer must have been reached, have a status below 400 and be a playlist of either
    // kind before anything else is read.
    const FetchedDocument first = FetchDocument(address, request, &stop, true);
    if (!first.reached || first.status >= 400 || !hls::IsPlaylist(first.body)) {
        refuse(hls::Refusal::Unreadable);
        return;
    }
    const std::string at = first.finalAddress.empty() ? address : first.finalAddress;
    ResolvedClip::Hls streams;
    // From a master playlist only the best variant is used: its subtitles, its video playlist and,
    // if it names one, a separate sound rendition. A failure in either media playlist ends the
    // whole read.
    if (hls::IsMasterPlaylist(first.body)) {
        const hls::Master master = hls::ReadMaster(first.body, at);
        const std::optional<std::size_t> best = hls::BestVariant(master);
        if (!best) {
            refuse(hls::Refusal::Unreadable);
            return;
        }
        const hls::Variant& variant = master.variants[*best];
        // Subtitles are recorded before the media playlists are fetched, so they are already in
        // result.clip.subtitles when a later step refuses.
        for (const hls::Rendition* text : hls::SubtitlesOf(master, variant)) {
            SubtitleTrack track;
            track.address = text->uri;
            track.form = SubtitleTrack::Form::HlsPlaylist;
            track.language = text->language;
            track.label = text->name;
            track.captions = text->describesSounds;
            track.isDefault = text->isDefault;
            result.clip.subtitles.push_back(std::move(track));
        }
        std::optional<hls::Media> video = media(variant.uri);
        if (!video)
            return;
        streams.video = std::move(*video);
        if (const hls::Rendition* sound = hls::SoundOf(master, variant)) {
            std::optional<hls::Media> soundMedia = media(sound->uri);
            if (!soundMedia)
                return;
            streams.sound = std::move(*soundMedia);
        }
    } else {
        // A media playlist given directly becomes the video stream, with no separate sound.
        hls::MediaReading reading = hls::ReadMedia(first.body, at);
        if (reading.refusal != hls::Refusal::None) {
            refuse(reading.refusal);
            return;
        }
        streams.video = std::move(reading.media);
    }
    result.clip.hls = std::move(streams);
}

Resolution WebPageSource::resolve(const std::string& pageAddress, ResolutionProgress& progress,
                                  const StopFlag& stop)
{
    auto share = std::make_shared<RequestShare>();
    // The first request is already made as a browser, and it shares its cookie store with
    // everything resolveFrom sends later.
    FetchedDocument first = FetchDocument(pageAddress, BrowserPageRequest(share), &stop);
    // Reported whether or not the page answered; an unreached page ends in resolveFrom.
    progress.connectionChecked();
    return resolveFrom(pageAddress, std::move(first), share, progress, stop);
}

Resolution WebPageSource::resolveFrom(const std::string& pageAddress, FetchedDocument page,
                                      const std::shared_ptr<RequestShare>& share,
                                      ResolutionProgress& progress, const StopFlag& stop)
{
    Resolution result;
    // A site that turns the plain request away may still serve a browser.
    if (page.reached && page.status >= 400) {
        FetchedDocument again = FetchDocument(pageAddress, BrowserPageRequest(share), &stop);
        // The retry replaces the first answer whenever it was reached, even if it also has an
        // error status.
        if (again.reached)
            page = std::move(again);
    }
    if (!page.reached) {
        if (page.failure.certificate) {
            result.failure = ResolveFailure::CertificateRefused;
            result.message = CertificateMessage(pageAddress, page.failure.reason);
            return result;
        }
        // A failure with no certificate problem still reports the lookup as finished, with no
        // title.
        progress.linkLookedUp(std::nullopt);
        result.failure = ResolveFailure::NoVideoLink;
        return result;
    }
    const std::string at = page.finalAddress.empty() ? pageAddress : page.finalAddress;

    std::vector<std::string> candidates;
    std::vector<SubtitleTrack> subtitles; // the page's <track>s, or its player's
    // Picture and date start empty and take the first non-empty values found, through noteFacts,
    // so later findings never overwrite them.
    ResolvedClip::PageFacts facts{{}, {}, at};
    auto noteFacts = [&facts](const PageFindings& found) {
        if (facts.picture.empty())
            facts.picture = found.picture;
        if (facts.date.empty())
            facts.date = found.date;
    };
    std::string title;
    // Media is requested with the page as Referer unless an embedded player supplies the
    // candidates.
    std::string referer = at;
    std::optional<RequestFailure> certificateProblem;
    // The address is the film itself: its answer has said all a second
    // request would.
    std::optional<Media> direct;
    // page.isMedia means the address itself answered as media, so no markup is searched,
    // FirstMedia is skipped and the page is never played.
    if (page.isMedia) {
        direct = MediaOf(page, pageAddress);
    } else if (page.status < 400) {
        const PageFindings found = FindPageMedia(page.body, at, CharsetOf(page.contentType));
        title = found.title;
        candidates = found.media;
        subtitles = found.subtitles;
        noteFacts(found);
        // Nothing on the page itself: the players it embeds, one level deep.
        std::size_t tried = 0;
        for (const std::string& player : found.players) {
            // Stops at the first player that yields candidates, after kMostPlayers attempts, or on
            // stop. A skipped self-embed also counts toward the limit, because tried is
            // incremented first.
            if (!candidates.empty() || tried++ == kMostPlayers || stop.load() == 1)
                break;
            if (player == at || player == pageAddress)
                continue; // a page that embeds itself
            RequestProfile request = BrowserPageRequest(share);
            // Each player is requested with the page as Referer, as it is when it is embedded in
            // the page.
            request.headers.push_back("Referer: " + at);
            const FetchedDocument inner = FetchDocument(player, request, &stop);
            if (!inner.reached && inner.failure.certificate && !certificateProblem)
                certificateProblem = inner.failure;
            if (!inner.reached || inner.status >= 400)
                continue;
            const std::string innerAt = inner.finalAddress.empty() ? player : inner.finalAddress;
            if (inner.isMedia) {
                candidates.push_back(innerAt);
            } else {
                const PageFindings embedded =
                    FindPageMedia(inner.body, innerAt, CharsetOf(inner.contentType));
                // candidates is empty here, so the player's media replace nothing; its title,
                // subtitles and facts only fill gaps the page left.
                candidates = embedded.media;
                if (title.empty())
                    title = embedded.title;
                if (subtitles.empty())
                    subtitles = embedded.subtitles;
                noteFacts(embedded);
            }
            if (!candidates.empty())
                referer = innerAt;
        }
    }

    RequestProfile mediaRequest = BrowserMediaRequest(share, referer);
    std::optional<Media> media =
        direct ? direct : FirstMedia(candidates, mediaRequest, stop, certificateProblem);
    // Nothing in the markup, here or in its players: the page may build its
    // player in its scripts. A browser engine plays it and says what it asked for.
    if (!media && candidates.empty() && !direct && page.status < 400 && stop.load() != 1) {
        progress.pagePlaying();
        PlayedPage played = PlayPage(at, stop);
        switch (played.outcome) {
        case PlayedPage::Outcome::NoEngine:
        case PlayedPage::Outcome::EngineFailed:
            // The markup title is kept even on this failure.
            if (!title.empty())
                result.title = CleanTitle(title);
            result.failure = ResolveFailure::NoBrowserEngine;
            result.message = played.message;
            return result;
        case PlayedPage::Outcome::Stopped:
            result.failure = ResolveFailure::NoVideoLink;
            return result;
        case PlayedPage::Outcome::Played:
            break;
        }
        if (played.protectedPlayback) {
            result.failure = ResolveFailure::ProtectedStream;
            result.message = kProtectedMessage;
            return result;
        }
        const std::string playedAt = played.address.empty() ? at : played.address;
        const PageFindings shown = FindPageMedia(played.document, playedAt, "utf-8");
        if (!shown.title.empty())
            title = shown.title;
        // Subtitles seen after playing are appended to those from the markup, not put in their
        // place.
        subtitles.insert(subtitles.end(), shown.subtitles.begin(), shown.subtitles.end());
        noteFacts(shown);
        // Playlists and manifests first: the files a page fetched may be a
        // player's pieces; then what its document names; then the files.
        std::string mediaReferer = playedAt;
        for (const PlayedMedia& seen : played.media) {
            if (seen.kind != PlayedKind::File) {
                // Only the entry that becomes the first candidate can set mediaReferer, and only
                // if it carries a referer. For example, if the engine's first playlist came with
                // Referer R, R is used for every candidate.
                if (candidates.empty() && !seen.referer.empty())
                    mediaReferer = seen.referer;
                candidates.push_back(seen.address);
            }
        }
        candidates.insert(candidates.end(), shown.media.begin(), shown.media.end());
        for (const PlayedMedia& seen : played.media) {
            if (seen.kind == PlayedKind::File) {
                if (candidates.empty() && !seen.referer.empty())
                    mediaReferer = seen.referer;
                candidates.push_back(seen.address);
            }
        }
        // Asked for as the engine asked: its cookies, its name, its Referer.
        share->addCookieLines(played.cookieLines);
        mediaRequest = BrowserMediaRequest(share, mediaReferer);
        if (!played.userAgent.empty())
            mediaRequest.userAgent = played.userAgent;
        // The same candidate limit applies here, so the engine's playlists and manifests, placed
        // first, are tried before the plain files.
        media = FirstMedia(candidates, mediaRequest, stop, certificateProblem);
    }
    // Last resort: the media file's name without its extension.
    if (title.empty() && media)
        title = FileNameOf(media->address);
    if (!title.empty())
        result.title = CleanTitle(title);
    progress.linkLookedUp(result.title);
    if (!media) {
        if (certificateProblem) {
            result.failure = ResolveFailure::CertificateRefused;
            // Names the first candidate, or the page when there were no candidates.
            result.message = CertificateMessage(candidates.empty() ? at : candidates.front(),
                                                certificateProblem->reason);
            return result;
        }
        result.failure = ResolveFailure::NoVideoLink;
        return result;
    }
    progress.lengthQueryStarting();
    // An address that LooksLikeHls accepts is read as HLS even when its answer did not mark it as
    // a playlist.
    if (media->dash || media->hls || LooksLikeHls(media->address)) {
        if (media->dash)
            ReadDash(media->address, mediaRequest, stop, result);
        else
            ReadHls(media->address, mediaRequest, stop, result);
        if (!result.ok())
            return result;
        result.clip.title = result.title.value_or(FileNameOf(media->address));
        result.clip.streamUrl = media->address;
        result.clip.lengthOptional = true;
        result.clip.request = mediaRequest;
        // Subtitles from the page go before those named by the playlist or manifest.
        result.clip.subtitles.insert(result.clip.subtitles.begin(), subtitles.begin(),
                                     subtitles.end());
        result.clip.page = std::move(facts);
        return result;
    }
    result.clip.title = result.title.value_or(FileNameOf(media->address));
    result.clip.streamUrl = media->address;
    // A reported length that is not positive becomes 0.
    result.clip.expectedSize = media->length > 0 ? media->length : 0;
    result.clip.lengthOptional = true;
    result.clip.request = mediaRequest;
    result.clip.subtitles = std::move(subtitles);
    result.clip.page = std::move(facts);
    return result;
}

} // namespace clipvane
