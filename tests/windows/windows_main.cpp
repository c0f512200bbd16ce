// The Windows suite's own entry, and the helper it runs as a child: with
// "--child WHAT ..." the program acts instead of testing, so the child
// process tests need no program but this one.
#include "platform/terminal.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

int actAsChild(const std::vector<std::string>& arguments)
{
    const std::string& what = arguments.at(1);
    if (what == "echo") { // each argument after "echo" on a line of its own
        for (std::size_t i = 2; i < arguments.size(); ++i)
            std::printf("%s\n", arguments[i].c_str());
        return 0;
    }
    if (what == "exit") // the status asked for, after a word on each channel
    {
        std::fputs("to output\n", stdout);
        std::fflush(stdout);
        std::fputs("to errors\n", stderr);
        return std::stoi(arguments.at(2));
    }
    if (what == "sleep") { // says its id, then waits
        std::printf("%lu\n", ::GetCurrentProcessId());
        std::fflush(stdout);
        ::Sleep(60000);
        return 0;
    }
    if (what == "parent") { // starts a sleeping child of its own, then waits
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = std::wstring(L"\"") + self + L"\" --child sleep";
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                              nullptr, &startup, &info))
            return 3;
        std::printf("%lu\n", info.dwProcessId);
        std::fflush(stdout);
        ::Sleep(60000);
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    clipvane::platform::PrepareConsoleOutput();
    const std::vector<std::string> arguments = clipvane::platform::CommandLineArguments(argc, argv);
    if (arguments.size() >= 2 && arguments[0] == "--child")
        return actAsChild(arguments);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
