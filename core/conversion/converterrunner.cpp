/*
 * Launches a converter as a child process and turns what it prints into state the owner can read
 * and events it is told. start splits a command line and reads standard output and error as one
 * console text, while startWithProgress passes its arguments as given, parses "out_time_us=" lines
 * from standard output and keeps standard error as the output. Every chunk received restarts a
 * silence timer, and if the timer fires before the process ends, the runner stops the child and
 * marks the run as its own doing. launch resets all per-run state and cuts the lifeline before a
 * new run guards anything with it. processEnded says inputDescribed before ended, each at most
 * once a run.
 */
#include "core/conversion/converterrunner.h"

#include "core/conversion/commandline.h"
#include "core/conversion/consoleoutput.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace clipvane {

namespace {

// The description counts only once a newline follows this marker, so a marker that arrives without
// its value does not end the wait.
constexpr std::string_view kDurationMarker = "Duration: ";
constexpr std::string_view kUnknownFormat = "Unknown format";
// Default for setSilenceLimit: one minute without a byte from the converter.
constexpr int kSilenceLimitMilliseconds = 60000;
// A converter may print warnings without end; what lies between the start
// (the input description) and the latest lines matters to nobody.
constexpr std::size_t kLongestOutput = std::size_t{1024} * 1024;
// Past kLongestOutput the middle is dropped: at 1 MiB plus 10 bytes, erase removes 512 KiB plus 10
// bytes from offset 256 KiB, leaving the first and last 256 KiB.
constexpr std::size_t kKeptHead = std::size_t{256} * 1024;
constexpr std::size_t kKeptTail = std::size_t{256} * 1024;

// Passed to failedToStart both for an empty program and for a start the platform refused.
constexpr const char* kCannotStart = "CreateProcess error!";

} // namespace

ConverterRunner::ConverterRunner(Executor& executor)
    : m_executor(executor), m_silence(executor), m_silenceLimit(kSilenceLimitMilliseconds)
{
}

// A converter still at work when the program ends goes with it.
ConverterRunner::~ConverterRunner() = default;

// Only a running timer is restarted, so the new limit counts from now; an idle one takes the value
// at the next launch.
void ConverterRunner::setSilenceLimit(int milliseconds)
{
    m_silenceLimit = milliseconds;
    if (m_silence.active())
        m_silence.start(m_silenceLimit, false, [this] { silenceReached(); });
}

void ConverterRunner::start(const std::string& commandLine)
{
    // An empty or blank command line gives no parts, hence an empty program, which launch reports
    // as failing to start.
    const std::vector<std::string> parts = SplitCommandLine(commandLine);
    m_commandLine = commandLine;
    launch(parts.empty() ? std::string() : parts.front(),
           parts.empty() ? std::vector<std::string>() : std::vector(parts.begin() + 1, parts.end()),
           false);
}

void ConverterRunner::startWithProgress(const std::string& program,
                                        const std::vector<std::string>& arguments)
{
    // The text is only for commandLine(): each argument goes through CommandLinePath here, while
    // launch receives the arguments as they are.
    m_commandLine = program;
    for (const std::string& argument : arguments)
        m_commandLine += " " + CommandLinePath(argument);
    launch(program, arguments, true);
}

void ConverterRunner::launch(const std::string& program, const std::vector<std::string>& arguments,
                             bool withProgress)
{
    // No word of the old run reaches the new one.
    m_process.reset();
    // Cut before anything of the new run is guarded, so posted work of the old run is kept apart
    // from it.
    m_lifeline.cut();
    m_silence.stop();
    m_output.clear();
    m_progressLine.clear();
    m_progressSeconds = 0;
    m_withProgress = withProgress;
    m_processId = 0;
    m_exitCode = 0;
    m_started = m_described = m_finished = m_endSaid = m_stoppedByRunner = false;

    // Marking endSaid keeps a later processEnded from reporting ended for a run that never
    // started; the failure is posted so the owner hears it after start has returned.
    auto cannotStart = [this] {
        m_finished = m_endSaid = true;
        m_executor.post(m_lifeline.guard([this] {
            if (m_events.failedToStart)
                m_events.failedToStart(kCannotStart);
        }));
    };
    if (program.empty()) {
        cannotStart();
        return;
    }
    platform::ChildProcess::Events events;
    // A console run keeps both channels as one text; a progress run parses standard output and
    // keeps only the errors.
    events.output = [this](platform::ChildProcess::Channel channel, std::string_view bytes) {
        if (!m_withProgress)
            takeOutput(bytes);
        else if (channel == platform::ChildProcess::Channel::Output)
            takeProgress(bytes);
        else
            takeErrors(bytes);
    };
    events.ended = [this](int status) { processEnded(status); };
    Result<std::unique_ptr<platform::ChildProcess>> child =
        platform::ChildProcess::start(m_executor, program, arguments, !withProgress, events);
    if (!child) {
        cannotStart();
        return;
    }
    m_process = std::move(child).value();
    m_started = true;
    m_processId = m_process->id();
    // The timer counts from the launch, so a converter silent from its first moment is stopped as
    // well.
    m_silence.start(m_silenceLimit, false, [this] { silenceReached(); });
    // Posted rather than called, so inputDescribed reaches the owner after startWithProgress has
    // returned.
    if (withProgress) // the duration came from elsewhere
        m_executor.post(m_lifeline.guard([this] { noteDescribed(); }));
}

