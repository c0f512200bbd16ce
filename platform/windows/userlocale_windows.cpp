/*
 * Gives the user's default Windows locale name as UTF-8, or empty when there is none; the count
 * returned includes the terminating null, hence length - 1.
 */
#include "platform/userlocale.h"
#include "platform/windows/wide.h"

#include <windows.h>

namespace clipvane::platform {

std::string UserLanguage()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    return length > 1 ? windows::Narrow(std::wstring_view(name, length - 1)) : std::string();
}

} // namespace clipvane::platform
