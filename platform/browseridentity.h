#pragma once

namespace clipvane::platform {

// The part of a browser's User-Agent that names the system it runs on, as
// today's common browser sends it here: sites shape their pages by it.
const char* BrowserSystemToken();

} // namespace clipvane::platform
