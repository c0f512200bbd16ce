// The child-process contract, the same on every system: arguments arrive
// as given, its channels apart or merged, its status, an empty input, a
// missing program, and a stop that ends it and what it started.
#include "platform/childprocess.h"
#include "platform/loopexecutor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace clipvane::platform {
namespace {

bool ProcessRuns(long id)
{
#ifdef _WIN32
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process)
        return false;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
#else
    // A grandchild whose parent was stopped is reaped by the system's init
    // in time; until then it is a zombie, which no longer runs.
    if (::kill(static_cast<pid_t>(id), 0) != 0)
        return false;
    const std::string stat = "/proc/" + std::to_string(id) + "/stat";
    std::FILE* file = std::fopen(stat.c_str(), "r");
    if (!file)
        return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return !close || close[2] != 'Z';
#endif
}

struct ChildRun
{
    std::string output;
    std::string errors;
    int status = -1;
};

// The helper child with these arguments, run to its end on a plain loop.
ChildRun RunHelper(const std::vector<std::string>& arguments, bool merge)
{
    LoopExecutor loop;
    ChildRun run;
    ChildProcess::Events events;
    events.output = [&](ChildProcess::Channel channel, std::string_view bytes) {
        (channel == ChildProcess::Channel::Output ? run.output : run.errors).append(bytes);
    };
    events.ended = [&](int status) {
        run.status = status;
        loop.quit();
    };
    auto child = ChildProcess::start(loop, CLIPVANE_TEST_CHILD, arguments, merge, events);
    EXPECT_TRUE(child.ok()) << child.errorText();
    if (child)
        loop.run();
    return run;
}

TEST(ChildProcess, ArgumentsArriveAsGivenWhateverTheyHold)
{
    // What a command line's quoting must carry through on Windows, and
    // what no shell may read on Linux.
    const std::vector<std::string> given = {"plain",
                                            "two words",
                                            "quote \" inside",
                                            "trailing backslash\\",
                                            "back\\\\slashes\\\" quote",
                                            "\xD0\x92\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE \xC3\xA9",
                                            "",
                                            "tab\there",
                                            "$HOME `x` %PATH% ; & | <in >out"};
    std::vector<std::string> arguments = {"echo"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    const ChildRun run = RunHelper(arguments, false);
    EXPECT_EQ(run.status, 0);
    std::string expected;
    for (const std::string& g : given)
        expected += g + "\n";
    EXPECT_EQ(run.output, expected);
}

TEST(ChildProcess, StatusAndChannelsKeptApartOrMergedWithAnEmptyInput)
{
    const ChildRun apart = RunHelper({"exit", "7"}, false);
    EXPECT_EQ(apart.status, 7);
    EXPECT_EQ(apart.output, "to output\n");
    EXPECT_EQ(apart.errors, "to errors\n");
    const ChildRun merged = RunHelper({"exit", "0"}, true);
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.output, "to output\nto errors\n");
    EXPECT_TRUE(merged.errors.empty());
    EXPECT_EQ(RunHelper({"read"}, true).status, 0)
        << "its input is empty, not a terminal to wait on";
}

TEST(ChildProcess, AMissingProgramIsAFailureNotAChild)
{
    LoopExecutor loop;
    for (const char* program : {"no-such-program-anywhere", "/nonexistent/program"}) {
        SCOPED_TRACE(program);
        auto child = ChildProcess::start(loop, program, {}, true, {});
        ASSERT_FALSE(child.ok());
        EXPECT_EQ(child.failure().text.rfind("Cannot start \"" + std::string(program) + "\". ", 0),
                  0U)
            << child.failure().text;
        EXPECT_EQ(child.failure().errorNumber, ENOENT);
    }
}

TEST(ChildProcess, TheMessagePipeCarriesBothWaysAndItsEndEndsTheChild)
{
    LoopExecutor loop;
    std::string messages;
    std::string output;
    int status = -1;
    ChildProcess::Events events;
    events.output = [&](ChildProcess::Channel channel, std::string_view bytes) {
        if (channel == ChildProcess::Channel::Messages) {
            messages.append(bytes);
            if (messages.find("second") != std::string::npos)
                loop.quit();
        } else {
            output.append(bytes);
        }
    };
    events.ended = [&](int s) {
        status = s;
        loop.quit();
    };
    ChildProcess::Options options;
    options.messagePipe = true;
    auto child = ChildProcess::start(loop, CLIPVANE_TEST_CHILD, {"messages"}, options, events);
    ASSERT_TRUE(child.ok()) << child.errorText();
    // A message larger than a pipe holds at once, with a NUL inside.
    const std::string first = std::string(200000, 'x') + std::string(1, '\0');
    ASSERT_TRUE(child.value()->sendMessages(first).ok());
    ASSERT_TRUE(child.value()->sendMessages("second").ok());
    loop.run(); // until "second" came back
    std::string unwrapped;
    for (const char c : messages)
        if (c != '<' && c != '>')
            unwrapped += c;
    EXPECT_EQ(unwrapped, first + "second");
    child.value()->closeMessages();
    loop.run(); // until the end
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, std::to_string(first.size() + 6) + "\n");
    EXPECT_FALSE(child.value()->sendMessages("late").ok()) << "the pipe was closed";

    // A child started without the pipe reads nothing there and fails its write.
    const ChildRun plain = RunHelper({"messages"}, true);
    EXPECT_EQ(plain.output, "0\n");
}

TEST(ChildProcess, AStopEndsTheChildAndWhatItStarted)
{
    LoopExecutor loop;
    std::string said;
    int status = -1;
    ChildProcess::Events events;
    // Only the first whole line ends the first wait: the grandchild says
    // its id on the same output too, in a read of its own or not, and that
    // must not end the wait for the end.
    events.output = [&](ChildProcess::Channel, std::string_view bytes) {
        const bool hadLine = said.find('\n') != std::string::npos;
        said.append(bytes);
        if (!hadLine && said.find('\n') != std::string::npos)
            loop.quit();
    };
    events.ended = [&](int s) {
        status = s;
        loop.quit();
    };
    auto child = ChildProcess::start(loop, CLIPVANE_TEST_CHILD, {"parent"}, true, events);
    ASSERT_TRUE(child.ok()) << child.errorText();
    loop.run(); // until the grandchild's id is out
    const long grandchild = std::stol(said);
    ASSERT_TRUE(ProcessRuns(grandchild));
    ASSERT_TRUE(child.value()->running());
    EXPECT_GT(child.value()->id(), 0);
    child.value()->stop();
    loop.run(); // until the end
    EXPECT_EQ(status, 128 + 9);
    EXPECT_FALSE(child.value()->running());
    for (int i = 0; i < 50 && ProcessRuns(grandchild); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ProcessRuns(grandchild)) << "what the child started ends with it";
}

} // namespace
} // namespace clipvane::platform
