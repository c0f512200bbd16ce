/*
 * Keeps a token bucket that several threads share: take spends bytes and untilRoom says how long
 * to wait, and both first top the bucket up for the time gone by, under one mutex. ReadRate and
 * RateText turn a bound into text and back.
 */
#include "core/net/ratelimit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace clipvane {

// The rate is at least 1, so untilRoom never divides by zero. Capacity: 1048576 B/s gives
// 104857.6; 51200 B/s gives 16384, the floor. The bucket starts full.
RateLimit::RateLimit(std::int64_t bytesPerSecond, std::function<Clock::time_point()> now)
    : m_now(std::move(now)), m_rate(std::max<std::int64_t>(bytesPerSecond, 1)),
      m_capacity(std::max(static_cast<double>(m_rate) / 10, 16.0 * 1024)), m_level(m_capacity),
      m_filledAt(m_now())
{
}

void RateLimit::fill(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - m_filledAt).count();
    // Idle time banks at most one full bucket, so a long pause cannot be followed by an unbounded
    // burst.
    m_level = std::min(m_capacity, m_level + seconds * static_cast<double>(m_rate));
    m_filledAt = now;
}

void RateLimit::take(std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    fill(m_now());
    // Bytes already received are counted even when they take the level below zero; that is the
    // debt untilRoom waits out.
    m_level -= static_cast<double>(bytes);
}

std::chrono::milliseconds RateLimit::untilRoom()
{
    const std::lock_guard lock(m_mutex);
    fill(m_now());
    if (m_level > 0)
        return std::chrono::milliseconds(0);
    const double seconds = -m_level / static_cast<double>(m_rate);
    // At -2048 and 1024 B/s the debt lasts 2 s, giving 2001 ms; the extra millisecond puts the
    // wake-up past the moment the level reaches zero, since only a level above zero means room.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)) + 1);
}

std::optional<std::int64_t> ReadRate(std::string_view text)
{
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    double scale = 1;
    const char unit = text.back();
    if (unit == 'k' || unit == 'K')
        scale = 1024;
    else if (unit == 'm' || unit == 'M')
        scale = 1024.0 * 1024;
    if (scale != 1)
        text.remove_suffix(1);
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        std::count(text.begin(), text.end(), '.') > 1 || text.front() == '.' || text.back() == '.')
        return std::nullopt;
    // The checks above leave only digits with at most one inner dot, so stod gets a plain decimal:
    // "1.5M" gives 1572864.
    const double value = std::stod(std::string(text)) * scale;
    // Below 1 ("0.5", "0") or above 10^12 is refused; fractions are cut off, so "1.9" reads as 1.
    if (!(value >= 1) || value > 1e12)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::string RateText(std::int64_t bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return {};
    constexpr std::int64_t kMega = std::int64_t{1024} * 1024;
    // 2097152 gives "2M"; 1572864 is not whole megabytes but is 1536 K, so "1536K", which ReadRate
    // reads back to the same number.
    if (bytesPerSecond % kMega == 0)
        return std::to_string(bytesPerSecond / kMega) + "M";
    if (bytesPerSecond % 1024 == 0)
        return std::to_string(bytesPerSecond / 1024) + "K";
    return std::to_string(bytesPerSecond);
}

} // namespace clipvane
