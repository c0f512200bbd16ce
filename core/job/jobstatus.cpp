/*
 * Maps each job step to the coarser phase a script sees, and picks out the three outcomes that
 * refuse a job at Start rather than end one that ran.
 */
#include "core/job/jobstatus.h"

#include "core/job/joboutcome.h"

namespace clipvane {

JobPhase PhaseOf(JobStep step)
{
    switch (step) {
    case JobStep::Starting:
    case JobStep::LookingUp:
    case JobStep::PlayingPage:
        return JobPhase::Resolving;
    case JobStep::DownloadStarting:
    case JobStep::Downloading:
        return JobPhase::Downloading;
    case JobStep::Converting:
        return JobPhase::Converting;
    }
    // A value outside the listed steps reads as resolving.
    return JobPhase::Resolving;
}

bool WasRefusedAtStart(JobOutcome outcome)
{
    return outcome == JobOutcome::NoConverter || outcome == JobOutcome::TempFolderUnusable ||
           outcome == JobOutcome::OutputFolderUnusable;
}

} // namespace clipvane
