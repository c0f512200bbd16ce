#include "core/job/jobstartup.h"

#include "core/job/jobcontroller.h"
#include "core/source/sourcechooser.h"
#include "platform/folders.h"

namespace clipvane {

std::string DefaultTempFolder()
{
    return platform::WorkFolderParent() + "tolrand_temp_folder_3/";
}

std::unique_ptr<JobController>
StartJobSystem(Executor& executor, JobView& view, const ServiceHosts& hosts,
               StartupProblems& problems,
               std::function<void(const std::string& converterProblem)> converterSettled)
{
    JobFolders folders;
    folders.temp = DefaultTempFolder();
    // A missing folder is made; one that exists but is not ours (a link, a
    // file, another user's folder) is never written into.
    const Status prepared = platform::PreparePrivateFolder(folders.temp);
    problems.tempFolder = prepared.errorText();
    folders.tempReady = prepared.ok();

    auto controller = std::make_unique<JobController>(
        executor, view, std::make_unique<SourceChooser>(hosts), std::move(folders));
    controller->installConverter(std::move(converterSettled));
    return controller;
}

} // namespace clipvane
