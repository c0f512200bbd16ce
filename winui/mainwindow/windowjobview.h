#pragma once

#include "core/job/jobview.h"
#include "core/job/progresswording.h"

#include <string>
#include <vector>

namespace clipvane {
class ListRun;
}

namespace clipvane::winui {

class MainWindow;
class ProgressWindow;

// The job as the two windows show it: the progress window's labels and
// gauges, worded from the job's values; at the end the message, the file
// opened when the user asked for it, and the main window back.
class WindowJobView : public JobView
{
public:
    explicit WindowJobView(MainWindow& main) : m_main(main) {}
    void setProgressWindow(ProgressWindow* progress) { m_progress = progress; }
    // While it runs, each job's end is the list's: recorded, no message.
    void setListRun(ListRun* run) { m_listRun = run; }

    void jobStarted() override;
    void statusChanged(const JobStatus& status) override;
    void notice(const std::string& text) override { m_notices.push_back(text); }
    void jobEnded(const JobEnd& end) override;
    // What a single job's end shows and does.
    void endSingleJob(const JobEnd& end);
    // A list's run is over: its message, and the main window back.
    void endListRun();

private:
    void showPlace();

    MainWindow& m_main;
    ProgressWindow* m_progress = nullptr;
    ListRun* m_listRun = nullptr;
    ProgressWording m_wording;
    std::vector<std::string> m_notices; // since the job started
};

} // namespace clipvane::winui
