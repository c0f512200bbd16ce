#include "support/corejob.h"

#include "core/job/jobstartup.h"
#include "support/coreenv.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include "standin.h"
#endif

namespace clipvane::test {

namespace {

#ifndef _WIN32
std::unique_ptr<standin::Server> g_server;
#endif
ServiceHosts g_hosts;

} // namespace

bool RecordingJobView::reached(JobStep step) const
{
    // True if any recorded status, wherever it is in the list, had that step.
    return std::any_of(statuses.begin(), statuses.end(),
                       [step](const JobStatus& status) { return status.step == step; });
}

void CoreJobTest::SetUpTestSuite()
{
#ifdef _WIN32
    const char* hosts = std::getenv("CLIPVANE_TEST_HOSTS");
    // Without the variable g_hosts stays empty, and SetUp skips every test.
    if (!hosts)
        return;
    g_hosts = LoadServiceHosts(hosts);
#else
    g_server = std::make_unique<standin::Server>();
    ASSERT_TRUE(g_server->start(0));
    g_hosts.video = g_hosts.sequence = g_hosts.playlist = g_hosts.maker = g_server->hostPort();
#endif
}

void CoreJobTest::TearDownTestSuite()
{
#ifndef _WIN32
    g_server.reset();
#endif
}

standin::Server* CoreJobTest::localServer()
{
#ifdef _WIN32
    return nullptr;
#else
    return g_server.get();
#endif
}

std::string CoreJobTest::address(const std::string& path)
{
    return "http://" + g_hosts.video + path;
}

std::string CoreJobTest::page(const std::string& vid)
{
    return address("/video/play?vid=" + vid + "&fr=cv");
}

void CoreJobTest::SetUp()
{
    if (g_hosts.video.empty())
        GTEST_SKIP() << "no stand-in (CLIPVANE_TEST_HOSTS names none)";
#ifndef _WIN32
    // The previous test's overrides and recorded requests are dropped so nothing of it carries
    // over.
    g_server->clearOverrides();
    g_server->clearRequests();
#endif
    // Saved before being replaced, and restored in TearDown.
    m_savedHosts = CurrentHosts();
    SetCurrentHosts(g_hosts);
    // A fresh folder per test; the "/" is appended because m_out must end in one.
    m_out = ScratchFolder("out") + "/";
    StartupProblems problems;
    bool settled = false;
    // The callback reports when the converter's install has settled; any problem other than ""
    // fails the test.
    m_job = StartJobSystem(CoreLoop(), m_view, g_hosts, problems,
                           [&settled](const std::string& problem) {
                               EXPECT_EQ(problem, "");
                               settled = true;
                           });
    ASSERT_EQ(problems.tempFolder, "");
    ASSERT_TRUE(RunUntil([&settled] { return settled; }, 120000)) << "the converter's install";
    m_ticker = std::make_unique<Timer>(CoreLoop());
    // The ticker starts only after the install has settled and calls tick every 1000 ms.
    m_ticker->start(1000, true, [this] { m_job->tick(); });
}

void CoreJobTest::TearDown()
{
    // m_job is null when SetUp skipped or stopped at an assertion.
    if (m_job && m_job->busy()) {
        m_job->cancel();
        EXPECT_TRUE(RunUntil([this] { return !m_job->busy(); }, 60000));
    }
    // The ticker is destroyed before the controller that its callback ticks.
    m_ticker.reset();
    m_job.reset();
    SetCurrentHosts(m_savedHosts);
}

void CoreJobTest::start(const std::string& page, OutputFormat format)
{
    // Cleared so that ends and statuses hold only this job's reports.
    m_view.clear();
    m_job->start({page, m_out, format});
}

bool CoreJobTest::waitForTheEnd()
{
    return RunUntil([this] { return !m_view.ends.empty(); }, 120000);
}

JobEnd CoreJobTest::run(const std::string& page, OutputFormat format)
{
    start(page, format);
    EXPECT_TRUE(waitForTheEnd()) << "the job did not end";
    // After a timeout a default JobEnd is returned so callers still have a value; the failure is
    // already recorded.
    return m_view.ends.empty() ? JobEnd{} : m_view.ends.back();
}

std::vector<std::string> CoreJobTest::outputFiles() const
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // Drops the trailing "/" before the path is built.
    const std::string folder = m_out.substr(0, m_out.size() - 1);
    for (const auto& entry :
         fs::directory_iterator(fs::path(std::u8string(folder.begin(), folder.end())))) {
        if (!entry.is_regular_file())
            continue;
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // Sorted, because directory order varies between systems.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace clipvane::test
