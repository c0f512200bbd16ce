/*
 * Runs ffprobe as a child process and hands its parsed report to the answer callback. start
 * forgets any earlier run, then collects standard output until the process ends or the 120 s timer
 * fires. Whichever comes first calls finish, which resets the state and then answers.
 */
#include "core/conversion/mediaprobe.h"

namespace clipvane {

namespace {

// A probe reads headers and, at worst, every packet of one file.
constexpr int kLongestProbeMs = 120000;

} // namespace

MediaProbe::MediaProbe(Executor& executor, Answer answer)
    : m_executor(executor), m_answer(std::move(answer)), m_limit(executor)
{
}

MediaProbe::~MediaProbe()
{
    forget();
}

void MediaProbe::forget()
{
    m_limit.stop();
    m_lifeline.cut();
    m_process.reset(); // stopped, with all it started
    m_report.clear();
}

void MediaProbe::start(const std::string& file)
{
    forget();
    const std::vector<std::string> command = MediaProbeArguments(file);
    platform::ChildProcess::Events events;
    events.output = [this](platform::ChildProcess::Channel channel, std::string_view bytes) {
        if (channel == platform::ChildProcess::Channel::Output)
            m_report.append(bytes);
    };
    events.ended = [this](int status) { finish(status == 0); };
    Result<std::unique_ptr<platform::ChildProcess>> child = platform::ChildProcess::start(
        m_executor, m_program, std::vector(command.begin() + 1, command.end()), false, events);
    if (!child) {
        // Told as a probe that ran and failed, never from inside start.
        m_executor.post(m_lifeline.guard([this] {
            if (m_answer)
                m_answer(Failure{"the file cannot be read as video or sound"});
        }));
        return;
    }
    m_process = std::move(child).value();
    m_limit.start(kLongestProbeMs, false, [this] { finish(false); });
}

void MediaProbe::stop()
{
    forget();
}

void MediaProbe::finish(bool ranWell)
{
    // After forget has dropped the process, a later end or timeout finds none and does nothing.
    if (!m_process)
        return;
    const std::string report = std::move(m_report);
    forget();
    // Copied so the call is unaffected if the callback restarts or destroys this probe.
    const Answer answer = m_answer;
    if (!ranWell) {
        answer(Failure{"the file cannot be read as video or sound"});
        return;
    }
    answer(ReadProbeReport(report));
}

} // namespace clipvane
