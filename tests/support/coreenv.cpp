/*
 * Gives tests an environment that needs no toolkit. It provides one process-wide loop executor and
 * RunUntil, which runs that loop against a condition. A scratch tree under the system temp folder
 * lives for the whole run and is handed out as numbered subfolders. Files are read and written as
 * raw bytes. Outside Windows, forked children run programs or run code under another user. Paths
 * cross the interface as UTF-8 strings and are converted by PathOf.
 */
#include "support/coreenv.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace clipvane::test {

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 inside the program, on every system.
fs::path PathOf(const std::string& path)
{
    // Building from a u8string makes the filesystem read the bytes as UTF-8, not in the narrow
    // locale encoding.
    return fs::path(std::u8string(path.begin(), path.end()));
}

} // namespace

LoopExecutor& CoreLoop()
{
    // Never destroyed: calls may still be queued when the tests end.
    static auto* loop = new LoopExecutor;
    return *loop;
}

bool RunUntil(const std::function<bool()>& condition, int milliseconds)
{
    // A condition that already holds returns at once, without making timers or running the loop.
    if (condition())
        return true;
    LoopExecutor& loop = CoreLoop();
    Timer poll(loop);
    Timer limit(loop);
    // The condition is polled every 5 ms; the limit fires once.
    poll.start(5, true, [&] {
        if (condition())
            loop.quit();
    });
    limit.start(milliseconds, false, [&] { loop.quit(); });
    loop.run();
    // The condition is checked once more after the loop, so it still counts if it came true just
    // as the limit fired.
    return condition();
}

namespace {

// Made at first use, removed with everything in it when the suite ends.
class Scratch
{
public:
    Scratch()
    {
        const fs::path base = fs::temp_directory_path();
        // Tries the suffixes 0, 1, 2, ... until create_directories reports a new folder. A folder
        // left by an earlier run returns false and is skipped, so each run gets a folder of its
        // own.
        for (unsigned n = 0;; ++n) {
            const fs::path candidate = base / ("clipvane-core-tests-" + std::to_string(n));
            if (fs::create_directories(candidate)) {
                m_root = candidate;
                return;
            }
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor during
        // static teardown.
        fs::remove_all(m_root, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string root() const
    {
        // The generic form uses "/" on every system, matching the "/" that ScratchFolder joins
        // with.
        const std::u8string text = m_root.generic_u8string();
        return {text.begin(), text.end()};
    }

private:
    fs::path m_root;
};

std::string ScratchRoot()
{
    // Made on the first call and destroyed at program exit, which removes the whole tree.
    static const Scratch scratch;
    return scratch.root();
}

} // namespace

std::string ScratchFolder(const std::string& hint)
{
    // The counter is atomic, so calls from several threads get distinct numbers; with the hint
    // "out", the first two calls give ".../out-1" and ".../out-2".
    static std::atomic<unsigned> next{0};
    const std::string path = ScratchRoot() + "/" + hint + "-" + std::to_string(++next);
    fs::create_directories(PathOf(path));
    return path;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement. trunc replaces any
    // earlier content, and a failure to open writes nothing, silently.
    std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    // A file that is missing or cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
namespace {

// What a child writes into the pipe until it closes it, then its status.
std::string ReadToTheEnd(int fd, pid_t child, int& status)
{
    std::string said;
    char buffer[4096];
    ssize_t n;
    // read returns 0 only once every write end is closed, which is why each caller closes its own
    // write end first. The waitpid that follows reaps the child.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    ::waitpid(child, &status, 0);
    return said;
}

} // namespace

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

std::string AsUnprivilegedUser(const std::function<std::string()>& body)
{
    if (!RunningAsRoot())
        return body();

    int fds[2];
    if (::pipe(fds) != 0)
        return "<child failed>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string result = "<child failed>";
        // The group is dropped before the user, since a process that is no longer root cannot
        // change its group. If either call fails, the placeholder is sent.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            result = body();
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    const std::string result = ReadToTheEnd(fds[0], child, status);
    // An empty reply is also reported as failure, so a body that returns "" looks like a child
    // that did not report.
    return result.empty() ? "<child failed>" : result;
}

std::string RunProgram(const std::vector<std::string>& arguments, int* exitStatus)
{
    int fds[2];
    // With no arguments nothing is started, "" is returned and *exitStatus is left untouched.
    if (arguments.empty() || ::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[1]);
        // Input comes from /dev/null, so the program sees end of input at once.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execvp needs the null at the end of argv and searches PATH for argv[0].
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    const std::string said = ReadToTheEnd(fds[0], child, status);
    if (exitStatus)
        *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return said;
}

#endif

} // namespace clipvane::test
