#pragma once

#include "core/cover/picture.h"
#include "core/net/requestprofile.h"

#include <cstddef>
#include <optional>
#include <string>

namespace clipvane {

struct FetchedCover
{
    std::optional<CoverPicture> picture;
    // Why there is none, as a sentence for the job's report; empty when
    // the page named no picture or the fetch was stopped.
    std::string problem;
};

// What a picture may weigh at most.
inline constexpr std::size_t kMostCoverBytes = std::size_t{10} * 1024 * 1024;

// Fetches the picture at `address` as `request` asks (the clip's own
// request). Left out, with a problem said: an address that is not on the
// web, one that cannot be fetched, a picture over kMostCoverBytes, bytes
// that are no picture of a kind above. Blocks its thread; `stop` ends it.
FetchedCover FetchCover(const std::string& address, const RequestProfile& request,
                        const StopFlag& stop);

} // namespace clipvane
