#pragma once

#include <string>

namespace clipvane::platform {

// The time of day now, in the user's long time format without a time zone
// (seconds always shown): what a title made of the time reads.
std::string LongTimeOfDay();

} // namespace clipvane::platform
