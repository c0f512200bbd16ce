// The FLV watcher on any bytes in any pieces: a judgement or none, never a
// crash, a read past its input or a leak.
#include "core/download/flvwatcher.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the pieces' size, as a connection would.
    const std::size_t piece = 1 + data[0] % 97;
    clipvane::FlvWatcher watcher;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = piece < size - at ? piece : size - at;
        watcher.take(reinterpret_cast<const char*>(data) + at, n);
    }
    (void)watcher.holdsWhatItDeclares();
    return 0;
}
