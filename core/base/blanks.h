#pragma once

#include <string>
#include <string_view>

namespace clipvane {

// Text without the blanks (spaces, tabs, line breaks) at either end.
std::string TrimmedBlanks(std::string_view text);

// Blanks of any kind become one space, and none stand at either end: text
// as a page writes it, wrapped or indented, read as one line.
std::string CollapsedBlanks(std::string_view text);

} // namespace clipvane
