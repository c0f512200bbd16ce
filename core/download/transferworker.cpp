#include "core/download/transferworker.h"

namespace clipvane {

TransferWorker::TransferWorker(Executor& executor) : m_executor(executor) {}

TransferWorker::~TransferWorker()
{
    stopAndWait();
}

void TransferWorker::stopAndWait()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void TransferWorker::start()
{
    m_stopRequested = 0;
    m_thread = std::thread([this] { run(); });
}

void TransferWorker::setCount(std::int64_t bytes, std::int64_t milliseconds)
{
    m_bytesDone.store(bytes);
    m_millisecondsDone.store(milliseconds);
}

// One publish waits in the executor at most: the worker never waits for the
// owner, and a busy owner takes the latest count when it comes to it.
void TransferWorker::announceCount()
{
    if (!m_countPending.exchange(true))
        m_executor.post(m_lifeline.guard([this] { publishCount(); }));
}

void TransferWorker::publishCount()
{
    m_countPending.store(false);
    m_bytesShown = m_bytesDone.load();
    m_millisecondsShown = m_millisecondsDone.load();
    if (m_progressHandler)
        m_progressHandler();
}

void TransferWorker::sendEnd(bool withCount)
{
    m_executor.post(m_lifeline.guard([this, withCount] { deliverEnd(withCount); }));
}

void TransferWorker::deliverEnd(bool withCount)
{
    // The worker's last act was to post this: its thread is over or ending.
    if (m_thread.joinable())
        m_thread.join();
    if (withCount)
        publishCount();
    m_ended = true;
    if (m_doneHandler)
        m_doneHandler();
}

} // namespace clipvane
