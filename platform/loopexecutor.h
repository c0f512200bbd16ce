#pragma once

#include "platform/executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace clipvane {

// The executor of a program without windows: the thread that calls run()
// owns it and runs every posted call and timer until quit().
class LoopExecutor : public Executor
{
public:
    void post(Call call) override;
    TimerId startTimer(int milliseconds, bool repeating, Call call) override;
    void stopTimer(TimerId id) override;

    // Runs calls and timers until quit() (from any thread, or from a call).
    void run();
    void quit();

private:
    using Clock = std::chrono::steady_clock;
    struct TimerEntry
    {
        Clock::time_point due;
        std::chrono::milliseconds interval{0};
        bool repeating = false;
        Call call;
    };

    // Owner's thread: the earliest timer that is due, taken out of its
    // place (a repeating one is put back for its next turn).
    bool runDueTimer();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Call> m_posted; // under m_mutex
    bool m_quit = false;       // under m_mutex
    // Owner's thread only.
    std::map<TimerId, TimerEntry> m_timers;
    TimerId m_lastId = 0;
};

} // namespace clipvane
