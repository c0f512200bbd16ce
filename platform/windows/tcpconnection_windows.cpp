/*
 * Gives TcpConnection its Windows body: open resolves the host and port and tries each address in
 * turn with a non-blocking socket, and send and fill move bytes through that socket. Every wait,
 * whether for a connect, a full send buffer or incoming bytes, goes through WaitFor, which asks
 * select in slices handed out by detail::WaitInTurns and passes m_stop along with the time limit.
 * open uses the timeout it is given, while send and fill use m_timeoutMs. fill appends what
 * arrives to m_buffer and records a clean close by the peer in m_closedCleanly. The socket library
 * is started once, on the first open.
 */
#include "platform/tcpconnection.h"

// winsock2 before windows.h, which would bring the old winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

namespace clipvane::platform {

namespace {

// Windows sockets need their library started once per process; it stays
// started until the process ends.
bool socketsReady()
{
    // The static is set up once, on the first call, even when several threads call at the same
    // time; a failed start is remembered, and every later open then fails at once.
    static const bool ready = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Casts the stored NativeHandle back to the SOCKET value that open stored in it.
SOCKET Sock(NativeHandle handle)
{
    return static_cast<SOCKET>(handle);
}

// Whether the socket became readable (or, with `write`, connected or
// writable) within `timeoutMs`, looking at the stop between.
bool WaitFor(SOCKET socket, bool write, int timeoutMs, const std::atomic<bool>* stop)
{
    // The slice function answers 1 once the socket is ready, 0 when the slice passed with nothing,
    // and -1 on an error from select or when only the failure set fired.
    return detail::WaitInTurns(timeoutMs, stop, [socket, write](int slice) {
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket, &ready);
        FD_SET(socket, &failed);
        // Milliseconds are split into seconds and microseconds: a slice of 1500 waits {1, 500000}.
        timeval wait{slice / 1000, (slice % 1000) * 1000};
        // Windows ignores select's first argument. Reading watches only the read set; writing
        // watches the write set and the exception set, which is where Windows reports a connect
        // that failed.
        const int n = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr,
                               write ? &failed : nullptr, &wait);
        if (n == SOCKET_ERROR)
            return -1;
        // When only the failure set fired, n is positive but the socket is not ready, so the wait
        // ends as a failure.
        if (n > 0)
            return FD_ISSET(socket, &ready) ? 1 : -1;
        return 0;
    });
}

} // namespace

// Closes the socket only if open got one.
TcpConnection::~TcpConnection()
{
    if (m_socket != kNoHandle)
        ::closesocket(Sock(m_socket));
}

bool TcpConnection::open(const std::string& host, const std::string& port, int timeoutMs)
{
    if (!socketsReady())
        return false;
    // AF_UNSPEC lets getaddrinfo return IPv4 and IPv6 addresses alike; the loop below tries each
    // in the order given.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    // Stops at the first address that connects; each failed socket is closed before the next one
    // is tried.
    for (addrinfo* a = found; a && m_socket == kNoHandle; a = a->ai_next) {
        const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        // Non-blocking, so that connect returns at once with WSAEWOULDBLOCK and the wait is
        // bounded by timeoutMs and m_stop rather than by the system's own connect timeout.
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        // An immediate success counts, and so does a pending connect whose socket becomes writable
        // in time, since writable here means the connection was made.
        const bool connected =
            ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ||
            (::WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, timeoutMs, m_stop));
        if (connected)
            m_socket = static_cast<NativeHandle>(s);
        else
            ::closesocket(s);
    }
    ::freeaddrinfo(found);
    return m_socket != kNoHandle;
}

// Loops until every byte is accepted, since send may take only part of them. A full buffer
// (WSAEWOULDBLOCK) waits for the socket to become writable under m_timeoutMs and m_stop; any other
// error, or a send of zero bytes, fails.
bool TcpConnection::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n =
            ::send(Sock(m_socket), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!WaitFor(Sock(m_socket), true, m_timeoutMs, m_stop))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits until the socket is readable, then appends at most 4096 bytes to m_buffer per call;
// callers call again for more.
bool TcpConnection::fill()
{
    if (!WaitFor(Sock(m_socket), false, m_timeoutMs, m_stop))
        return false;
    char chunk[4096];
    const int n = ::recv(Sock(m_socket), chunk, sizeof chunk, 0);
    // A recv of 0 is the peer's orderly close. It is recorded in m_closedCleanly, yet still
    // returns false because nothing was added.
    if (n == 0)
        m_closedCleanly = true;
    if (n <= 0)
        return false;
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

} // namespace clipvane::platform
