#pragma once

#include <string>

namespace clipvane {

// The title under which the clip goes into `folder`: as it is when
// folder + title + extension is free, else "[n]" + title for the smallest
// free n. Only files count as taken, not folders.
std::string UniqueOutputTitle(const std::string& folder, const std::string& title,
                              const std::string& extension = ".AVI");

// The title a file may have on Windows, for a name of title + extension:
// the characters Windows refuses in a name (control characters, \ / : * ?
// " < > |) become "_", trailing dots and blanks are dropped, and a title
// that names a device (CON, PRN, AUX, NUL, COM1 to COM9 and COM with a
// superscript digit, the same of LPT, CONIN$, CONOUT$), alone or before a
// dot, gets "_" after the device's name. An empty title becomes "_".
std::string WindowsFileTitle(const std::string& title);

// The title of a clip's file on this system: Windows' rules on Windows,
// the title itself elsewhere (a Linux name takes any byte but "/" and NUL,
// and the titles never hold those).
std::string FileTitleOnThisSystem(const std::string& title);

} // namespace clipvane
