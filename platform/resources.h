#pragma once

#include <string>
#include <string_view>

namespace clipvane::platform {

// A file the program carries inside itself under `name`, where the system
// keeps such files in its programs (Windows' resources); empty when there is
// none of that name, and on systems whose programs carry none.
std::string_view CarriedResource(const std::string& name);

} // namespace clipvane::platform
