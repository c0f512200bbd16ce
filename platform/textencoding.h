#pragma once

#include "platform/result.h"

#include <string>

namespace clipvane::platform {

// Text in a named character encoding (as documents declare it: "Shift_JIS",
// "EUC-KR", "windows-1251", "GBK", "Big5", "KOI8-R"...) as UTF-8, through
// the system's own converters (iconv here, the code pages on Windows).
// Fails for an encoding the system does not know and for bytes that are
// not text in it.
Result<std::string> DecodeText(const std::string& bytes, const std::string& encoding);

} // namespace clipvane::platform
