/*
 * Gives the POSIX answers: isatty on the stream's descriptor, the arguments taken as given, and
 * nothing to prepare for output.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace clipvane::platform {

bool IsTerminal(std::FILE* stream)
{
    return stream && ::isatty(::fileno(stream)) == 1;
}

std::vector<std::string> CommandLineArguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsoleOutput() {}

} // namespace clipvane::platform
