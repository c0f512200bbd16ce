/*
 * Builds the subtitle menu's items: three fixed choices, and an "Only" item for a language list in
 * force, each checked when its choice equals the current one.
 */
#include "core/subtitles/subtitlemenu.h"

namespace clipvane {

std::vector<SubtitleMenuItem> SubtitleMenuItems(const SubtitleChoice& current)
{
    std::vector<SubtitleMenuItem> items = {
        {"&Automatic: the page's own, and your language", {SubtitleChoice::Mode::Automatic, {}}},
        {"A&ll languages", {SubtitleChoice::Mode::All, {}}},
        {"&None", {SubtitleChoice::Mode::None, {}}},
    };
    // Languages are joined with ", ".
    if (current.mode == SubtitleChoice::Mode::Languages && !current.languages.empty()) {
        std::string listed;
        for (const std::string& language : current.languages)
            listed += (listed.empty() ? "" : ", ") + language;
        items.push_back({"&Only " + listed, current});
    }
    for (SubtitleMenuItem& item : items)
        item.checked = item.choice == current;
    return items;
}

} // namespace clipvane
