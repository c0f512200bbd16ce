#pragma once

#include "platform/loopexecutor.h"

#include <functional>
#include <string>
#include <vector>

// The world of the tests below the windows, on every system: the loop that
// owns what they build, scratch folders, files. Nothing here knows a
// toolkit, so these tests run in the Windows suite too.
namespace clipvane::test {

// The executor of the test's own thread: the loop that RunUntil runs.
LoopExecutor& CoreLoop();

// Runs the loop until `condition` holds or `milliseconds` have passed;
// whether it holds.
bool RunUntil(const std::function<bool()>& condition, int milliseconds);

// A fresh, empty folder under the suite's scratch folder (absolute, with
// "/" between its parts and none at its end).
std::string ScratchFolder(const std::string& hint);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

#ifndef _WIN32
// Runs a program to its end with an empty input; what it wrote to its
// output and errors, together, and its exit status.
std::string RunProgram(const std::vector<std::string>& arguments, int* exitStatus = nullptr);

// Runs `body` as an unprivileged user: in a child process when the tests run
// as root (root may open any file), directly otherwise. Returns what the body
// returned, or "<child failed>" when the child did not report.
std::string AsUnprivilegedUser(const std::function<std::string()>& body);

bool RunningAsRoot();
#endif

} // namespace clipvane::test
