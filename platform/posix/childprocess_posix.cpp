/*
 * Starts a program with its output, its errors and an optional message pipe connected, and reports
 * them through an executor. start finds the program on PATH and makes close-on-exec pipes. It then
 * forks, and the child moves the pipe ends onto descriptors 0 to 4 before execve. A separate pipe
 * tells the parent whether exec failed. On success a reader thread polls the read ends, then posts
 * each chunk and finally the exit code to the executor, each call guarded by the lifeline. stop
 * kills the child's whole process group; the destructor stops it, joins the reader and closes
 * whatever is still open.
 */
#include "platform/childprocess.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace clipvane::platform {

namespace {

// The program's path, looked up before the fork: between fork and exec
// only what is safe there may run.
std::string ProgramPath(const std::string& program)
{
    // A name that contains a slash is used as given, relative to the current folder.
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty PATH entry stands for the current folder ".".
        std::string candidate = end > start ? folders.substr(start, end - start) : ".";
        candidate.append("/").append(program);
        struct stat st
        {
        };
        // The first match that is a regular file and executable wins; none gives an empty string,
        // which start reports as ENOENT.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Resets the descriptor to -1, so a second call, or one on a pipe that was never made, does
// nothing.
void CloseQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// Holds the pipe ends and the reader thread. Once started, only the reader thread writes output,
// errors, messagesIn and reaped; the owner's thread writes messagesOut.
struct ChildProcess::Body
{
    Executor& executor;
    Events events;
    Lifeline lifeline;
    pid_t pid = -1;
    int output = -1; // read ends of the pipes
    int errors = -1;
    int messagesIn = -1;  // what the child writes on its descriptor 4
    int messagesOut = -1; // the child's descriptor 3, written by us
    std::thread reader;
    std::atomic<bool> reaped{false};

    Body(Executor& e, Events ev) : executor(e), events(std::move(ev)) {}

    // The reader's thread: every byte, then the end.
    void read()
    {
        std::array<pollfd, 3> fds{};
        std::array<char, std::size_t{64} * 1024> buffer{};
        int open = 0;
        fds[0] = {output, POLLIN, 0};
        fds[1] = {errors, POLLIN, 0};
        fds[2] = {messagesIn, POLLIN, 0};
        // Channels that were not made are left at -1; poll ignores negative descriptors, and they
        // are not counted as open.
        open = (output >= 0) + (errors >= 0) + (messagesIn >= 0);
        static constexpr std::array<Channel, 3> kChannels = {Channel::Output, Channel::Errors,
                                                             Channel::Messages};
        while (open > 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                // End of file or a read error ends only that channel; the others are still
                // drained.
                if (n <= 0) {
                    // Closed at once: a child kept after its end holds nothing open.
                    CloseQuietly(i == 0 ? output : i == 1 ? errors : messagesIn);
                    fds[i].fd = -1;
                    --open;
                    continue;
                }
                const Channel channel = kChannels[i];
                // The bytes are copied into the task because the buffer is reused on the next
                // read. If the lifeline has ended, the guarded task does not call the callback.
                executor.post(lifeline.guard(
                    [this, channel,
                     bytes = std::string(buffer.data(), static_cast<std::size_t>(n))] {
                        if (events.output)
                            events.output(channel, bytes);
                    }));
            }
        }
        // waitpid runs only after every pipe has reached its end, so all output is posted before
        // the exit code.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Set before the code is posted, so a later stop() does not signal a process id that has
        // already been freed.
        reaped = true;
        // An exit with status 3 gives 3. A kill by SIGKILL (9) gives 128 + 9 = 137. Anything else
        // gives 1.
        const int code = WIFEXITED(status)     ? WEXITSTATUS(status)
                         : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                               : 1;
        executor.post(lifeline.guard([this, code] {
            // Taken out first: the owner may end this child's life from inside.
            const auto ended = events.ended;
            if (ended)
                ended(code);
        }));
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Body> body) : m_body(std::move(body)) {}

// Killing the group ends the child's pipes, which lets the reader finish. Joining comes before
// closing, because the reader still uses those descriptors until it returns.
ChildProcess::~ChildProcess()
{
    stop();
    if (m_body->reader.joinable())
        m_body->reader.join();
    CloseQuietly(m_body->output);
    CloseQuietly(m_body->errors);
    CloseQuietly(m_body->messagesIn);
    CloseQuietly(m_body->messagesOut);
}

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(Executor& executor,
                                                          const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const Options& options, Events events)
{
    const bool mergeErrors = options.mergeErrors;
    const std::string path = ProgramPath(program);
    if (path.empty())
        return Failure{"Cannot start \"" + program + "\". No such file or directory", ENOENT};
    // argv[0] is the name as given, while execve gets the resolved path.
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // A pipe that tells the parent whether exec failed: closed by exec.
    int exec[2] = {-1, -1};
    // The message pipe's child ends, kept above 4 so that putting them in
    // place as 3 and 4 overwrites neither.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    int childReads = -1;
    int childWrites = -1;
    auto closeMessagePipe = [&] {
        for (int* fd :
             {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &childReads, &childWrites})
            CloseQuietly(*fd);
    };
    // The copies above 10 are close-on-exec as well. In the child, dup2 onto 3 and 4 clears that
    // flag on the new descriptors only, so just 3 and 4 survive exec.
    if (options.messagePipe &&
        (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
         (childReads = ::fcntl(toChild[0], F_DUPFD_CLOEXEC, 10)) < 0 ||
         (childWrites = ::fcntl(fromChild[1], F_DUPFD_CLOEXEC, 10)) < 0)) {
        const int error = errno;
        closeMessagePipe();
        return Failure{std::string("Cannot start \"") + program + "\". " + std::strerror(error),
                       error};
    }
    // These originals are no longer needed, because their duplicates at 10 or above take their
    // place.
    CloseQuietly(toChild[0]);
    CloseQuietly(fromChild[1]);
    // When errors are merged, err stays {-1, -1}: the child's descriptor 2 shares the output pipe,
    // and the reader watches one channel fewer.
    if (::pipe2(out, O_CLOEXEC) != 0 || (!mergeErrors && ::pipe2(err, O_CLOEXEC) != 0) ||
        ::pipe2(exec, O_CLOEXEC) != 0) {
        const int error = errno;
        for (int* fd : {&out[0], &out[1], &err[0], &err[1], &exec[0], &exec[1]})
            CloseQuietly(*fd);
        closeMessagePipe();
        return Failure{std::string("Cannot start \"") + program + "\". " + std::strerror(error),
                       error};
    }
    const pid_t parent = ::getpid();
    // Opened before the fork, because open is not allowed between fork and exec. If it fails, the
    // child keeps this process's standard input.
    const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only what is safe between fork and exec.
        ::setpgid(0, 0);
        // The command line may have set these aside for itself; the program
        // must see them as any program does.
        for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // PR_SET_PDEATHSIG does nothing if the parent has already died. A changed parent id shows
        // that this happened, and the child ends at once.
        if (::getppid() != parent)
            ::_exit(127);
        if (nullInput >= 0)
            ::dup2(nullInput, 0);
        ::dup2(out[1], 1);
        ::dup2(mergeErrors ? out[1] : err[1], 2);
        if (childReads >= 0) {
            ::dup2(childReads, 3);
            ::dup2(childWrites, 4);
        }
        ::execve(path.c_str(), argv.data(), environ);
        const int error = errno;
        (void)!::write(exec[1], &error, sizeof error);
        ::_exit(127);
    }
    // errno is taken right after fork, before the close calls below can overwrite it.
    const int forkError = errno;
    if (nullInput >= 0)
        ::close(nullInput);
    CloseQuietly(out[1]);
    CloseQuietly(err[1]);
    CloseQuietly(exec[1]);
    CloseQuietly(childReads);
    CloseQuietly(childWrites);
    if (pid < 0) {
        for (int* fd : {&out[0], &err[0], &exec[0]})
            CloseQuietly(*fd);
        closeMessagePipe();
        return Failure{std::string("Cannot start \"") + program + "\". " + std::strerror(forkError),
                       forkError};
    }
    // The group from this side too: a stop right after the start must reach it.
    ::setpgid(pid, pid);
    int execError = 0;
    ssize_t n = 0;
    // Blocks until exec succeeds, when close-on-exec shuts the child's end and read returns 0, or
    // until the child writes the errno from a failed execve.
    while ((n = ::read(exec[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    CloseQuietly(exec[0]);
    // The failed child is waited for here, so it does not remain as a zombie.
    if (n > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        CloseQuietly(out[0]);
        CloseQuietly(err[0]);
        closeMessagePipe();
        return Failure{std::string("Cannot start \"") + program + "\". " + std::strerror(execError),
                       execError};
    }

    auto body = std::make_unique<Body>(executor, std::move(events));
    body->pid = pid;
    body->output = out[0];
    body->errors = err[0];
    body->messagesIn = fromChild[0];
    body->messagesOut = toChild[1];
    // The thread keeps a raw pointer. This holds because the Body lives inside the ChildProcess,
    // whose destructor joins the thread before the Body is destroyed.
    Body* b = body.get();
    body->reader = std::thread([b] { b->read(); });
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(body)));
}

void ChildProcess::stop()
{
    // A negative id sends the signal to the whole process group that both sides set up, which
    // includes the child's own children.
    if (m_body->pid > 0 && !m_body->reaped)
        ::kill(-m_body->pid, SIGKILL);
}

// Writes every byte to the child's descriptor 3. The first failure stops the write and is
// returned, with EPIPE once the child has closed its end.
Result<void> ChildProcess::sendMessages(std::string_view bytes)
{
    if (m_body->messagesOut < 0)
        return Failure{"The child's message pipe is closed.", EPIPE};
    // A child that has gone raises SIGPIPE at this thread: held back, the
    // failure is this write's alone.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The block applies only to the calling thread, and the old mask is restored before returning.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    int error = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_body->messagesOut, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 is treated as EPIPE.
            error = n < 0 ? errno : EPIPE;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Takes any pending SIGPIPE without waiting. If left pending, it would be delivered when the
    // mask is restored, and its default action ends the process.
    if (error == EPIPE) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0)
        return Failure{
            std::string("The child no longer reads its messages. ") + std::strerror(error), error};
    return {};
}

// The child then reads end of file on its descriptor 3. Later sendMessages calls fail with EPIPE.
void ChildProcess::closeMessages()
{
    CloseQuietly(m_body->messagesOut);
}

std::int64_t ChildProcess::id() const
{
    return m_body->pid;
}

bool ChildProcess::running() const
{
    return !m_body->reaped;
}

} // namespace clipvane::platform
