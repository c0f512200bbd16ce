#pragma once

#include "core/job/joboutcome.h"
#include "core/job/jobstatus.h"
#include "core/queue/addresslist.h"
#include "platform/executor.h"

#include <functional>
#include <optional>
#include <string>

namespace clipvane {

// Saves the waiting addresses of a list one after another, each a job of
// its own with the job's usual rules: it starts the next when the job's
// view hears the previous one end, and writes on each entry how it went. A
// failed address is recorded and the run goes on; a cancelled job, a Start
// refused for every address alike (the folder, the converter) and "Stop
// after this one" end the run, the address that did not finish waiting
// again.
class ListRun
{
public:
    struct Events
    {
        // An entry came, went or changed its state or title: what the file
        // keeps.
        std::function<void()> listChanged;
        // The entry being saved moved on (its percentage).
        std::function<void(std::size_t index)> progressed;
        // The run is over; called once, last.
        std::function<void()> over;
    };
    // Starts the job of one address (JobController::start, with the
    // window's folder and format).
    using StartJob = std::function<void(const std::string& address)>;

    ListRun(Executor& executor, AddressList& list, StartJob startJob, Events events);
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    // Saves from the first waiting address on; false when none waits or a
    // run goes already.
    bool start();
    bool running() const { return m_current.has_value(); }
    // The address being saved.
    std::optional<std::size_t> current() const { return m_current; }
    // The run ends when the current job does.
    void stopAfterThisOne() { m_stopping = running(); }
    bool stopping() const { return m_stopping; }

    // "2 of 5": the current job's place among this run's jobs, those
    // ended, this one and those waiting.
    std::size_t number() const { return m_ended + 1; }
    std::size_t total() const;

    // What the job's view hears, while the run goes.
    void statusChanged(const JobStatus& status);
    void jobEnded(const JobEnd& end);

    // How the last run went, for what the windows say at its end.
    struct Summary
    {
        std::size_t saved = 0;
        std::size_t failed = 0;
        // The end that stopped the run for every address (a refused Start,
        // a converter that cannot run): the windows treat it as a single
        // job's.
        std::optional<JobEnd> stoppedBy;
        bool cancelled = false;
    };
    const Summary& summary() const { return m_summary; }

private:
    void startCurrent();
    void finish();

    Executor& m_executor;
    AddressList& m_list;
    StartJob m_startJob;
    Events m_events;
    std::optional<std::size_t> m_current;
    std::size_t m_ended = 0;
    bool m_stopping = false;
    Summary m_summary;
    Lifeline m_lifeline;
};

// What the windows say when a run is over, or nothing where they say what
// the single job's end would ("Done." when all were saved is said too).
std::string ListRunEndMessage(const ListRun::Summary& summary);

// How the list window shows an entry: its title once known, else its
// address; its state ("Waiting", "Saving 42%", "Saved: Title.AVI",
// "Failed: " and the reason).
std::string ListEntryName(const ListEntry& entry);
std::string ListEntryStateText(const ListEntry& entry);

// The progress window's place in a run: "2 of 5".
std::string ListPlaceText(std::size_t number, std::size_t total);

// What the windows say when the list's file could not be read.
std::string DamagedListMessage(const std::string& path, const std::string& setAsideAs);

} // namespace clipvane
