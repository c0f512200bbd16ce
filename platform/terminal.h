#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace clipvane::platform {

// Whether `stream` is connected to a terminal (rather than a file or a pipe).
bool IsTerminal(std::FILE* stream);

// The program's arguments after its name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);

// Makes standard output and error take UTF-8 text as bytes, lines ended by
// LF, on every system.
void PrepareConsoleOutput();

} // namespace clipvane::platform
