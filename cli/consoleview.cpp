/*
 * Shows a job's progress on the console in one of three styles: Terminal redraws one line in
 * place, Lines prints each change as a new line, and Json prints one event object per line. The
 * job's calls arrive through beginJob, statusChanged, notice and jobEnded. statusChanged keeps the
 * latest status in m_status, and draw turns it into text, skipping the write when that text equals
 * m_drawn. Outside the terminal style, changes are coalesced by posting a single draw to the
 * executor. Every write to the output is flushed and checked, so a closed pipe shows up as
 * outputGone. The file also maps job outcomes and interruptions to exit statuses.
 */
#include "cli/consoleview.h"

#include "cli/jsonevents.h"
#include "cli/terminaltext.h"
#include "core/download/kilobytes.h"
#include "core/job/progressmath.h"

#include <cerrno>

namespace clipvane {

// Help text for the events and fields that this view and BatchRun write; it describes them only as
// long as the writers keep these names.
const char* const kJsonEvents =
    "  {\"event\":\"start\",\"address\":A,\"index\":N,\"count\":N}   a job begins (index from 1)\n"
    "  {\"event\":\"title\",\"title\":T}                  the clip's title as the page gave it\n"
    "  {\"event\":\"phase\",\"phase\":P}                  resolving, downloading or converting\n"
    "  {\"event\":\"notice\",\"message\":T}           something left out, the job going on\n"
    "  {\"event\":\"playing\"}                          the page names no clip: a browser\n"
    "                                               engine plays it\n"
    "  {\"event\":\"progress\",\"operation\":T,\"step\":N,\"total\":N,\"bytes\":N}\n"
    "                                               the gauges in percent, bytes downloaded\n"
    "  {\"event\":\"saved\",\"address\":A,\"path\":F,\"format\":W}   the file is in the folder\n"
    "  {\"event\":\"failed\",\"address\":A,\"message\":T,\"status\":N}   the job ended so\n"
    "  {\"event\":\"cancelled\",\"address\":A,\"status\":N}   cancelled, or skipped after a "
    "cancel\n"
    "  {\"event\":\"summary\",\"saved\":N,\"failed\":N,\"cancelled\":N,\"status\":N}\n"
    "With --list, instead of the job's events:\n"
    "  "
    "{\"event\":\"clip\",\"page\":A,\"address\":A,\"kind\":K,\"from\":W,\"width\":N,\"height\":N,\n"
    "   \"seconds\":N,\"main\":B,\"subtitles\":[L]}   a clip of the page (kind file, hls,\n"
    "                                  dash or player; 0 and -1 where the page declares no\n"
    "                                  size or length; the languages of its subtitles)\n"
    "  {\"event\":\"failed\",\"address\":A,\"message\":T,\"status\":N}   a page without clips\n"
    "Texts are JSON strings; a byte that is no part of valid UTF-8 is \\u00XX.\n";

std::string OperationText(const JobStatus& status)
{
    // In DownloadStarting the byte counts are printed raw, while in Downloading they go through
    // FormatKilobytes; a missing bytesDone reads as 0.
    switch (status.step) {
    case JobStep::Starting:
        return "Current process.";
    case JobStep::LookingUp:
        return "Getting information...";
    case JobStep::PlayingPage:
        return "Playing the page...";
    case JobStep::DownloadStarting:
        return "Downloading... (" + std::to_string(status.bytesDone.value_or(0)) + " of " +
               std::to_string(status.bytesExpected) + " b)";
    case JobStep::Downloading:
        // A zero or negative expected size means the length is unknown, so only the amount done is
        // shown, without the "of" part.
        if (status.bytesExpected <= 0) // a stream that says no length
            return "Downloading... (" + FormatKilobytes(status.bytesDone.value_or(0)) + ")";
        return "Downloading... (" + FormatKilobytes(status.bytesDone.value_or(0)) + " of " +
               FormatKilobytes(status.bytesExpected) + ")";
    case JobStep::Converting:
        return "Converting...";
    }
    // Reached only for a step value outside the enumeration, which gives an empty operation.
    return {};
}

std::string TitleText(const JobStatus& status)
{
    // The placeholder appears only in the plain styles; statusChanged never sends it as a JSON
    // title.
    return status.title ? "title: " + *status.title : "Video Title: <untitled>";
}

std::string EndText(const JobEnd& end)
{
    // Saved and Cancelled both end with "Done."; every failure shows its own message.
    if (end.outcome == JobOutcome::Saved || end.outcome == JobOutcome::Cancelled)
        return "Done.";
    return end.message;
}

const char* PhaseName(JobPhase phase)
{
    switch (phase) {
    case JobPhase::Resolving:
        return "resolving";
    case JobPhase::Downloading:
        return "downloading";
    case JobPhase::Converting:
        return "converting";
    }
    // Fallback for a phase value outside the enumeration.
    return "resolving";
}

ConsoleJobView::ConsoleJobView(Style style, std::FILE* out, std::FILE* err, Executor& executor)
    : m_style(style), m_out(out), m_err(err), m_executor(executor)
{
}

void ConsoleJobView::beginJob(const std::string& address, std::size_t index, std::size_t count)
{
    // Clears what the last job left, so this job's first status counts as new everywhere and is
    // drawn even when its text matches the last line drawn.
    m_status.reset();
    m_drawn.clear();
    m_ended = false;
    // The plain styles print the [i/n] header only for batches of two or more; JSON always gets a
    // start event, with the index counting from 1.
    if (m_style == Style::Json)
        json(JsonEvent("start", {{"address", JsonString(address)},
                                 {"index", std::to_string(index + 1)},
                                 {"count", std::to_string(count)}}));
    else if (count > 1)
        line("[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " +
             TerminalSafe(address));
}

std::string ConsoleJobView::progressLine() const
{
    if (!m_status)
        return {};
    // Each gauge goes through ClampGauge before it is printed.
    return OperationText(*m_status) + "  step " +
           std::to_string(ClampGauge(m_status->gauges.step)) + "%  total " +
           std::to_string(ClampGauge(m_status->gauges.total)) + "%";
}

void ConsoleJobView::flushOutput()
{
    // A pipe nobody reads fails the write (unbuffered on Windows) or the
    // flush: EPIPE, or EINVAL where the Windows C library meets the pipe's
    // ERROR_NO_DATA.
    const bool flushed = std::fflush(m_out) == 0;
    // Only these two errno values mark the output as gone; any other failure leaves writing to go
    // on.
    if ((!flushed || std::ferror(m_out)) && (errno == EPIPE || errno == EINVAL))
        m_outputGone = true;
}

void ConsoleJobView::endLine()
{
    // Ends a progress line drawn with \r, so the next text starts on a line of its own.
    if (m_lineOpen) {
        std::fprintf(m_out, "\n");
        m_lineOpen = false;
    }
}

void ConsoleJobView::line(const std::string& text)
{
    endLine();
    std::fprintf(m_out, "%s\n", text.c_str());
    flushOutput();
}

void ConsoleJobView::json(const std::string& eventLine)
{
    std::fprintf(m_out, "%s\n", eventLine.c_str());
    flushOutput();
}

void ConsoleJobView::draw()
{
    // Nothing is drawn before the first status or after the end, so a posted draw that runs late
    // cannot print after the end text.
    if (!m_status || m_ended)
        return;
    const std::string now = progressLine();
    // Unchanged text is skipped, so a tick that moves nothing writes nothing.
    if (now == m_drawn)
        return;
    m_drawn = now;
    switch (m_style) {
    case Style::Terminal:
        // \r returns to the start of the line, and \033[K clears whatever a longer previous line
        // left; the line stays open until endLine.
        std::fprintf(m_out, "\r%s\033[K", TerminalSafe(now).c_str());
        m_lineOpen = true;
        break;
    case Style::Lines:
        std::fprintf(m_out, "%s\n", TerminalSafe(now).c_str());
        break;
    case Style::Json: {
        const JobStatus& s = *m_status;
        std::fprintf(m_out, "%s\n",
                     JsonEvent("progress", {{"operation", JsonString(OperationText(s))},
                                            {"step", std::to_string(ClampGauge(s.gauges.step))},
                                            {"total", std::to_string(ClampGauge(s.gauges.total))},
                                            {"bytes", s.bytesDone ? std::to_string(*s.bytesDone)
                                                                  : std::string("null")}})
                         .c_str());
        break;
    }
    }
    flushOutput();
}

void ConsoleJobView::drawLater()
{
    // The terminal style overwrites a single line, so it draws at once; the other styles print a
    // whole line or event each time and so wait for the loop to gather changes.
    if (m_style == Style::Terminal) {
        draw();
        return;
    }
    // At most one draw is posted at a time; every change made before it runs is drawn together
    // from the newest m_status.
    if (m_drawPending)
        return;
    m_drawPending = true;
    m_executor.post(m_calls.guard([this] {
        m_drawPending = false;
        draw();
    }));
}

void ConsoleJobView::jobStarted()
{
    m_ended = false;
}

void ConsoleJobView::statusChanged(const JobStatus& status)
{
    // The previous status is kept to tell whether the title, the operation text or the phase
    // changed.
    const std::optional<JobStatus> before = m_status;
    m_status = status;
    const bool titleChanged = !before || before->title != status.title;
    const bool operationChanged = !before || OperationText(*before) != OperationText(status);
    if (m_style == Style::Json) {
        // A phase event goes out only when the step moves to another phase, not on every step.
        if (!before || PhaseOf(before->step) != PhaseOf(status.step))
            json(JsonEvent("phase", {{"phase", JsonString(PhaseName(PhaseOf(status.step)))}}));
        if (status.step == JobStep::PlayingPage && (!before || before->step != status.step))
            json(JsonEvent("playing", {}));
        // The placeholder before the page has been read is no title.
        if (titleChanged && status.title)
            json(JsonEvent("title", {{"title", JsonString(*status.title)}}));
        drawLater();
        return;
    }
    // A new title prints a line of its own and clears m_drawn, so the progress line is drawn again
    // below it even when its text has not changed.
    if (titleChanged) {
        line(TerminalSafe(TitleText(status)));
        m_drawn.clear();
    }
    // A new operation text is drawn at once; a change in the gauges alone waits for drawLater.
    if (operationChanged)
        draw();
    else
        drawLater();
}

void ConsoleJobView::notice(const std::string& text)
{
    if (m_style == Style::Json) {
        json(JsonEvent("notice", {{"message", JsonString(text)}}));
        return;
    }
    // In the plain styles a notice goes to the error stream like any report.
    report(text);
}

void ConsoleJobView::report(const std::string& text)
{
    // Closes an open progress line first, so the report does not run on after it.
    endLine();
    std::fprintf(m_err, "%s\n", TerminalSafe(text).c_str());
    std::fflush(m_err);
}

void ConsoleJobView::jobEnded(const JobEnd& end)
{
    // A change still waiting to be drawn is drawn before the end: a job
    // quicker than a turn of the loop still shows each of its phases.
    if (m_drawPending) {
        m_drawPending = false;
        draw();
    }
    m_ended = true;
    // In the plain styles, Saved and Cancelled print their end text to the output and failures to
    // the error stream; JSON leaves the end events to the handler's owner.
    if (m_style != Style::Json) {
        const bool over = end.outcome == JobOutcome::Saved || end.outcome == JobOutcome::Cancelled;
        endLine();
        std::FILE* to = over ? m_out : m_err;
        std::fprintf(to, "%s\n", TerminalSafe(EndText(end)).c_str());
        std::fflush(to);
    }
    // The handler runs last, after the view's own end text, so BatchRun's "Saved:" line follows
    // "Done.".
    if (m_endedHandler)
        m_endedHandler(end);
}

// 128 plus the signal's number, as shells report it: 129 for a hang-up (signal 1) and 141 for a
// broken pipe (signal 13).
int CancelledStatus(platform::Interruption cause)
{
    switch (cause) {
    case platform::Interruption::HangUp:
        return 128 + 1;
    case platform::Interruption::BrokenPipe:
        return 128 + 13;
    default:
        return kExitCancelled;
    }
}

// Each family of failures has its own status, and related outcomes share one: NoVideoLink and
// PlaylistUnreadable both give 4.
int ExitStatusFor(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Saved:
        return 0;
    case JobOutcome::Cancelled:
        return kExitCancelled;
    case JobOutcome::NoConnection:
        return 3;
    case JobOutcome::NoVideoLink:
    case JobOutcome::PlaylistUnreadable:
        return 4;
    case JobOutcome::DownloadFailed:
        return 5;
    case JobOutcome::ConversionFailed:
        return 6;
    case JobOutcome::MoveFailed:
    case JobOutcome::OutputFolderUnusable:
        return 7;
    case JobOutcome::NoConverter:
    case JobOutcome::ConverterNotStarted:
        return 8;
    case JobOutcome::CertificateRefused:
        return 10;
    case JobOutcome::LiveStream:
        return 11;
    case JobOutcome::ProtectedStream:
        return 12;
    case JobOutcome::NoBrowserEngine:
        return 13;
    case JobOutcome::TempFolderUnusable:
    case JobOutcome::Failed:
        return 1;
    }
    // Fallback for an outcome value outside the enumeration.
    return 1;
}

} // namespace clipvane
