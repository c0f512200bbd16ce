/*
 * Turns the values a job reports into the window's sentences by filling the wording's patterns,
 * and plans what a window does once a job ends. Both the plan and the end message are decided from
 * the outcome alone: a saved or cancelled job gets the wording's own "Done.", and any other job
 * gets the message the job carried.
 */
#include "core/job/progresswording.h"

#include "core/download/kilobytes.h"

namespace clipvane {

namespace {

// `pattern` with "%1" and "%2" standing for the two values; what the values
// hold is never read as a place holder.
std::string filled(const std::string& pattern, const std::string& first,
                   const std::string& second = {})
{
    // One pass that appends replacements without scanning them again, so a title "50%2" in "title:
    // %1" gives "title: 50%2". A "%" followed by anything but 1 or 2, or ending the pattern, is
    // copied as it stands.
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? first : second;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace

std::string ProgressWording::operation(const JobStatus& status) const
{
    switch (status.step) {
    case JobStep::Starting:
        return starting;
    case JobStep::LookingUp:
        return lookingUp;
    case JobStep::PlayingPage:
        return playingPage;
    case JobStep::DownloadStarting:
        // This step shows raw byte counts, matching the " b" in its pattern, where the later step
        // shows kilobytes.
        return filled(downloadStarting, std::to_string(status.bytesDone.value_or(0)),
                      std::to_string(status.bytesExpected));
    case JobStep::Downloading:
        // A length of zero or less means none was announced, so only the kilobytes so far are
        // shown.
        if (status.bytesExpected <= 0)
            return filled(downloadingWithoutLength, FormatKilobytes(status.bytesDone.value_or(0)));
        return filled(downloading, FormatKilobytes(status.bytesDone.value_or(0)),
                      FormatKilobytes(status.bytesExpected));
    case JobStep::Converting:
        return converting;
    }
    return starting;
}

std::string ProgressWording::title(const JobStatus& status) const
{
    return status.title ? filled(titled, *status.title) : untitled;
}

std::string ProgressWording::endMessage(const JobEnd& end) const
{
    if (end.outcome == JobOutcome::Saved || end.outcome == JobOutcome::Cancelled)
        return done;
    return end.message;
}

WindowJobEnd PlanWindowJobEnd(const JobEnd& end, bool openWhenDone, const ProgressWording& wording,
                              const std::vector<std::string>& notices)
{
    WindowJobEnd steps;
    steps.message = wording.endMessage(end);
    // Notices follow a blank line and only for a saved file, giving "Done.\n\nnotice one\nnotice
    // two".
    if (end.outcome == JobOutcome::Saved && !notices.empty()) {
        steps.message += "\n";
        for (const std::string& notice : notices)
            steps.message += "\n" + notice;
    }
    // Returning here leaves documentToOpen, clearAddress and restoreMainWindow at their defaults,
    // so quitProgram is the only step.
    if (end.outcome == JobOutcome::ConverterNotStarted) {
        // Without its converter the program cannot do what it is for.
        steps.quitProgram = true;
        return steps;
    }
    if (end.outcome == JobOutcome::Saved && openWhenDone)
        steps.documentToOpen = end.savedPath;
    steps.clearAddress = end.outcome == JobOutcome::Saved || end.outcome == JobOutcome::Cancelled;
    // A refused Start never showed the progress window.
    steps.restoreMainWindow = !WasRefusedAtStart(end.outcome);
    return steps;
}

} // namespace clipvane