void ConverterRunner::takeProgress(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!m_finished)
        m_silence.start(m_silenceLimit, false, [this] { silenceReached(); });
    m_progressLine.append(bytes);
    // Each complete line is read; start then points past the last newline, and the erase keeps
    // only a partial line for the next chunk.
    std::size_t start = 0;
    for (std::size_t end; (end = m_progressLine.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string_view line(m_progressLine.data() + start, end - start);
        constexpr std::string_view kTime = "out_time_us=";
        if (line.substr(0, kTime.size()) != kTime)
            continue;
        // "N/A" before the first frame; a time never goes back.
        const std::string digits(line.substr(kTime.size()));
        char* stop = nullptr;
        const long long microseconds = std::strtoll(digits.c_str(), &stop, 10);
        // "N/A" leaves stop at the first character and is skipped; "out_time_us=12500000" gives 12
        // seconds, clamped to INT32_MAX, and max keeps a smaller later value from lowering it.
        if (stop != digits.c_str() && microseconds >= 0)
            m_progressSeconds = std::max<std::int32_t>(
                m_progressSeconds,
                static_cast<std::int32_t>(std::min<long long>(microseconds / 1000000, INT32_MAX)));
    }
    m_progressLine.erase(0, start);
    // A line this long without a newline is not waited for any longer.
    if (m_progressLine.size() > 4096)
        m_progressLine.clear(); // no progress line is this long
}

void ConverterRunner::takeErrors(std::string_view bytes)
{
    if (!m_finished && !bytes.empty())
        m_silence.start(m_silenceLimit, false, [this] { silenceReached(); });
    m_output.append(bytes);
    // The same head-and-tail trim as for the console text.
    if (m_output.size() > kLongestOutput)
        m_output.erase(kKeptHead, m_output.size() - kKeptHead - kKeptTail);
}

void ConverterRunner::takeOutput(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!m_finished)
        m_silence.start(m_silenceLimit, false, [this] { silenceReached(); });
    std::string chunk(bytes);
    // The console text is searched as text: a NUL must not end it early.
    for (char& c : chunk)
        if (c == '\0')
            c = ' ';
    m_output += chunk;
    if (m_output.size() > kLongestOutput)
        m_output.erase(kKeptHead, m_output.size() - kKeptHead - kKeptTail);

    // The wait ends at an input the converter cannot identify, or once the
    // whole duration line is there: the marker alone may arrive before its value.
    if (!m_described) {
        // Searched over the whole text at each chunk until described, so a marker split across two
        // chunks is still found.
        const auto marker = m_output.find(kDurationMarker);
        if (m_output.find(kUnknownFormat) != std::string::npos ||
            (marker != std::string::npos && m_output.find('\n', marker) != std::string::npos))
            noteDescribed();
    }
}

// Once per run, whichever of the posted start, the console text or the process end comes first.
void ConverterRunner::noteDescribed()
{
    if (m_described)
        return;
    m_described = true;
    if (m_events.inputDescribed)
        m_events.inputDescribed();
}

// The status and finished are stored even when endSaid is already set, so exitCode reflects the
// last end seen.
void ConverterRunner::processEnded(int status)
{
    m_silence.stop();
    m_exitCode = status;
    m_finished = true;
    if (m_endSaid)
        return;
    m_endSaid = true;
    // Called first so inputDescribed always precedes ended, even when the converter ended before
    // printing a duration.
    noteDescribed();
    if (m_events.ended)
        m_events.ended();
}

void ConverterRunner::silenceReached()
{
    // The timer may fire after the end has been recorded; a finished run is not stopped again.
    if (m_finished)
        return;
    // A converter that hangs must not hold the job, or a batch, for ever.
    m_stoppedByRunner = true;
    stop();
}

// finished holds at once, but ended still arrives through processEnded when the process is reaped.
void ConverterRunner::stop()
{
    m_silence.stop();
    if (m_process)
        m_process->stop();
    m_finished = true;
}

std::string ConverterRunner::duration() const
{
    return DurationText(m_output);
}

std::int32_t ConverterRunner::timeSeconds() const
{
    // A progress run uses the highest parsed time; a console run reads it from the text via
    // EncodedSeconds.
    return m_withProgress ? m_progressSeconds : EncodedSeconds(m_output);
}

} // namespace clipvane
