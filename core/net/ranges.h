#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The rules of asking for a part of a resource and taking what comes back,
// in one place for every transfer of the program.
namespace clipvane {

// A transfer that breaks off, or a piece that does not come, is asked for
// again this many times.
inline constexpr int kTransferRetries = 3;

// The bytes from `first` to `last` (both counted), or to the end.
struct ByteSpan
{
    std::int64_t first = 0;
    std::optional<std::int64_t> last;
};

// "Range: bytes=FIRST-" or "Range: bytes=FIRST-LAST".
std::string RangeHeader(const ByteSpan& span);

// "bytes FIRST-LAST/TOTAL" of a Content-Range; TOTAL is nothing for "*".
struct ContentRange
{
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;
};
std::optional<ContentRange> ContentRangeValue(const std::string& headerText);

// Whether an answer (its status and Content-Range) goes on at `first` of
// the resource: a 206 that says so, for a resource of `total` bytes when
// that is known; or the whole resource, a 200, when the start was asked for.
bool AnswerStartsAt(long status, const std::optional<std::string>& contentRange, std::int64_t first,
                    std::optional<std::int64_t> total = std::nullopt);

} // namespace clipvane
