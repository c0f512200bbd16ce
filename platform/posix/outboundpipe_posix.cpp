#include "platform/folders.h"
#include "platform/outboundpipe.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane::platform {

// A FIFO in the private folder. Opening its writing end waits for a
// reader, and nothing but a reader ends that wait: an interruption opens
// one of its own (kept until the pipe goes, so that a writer that reaches
// its open later is let through too). A waiting write is woken through a
// pipe of the pipe's own.
struct OutboundPipe::Body
{
    int fifo = -1;
    int breaker = -1; // the interruption's reader
    int wake[2] = {-1, -1};
    bool made = false;
    // The FIFO made, told apart from one a later pipe made under the same name.
    dev_t device = 0;
    ino_t inode = 0;
};

namespace {

Failure Broken(int error)
{
    return {"The converter stopped reading the stream: " + ErrorText(error), error};
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A write to a pipe nobody reads raises SIGPIPE at the writing thread: held
// back for the write, and taken if it came, the failure is the write's alone.
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }
    ~SigpipeHeld()
    {
        if (m_raised) {
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;
    void raised() { m_raised = true; }

private:
    sigset_t m_pipe{};
    sigset_t m_before{};
    bool m_raised = false;
};

} // namespace

OutboundPipe::OutboundPipe() : m_body(new Body) {}

OutboundPipe::~OutboundPipe()
{
    close();
    CloseIfOpen(m_body->breaker);
    CloseIfOpen(m_body->wake[0]);
    CloseIfOpen(m_body->wake[1]);
    struct stat now
    {
    };
    if (m_body->made && ::lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_body->device &&
        now.st_ino == m_body->inode)
        ::unlink(m_path.c_str());
    delete m_body;
}

Status OutboundPipe::create(const std::string& folder, const std::string& name)
{
    m_path = folder + name;
    // A name left by a job that ended without cleaning up.
    ::unlink(m_path.c_str());
    if (::mkfifo(m_path.c_str(), 0600) != 0)
        return Failure{"Cannot create the pipe \"" + m_path + "\". " + ErrorText(errno), errno};
    struct stat made
    {
    };
    if (::lstat(m_path.c_str(), &made) != 0 || !S_ISFIFO(made.st_mode))
        return Failure{"Cannot create the pipe \"" + m_path + "\".", EEXIST};
    m_body->made = true;
    m_body->device = made.st_dev;
    m_body->inode = made.st_ino;
    if (::pipe2(m_body->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return Failure{ErrorText(errno), errno};
    return {};
}

Status OutboundPipe::waitForReader()
{
    if (interrupted())
        return Failure{"interrupted", EINTR};
    int fd = -1;
    do {
        fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && !interrupted());
    if (fd < 0)
        return Failure{ErrorText(errno), errno};
    m_body->fifo = fd;
    if (interrupted())
        return Failure{"interrupted", EINTR};
    // Writes go on only while the reader keeps up, and wake for an interruption.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return {};
}

Status OutboundPipe::write(const char* data, std::size_t size)
{
    SigpipeHeld held;
    while (size > 0) {
        if (interrupted())
            return Failure{"interrupted", EINTR};
        const ssize_t n = ::write(m_body->fifo, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd waits[2] = {{m_body->fifo, POLLOUT, 0}, {m_body->wake[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return Failure{ErrorText(errno), errno};
            continue;
        }
        const int error = n < 0 ? errno : EIO;
        if (error == EPIPE)
            held.raised();
        return Broken(error);
    }
    return {};
}

void OutboundPipe::close()
{
    CloseIfOpen(m_body->fifo);
}

void OutboundPipe::interrupt()
{
    if (m_interrupted.exchange(true))
        return;
    const char one = 1;
    (void)!::write(m_body->wake[1], &one, 1);
    if (m_body->made)
        m_body->breaker = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace clipvane::platform
