/*
 * Provides the POSIX socket side of the TCP connection. open resolves the host and tries each
 * address with a non-blocking connect, send writes until every byte is out, and fill reads one
 * chunk into the buffer that the shared line reading consumes. Every wait goes through WaitFor,
 * which hands poll to the shared turn-taking wait so both the timeout and the stop flag are
 * honoured. The socket is closed only by the destructor.
 */
#include "platform/tcpconnection.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace clipvane::platform {

namespace {

// Reads the result of a connect that finished in the background; a refused or unreachable address
// leaves a non-zero SO_ERROR even though poll reported the socket writable.
bool connectedWell(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

int Fd(NativeHandle handle)
{
    return static_cast<int>(handle);
}

// Whether `events` came within `timeoutMs`, looking at the stop between.
bool WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>* stop)
{
    return detail::WaitInTurns(timeoutMs, stop, [fd, events](int slice) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, slice);
        // Maps poll onto the turn protocol: ready is 1, a signal interruption counts as not yet
        // (0) so the turns go on, and any other poll error is -1.
        return ready > 0 ? 1 : ready < 0 && errno != EINTR ? -1 : 0;
    });
}

} // namespace

TcpConnection::~TcpConnection()
{
    if (m_socket != kNoHandle)
        ::close(Fd(m_socket));
}

bool TcpConnection::open(const std::string& host, const std::string& port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    // Stops at the first address that connects, so a later address is tried only when the earlier
    // ones fail; each attempt may take the whole timeout.
    for (addrinfo* a = found; a && m_socket == kNoHandle; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // A non-blocking connect usually returns EINPROGRESS, and errno is looked at only when
        // connect did not succeed at once.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs, m_stop) && connectedWell(fd)))
            m_socket = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    return m_socket != kNoHandle;
}

bool TcpConnection::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(Fd(m_socket), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // The socket is non-blocking, so a full send buffer shows as EAGAIN; the wait for room
        // uses the timeout from setTimeout, not the one given to open.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (!WaitFor(Fd(m_socket), POLLOUT, m_timeoutMs, m_stop))
                return false;
            continue;
        }
        // A send that moves no bytes is treated as a failure rather than retried.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TcpConnection::fill()
{
    if (!WaitFor(Fd(m_socket), POLLIN, m_timeoutMs, m_stop))
        return false; // the answer took too long, or is no longer wanted
    char chunk[4096];
    const ssize_t n = ::recv(Fd(m_socket), chunk, sizeof chunk, 0);
    // Zero from recv is the peer's orderly close, which skipToEnd reports; an error or a timeout
    // leaves m_closedCleanly as it was.
    if (n == 0)
        m_closedCleanly = true;
    if (n <= 0)
        return false;
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

} // namespace clipvane::platform
