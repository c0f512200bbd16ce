/*
 * Builds the Range line that asks for part of a resource, reads a Content-Range value strictly,
 * and judges whether an answer goes on at the wanted offset. AnswerStartsAt leans on
 * ContentRangeValue, so every form that parser refuses also makes an answer count as not starting
 * where asked.
 */
#include "core/net/ranges.h"

#include "core/base/strtoint.h"

namespace clipvane {

std::string RangeHeader(const ByteSpan& span)
{
    // With first 100 and no last this gives "Range: bytes=100-"; with last 199, "Range:
    // bytes=100-199", 100 bytes since both ends count.
    std::string header = "Range: bytes=" + std::to_string(span.first) + "-";
    if (span.last)
        header += std::to_string(*span.last);
    return header;
}

std::optional<ContentRange> ContentRangeValue(const std::string& headerText)
{
    // Plain digits only: no blanks or signs inside a range.
    auto number = [](const std::string& digits) -> std::optional<std::int64_t> {
        // At most 18 digits keeps the number below 10^18, inside int64, whatever DecimalValue does
        // with more; an empty part such as in "bytes -5/10" fails here.
        if (digits.empty() || digits.size() > 18 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return DecimalValue(digits);
    };
    const std::string prefix = "bytes ";
    if (headerText.rfind(prefix, 0) != 0)
        return std::nullopt;
    const auto dash = headerText.find('-', prefix.size());
    const auto slash = headerText.find('/', prefix.size());
    if (dash == std::string::npos || slash == std::string::npos || dash > slash)
        return std::nullopt;
    const auto first = number(headerText.substr(prefix.size(), dash - prefix.size()));
    const auto last = number(headerText.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    const std::string total = headerText.substr(slash + 1);
    if (total != "*") {
        range.total = number(total);
        // The total must exceed last: "bytes 0-99/100" passes, "bytes 0-100/100" does not.
        if (!range.total || *range.total <= *last)
            return std::nullopt;
    }
    return range;
}

bool AnswerStartsAt(long status, const std::optional<std::string>& contentRange, std::int64_t first,
                    std::optional<std::int64_t> total)
{
    // A 200 carries the resource from byte 0, so it only answers a request that began there; a
    // server that ignored a Range asking for byte 500 gives false.
    if (status == 200)
        return first == 0;
    if (status != 206 || !contentRange)
        return false;
    const std::optional<ContentRange> range = ContentRangeValue(*contentRange);
    // Totals are compared only when both sides know one. With first 500 and total 1000, "bytes
    // 500-999/1000" gives true and "bytes 0-999/1000" false.
    return range && range->first == first && (!total || !range->total || *range->total == total);
}

} // namespace clipvane
