#pragma once

#include <string>

namespace clipvane::platform {

// The language this user reads, as BCP 47 writes it ("de-DE", "en"): from
// the locale on Linux (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from the
// user's own locale on Windows; empty when the system says none.
std::string UserLanguage();

} // namespace clipvane::platform
