// The subtitle readers on any bytes: WebVTT (and SubRip) and TTML cues, then
// their joining and writing, never a crash, a leak or a cue that ends
// before it starts.
#include "core/subtitles/cues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const clipvane::CueReading& reading :
         {clipvane::ReadWebVtt(text), clipvane::ReadTtml(text)}) {
        for (const clipvane::Cue& cue : reading.cues)
            if (cue.endMs < cue.startMs)
                std::abort();
        const std::vector<clipvane::Cue> joined = clipvane::JoinSegments({reading, reading}, 1.4);
        (void)clipvane::WriteSubRip(joined);
        (void)clipvane::WriteWebVtt(joined);
    }
    return 0;
}
