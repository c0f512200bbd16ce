#include "ui/common/qtexecutor.h"

#include <QTimer>

namespace clipvane {

ExecutorWake::ExecutorWake(std::function<void()> received)
{
    connect(this, &ExecutorWake::wake, this, std::move(received), Qt::QueuedConnection);
}

QtExecutor::QtExecutor() : m_context([this] { runPosted(); }) {}

QtExecutor::~QtExecutor()
{
    // Timers go before the context they run in.
    m_timers.clear();
}

void QtExecutor::post(Call call)
{
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_mutex);
        wasEmpty = m_posted.empty();
        m_posted.push_back(std::move(call));
    }
    if (wasEmpty)
        m_context.send();
}

void QtExecutor::runPosted()
{
    std::vector<Call> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_posted);
    }
    for (Call& call : calls)
        call();
}

Executor::TimerId QtExecutor::startTimer(int milliseconds, bool repeating, Call call)
{
    const TimerId id = ++m_lastId;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(!repeating);
    timer->setInterval(milliseconds);
    QObject::connect(timer.get(), &QTimer::timeout, &m_context,
                     [this, id, repeating, call = std::move(call)] {
                         if (!repeating) {
                             // Gone from the table before it runs: the call
                             // may start a timer of its own.
                             const Call once = call;
                             if (const auto it = m_timers.find(id); it != m_timers.end()) {
                                 it->second.release()->deleteLater();
                                 m_timers.erase(it);
                             }
                             once();
                             return;
                         }
                         call();
                     });
    timer->start();
    m_timers.emplace(id, std::move(timer));
    return id;
}

void QtExecutor::stopTimer(TimerId id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // A timer may be stopped from its own call: it goes once that is over.
    it->second->stop();
    it->second.release()->deleteLater();
    m_timers.erase(it);
}

} // namespace clipvane
