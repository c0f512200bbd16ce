#pragma once

// The Windows bodies' own helpers: text is UTF-8 everywhere in the program
// and becomes UTF-16 only at the call into Windows.
#include "platform/result.h"

#include <string>
#include <string_view>

namespace clipvane::platform::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path for a ...W call: separators turned into backslashes and, for a long
// absolute path, the "\\?\" form that lifts the 260-character limit.
std::wstring WidePath(const std::string& path);
// A path Windows gave, as the program keeps paths: UTF-8 with "/".
std::string ProgramPath(std::wstring_view path);

// Whether `path` (a WidePath) is a symbolic link or a junction: a name that
// leads somewhere else, never written through. Other reparse points (a
// mounted file system, a file kept in the cloud) are what they seem.
bool IsLink(const std::wstring& path);

// The system's sentence for a Windows error code, without its line end.
std::string SystemText(unsigned long code);
// The C library's error number nearest to a Windows error code, so that
// callers can tell a full disk or a missing file on every system alike.
int ErrorNumberOf(unsigned long code);
// A failure from a Windows error code: its sentence and its error number.
Failure SystemFailure(unsigned long code);

} // namespace clipvane::platform::windows
