/*
 * Runs one conversion job whose status goes both to the main window's job view and to a JSON
 * console view writing into a temporary file. The window is given unusual wording, and the test
 * checks that the window showed those words while the JSON events held only fixed phase names and
 * operation texts. BothViews passes each job callback to the two views in turn, then calls an
 * optional hook. The test uses that hook to sample the window's operation label after every
 * status.
 */
#include "cli/consoleview.h"
#include "core/conversion/converterrunner.h"
#include "core/job/jobstartup.h"
#include "support/jobfixture.h"
#include "ui/mainwindow/windowjobview.h"

#include <QTimer>
#include <cstdio>
#include <functional>

namespace clipvane {
namespace {

using test::JobTest;

// One job heard by two front ends at once.
class BothViews : public JobView
{
public:
    BothViews(JobView& first, JobView& second) : m_first(first), m_second(second) {}
    void jobStarted() override
    {
        m_first.jobStarted();
        m_second.jobStarted();
    }
    void statusChanged(const JobStatus& status) override
    {
        m_first.statusChanged(status);
        m_second.statusChanged(status);
        // Called only after both views have taken the status, so the hook sees the label exactly
        // as that status set it; an empty function is skipped.
        if (afterStatus)
            afterStatus();
    }
    // Told after both views took a status: what they show then is what
    // that status made, however short its phase.
    std::function<void()> afterStatus;
    void jobEnded(const JobEnd& end) override
    {
        m_first.jobEnded(end);
        m_second.jobEnded(end);
    }

private:
    JobView& m_first;
    JobView& m_second;
};

// Reads back everything written to a stream opened for update. Flushing makes buffered writes
// visible and rewinding returns to the start; the loop then appends each chunk until fread returns
// zero at end of file.
std::string Contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, n);
    return text;
}

TEST_F(JobTest, TheCommandLinesEventsComeFromValuesNotFromTheWindowsWords)
{
    // The window says everything differently; the JSON of the same job,
    // written beside it, says what it always says.
    ProgressWording odd;
    odd.starting = "Warming up";
    odd.lookingUp = "Asking around";
    odd.downloadStarting = "Fetching %1/%2";
    odd.downloading = "Fetching %1 out of %2";
    odd.converting = "Re-encoding";
    odd.titled = "Clip <%1>";
    odd.done = "All good";
    // Set before the job starts so every status the window shows uses these words; the empty
    // wording after the wait puts the defaults back.
    main().jobView().setWording(odd);

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The console's output and error streams share one file, so all its lines are read back
    // together.
    ConsoleJobView console(ConsoleJobView::Style::Json, out, out, test::MainExecutor());
    BothViews both(main().jobView(), console);
    StartupProblems problems;
    const std::unique_ptr<JobController> job =
        StartJobSystem(test::MainExecutor(), both, CurrentHosts(), problems);
    progress().setController(job.get());
    Timer ticker(test::MainExecutor());
    // Drives the job by calling tick from a timer on the main executor while WaitUntil below
    // waits.
    ticker.start(200, true, [&] { job->tick(); });

    QStringList shown;
    both.afterStatus = [&] {
        const QString now = progress().operationLabel()->text();
        // A label is recorded only when it differs from the last one, so a phase reported many
        // times appears once: three statuses showing Re-encoding add a single entry.
        if (shown.isEmpty() || shown.back() != now)
            shown << now;
    };
    // Announces the job to the console before the job system starts it.
    console.beginJob(page("1001"), 0, 1);
    job->start({page("1001"), m_out});
    EXPECT_TRUE(test::WaitUntil([&] { return !job->busy(); }, 60000));
    // Points the progress panel back at the window's own controller before the local job is
    // destroyed at the end of the test.
    progress().setController(&main().job());
    main().jobView().setWording({});

    EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"All good"}));
    EXPECT_TRUE(shown.contains(QStringLiteral("Asking around"))) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Re-encoding"))) << shown.join('|').toStdString();
    EXPECT_EQ(progress().titleLabel()->text(), QStringLiteral("Clip <Harbour lights at dusk>"));

    const std::string json = Contents(out);
    std::fclose(out);
    for (const char* expected : {
             "{\"event\":\"start\",\"address\":\"",
             "{\"event\":\"phase\",\"phase\":\"resolving\"}",
             "{\"event\":\"title\",\"title\":\"Harbour lights at dusk\"}",
             "{\"event\":\"phase\",\"phase\":\"downloading\"}",
             "\"operation\":\"Downloading... (0 of ",
             "{\"event\":\"phase\",\"phase\":\"converting\"}",
             "{\"event\":\"progress\",\"operation\":\"Converting...\",",
         })
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    // None of the window's custom words may reach the JSON, which shows the events are built from
    // values, not from the text the window displays.
    for (const char* word : {"Warming", "Asking", "Fetching", "Re-encoding", "Clip <", "All good"})
        EXPECT_EQ(json.find(word), std::string::npos) << word << "\n" << json;
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
}

} // namespace
} // namespace clipvane
