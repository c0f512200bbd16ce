/*
 * Turns a video service page into a downloadable clip through a chain of lookups. The page yields
 * a clip id, the sequence address yields a stream id, the playlist address yields the flv link,
 * and a length query sizes that link. resolve probes the maker host and fetches the page, then
 * hands over to resolveWithPage. resolveWithPage runs the rest of the chain and can be given other
 * hosts for a single page.
 */
#include "core/source/videoservice.h"

#include "core/base/error.h"
#include "core/net/webfetch.h"
#include "core/source/streamlookup.h"
#include "core/source/videopage.h"

#include <utility>

namespace clipvane {

VideoService::VideoService(ServiceHosts hosts) : m_hosts(std::move(hosts)) {}

Resolution VideoService::resolve(const std::string& pageAddress, ResolutionProgress& progress,
                                 const StopFlag& stop)
{
    Resolution result;
    if (!CheckConnection(ProbeAddress(m_hosts), &stop)) {
        result.failure = ResolveFailure::NoConnection;
        return result;
    }
    progress.connectionChecked();
    std::optional<std::string> page;
    if (!pageAddress.empty())
        page = FetchUrlText(pageAddress, &stop);
    return resolveWithPage(page, progress, stop);
}

Resolution VideoService::resolveWithPage(const std::optional<std::string>& pageBody,
                                         ResolutionProgress& progress, const StopFlag& stop,
                                         const ServiceHosts* hostsForPage)
{
    // hostsForPage overrides m_hosts for this call only; m_hosts itself is never changed.
    const ServiceHosts& hosts = hostsForPage ? *hostsForPage : m_hosts;
    Resolution result;
    std::string flv;
    try {
        std::string clipId;
        // With no page body there is no clip id, so neither lookup runs and the call ends as
        // NoVideoLink with no title.
        if (pageBody) {
            const ScrapedPage page = ScrapePage(*pageBody, LongTimeOfDay());
            result.title = page.title;
            clipId = page.clipId;
        }
        const std::string streamId =
            clipId.empty() ? std::string() : GetStreamId(SequenceAddress(hosts, clipId), &stop);
        if (!streamId.empty())
            flv = ResolveFlvUrl(m_playlist, PlaylistAddress(hosts, streamId), &stop);
    } catch (const Error& e) {
        // Only the playlist raises: a document the parser rejects.
        result.failure = ResolveFailure::PlaylistUnreadable;
        result.message = e.what();
        return result;
    }
    // Reported before the flv link is checked, so progress is told of the title even when the call
    // goes on to fail.
    progress.linkLookedUp(result.title);
    if (flv.empty()) {
        result.failure = ResolveFailure::NoVideoLink;
        return result;
    }

    progress.lengthQueryStarting();
    result.clip.streamUrl = flv;
    result.clip.title = result.title.value_or(std::string());
    result.clip.expectedSize = GetContentLength(flv, &stop);
    // A zero length is a failure, but the clip is left filled in, so the caller still has the link
    // and the title.
    if (result.clip.expectedSize == 0)
        result.failure = ResolveFailure::NoLength;
    return result;
}

} // namespace clipvane
