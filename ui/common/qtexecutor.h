#pragma once

#include "platform/executor.h"

#include <QObject>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

namespace clipvane {

// The executor of the windows: Qt's event loop of the thread that made it.
// Posted calls cross through our own lock, with one plain event posted as
// the wake-up for a run of them: no functor crosses inside Qt, whose
// reference counting the thread checker cannot see, so it sees every
// hand-over.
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
    // Receives the wake-up on the owner's thread.
    class Context : public QObject
    {
    public:
        explicit Context(QtExecutor& owner) : m_owner(owner) {}
        bool event(QEvent* event) override;

    private:
        QtExecutor& m_owner;
    };

    void runPosted();

    Context m_context{*this};
    std::mutex m_mutex;
    std::vector<Call> m_posted; // under m_mutex
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
    TimerId m_lastId = 0;
};

} // namespace clipvane
