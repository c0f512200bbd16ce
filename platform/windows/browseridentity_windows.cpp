#include "platform/browseridentity.h"

namespace clipvane::platform {

// What Chrome and Edge send on every Windows since 10, whatever the
// program's own bitness: a different token would single the program out.
const char* BrowserSystemToken()
{
    return "Windows NT 10.0; Win64; x64";
}

} // namespace clipvane::platform
