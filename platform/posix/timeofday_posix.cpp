/*
 * Formats the current local time with the user's LC_TIME time format, with zone fields removed,
 * and falls back to hours, minutes and seconds when that format shows no seconds.
 */
#include "platform/timeofday.h"

#include <array>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace clipvane::platform {

std::string LongTimeOfDay()
{
    // The user's own time format, from the environment's locale, without
    // touching the process's locale.
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // If the locale the environment names cannot be loaded, the C locale's time format is used
    // instead.
    if (!user)
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    std::string format = user ? ::nl_langinfo_l(T_FMT, user) : "";
    // A time of day has no time zone.
    for (const char* zone : {" %Z", "%Z", " %z", "%z"})
        for (auto at = format.find(zone); at != std::string::npos; at = format.find(zone))
            format.erase(at, std::string(zone).size());
    // %T and %r both include seconds, so either one keeps the user's format; a format of %H:%M,
    // for example, is replaced by %H:%M:%S.
    const bool seconds = format.find("%S") != std::string::npos ||
                         format.find("%T") != std::string::npos ||
                         format.find("%r") != std::string::npos;
    if (!seconds)
        format = "%H:%M:%S";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 128> text{};
    const std::size_t length =
        user ? ::strftime_l(text.data(), text.size(), format.c_str(), &local, user)
             : std::strftime(text.data(), text.size(), format.c_str(), &local);
    if (user)
        ::freelocale(user);
    // strftime returns 0 when the result does not fit in 128 bytes, which gives an empty string.
    return std::string(text.data(), length);
}

} // namespace clipvane::platform
