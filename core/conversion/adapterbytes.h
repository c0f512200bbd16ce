#pragma once

#include <string_view>

namespace clipvane {

// The converter adapter built for this system, carried inside the program as
// the converter always was, to be written into the tool folder.
std::string_view AdapterBytes();

} // namespace clipvane
