#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace clipvane {

// The thread that owns a part of the program, as the part sees it: where the
// calls of its workers, children and timers are run. Each front end gives
// one (the window's event loop, the command line's plain loop); nothing
// below it knows which. Workers never wait for it: they post and go on.
class Executor
{
public:
    using Call = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~Executor() = default;

    // Any thread: `call` runs on the owner's thread soon, after the calls
    // posted before it.
    virtual void post(Call call) = 0;

    // Owner's thread: `call` runs on it after `milliseconds`, once or every
    // `milliseconds` until stopped. Never 0.
    virtual TimerId startTimer(int milliseconds, bool repeating, Call call) = 0;
    // Owner's thread: the timer runs no more (an unknown id is ignored).
    virtual void stopTimer(TimerId id) = 0;
};

// A timer of one object on its owner's thread, stopped when it goes.
class Timer
{
public:
    explicit Timer(Executor& executor) : m_executor(executor) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts again from now, replacing a run in progress.
    void start(int milliseconds, bool repeating, Executor::Call call)
    {
        stop();
        m_id = m_executor.startTimer(milliseconds, repeating,
                                     repeating ? std::move(call) : onceThenIdle(std::move(call)));
    }
    void stop()
    {
        if (m_id != 0)
            m_executor.stopTimer(m_id);
        m_id = 0;
    }
    bool active() const { return m_id != 0; }

private:
    Executor::Call onceThenIdle(Executor::Call call)
    {
        return [this, call = std::move(call)] {
            m_id = 0;
            call();
        };
    }

    Executor& m_executor;
    Executor::TimerId m_id = 0;
};

// What a worker posts for an object that may be gone by the time the call
// runs: the object owns a lifeline and wraps its calls in it; a call whose
// owner has gone does nothing. Checked and cut on the owner's thread only.
class Lifeline
{
public:
    Lifeline() : m_alive(std::make_shared<char>(0)) {}
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    // The call, to run only while this lifeline lives.
    Executor::Call guard(Executor::Call call) const
    {
        return [alive = std::weak_ptr<char>(m_alive), call = std::move(call)] {
            if (!alive.expired())
                call();
        };
    }
    // Calls guarded so far will do nothing; later ones will.
    void cut() { m_alive = std::make_shared<char>(0); }

private:
    std::shared_ptr<char> m_alive;
};

// One piece of work on a thread of its own whose result comes back as a call
// on the executor's thread: a page or a probe that may take long never holds
// a window. Its owner makes the work stop before it goes (a stop flag, a
// client's stop()); going, this waits for the thread, and a result that had
// not come back by then is dropped.
template <class Result> class BackgroundWork
{
public:
    explicit BackgroundWork(Executor& executor) : m_executor(executor) {}
    ~BackgroundWork()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // From start() until `done` is called.
    bool running() const { return m_thread.joinable(); }

    // Runs `work` on a new thread, then `done` with its result on the
    // executor's thread. One at a time: not while running().
    void start(std::function<Result()> work, std::function<void(Result&)> done)
    {
        m_thread = std::thread([this, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            m_executor.post(m_lifeline.guard([this, result, done] {
                m_thread.join(); // its last act was to post this
                done(*result);
            }));
        });
    }

private:
    Executor& m_executor;
    Lifeline m_lifeline;
    std::thread m_thread;
};

} // namespace clipvane
