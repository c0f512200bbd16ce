#pragma once

#include "core/subtitles/subtitletrack.h"

#include <string>
#include <vector>

namespace clipvane {

// One item of the windows' subtitle menu: its text (with "&" before its
// key), the choice it makes, and whether it is the choice in force.
struct SubtitleMenuItem
{
    std::string text;
    SubtitleChoice choice;
    bool checked = false;
};

// The items both window front ends offer, the current choice checked; a
// list of languages chosen elsewhere (the command line, the settings) is
// offered as it is, so that the menu never loses it.
std::vector<SubtitleMenuItem> SubtitleMenuItems(const SubtitleChoice& current);

// The menu's own title.
inline constexpr const char* kSubtitleMenuTitle = "&Subtitles";

} // namespace clipvane
