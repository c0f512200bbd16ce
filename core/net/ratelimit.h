#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace clipvane {

// A job's bound on what it takes from the network, over all its
// connections together: a bucket that fills at the rate and holds a tenth
// of a second's worth (16 KB at least). Bytes that came beyond it are owed,
// and the connections wait until the debt is paid. Shared by the threads a
// job's transfers run on.
class RateLimit
{
public:
    using Clock = std::chrono::steady_clock;

    // `now` tells the time (tests give their own clock).
    explicit RateLimit(std::int64_t bytesPerSecond,
                       std::function<Clock::time_point()> now = &Clock::now);
    RateLimit(const RateLimit&) = delete;
    RateLimit& operator=(const RateLimit&) = delete;

    std::int64_t bytesPerSecond() const { return m_rate; }
    // Counts bytes that came.
    void take(std::size_t bytes);
    // How long until more may come; zero: now.
    std::chrono::milliseconds untilRoom();

private:
    void fill(Clock::time_point now); // under the lock

    const std::function<Clock::time_point()> m_now;
    const std::int64_t m_rate;
    const double m_capacity;
    std::mutex m_mutex;
    double m_level; // bytes that may still come at once; below zero, owed
    Clock::time_point m_filledAt;
};

// "500K", "2M", "1.5M", "750000": bytes a second (K and M of 1024); nothing
// for anything else, 0 or negative included.
std::optional<std::int64_t> ReadRate(std::string_view text);
// A bound as ReadRate reads it back ("2M", "500K", "750000"); empty for 0.
std::string RateText(std::int64_t bytesPerSecond);

} // namespace clipvane
