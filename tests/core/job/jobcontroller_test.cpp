// The job controller alone, as every front end drives it: whole jobs on the
// loop of the test's thread, what it tells its view, what it saves.
#include "core/conversion/converterrunner.h"
#include "core/job/jobcontroller.h"
#include "platform/folders.h"
#include "support/coreenv.h"
#include "support/corejob.h"

#include <algorithm>
#include <functional>

#ifndef _WIN32
#include "standin.h"
#endif

namespace clipvane {
namespace {

using test::CoreJobTest;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(CoreJobTest, EachKindOfSourceIsSavedInEachFormat)
{
    struct Case
    {
        std::string address;
        OutputFormat format;
        std::string extension;
    };
    const Case cases[] = {
        {page("1001"), OutputFormat::Avi, ".AVI"},
        {page("1002"), OutputFormat::Mp4, ".mp4"},
        {page("1001"), OutputFormat::Mp3, ".mp3"},
        {page("1001"), OutputFormat::Sound, ".mp3"},
        // The service's playlist in Shift_JIS, which Windows' parser cannot read alone.
        {page("2018"), OutputFormat::Mp4, ".mp4"},
        {address("/web/og.html"), OutputFormat::Original, ".mp4"},
        {address("/web/hls.html"), OutputFormat::Avi, ".AVI"},
        {address("/web/hls.html"), OutputFormat::Mp4, ".mp4"},
        {address("/web/dash.html"), OutputFormat::Mp3, ".mp3"},
        {address("/web/dash.html"), OutputFormat::Original, ".mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " as " + FormatWord(c.format));
        const std::size_t before = outputFiles().size();
        const JobEnd end = run(c.address, c.format);
        EXPECT_EQ(end.outcome, JobOutcome::Saved) << end.message;
        EXPECT_EQ(end.message, "");
        EXPECT_EQ(end.savedPath.rfind(m_out, 0), 0u) << end.savedPath;
        EXPECT_TRUE(EndsWith(end.savedPath, c.extension)) << end.savedPath;
        EXPECT_EQ(outputFiles().size(), before + 1);
        // The view heard the job start once, go through its steps and end
        // with both gauges full.
        EXPECT_EQ(m_view.started, 1);
        EXPECT_TRUE(m_view.reached(JobStep::LookingUp));
        EXPECT_TRUE(m_view.reached(JobStep::DownloadStarting));
        ASSERT_FALSE(m_view.statuses.empty());
        EXPECT_EQ(m_view.statuses.back().gauges, (GaugeValues{100, 100}));
        EXPECT_EQ(m_view.ends.size(), 1u);
    }
}

TEST_F(CoreJobTest, EndsThatSaveNothingSayWhy)
{
    struct Case
    {
        std::string address;
        JobOutcome outcome;
        std::string message;
    };
    const Case cases[] = {
        {"", JobOutcome::NoVideoLink, JobController::kLinkError},
        {address("/web/article.html"), JobOutcome::NoVideoLink, JobController::kLinkError},
        {page("2003"), JobOutcome::DownloadFailed, JobController::kDownloadError},
        {page("2004"), JobOutcome::DownloadFailed, JobController::kDownloadError},
        // Cleanly cut at half of what the length query said and the clip declares.
        {page("2017"), JobOutcome::DownloadFailed, JobController::kDownloadError},
        {address("/hls/live/index.m3u8"), JobOutcome::LiveStream,
         "Error: This is a live stream; only finished videos can be saved."},
        {address("/hls/skd/index.m3u8"), JobOutcome::ProtectedStream,
         "Error: This video is protected and cannot be saved."},
        {address("/dash/list/live.mpd"), JobOutcome::LiveStream,
         "Error: This is a live stream; only finished videos can be saved."},
        {address("/dash/list/protected.mpd"), JobOutcome::ProtectedStream,
         "Error: This video is protected and cannot be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const JobEnd end = run(c.address);
        EXPECT_EQ(end.outcome, c.outcome);
        EXPECT_EQ(end.message, c.message);
        EXPECT_EQ(end.savedPath, "");
        EXPECT_TRUE(outputFiles().empty());
    }
    // A stale length query costs nothing: the clip declares the whole.
    EXPECT_EQ(run(page("2016")).outcome, JobOutcome::Saved);
}

#ifndef _WIN32
// The look-up and the stream disagree on the length of a file that declares
// nothing of its own size (MPEG-TS): shorter than told cannot be told from
// cut, and is not saved; longer than told is the stream's own word.
TEST_F(CoreJobTest, AStreamThatDeclaresNothingIsNotTakenShorterThanTold)
{
    standin::Server& server = *localServer();
    const std::string whole = server.mediaBytes("clip.ts");
    ASSERT_FALSE(whole.empty());
    standin::Response full;
    full.headers = {{"Content-Type", "video/mp2t"}};
    full.body = whole;
    standin::Response half = full;
    half.body = whole.substr(0, whole.size() / 2 / 188 * 188); // cut cleanly, at a packet
    standin::Response staleLookUp = full;
    staleLookUp.contentLength = std::to_string(whole.size() / 2);
    struct Case
    {
        const char* name;
        std::vector<standin::Response> answers; // the look-up's, then the download's
        JobOutcome outcome;
    };
    const Case cases[] = {
        {"cut short after a whole look-up", {full, half}, JobOutcome::DownloadFailed},
        {"whole after a stale look-up", {staleLookUp, full}, JobOutcome::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoutes("/cut/clip.ts", c.answers);
        const JobEnd end = run(address("/cut/clip.ts"), OutputFormat::Original);
        EXPECT_EQ(end.outcome, c.outcome) << end.message;
        if (c.outcome == JobOutcome::DownloadFailed) {
            EXPECT_EQ(end.message, JobController::kDownloadError);
        }
        EXPECT_EQ(outputFiles().size(), c.outcome == JobOutcome::Saved ? 1u : 0u);
    }
}
#endif

TEST_F(CoreJobTest, AFolderItCannotSaveIntoIsRefusedBeforeAnyRequest)
{
    const std::string missing = m_out + "not here/";
    m_view.clear();
    job().start({page("1001"), missing, OutputFormat::Avi});
    // Refused at once, without the job ever starting.
    ASSERT_EQ(m_view.ends.size(), 1u);
    EXPECT_EQ(m_view.ends[0].outcome, JobOutcome::OutputFolderUnusable);
    EXPECT_EQ(m_view.ends[0].message, "The output folder \"" + platform::PathForDisplay(missing) +
                                          "\" does not exist. Please choose another one.");
    EXPECT_EQ(m_view.started, 0);
    EXPECT_TRUE(m_view.statuses.empty());
    EXPECT_FALSE(job().busy());
#ifndef _WIN32
    EXPECT_TRUE(localServer()->requests().empty());
#endif
}

TEST_F(CoreJobTest, CancelEndsEachPhaseAndSavesNothing)
{
    struct Case
    {
        const char* name;
        std::string address;
        // The job is cancelled once the view has heard this.
        std::function<bool(const test::RecordingJobView&)> when;
    };
    const Case cases[] = {
        // The page that keeps the job waiting for its answer.
        {"resolving", page("2015"), [](const test::RecordingJobView&) { return true; }},
        {"downloading", page("2001"),
         [](const test::RecordingJobView& view) {
             return std::any_of(view.statuses.begin(), view.statuses.end(),
                                [](const JobStatus& s) { return s.bytesDone.value_or(0) > 0; });
         }},
        {"converting", page("1004"),
         [](const test::RecordingJobView& view) { return view.reached(JobStep::Converting); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.address);
        ASSERT_TRUE(test::RunUntil([&] { return c.when(m_view) || !m_view.ends.empty(); }, 60000));
        ASSERT_TRUE(m_view.ends.empty()) << "the job ended before it could be cancelled";
        if (std::string(c.name) == "converting") {
            // The converter read the clip's length before it was stopped.
            EXPECT_EQ(job().current().durationSeconds, 240);
        }
        job().cancel();
        ASSERT_TRUE(waitForTheEnd());
        EXPECT_EQ(m_view.ends.back().outcome, JobOutcome::Cancelled);
        EXPECT_TRUE(outputFiles().empty());
        ASSERT_NE(job().converter(), nullptr);
        EXPECT_FALSE(job().converter()->started() && !job().converter()->finished())
            << "a converter left running";
    }
    // And the next job runs as ever.
    EXPECT_EQ(run(page("1002")).outcome, JobOutcome::Saved);
}

} // namespace
} // namespace clipvane
