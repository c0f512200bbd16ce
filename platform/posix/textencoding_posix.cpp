#include "platform/textencoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace clipvane::platform {

Result<std::string> DecodeText(const std::string& bytes, const std::string& encoding)
{
    const iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
    // iconv_open says "no" with the all-ones handle.
    if (reinterpret_cast<std::intptr_t>(converter) == -1)
        return Failure{"Unsupported encoding " + encoding, EINVAL};
    std::string text;
    std::string input = bytes;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char chunk[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(chunk, sizeof chunk - outLeft);
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false; // a byte that is no character, or a character cut at the end
            break;
        }
    }
    ::iconv_close(converter);
    if (!ok)
        return Failure{"The text is not " + encoding, EILSEQ};
    return text;
}

} // namespace clipvane::platform
