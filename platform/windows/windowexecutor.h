#pragma once

#include "platform/executor.h"

#include <deque>
#include <map>
#include <mutex>

namespace clipvane::platform::windows {

// The executor of a thread with a Windows message loop (the windows'
// thread): calls and timers run from its messages, through a message-only
// window of its own. Posted calls wait in a locked queue; one message at a
// time wakes the thread for them, so a burst of posts never floods the
// message queue. Create and destroy it on the owner's thread.
class WindowExecutor : public Executor
{
public:
    WindowExecutor();
    ~WindowExecutor() override;
    WindowExecutor(const WindowExecutor&) = delete;
    WindowExecutor& operator=(const WindowExecutor&) = delete;

    void post(Call call) override;
    TimerId startTimer(int milliseconds, bool repeating, Call call) override;
    void stopTimer(TimerId id) override;

    // The message-only window (an HWND), for a front end's own messages.
    void* window() const { return m_window; }

    // The window procedure's part: runs the queue or a timer.
    void runPosted();
    void runTimer(TimerId id);

private:
    struct TimerEntry
    {
        bool repeating = false;
        Call call;
    };

    void* m_window = nullptr;
    std::mutex m_mutex;
    std::deque<Call> m_posted;  // under m_mutex
    bool m_wakePending = false; // under m_mutex
    // Owner's thread only.
    std::map<TimerId, TimerEntry> m_timers;
    TimerId m_lastId = 0;
};

} // namespace clipvane::platform::windows
