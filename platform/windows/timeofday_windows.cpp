#include "platform/timeofday.h"
#include "platform/windows/wide.h"

#include <windows.h>

namespace clipvane::platform {

std::string LongTimeOfDay()
{
    // The user's long time format; TIME_FORCE24HOURFORMAT is not asked for,
    // and seconds are always in it unless the user took them out.
    wchar_t text[128] = {};
    const int length = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, text, 128);
    if (length <= 1)
        return {};
    return windows::Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1)));
}

} // namespace clipvane::platform
