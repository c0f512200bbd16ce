#pragma once

#include "core/source/clipsource.h"
#include "platform/executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace clipvane {

// What a resolution tells its owner, on the owner's thread, in the order it
// happened.
struct ResolutionEvents
{
    std::function<void()> connectionChecked;
    std::function<void(const std::optional<std::string>& title)> linkLookedUp;
    std::function<void()> lengthQueryStarting;
    std::function<void()> pagePlaying;
    std::function<void(const Resolution& resolution)> resolved;
};

// Resolves one page on a thread of its own, so that the window thread never
// waits for the network. The clip source's milestones and its result come
// back through the executor. One resolution at a time; the source is used
// by that thread only until `resolved` has been called.
class ResolutionWorker
{
public:
    ResolutionWorker(Executor& executor, ClipSource& source, ResolutionEvents events);
    // Stops a resolution still running and waits for its thread; nothing it
    // posted runs after that.
    ~ResolutionWorker();
    ResolutionWorker(const ResolutionWorker&) = delete;
    ResolutionWorker& operator=(const ResolutionWorker&) = delete;

    void start(const std::string& pageAddress);
    // The request in flight ends at once; `resolved` still comes, soon.
    void stop();
    bool running() const { return m_running; }

private:
    class Relay;

    void join();

    Executor& m_executor;
    ClipSource& m_source;
    const ResolutionEvents m_events;
    Lifeline m_lifeline;
    std::thread m_thread;
    std::unique_ptr<StopFlag> m_stop;
    bool m_running = false;
};

} // namespace clipvane
