#pragma once

#include "core/job/joboutcome.h"
#include "core/job/jobstatus.h"

#include <string>
#include <vector>

namespace clipvane {

// The sentences of the progress window and of the job's end, in one place:
// what the windows say about the values a job reports. The command line
// words the same values for itself.
struct ProgressWording
{
    std::string starting = "Current process.";
    std::string lookingUp = "Getting information...";
    std::string playingPage = "Playing the page...";
    // "%1" and "%2": the bytes so far and the bytes announced.
    std::string downloadStarting = "Downloading... (%1 of %2 b)";
    std::string downloading = "Downloading... (%1 of %2)"; // in kilobytes
    std::string downloadingWithoutLength = "Downloading... (%1)";
    std::string converting = "Converting...";
    std::string untitled = "Video Title: <untitled>";
    std::string titled = "title: %1";
    std::string done = "Done.";

    // The operation label's text for `status`.
    std::string operation(const JobStatus& status) const;
    // The title label's text for `status`.
    std::string title(const JobStatus& status) const;
    // The message a job's end shows.
    std::string endMessage(const JobEnd& end) const;
};

// What a window front end does when a job ends, after showing `message`:
// both window front ends follow these steps in this order.
struct WindowJobEnd
{
    std::string message;
    bool quitProgram = false;       // the converter could not be started: nothing else
    std::string documentToOpen;     // the saved file, when the user asked to see it
    bool clearAddress = false;      // saved or cancelled: the address was dealt with
    bool restoreMainWindow = false; // the progress window goes, the main window returns
};

// `notices`: what the job left out without failing, told after "Done.".
WindowJobEnd PlanWindowJobEnd(const JobEnd& end, bool openWhenDone, const ProgressWording& wording,
                              const std::vector<std::string>& notices = {});

} // namespace clipvane
