/*
 * Gives the fixed system part of the browser identity string on this platform.
 */
#include "platform/browseridentity.h"

namespace clipvane::platform {

const char* BrowserSystemToken()
{
    return "X11; Linux x86_64";
}

} // namespace clipvane::platform
