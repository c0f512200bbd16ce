#pragma once

#include "platform/executor.h"

#include <functional>
#include <memory>
#include <string>

namespace clipvane {

class JobController;
class JobView;
struct ServiceHosts;

// What start-up could not do; each text is empty when its step went well.
struct StartupProblems
{
    std::string tempFolder; // the temp folder is unsafe: no job will write into it
};

// The start-up every front end shares: prepares the private temp folder,
// builds the job controller on the video service at `hosts` with its
// converter runner, and installs the converter tool without holding the
// owner's thread: `converterSettled` is told, through `executor`, with the
// problem's text or nothing. Never raises: a step that failed is described,
// and the controller then refuses to start a job, saying why.
std::unique_ptr<JobController>
StartJobSystem(Executor& executor, JobView& view, const ServiceHosts& hosts,
               StartupProblems& problems,
               std::function<void(const std::string& converterProblem)> converterSettled = {});

// The temp folder of this user's jobs.
std::string DefaultTempFolder();

} // namespace clipvane
