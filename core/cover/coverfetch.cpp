/*
 * Fetches a clip's cover picture and turns every way it can fail into a report sentence. It
 * checks, in order: the address is on the web, the fetch succeeded, the size is within bounds, and
 * the bytes are a known picture kind. A stopped fetch returns nothing and no problem.
 */
#include "core/cover/coverfetch.h"

#include "core/net/webfetch.h"
#include "core/net/weburl.h"

namespace clipvane {

FetchedCover FetchCover(const std::string& address, const RequestProfile& request,
                        const StopFlag& stop)
{
    FetchedCover fetched;
    if (address.empty())
        return fetched;
    auto leftOut = [&fetched](const char* why) {
        fetched.problem = std::string("The page's picture is left out: ") + why + ".";
        return fetched;
    };
    // An address that AbsoluteWebAddress cannot resolve to a web address gives an empty result.
    if (AbsoluteWebAddress(address, address).empty())
        return leftOut("it is not on the web");
    const FetchedDocument document = FetchDocument(address, request, &stop, true);
    // A stop leaves problem empty, so nothing is reported for a fetch the user ended.
    if (stop.load() == 1)
        return fetched;
    if (!document.reached || document.status >= 400)
        return leftOut("it could not be fetched");
    // (A body beyond the fetch's own bound comes back empty.)
    if (document.body.size() > kMostCoverBytes ||
        document.length > static_cast<std::int64_t>(kMostCoverBytes))
        return leftOut("it is larger than 10 MB");
    if (document.body.empty())
        return leftOut("it could not be fetched");
    const std::optional<PictureKind> kind = PictureKindOf(document.body);
    if (!kind)
        return leftOut("what the address holds is no JPEG, PNG or WebP picture");
    fetched.picture = CoverPicture{*kind, document.body};
    return fetched;
}

} // namespace clipvane
