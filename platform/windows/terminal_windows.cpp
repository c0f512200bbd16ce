#include "platform/terminal.h"
#include "platform/windows/wide.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace clipvane::platform {

bool IsTerminal(std::FILE* stream)
{
    return stream && ::_isatty(::_fileno(stream)) != 0;
}

std::vector<std::string> CommandLineArguments(int argc, char* argv[])
{
    // Windows hands main() the arguments in the ANSI code page, which has
    // no room for most of the world's letters; the wide ones are whole.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(windows::Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void PrepareConsoleOutput()
{
    // The same bytes as on the other systems: UTF-8, lines ended by LF.
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

} // namespace clipvane::platform
