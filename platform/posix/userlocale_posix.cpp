/*
 * Takes the first usable locale variable and turns it into a language tag; for example,
 * LANG=de_DE.UTF-8 becomes de-DE.
 */
#include "platform/userlocale.h"

#include <cstdlib>

namespace clipvane::platform {

std::string UserLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string locale = value;
        // LANGUAGE lists several, the first preferred; the others name one.
        locale = locale.substr(0, locale.find(':'));
        locale = locale.substr(0, locale.find_first_of(".@"));
        // C and POSIX mean that no language was chosen, so the next variable is looked at.
        if (locale.empty() || locale == "C" || locale == "POSIX")
            continue;
        for (char& c : locale)
            if (c == '_')
                c = '-';
        return locale;
    }
    return {};
}

} // namespace clipvane::platform
