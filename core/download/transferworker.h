#pragma once

#include "platform/executor.h"
#include "platform/result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace clipvane {

// A transfer on a thread of its own (layout name THTTPThread): what every
// download shares. Its counts reach the owner's thread through the executor
// without the worker ever waiting for them; a stop request ends the
// transfer in progress at once; its end is delivered once, after the last
// count, on the owner's thread. Set the handlers and start it; destroying
// it stops the transfer and waits for its thread, and nothing it posted
// runs after that.
class TransferWorker
{
public:
    explicit TransferWorker(Executor& executor);
    virtual ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Runs on the owner's thread once the transfer has ended, whatever
    // happened, after the last count has been published. What it raises
    // goes to the executor's caller: the owner guards it. Set before the start.
    void setDoneHandler(std::function<void()> handler) { m_doneHandler = std::move(handler); }
    // Runs on the owner's thread after each publish (tests watch the counts).
    void setProgressHandler(std::function<void()> handler)
    {
        m_progressHandler = std::move(handler);
    }

    // Starts the transfer on its thread; a stop asked for before is forgotten.
    void start();
    // The end has been delivered.
    bool ended() const { return m_ended; }

    // The published counts, owner's thread only; they never go back. The
    // time is the clip's own, where the transfer knows it (0 otherwise).
    std::int64_t bytesShown() const { return m_bytesShown; }
    std::int64_t millisecondsShown() const { return m_millisecondsShown; }
    // The length the transfer holds its stream to, once its answer has said
    // (0: none known); it may differ from what the job was told before.
    std::int64_t bytesWhole() const { return m_bytesWhole.load(); }
    // Any thread: the transfer in progress ends at once.
    void requestStop() { m_stopRequested = 1; }

    // Set before the done handler runs when the transfer did not complete
    // for a reason of its own (a file that could not be written, a stream
    // that was not what it said); see each transfer.
    bool failed() const { return m_failure.has_value(); }
    const std::optional<Failure>& failure() const { return m_failure; }

protected:
    // The transfer, on its thread; it ends with sendEnd.
    virtual void run() = 0;

    // Stops the transfer and waits for its thread. Each transfer's own
    // destructor calls it first: the thread uses what the transfer holds.
    void stopAndWait();

    // Worker thread.
    void setCount(std::int64_t bytes, std::int64_t milliseconds = 0);
    void setWhole(std::int64_t bytes) { m_bytesWhole.store(bytes); }
    void announceCount();
    // Delivers the end; the worker's last act.
    void sendEnd(bool withCount);
    bool stopRequested() const { return m_stopRequested.load() == 1; }

    std::atomic<std::uint8_t> m_stopRequested{0}; // 1: stop now
    // Written by the worker before its end, read on the owner's thread
    // after it; the end's hand-over through the executor orders them.
    std::optional<Failure> m_failure;

private:
    // Owner's thread.
    void publishCount();
    void deliverEnd(bool withCount);

    Executor& m_executor;
    Lifeline m_lifeline;
    std::thread m_thread;
    std::function<void()> m_doneHandler;
    std::function<void()> m_progressHandler;
    std::atomic<std::int64_t> m_bytesDone{0};
    std::atomic<std::int64_t> m_millisecondsDone{0};
    std::atomic<std::int64_t> m_bytesWhole{0};
    std::atomic<bool> m_countPending{false}; // a publish waits in the executor
    std::int64_t m_bytesShown = 0;           // owner's thread only
    std::int64_t m_millisecondsShown = 0;    // owner's thread only
    bool m_ended = false;                    // owner's thread only
};

} // namespace clipvane
