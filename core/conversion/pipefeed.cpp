/*
 * Streams a downloading track into a pipe that the converter reads, and saves the track's head to
 * a file of its own. The download thread calls take(), which builds up the head and then queues
 * each piece under m_mutex. The fill() thread waits for the converter to open the pipe, then
 * writes the queued pieces out in order. finish() marks the end of the track. breakOff() and
 * stop() interrupt the pipe and wake the fill() thread, so it returns without blocking.
 */
#include "core/conversion/pipefeed.h"

#include "platform/files.h"

namespace clipvane {

PipeFeed::PipeFeed(Executor& executor, std::string headFile, Events events)
    : m_executor(executor), m_headFile(std::move(headFile)), m_events(std::move(events))
{
}

PipeFeed::~PipeFeed()
{
    stop();
}

Status PipeFeed::start(const std::string& folder, const std::string& name)
{
    if (Status made = m_pipe.create(folder, name); !made)
        return made;
    // Clears any head file left by an earlier job before this track's head is written.
    platform::DeleteFile(m_headFile);
    m_thread = std::thread([this] { fill(); });
    return {};
}

void PipeFeed::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_pipe.interrupt();
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PipeFeed::post(const Executor::Call& call)
{
    if (call)
        m_executor.post(call);
}

void PipeFeed::breakOff()
{
    // Runs at most once per feed, and never after stop(), so the broken event is posted only once.
    if (m_broken || m_stopping)
        return;
    m_broken = true;
    m_waiting.clear();
    m_waitingBytes = 0;
    m_pipe.interrupt();
    m_changed.notify_all();
    post(m_events.broken);
}

void PipeFeed::take(std::string_view bytes, bool initialisation)
{
    // The first piece that is not initialisation is both added to the head and queued below, so
    // the head file ends with the start of a segment.
    if (!m_headDone) {
        m_head.append(bytes);
        if (!initialisation) {
            // The description needs what a segment holds: the head is
            // written once it has one.
            m_headDone = true;
            const Status written = platform::WriteWholeFile(m_headFile, m_head, 0600);
            m_head.clear();
            m_head.shrink_to_fit();
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!written)
                breakOff();
            else if (!m_broken && !m_stopping)
                post(m_events.headWritten);
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_broken || m_stopping)
        return;
    // For example, with 16,700,000 bytes waiting, a 100,000-byte piece makes 16,800,000, which is
    // more than 16,777,216, so the feed breaks instead of making the download wait.
    if (m_waitingBytes + bytes.size() > kMostWaiting) {
        breakOff();
        return;
    }
    m_waiting.emplace_back(bytes);
    m_waitingBytes += bytes.size();
    m_changed.notify_all();
}

void PipeFeed::finish(bool whole)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!whole) {
        // What the converter would make of a part is not wanted: it is
        // not let to read an end.
        m_pipe.interrupt();
    }
    m_finished = true;
    m_changed.notify_all();
}

void PipeFeed::fill()
{
    // If the converter never opens the pipe, the feed breaks; after stop() this does nothing.
    if (!m_pipe.waitForReader()) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        breakOff();
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(
            lock, [this] { return !m_waiting.empty() || m_finished || m_broken || m_stopping; });
        // finish(false) interrupts the pipe, so the pipe is left without a clean close.
        if (m_broken || m_stopping || m_pipe.interrupted())
            return;
        if (m_waiting.empty()) {
            // Finished, and all of it handed over: the converter reads the end.
            m_pipe.close();
            return;
        }
        std::string piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingBytes -= piece.size();
        // The lock is released during the write, so take() is not held up by a slow reader. stop()
        // interrupts the pipe to end a blocked write.
        lock.unlock();
        const Status written = m_pipe.write(piece.data(), piece.size());
        lock.lock();
        if (!written) {
            breakOff();
            return;
        }
    }
}

} // namespace clipvane
