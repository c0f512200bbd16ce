// A segmented stream converted while it downloads: the converter reads each
// track as it comes, and the job ends soon after the download does. The
// stand-in holds a segment back, so the download lasts while the test looks.
#include "core/conversion/converterrunner.h"
#include "core/download/resumejournal.h"
#include "core/job/jobcontroller.h"
#include "platform/files.h"
#include "standin.h"
#include "support/coreenv.h"
#include "support/corejob.h"

#include <csignal>
#include <string>

namespace clipvane {
namespace {

using test::CoreJobTest;

// What ffprobe says of a saved file: its length and its kinds of stream.
struct Saved
{
    double seconds = -1;
    std::string streams; // "video audio", in the file's order
};

Saved Describe(const std::string& file)
{
    Saved saved;
    int status = -1;
    const std::string length = test::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file},
        &status);
    if (status == 0 && !length.empty())
        saved.seconds = std::stod(length);
    std::string kinds = test::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file});
    for (char& c : kinds)
        if (c == '\n')
            c = ' ';
    while (!kinds.empty() && kinds.back() == ' ')
        kinds.pop_back();
    saved.streams = kinds;
    return saved;
}

class BesideDownloadTest : public CoreJobTest
{
protected:
    void TearDown() override
    {
        localServer()->releaseHeld();
        CoreJobTest::TearDown();
        localServer()->clearOverrides();
    }

    // Starts a job whose segment `held` the stand-in keeps back (and then
    // gives, or answers with `answer`), and runs until the converter runs
    // while the download waits for it.
    void startHeld(const std::string& source, const std::string& held, OutputFormat format,
                   const standin::Response* answer = nullptr)
    {
        localServer()->clearOverrides();
        if (answer)
            localServer()->setRoute(held, *answer);
        localServer()->setFault(held, {standin::Fault::Held});
        start(address(source), format);
        ASSERT_TRUE(test::RunUntil(
            [&] {
                const ConverterRunner* converter = job().converter();
                return (converter && converter->started() && !converter->finished()) ||
                       !m_view.ends.empty();
            },
            60000));
        ASSERT_TRUE(m_view.ends.empty()) << m_view.ends.front().message;
        EXPECT_GT(localServer()->heldAnswers(), 0);
        EXPECT_EQ(job().current().stage, JobStage::Downloading);
    }

    // Lets the held segment go and waits for the end; the saved clip.
    Saved finish(JobOutcome outcome = JobOutcome::Saved)
    {
        localServer()->releaseHeld();
        if (!waitForTheEnd())
            return {};
        const JobEnd& end = m_view.ends.back();
        EXPECT_EQ(end.outcome, outcome) << end.message;
        return end.outcome == JobOutcome::Saved ? Describe(end.savedPath) : Saved{};
    }
};

constexpr double kStreamSeconds = 8; // the stand-in's segmented clips

TEST_F(BesideDownloadTest, EachKindOfSegmentedStreamIsConvertedAsItComes)
{
    struct Case
    {
        const char* source;
        const char* held; // a segment after the first of the video
        OutputFormat format;
        const char* streams;
    };
    const Case cases[] = {
        {"/hls/ts/master.m3u8", "/hls/ts/hi_2.ts", OutputFormat::Original, "video audio"},
        {"/hls/ts/master.m3u8", "/hls/ts/hi_2.ts", OutputFormat::Mp4, "video audio"},
        {"/hls/fmp4/index.m3u8", "/hls/fmp4/seg_2.m4s", OutputFormat::Original, "video audio"},
        // Two tracks, two pipes.
        {"/hls/sound/master.m3u8", "/hls/sound/v_2.ts", OutputFormat::Original, "video audio"},
        {"/dash/timeline/manifest.mpd", "/dash/timeline/chunk-stream0-00003.m4s",
         OutputFormat::Original, "video audio"},
        // The sound alone: its track is the only one fetched.
        {"/hls/sound/master.m3u8", "/hls/sound/a_2.ts", OutputFormat::Sound, "audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + FormatWord(c.format));
        startHeld(c.source, c.held, c.format);
        if (HasFatalFailure())
            return;
        const Saved saved = finish();
        EXPECT_NEAR(saved.seconds, kStreamSeconds, 0.5);
        EXPECT_EQ(saved.streams, c.streams);
    }
}

TEST_F(BesideDownloadTest, AConverterKilledBesideTheDownloadLeavesTheClipToTheUsualWay)
{
    startHeld("/hls/sound/master.m3u8", "/hls/sound/v_2.ts", OutputFormat::Original);
    ASSERT_FALSE(HasFatalFailure());
    const std::int64_t converter = job().converter()->processId();
    ASSERT_GT(converter, 0);
    ::kill(static_cast<pid_t>(converter), SIGKILL);
    ASSERT_TRUE(test::RunUntil([&] { return job().converter()->finished(); }, 60000));
    const Saved saved = finish();
    EXPECT_NEAR(saved.seconds, kStreamSeconds, 0.5);
    EXPECT_EQ(saved.streams, "video audio");
}

TEST_F(BesideDownloadTest, AJobThatEndsBeforeItsDownloadLeavesNoConverterAndSavesNothing)
{
    struct Case
    {
        const char* name;
        bool cancel; // else the held segment is answered "Not Found"
        JobOutcome outcome;
    };
    const Case cases[] = {
        {"cancelled", true, JobOutcome::Cancelled},
        {"download failed", false, JobOutcome::DownloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the start: the next would rightly take up what
        // the last one left (and convert only once it is whole).
        platform::DeleteFile(JournalPathOf(job().folders().download()));
        standin::Response missing;
        missing.status = 404;
        missing.reason = "Not Found";
        missing.body = "gone";
        startHeld("/hls/ts/master.m3u8", "/hls/ts/hi_2.ts", OutputFormat::Original,
                  c.cancel ? nullptr : &missing);
        ASSERT_FALSE(HasFatalFailure());
        if (c.cancel)
            job().cancel();
        finish(c.outcome);
        EXPECT_TRUE(outputFiles().empty());
        EXPECT_FALSE(job().converter()->started() && !job().converter()->finished())
            << "a converter left running";
    }
    // And the next job runs as ever.
    localServer()->clearOverrides();
    EXPECT_EQ(run(address("/hls/ts/master.m3u8"), OutputFormat::Original).outcome,
              JobOutcome::Saved);
}

} // namespace
} // namespace clipvane
