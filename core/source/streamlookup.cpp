/*
 * Cuts the stream id out of a sequence document by plain text search rather than parsing, for
 * example `"streamid":"abc",` yields abc; GetStreamId fetches the document first.
 */
#include "core/source/streamlookup.h"

#include "core/net/webfetch.h"

namespace clipvane {

std::string CutStreamId(std::string_view document)
{
    constexpr std::string_view kMarker = "streamid\":\"";
    const auto marker = document.find(kMarker);
    if (marker == std::string_view::npos)
        return {};
    const std::string_view rest = document.substr(marker + kMarker.size());
    const auto quote = rest.find('"');
    if (quote == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, quote));
}

std::string GetStreamId(const std::string& address, const StopFlag* stop)
{
    return CutStreamId(FetchUrlText(address, stop));
}

} // namespace clipvane
