#pragma once

#include "core/job/joboutcome.h"
#include "core/job/jobstatus.h"

#include <string>

namespace clipvane {

// What a front end hears of a job, in values and in this order: the job has
// started, its status as it changes, its end. The windows implement it, and
// so does the command line; each makes its own text of what it hears.
class JobView
{
public:
    virtual ~JobView() = default;

    // The job runs: the progress display replaces whatever asked for it.
    virtual void jobStarted() = 0;
    virtual void statusChanged(const JobStatus& status) = 0;
    // Something the job left out without failing (a subtitle that could
    // not be had), as the user reads it.
    virtual void notice(const std::string& text) { (void)text; }
    // The job is over (or was refused at Start); called last, once per Start.
    virtual void jobEnded(const JobEnd& end) = 0;
};

} // namespace clipvane
