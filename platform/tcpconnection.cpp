/*
 * Holds the system-neutral half of the connection: the turn-taking wait used by each system's
 * code, and the reading of lines and skipped bytes from the buffer that each system's fill appends
 * to.
 */
#include "platform/tcpconnection.h"

// What reads the buffer, and the patience of each wait, are the same
// everywhere; each system fills the buffer.
namespace clipvane::platform {

namespace {

constexpr int kStopLookMs = 100;

} // namespace

bool detail::WaitInTurns(int timeoutMs, const std::atomic<bool>* stop,
                         const std::function<int(int milliseconds)>& once)
{
    for (int left = timeoutMs;;) {
        if (stop && stop->load())
            return false;
        // Turns last at most 100 ms, so a stop is seen within about that long; a 250 ms timeout,
        // for example, runs as 100, 100, 50.
        const int slice = left < kStopLookMs ? left : kStopLookMs;
        const int ready = once(slice);
        if (ready != 0)
            return ready > 0;
        // A timeout of 0 still gives one look that does not wait before returning false.
        left -= slice;
        if (left <= 0)
            return false;
    }
}

std::optional<std::string> TcpConnection::line()
{
    for (;;) {
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string result = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            // A CR before the LF is dropped, so CR LF lines and bare LF lines read the same.
            if (!result.empty() && result.back() == '\r')
                result.pop_back();
            return result;
        }
        if (!fill())
            return std::nullopt;
    }
}

bool TcpConnection::skip(std::size_t count)
{
    while (m_buffer.size() < count) {
        // Consumes whole buffers until the rest lies inside the buffered bytes; for example,
        // skip(10) with 4 bytes buffered clears them and then needs 6 more.
        count -= m_buffer.size();
        m_buffer.clear();
        if (!fill())
            return false;
    }
    m_buffer.erase(0, count);
    return true;
}

bool TcpConnection::skipToEnd()
{
    m_buffer.clear();
    while (fill())
        m_buffer.clear();
    return m_closedCleanly;
}

} // namespace clipvane::platform
