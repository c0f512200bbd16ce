/*
 * Runs a single-threaded event loop. Any thread may post calls into a queue guarded by a mutex and
 * wake the loop, while timers sit in a map by id that only the owner's thread touches. run() takes
 * one due timer, then one posted call, and otherwise sleeps until a post or the earliest timer.
 * quit() makes run() return and clears its flag, so run() can be called again.
 */
#include "platform/loopexecutor.h"

#include <algorithm>

namespace clipvane {

void LoopExecutor::post(Call call)
{
    {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(call));
    }
    m_wake.notify_one();
}

Executor::TimerId LoopExecutor::startTimer(int milliseconds, bool repeating, Call call)
{
    // A negative interval counts as 0, so that timer is due at once.
    const auto interval = std::chrono::milliseconds(std::max(milliseconds, 0));
    // Ids start at 1, so 0 stays free as Timer's "none".
    m_timers[++m_lastId] = {Clock::now() + interval, interval, repeating, std::move(call)};
    return m_lastId;
}

void LoopExecutor::stopTimer(TimerId id)
{
    m_timers.erase(id);
}

void LoopExecutor::quit()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
}

bool LoopExecutor::runDueTimer()
{
    const auto earliest =
        std::min_element(m_timers.begin(), m_timers.end(),
                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    if (earliest == m_timers.end() || earliest->second.due > Clock::now())
        return false;
    const TimerId id = earliest->first;
    Call call;
    if (earliest->second.repeating) {
        // Take an interval of 100 ms, due at 1000, with the loop held until 1350: the sum gives
        // 1100 and the max raises it to 1350, so the timer runs once, not three times.
        earliest->second.due += earliest->second.interval;
        // A loop held up for longer than a turn does not run the missed
        // turns one after the other.
        earliest->second.due = std::max(earliest->second.due, Clock::now());
        // The callable is copied because the call may erase this entry.
        call = earliest->second.call; // the timer may stop itself from inside
    } else {
        call = std::move(earliest->second.call);
        m_timers.erase(id);
    }
    call();
    return true;
}

void LoopExecutor::run()
{
    for (;;) {
        // A due timer, then one posted call: neither kind starves the other.
        const bool timerRan = runDueTimer();
        Call call;
        {
            std::unique_lock lock(m_mutex);
            if (m_quit) {
                m_quit = false;
                return;
            }
            // The loop sleeps only when nothing ran; after a timer it checks again, since another
            // may already be due.
            if (m_posted.empty() && !timerRan) {
                const auto earliest = std::min_element(
                    m_timers.begin(), m_timers.end(),
                    [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
                auto ready = [this] { return m_quit || !m_posted.empty(); };
                if (earliest == m_timers.end())
                    m_wake.wait(lock, ready);
                else
                    m_wake.wait_until(lock, earliest->second.due, ready);
                if (m_quit) {
                    m_quit = false;
                    return;
                }
            }
            // A wait that ends at a timer's due time leaves no post, so `call` stays empty.
            if (!m_posted.empty()) {
                call = std::move(m_posted.front());
                m_posted.pop_front();
            }
        }
        if (call)
            call();
    }
}

} // namespace clipvane
