/*
 * Runs one ClipSource resolution on its own thread and carries its milestones and result back to
 * the owner through the Executor. Relay turns each ClipSource progress callback into a posted call
 * of the matching ResolutionEvents member. Every post is wrapped by m_lifeline.guard. start joins
 * any earlier thread and arms a fresh StopFlag; stop only raises that flag.
 */
#include "core/source/resolutionworker.h"

namespace clipvane {

// Hands each milestone to the owner's thread.
class ResolutionWorker::Relay : public ResolutionProgress
{
public:
    explicit Relay(ResolutionWorker& worker) : m_worker(worker) {}

    void connectionChecked() override
    {
        post([](const ResolutionEvents& e) {
            if (e.connectionChecked)
                e.connectionChecked();
        });
    }
    void linkLookedUp(const std::optional<std::string>& title) override
    {
        // title is copied into the lambda because the referenced value may be gone by the time the
        // owner's thread runs it.
        post([title](const ResolutionEvents& e) {
            if (e.linkLookedUp)
                e.linkLookedUp(title);
        });
    }
    void lengthQueryStarting() override
    {
        post([](const ResolutionEvents& e) {
            if (e.lengthQueryStarting)
                e.lengthQueryStarting();
        });
    }

    void pagePlaying() override
    {
        post([](const ResolutionEvents& e) {
            if (e.pagePlaying)
                e.pagePlaying();
        });
    }

    void post(std::function<void(const ResolutionEvents&)> call)
    {
        ResolutionWorker& w = m_worker;
        // Guarded by m_lifeline, as every post here is; an empty event member is skipped by each
        // caller.
        w.m_executor.post(w.m_lifeline.guard([&w, call = std::move(call)] { call(w.m_events); }));
    }

private:
    ResolutionWorker& m_worker;
};

ResolutionWorker::ResolutionWorker(Executor& executor, ClipSource& source, ResolutionEvents events)
    : m_executor(executor), m_source(source), m_events(std::move(events))
{
}

ResolutionWorker::~ResolutionWorker()
{
    stop();
    join();
}

void ResolutionWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ResolutionWorker::start(const std::string& pageAddress)
{
    join(); // the previous one has said its result: its thread is ending or gone
    // A fresh flag for each run, so a stop raised for the previous run cannot end this one.
    m_stop = std::make_unique<StopFlag>(0);
    // Set before the thread exists, so running() is true as soon as start returns.
    m_running = true;
    StopFlag* stop = m_stop.get();
    m_thread = std::thread([this, pageAddress, stop] {
        Relay relay(*this);
        Resolution result;
        try {
            result = m_source.resolve(pageAddress, relay, *stop);
        } catch (const std::exception& e) {
            result.failure = ResolveFailure::Unexpected;
            result.message = e.what();
        }
        m_executor.post(m_lifeline.guard([this, result = std::move(result)] {
            // Cleared on the owner's thread, just before resolved, so the owner never sees it
            // cleared while the result is still undelivered.
            m_running = false;
            if (m_events.resolved)
                m_events.resolved(result);
        }));
    });
}

void ResolutionWorker::stop()
{
    // Only raises the flag; the thread sees it through the source and ends on its own.
    if (m_stop)
        m_stop->store(1);
}

} // namespace clipvane
