/*
 * Picks output file names. A name is made free in a folder by prefixing a counter, and a title is
 * rewritten into a file name Windows accepts, where the platform follows Windows rules.
 */
#include "core/conversion/outputname.h"

#include "core/base/asciicase.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <array>
#include <string_view>

namespace clipvane {

// `folder` is joined to the name without a separator, so it must end in one. With "clip" plus the
// extension taken, "[1]clip" is tried, then "[2]clip", until a path is free.
std::string UniqueOutputTitle(const std::string& folder, const std::string& title,
                              const std::string& extension)
{
    const auto taken = [&](const std::string& name) {
        std::string path = folder;
        path.append(name).append(extension);
        return platform::FileExists(path);
    };
    if (!taken(title))
        return title;
    for (long n = 1;; ++n) {
        std::string candidate = "[";
        candidate.append(std::to_string(n)).append("]").append(title);
        if (!taken(candidate))
            return candidate;
    }
}

namespace {

bool RefusedByWindows(unsigned char c)
{
    // Refuses control characters and Windows' reserved punctuation. Bytes from 0x80 up, as in
    // UTF-8 names, pass.
    return c < 0x20 ||
           std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether `base` (a name before its first dot, trailing blanks dropped)
// names one of Windows' devices.
bool NamesADevice(std::string base)
{
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    const std::string upper = AsciiUpper(base);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device)
            return true;
    // Checked after trimming: a shorter name cannot be COM or LPT followed by a digit.
    if (base.size() < 4)
        return false;
    const std::string head = upper.substr(0, 3);
    if (head != "COM" && head != "LPT")
        return false;
    const std::string digit = base.substr(3);
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9')
        return true;
    // Windows counts the superscript digits one to three as digits too.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

} // namespace

std::string WindowsFileTitle(const std::string& title)
{
    std::string name = title;
    for (char& c : name)
        if (RefusedByWindows(static_cast<unsigned char>(c)))
            c = '_';
    // Trailing dots and spaces are removed first, and a title made only of those becomes "_".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty())
        return "_";
    const std::size_t dot = name.find('.');
    // A device name gets '_' after it, before any trailing blanks: "con .txt" becomes "con_ .txt",
    // and "COM1" becomes "COM1_".
    if (NamesADevice(name.substr(0, dot))) {
        std::size_t end = dot == std::string::npos ? name.size() : dot;
        while (end > 0 && name[end - 1] == ' ')
            --end;
        name = name.substr(0, end) + '_' + name.substr(end);
    }
    return name;
}

std::string FileTitleOnThisSystem(const std::string& title)
{
    return platform::FileNamesFollowWindowsRules() ? WindowsFileTitle(title) : title;
}

} // namespace clipvane
