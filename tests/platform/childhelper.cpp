// The child the child-process contract starts, the same on every system:
//   echo ARGS...   each argument on a line of its own
//   exit N         a line on each channel, then the status N
//   read           waits for a line on its input (an empty input ends it), then 0
//   sleep          says its id, then waits a minute
//   parent         starts "sleep" of its own, says that child's id, then waits a minute
//   take PATH [N]  reads the file PATH to its end (or N bytes), says "<bytes> <sum>"
//   hold PATH      opens the file PATH, says "open", and reads nothing for a minute
//   messages       echoes what arrives on descriptor 3 to descriptor 4, "<" and ">"
//                  around each chunk, to the end of 3; then says the bytes it read
#include "platform/terminal.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

long OwnId()
{
#ifdef _WIN32
    return static_cast<long>(::GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

// The "sleep" child of this program; its id, or -1.
long StartSleeper(const char* self)
{
#ifdef _WIN32
    (void)self;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring line = std::wstring(L"\"") + path + L"\" sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(path, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &info))
        return -1;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return static_cast<long>(info.dwProcessId);
#else
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(self, self, "sleep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return static_cast<long>(child);
#endif
}

void WaitAMinute()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

} // namespace

int main(int argc, char* argv[])
{
    // UTF-8 in and out, whatever the system's own code page.
    clipvane::platform::PrepareConsoleOutput();
    const std::vector<std::string> arguments = clipvane::platform::CommandLineArguments(argc, argv);
    const std::string what = arguments.empty() ? "" : arguments[0];
    if (what == "echo") {
        for (std::size_t i = 1; i < arguments.size(); ++i)
            std::printf("%s\n", arguments[i].c_str());
        return 0;
    }
    if (what == "exit" && arguments.size() > 1) {
        std::fputs("to output\n", stdout);
        std::fflush(stdout);
        std::fputs("to errors\n", stderr);
        return std::stoi(arguments[1]);
    }
    if (what == "read") {
        char line[64];
        return std::fgets(line, sizeof line, stdin) ? 1 : 0;
    }
    if (what == "sleep") {
        std::printf("%ld\n", OwnId());
        std::fflush(stdout);
        WaitAMinute();
        return 0;
    }
    if ((what == "take" || what == "hold") && arguments.size() > 1) {
        std::FILE* file = std::fopen(arguments[1].c_str(), "rb");
        if (!file)
            return 4;
        if (what == "hold") {
            std::printf("open\n");
            std::fflush(stdout);
            WaitAMinute();
            return 0;
        }
        const unsigned long long most = arguments.size() > 2 ? std::stoull(arguments[2]) : ~0ULL;
        unsigned long long bytes = 0;
        unsigned long long sum = 0;
        char chunk[4096];
        while (bytes < most) {
            const std::size_t want =
                most - bytes < sizeof chunk ? static_cast<std::size_t>(most - bytes) : sizeof chunk;
            const std::size_t got = std::fread(chunk, 1, want, file);
            if (got == 0)
                break;
            for (std::size_t i = 0; i < got; ++i)
                sum += static_cast<unsigned char>(chunk[i]);
            bytes += got;
        }
        std::fclose(file);
        std::printf("%llu %llu\n", bytes, sum);
        return 0;
    }
    if (what == "messages") {
        char chunk[4096];
        long total = 0;
        for (;;) {
#ifdef _WIN32
            const int n = ::_read(3, chunk, sizeof chunk);
#else
            const auto n = ::read(3, chunk, sizeof chunk);
#endif
            if (n <= 0)
                break;
            total += static_cast<long>(n);
            const std::string echoed = "<" + std::string(chunk, static_cast<std::size_t>(n)) + ">";
#ifdef _WIN32
            if (::_write(4, echoed.data(), static_cast<unsigned>(echoed.size())) < 0)
                return 5;
#else
            if (::write(4, echoed.data(), echoed.size()) < 0)
                return 5;
#endif
        }
        std::printf("%ld\n", total);
        return 0;
    }
    if (what == "parent") {
        const long child = StartSleeper(argv[0]);
        if (child < 0)
            return 3;
        std::printf("%ld\n", child);
        std::fflush(stdout);
        WaitAMinute();
        return 0;
    }
    return 2;
}
