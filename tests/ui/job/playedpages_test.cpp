#include "core/browser/pageplayer.h"
#include "core/source/webpagesource.h"
#include "support/aviprobe.h"
#include "support/jobfixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace clipvane {
namespace {

using test::JobTest;
namespace fs = std::filesystem;

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pages whose players only their scripts build, played by the real engine
// and saved through the windows. Each test gives the engine a temporary
// folder of its own, so that what it leaves behind, or leaves running, is
// found by that folder's name.
class PlayedPagesTest : public JobTest
{
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        ASSERT_FALSE(FindBrowserEngine().empty()) << "the tests need the browser engine";
        m_temp = fs::path(m_out).parent_path() / "engine-temp";
        fs::create_directories(m_temp);
        const char* before = std::getenv("TMPDIR");
        m_tmpdirBefore = before ? before : "";
        ::setenv("TMPDIR", m_temp.c_str(), 1);
        main().setOutputFormat(OutputFormat::Original);
    }
    void TearDown() override
    {
        server().clearOverrides();
        main().setOutputFormat(OutputFormat::Avi);
        JobTest::TearDown();
        if (m_tmpdirBefore.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_tmpdirBefore.c_str(), 1);
    }

    // Engine processes of this test still running: their environment
    // names its temporary folder.
    int enginesLeft() const
    {
        int left = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos ||
                name == std::to_string(::getpid()))
                continue;
            const std::string stat = Contents(entry.path() / "stat");
            const auto close = stat.rfind(')');
            const bool zombie =
                close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
            if (!zombie &&
                Contents(entry.path() / "environ").find(m_temp.string()) != std::string::npos)
                ++left;
        }
        return left;
    }
    bool profilesLeft() const { return !fs::is_empty(m_temp); }

    fs::path m_temp;
    std::string m_tmpdirBefore;
};

TEST_F(PlayedPagesTest, EachKindOfPageIsSavedOrRefusedAsItShouldBe)
{
    const struct
    {
        const char* page;
        std::string message;
        JobOutcome outcome;
        std::string file; // saved as, by the title the page shows
    } cases[] = {
        // An API asked, the playlist's address signed in the script.
        {"/played/cloud.html", "Done.", JobOutcome::Saved, "Cloud player clip.mp4"},
        // A frame's script makes the <video>; the file wants the frame as Referer.
        {"/played/frame.html", "Done.", JobOutcome::Saved, "A framed player.mp4"},
        // A query posted, a session cookie given, the manifest fetched with it.
        {"/played/app.html", "Done.", JobOutcome::Saved, "A single-page app's film.mp4"},
        // The player's requests made by its worker.
        {"/played/worker.html", "Done.", JobOutcome::Saved, "A worker's stream.mp4"},
        {"/played/nothing.html", JobController::kLinkError, JobOutcome::NoVideoLink, ""},
        {"/played/protected.html", kProtectedMessage, JobOutcome::ProtectedStream, ""},
        {"/played/live.html", kLiveStreamMessage, JobOutcome::LiveStream, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(texts(run(server().address(c.page))), (std::vector<std::string>{c.message}));
        EXPECT_EQ(main().job().lastEnd().outcome, c.outcome);
        const QStringList expected =
            c.file.empty() ? QStringList{} : QStringList{QString::fromStdString(c.file)};
        EXPECT_EQ(outputFiles(), expected);
        if (!c.file.empty()) {
            const std::string streams = test::ProbeStreams(m_out + c.file, "stream=codec_type");
            EXPECT_NE(streams.find("codec_type=video"), std::string::npos) << streams;
            QFile::remove(QString::fromStdString(m_out + c.file));
        }
        EXPECT_FALSE(profilesLeft()) << "the engine's profile goes with it";
    }
}

TEST_F(PlayedPagesTest, TheWindowSaysThePageIsPlayingAndCancelEndsTheEngine)
{
    // The page's API holds its answer: the engine waits inside the page.
    server().setFault("/played/api/v2/media/c42", {standin::Fault::Held});
    start(server().address("/played/cloud.html"));
    ASSERT_TRUE(test::WaitUntil([this] { return server().heldAnswers() > 0; }, 60000));
    main().tickJob();
    EXPECT_EQ(progress().operationLabel()->text(), QStringLiteral("Playing the page..."));
    EXPECT_GT(enginesLeft(), 0);

    QTest::mouseClick(progress().cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 5000));
    EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::Cancelled);
    EXPECT_EQ(enginesLeft(), 0) << "every process of the engine ended with Cancel";
    EXPECT_FALSE(profilesLeft());
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(PlayedPagesTest, OnlyAPageWithoutAClipInItsMarkupStartsTheEngine)
{
    const fs::path log = m_temp.parent_path() / "fake-engine.log";
    ::setenv("CLIPVANE_BROWSER", CLIPVANE_TEST_FAKE_ENGINE, 1);
    ::setenv("CLIPVANE_FAKE_ENGINE_LOG", log.c_str(), 1);
    for (const char* page : {"/web/video.html", "/web/embed.html", "/web/jw.html"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(texts(run(server().address(page))), (std::vector<std::string>{"Done."}));
    }
    EXPECT_FALSE(fs::exists(log)) << "a page with its clip in its markup played";
    // The fake engine finds nothing in a page of words.
    EXPECT_EQ(texts(run(server().address("/web/article.html"))),
              (std::vector<std::string>{JobController::kLinkError}));
    EXPECT_NE(Contents(log).find("Page.navigate"), std::string::npos);

    // Without an engine, the page that needs one says what to install.
    ::setenv("CLIPVANE_BROWSER", "none", 1);
    EXPECT_EQ(texts(run(server().address("/played/cloud.html"))),
              (std::vector<std::string>{"Error: This page plays its video only in a browser. "
                                        "Install the browser engine (the package "
                                        "chromium-headless-shell) and try again."}));
    EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::NoBrowserEngine);
    ::unsetenv("CLIPVANE_BROWSER");
    ::unsetenv("CLIPVANE_FAKE_ENGINE_LOG");
}

} // namespace
} // namespace clipvane
