#pragma once

#include "core/conversion/outputformat.h"
#include "core/job/jobcontroller.h"
#include "core/job/jobview.h"
#include "core/source/servicehosts.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace clipvane {
namespace standin {
class Server;
}

namespace test {

// A job view that keeps what it hears, in order.
class RecordingJobView : public JobView
{
public:
    void jobStarted() override { ++started; }
    void statusChanged(const JobStatus& status) override { statuses.push_back(status); }
    void jobEnded(const JobEnd& end) override { ends.push_back(end); }

    void clear()
    {
        started = 0;
        statuses.clear();
        ends.clear();
    }
    // Whether the status ever reached `step`.
    bool reached(JobStep step) const;

    int started = 0;
    std::vector<JobStatus> statuses;
    std::vector<JobEnd> ends;
};

// Whole jobs through the job controller alone, as every front end drives
// it: on the loop of the test's thread, the stand-in service on loopback
// (in this process on Linux; on Windows the one whose hosts.ini
// CLIPVANE_TEST_HOSTS names), the real converter, the ticker each second.
class CoreJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The stand-in when it runs in this process (Linux), to change its
    // answers and read its requests; null elsewhere.
    static standin::Server* localServer();

    // The service page of a clip of the stand-in's catalogue, and any other
    // of its addresses.
    static std::string page(const std::string& vid);
    static std::string address(const std::string& path);

    // Starts a job into the test's output folder.
    void start(const std::string& address, OutputFormat format = OutputFormat::Avi);
    // Starts a job and runs the loop until it has ended; its end.
    JobEnd run(const std::string& address, OutputFormat format = OutputFormat::Avi);
    // Runs the loop until the job has ended (true) or two minutes passed.
    bool waitForTheEnd();

    // The files in the output folder, by name.
    std::vector<std::string> outputFiles() const;

    JobController& job() { return *m_job; }
    RecordingJobView m_view;
    std::string m_out; // ends in "/"

private:
    std::unique_ptr<JobController> m_job;
    std::unique_ptr<Timer> m_ticker;
    ServiceHosts m_savedHosts;
};

} // namespace test
} // namespace clipvane
