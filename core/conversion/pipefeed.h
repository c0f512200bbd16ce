#pragma once

#include "core/base/trackfeed.h"
#include "platform/executor.h"
#include "platform/outboundpipe.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace clipvane {

// Hands a track to the converter while it downloads: what the download
// writes goes, in order, through a pipe the converter reads as its input.
// The track's head (up to its first segment) is also written to a file of
// its own, for the description the plan needs before the converter starts.
// The download never waits on the converter: a converter that falls behind
// by more than kMostWaiting bytes, or stops reading, breaks the feed, and
// the conversion is then made from the finished file as usual.
class PipeFeed : public TrackFeed
{
public:
    // Posted to the owner's thread: calls the owner has guarded.
    struct Events
    {
        Executor::Call headWritten;
        Executor::Call broken;
    };

    PipeFeed(Executor& executor, std::string headFile, Events events);
    // Stops the feed first.
    ~PipeFeed() override;
    PipeFeed(const PipeFeed&) = delete;
    PipeFeed& operator=(const PipeFeed&) = delete;

    // Makes the pipe (see OutboundPipe::create) and starts the thread that
    // fills it once the converter opens it.
    [[nodiscard]] Status start(const std::string& folder, const std::string& name);
    const std::string& pipePath() const { return m_pipe.path(); }
    const std::string& headFile() const { return m_headFile; }
    // The owner's: breaks the feed and waits for its thread, which never
    // waits long once the pipe is interrupted.
    void stop();

    void take(std::string_view bytes, bool initialisation) override;
    void finish(bool whole) override;

    static constexpr std::size_t kMostWaiting = std::size_t{16} * 1024 * 1024;

private:
    void fill();
    void breakOff(); // under the lock
    void post(const Executor::Call& call);

    Executor& m_executor;
    const std::string m_headFile;
    const Events m_events;
    platform::OutboundPipe m_pipe;
    std::thread m_thread;

    // The download's side.
    std::string m_head;
    bool m_headDone = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_waiting;
    std::size_t m_waitingBytes = 0;
    bool m_finished = false;
    bool m_broken = false;
    bool m_stopping = false;
};

} // namespace clipvane
