// The DASH manifest reader on any text: its tracks or its refusal, never a
// crash, a leak or a runaway of segments.
#include "core/source/dashmanifest.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const clipvane::dash::Reading reading =
        clipvane::dash::ReadManifest(text, "https://cdn.example/v/manifest.mpd");
    for (const auto* track : {&reading.video, &reading.sound})
        if (*track && (*track)->media.segments.size() > clipvane::dash::kMostSegments)
            __builtin_trap();
    (void)clipvane::dash::DurationSeconds(text);
    return 0;
}
