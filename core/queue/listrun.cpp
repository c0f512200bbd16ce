#include "core/queue/listrun.h"

namespace clipvane {

namespace {

// The end that every other address would meet as well.
bool StopsEveryAddress(JobOutcome outcome)
{
    return WasRefusedAtStart(outcome) || outcome == JobOutcome::ConverterNotStarted;
}

} // namespace

ListRun::ListRun(Executor& executor, AddressList& list, StartJob startJob, Events events)
    : m_executor(executor), m_list(list), m_startJob(std::move(startJob)),
      m_events(std::move(events))
{
}

bool ListRun::start()
{
    if (running())
        return false;
    const std::optional<std::size_t> first = m_list.nextWaiting();
    if (!first)
        return false;
    m_summary = {};
    m_ended = 0;
    m_stopping = false;
    m_current = first;
    startCurrent();
    return true;
}

std::size_t ListRun::total() const
{
    return m_ended + (running() ? 1 : 0) + m_list.count(ListState::Waiting);
}

void ListRun::startCurrent()
{
    ListEntry& entry = m_list.at(*m_current);
    entry.state = ListState::Saving;
    entry.percent = 0;
    entry.reason.clear();
    if (m_events.listChanged)
        m_events.listChanged();
    m_startJob(entry.address);
}

void ListRun::statusChanged(const JobStatus& status)
{
    if (!running())
        return;
    ListEntry& entry = m_list.at(*m_current);
    // The title comes with the lookup; before it the status may still
    // carry the previous job's.
    if (PhaseOf(status.step) != JobPhase::Resolving && status.title &&
        *status.title != entry.title) {
        entry.title = *status.title;
        if (m_events.listChanged)
            m_events.listChanged();
    }
    if (status.gauges.total != entry.percent) {
        entry.percent = status.gauges.total;
        if (m_events.progressed)
            m_events.progressed(*m_current);
    }
}

void ListRun::jobEnded(const JobEnd& end)
{
    if (!running())
        return;
    ListEntry& entry = m_list.at(*m_current);
    entry.percent = 0;
    switch (end.outcome) {
    case JobOutcome::Saved:
        entry.state = ListState::Saved;
        entry.savedPath = end.savedPath;
        entry.percent = 100;
        ++m_summary.saved;
        break;
    case JobOutcome::Cancelled:
        entry.state = ListState::Waiting;
        m_summary.cancelled = true;
        m_stopping = true;
        break;
    default:
        if (StopsEveryAddress(end.outcome)) {
            entry.state = ListState::Waiting;
            m_summary.stoppedBy = end;
            m_stopping = true;
        } else {
            entry.state = ListState::Failed;
            entry.reason = end.message;
            ++m_summary.failed;
        }
        break;
    }
    ++m_ended;
    const std::optional<std::size_t> next = m_stopping ? std::nullopt : m_list.nextWaiting();
    if (!next) {
        finish();
        return;
    }
    m_current = next;
    if (m_events.listChanged)
        m_events.listChanged();
    // Not from inside the job's own end: the next Start comes after the
    // controller has finished with this one.
    m_executor.post(m_lifeline.guard([this] {
        if (running())
            startCurrent();
    }));
}

void ListRun::finish()
{
    m_current.reset();
    m_stopping = false;
    if (m_events.listChanged)
        m_events.listChanged();
    if (m_events.over)
        m_events.over();
}

std::string ListRunEndMessage(const ListRun::Summary& summary)
{
    if (summary.stoppedBy)
        return {};
    if (summary.failed == 0 && !summary.cancelled)
        return "Done.";
    std::string text =
        std::to_string(summary.saved) + (summary.saved == 1 ? " clip" : " clips") + " saved";
    if (summary.failed > 0)
        text += ", " + std::to_string(summary.failed) + " failed: the list says why";
    text += ".";
    if (summary.cancelled)
        text += " The cancelled address waits in the list.";
    return text;
}

std::string ListEntryName(const ListEntry& entry)
{
    return entry.title.empty() ? entry.address : entry.title;
}

std::string ListEntryStateText(const ListEntry& entry)
{
    switch (entry.state) {
    case ListState::Waiting:
        return "Waiting";
    case ListState::Saving:
        return "Saving " + std::to_string(entry.percent) + "%";
    case ListState::Saved: {
        const std::string& path = entry.savedPath;
        const auto slash = path.find_last_of('/');
        return "Saved: " + (slash == std::string::npos ? path : path.substr(slash + 1));
    }
    case ListState::Failed:
        return "Failed: " + entry.reason;
    }
    return {};
}

std::string ListPlaceText(std::size_t number, std::size_t total)
{
    return std::to_string(number) + " of " + std::to_string(total);
}

std::string DamagedListMessage(const std::string& path, const std::string& setAsideAs)
{
    std::string text =
        "The list of addresses in \"" + path + "\" is damaged and could not be read.";
    if (!setAsideAs.empty())
        text += " It was set aside as \"" + setAsideAs + "\"; a new list begins.";
    else
        text += " It could not be set aside and will be replaced by a new list.";
    return text;
}

} // namespace clipvane
