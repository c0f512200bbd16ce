#pragma once

#include <string>

namespace clipvane {

// The title under which the clip goes into `folder`: as it is when
// folder + title + extension is free, else "[n]" + title for the smallest
// free n. Only files count as taken, not folders.
std::string UniqueOutputTitle(const std::string& folder, const std::string& title,
                              const std::string& extension = ".AVI");

} // namespace clipvane
