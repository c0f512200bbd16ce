#pragma once

#include "platform/executor.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

namespace clipvane {

// The executor's wake-up: sent from any thread, received on the thread that
// made it. Carries no data.
class ExecutorWake : public QObject
{
    Q_OBJECT
public:
    explicit ExecutorWake(std::function<void()> received);

    void send() { emit wake(QPrivateSignal()); }

signals:
    void wake(QPrivateSignal);
};

// The executor of the windows: Qt's event loop of the thread that made it.
// Posted calls cross through our own lock, with one data-less queued signal
// as the wake-up for a run of them: nothing of ours crosses inside Qt,
// whose hand-overs the thread checker cannot see, so it sees every one.
class QtExecutor : public Executor
{
public:
    QtExecutor();
    ~QtExecutor() override;
    QtExecutor(const QtExecutor&) = delete;
    QtExecutor& operator=(const QtExecutor&) = delete;

    void post(Call call) override;
    TimerId startTimer(int milliseconds, bool repeating, Call call) override;
    void stopTimer(TimerId id) override;

private:
    void runPosted();

    ExecutorWake m_context;
    std::mutex m_mutex;
    std::vector<Call> m_posted; // under m_mutex
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
    TimerId m_lastId = 0;
};

} // namespace clipvane
