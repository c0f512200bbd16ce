#pragma once

#include "platform/nativehandle.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace clipvane::platform {

// A TCP connection to a named host whose every wait has a deadline and ends
// at once when asked to: the firewall probe's line-by-line view of a socket.
class TcpConnection
{
public:
    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    bool open(const std::string& host, const std::string& port, int timeoutMs);
    bool send(const std::string& bytes);
    // One line without its CR LF; nothing when the connection ends first.
    std::optional<std::string> line();
    bool skip(std::size_t count);
    // Reads until the server closes; true when it closed cleanly.
    bool skipToEnd();
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Once `stop` is true, every wait ends as failed.
    void setStop(const std::atomic<bool>* stop) { m_stop = stop; }

private:
    bool fill();

    NativeHandle m_socket = kNoHandle;
    int m_timeoutMs = 30000;
    const std::atomic<bool>* m_stop = nullptr;
    std::string m_buffer;
    bool m_closedCleanly = false;
};

namespace detail {

// For each system's body: waits up to `timeoutMs` in short turns, looking at
// `stop` between them; `once(ms)` waits one turn and says 1 (ready), 0 (not
// yet) or -1 (failed).
bool WaitInTurns(int timeoutMs, const std::atomic<bool>* stop,
                 const std::function<int(int milliseconds)>& once);

} // namespace detail

} // namespace clipvane::platform
