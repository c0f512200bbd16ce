/*
 * Tests page playing against the scripted engine named by CLIPVANE_TEST_FAKE_ENGINE. Each fixture
 * test points CLIPVANE_BROWSER at it and has it log its arguments and received methods to a
 * per-test file. It then plays an address under site.test/watch whose last part picks the script,
 * and checks the returned media, outcome, cookies and user agent against what the log shows was
 * asked. Variable sets an environment variable for a scope and restores it afterwards, so no
 * setting outlives its test. The profile folder is read from the logged --user-data-dir argument
 * and must be gone after each play; the last test classifies requests with no engine at all.
 */
#include "core/browser/pageplayer.h"
#include "platform/folders.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace clipvane {
namespace {

// An environment variable for the length of a test.
class Variable
{
public:
    Variable(const char* name, const std::string& value) : m_name(name)
    {
        const char* before = std::getenv(name);
        // Keeps the earlier value, or the fact that there was none, so the destructor can restore
        // exactly that; a null from getenv means unset.
        m_before = before ? std::optional<std::string>(before) : std::nullopt;
        set(value.c_str());
    }
    ~Variable() { set(m_before ? m_before->c_str() : nullptr); }
    // Copies are forbidden so the earlier value is restored exactly once.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    void set(const char* value)
    {
#ifdef _WIN32
        ::_putenv_s(m_name, value ? value : "");
#else
        if (value)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
#endif
    }
    const char* m_name;
    std::optional<std::string> m_before;
};

// Makes a folder look an hour old. (The C++ library cannot on Windows: it
// opens no folder to change its times.)
void MakeHourOld(const std::filesystem::path& folder)
{
#ifdef _WIN32
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; write-attribute access is
    // all that changing its times needs.
    HANDLE handle = ::CreateFileW(folder.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 36000000000ULL; // an hour in 100-nanosecond steps
    const FILETIME before{time.LowPart, time.HighPart};
    // Only the last-write time changes; the null arguments leave creation and access times as they
    // were.
    EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &before));
    ::CloseHandle(handle);
#else
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(1));
#endif
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fake engine plays the page its address names, and keeps a log.
class PagePlayerTest : public ::testing::Test
{
protected:
    // The log is named after the current test so tests never share one. Members are built in
    // declaration order, so m_log is ready before m_logged exports it.
    PagePlayerTest()
        : m_log(::testing::TempDir() + "fakeengine-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log"),
          m_engine("CLIPVANE_BROWSER", CLIPVANE_TEST_FAKE_ENGINE),
          m_logged("CLIPVANE_FAKE_ENGINE_LOG", m_log)
    {
        // Removes a log left by an earlier run, since the engine opens it for appending.
        std::remove(m_log.c_str());
    }
    ~PagePlayerTest() override { std::remove(m_log.c_str()); }

    PlayedPage play(const std::string& page, const StopFlag& stop)
    {
        PlayBounds bounds;
        // Bounds of 300 milliseconds keep each play short; the late page's one-second delay is
        // well beyond them.
        bounds.idleMilliseconds = 300;
        bounds.quietMilliseconds = 300;
        return PlayPage("https://site.test/watch/" + page, stop, bounds);
    }
    PlayedPage play(const std::string& page)
    {
        // A flag that stays zero, so only the bounds or the engine end the play.
        const StopFlag never{0};
        return play(page, never);
    }
    std::string log() const { return ReadAll(m_log); }
    // The profile the engine was given, from its arguments.
    std::string profile() const
    {
        // For a log line "argument --user-data-dir=/tmp/p" this yields "/tmp/p", cut at the line's
        // newline; with no such line the result is empty.
        const std::string text = log();
        const std::string key = "argument --user-data-dir=";
        const auto at = text.find(key);
        if (at == std::string::npos)
            return {};
        const auto end = text.find('\n', at);
        return text.substr(at + key.size(), end - at - key.size());
    }

    const std::string m_log;
    Variable m_engine;
    Variable m_logged;
};

TEST_F(PagePlayerTest, WhatThePageAskedForComesBackWithHowItWasAsked)
{
    const PlayedPage played = play("media");
    ASSERT_EQ(played.outcome, PlayedPage::Outcome::Played) << played.message;
    // The playlist, signed, with its Referer; no picture, no refused file,
    // no segment.
    ASSERT_EQ(played.media.size(), 1U);
    EXPECT_EQ(played.media[0].address, "https://cdn.test/v/master.m3u8?sig=abc");
    EXPECT_EQ(played.media[0].kind, PlayedKind::Hls);
    EXPECT_EQ(played.media[0].referer, "https://site.test/watch/media");
    EXPECT_EQ(played.address, "https://site.test/watch/media");
    EXPECT_NE(played.document.find("<title>Shown by scripts</title>"), std::string::npos);
    // The engine answered Browser.getVersion with HeadlessChrome; only that product name differs
    // in the expected value.
    EXPECT_EQ(played.userAgent, "Mozilla/5.0 (Fake) Chrome/1.0 Safari/537.36")
        << "a headless engine's name is not sent on";
    // A Netscape-style cookie line: httpOnly gives the #HttpOnly_ prefix, the dotted domain gives
    // TRUE, secure false gives FALSE, and the engine's expiry of -1 becomes 0.
    EXPECT_EQ(played.cookieLines,
              (std::vector<std::string>{"#HttpOnly_.cdn.test\tTRUE\t/\tFALSE\t0\tvisit\tv1"}));
    EXPECT_FALSE(played.protectedPlayback);

    // Asked of the engine: no downloads, the page watched, then a goodbye.
    const std::string said = log();
    for (const char* expected :
         {"argument --remote-debugging-pipe", "argument --mute-audio",
          "argument --autoplay-policy=no-user-gesture-required", "argument --headless",
          "Browser.setDownloadBehavior", "Network.setBlockedURLs", "Network.enable",
          "Page.navigate", "Browser.close"})
        EXPECT_NE(said.find(expected), std::string::npos) << expected;
    // The pipe is the only channel to the engine; no debugging port may be opened.
    EXPECT_EQ(said.find("argument --remote-debugging-port"), std::string::npos);
    // Checked first so the next line tests a real path rather than an empty one.
    EXPECT_FALSE(profile().empty());
    EXPECT_FALSE(platform::FolderExists(profile())) << "the profile goes with the engine";
}

TEST_F(PagePlayerTest, EachPageEndsAsItShould)
{
    const struct
    {
        const char* page;
        PlayedPage::Outcome outcome;
        std::vector<std::string> media;
        bool keys;
    } cases[] = {
        // The address the page asked for, not where it was sent on.
        {"redirect", PlayedPage::Outcome::Played, {"https://cdn.test/asked.mp4?token=1"}, false},
        {"keys", PlayedPage::Outcome::Played, {}, true},
        {"silent", PlayedPage::Outcome::Played, {}, false},
        // Longer in coming than the idle bound, after the blank page's load.
        {"late", PlayedPage::Outcome::Played, {"https://cdn.test/late.mp4"}, false},
        {"popup", PlayedPage::Outcome::Played, {"https://cdn.test/film.webm"}, false},
        {"crash", PlayedPage::Outcome::EngineFailed, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Clearing the log per case means profile() and the closeTarget check read only this
        // page's run.
        std::remove(m_log.c_str());
        const PlayedPage played = play(c.page);
        EXPECT_EQ(played.outcome, c.outcome);
        std::vector<std::string> media;
        for (const PlayedMedia& m : played.media)
            media.push_back(m.address);
        EXPECT_EQ(media, c.media);
        EXPECT_EQ(played.protectedPlayback, c.keys);
        if (c.outcome == PlayedPage::Outcome::EngineFailed) {
            EXPECT_EQ(played.message, "The browser engine ended before the page was played.");
        }
        EXPECT_FALSE(platform::FolderExists(profile()));
        EXPECT_EQ(log().find("Target.closeTarget") != std::string::npos,
                  std::string(c.page) == "popup")
            << "a pop-up is closed; nothing else is";
    }
}

TEST_F(PagePlayerTest, AStopEndsAnEngineThatAnswersNothing)
{
    StopFlag stop{0};
    std::thread stopper([&] {
        // The engine has the page and will never say more.
        for (int i = 0; i < 600 && log().find("Page.navigate") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = 1;
    });
    const PlayedPage played = play("hang", stop);
    stopper.join();
    EXPECT_EQ(played.outcome, PlayedPage::Outcome::Stopped);
    EXPECT_FALSE(platform::FolderExists(profile()));
}

TEST_F(PagePlayerTest, AProfileLeftByAKilledProgramIsRemovedByTheNextPage)
{
    namespace fs = std::filesystem;
    // The temp folder gets an hour-old profile folder, a fresh one and an hour-old folder with
    // another prefix. Only the first should be removed by the next play.
    const fs::path place = fs::path(::testing::TempDir()) / "engine-temp";
    fs::remove_all(place);
    fs::create_directories(place / "clipvane-engine-left" / "Default");
    fs::create_directories(place / "clipvane-engine-running");
    fs::create_directories(place / "other-old");
    MakeHourOld(place / "clipvane-engine-left");
    MakeHourOld(place / "other-old");
#ifdef _WIN32
    const Variable temp("TMP", place.string() + "\\");
#else
    const Variable temp("TMPDIR", place.string());
#endif
    const PlayedPage played = play("silent");
    EXPECT_EQ(played.outcome, PlayedPage::Outcome::Played);
    // A match at position 0 means the profile path begins with the folder, so the new profile was
    // made under the redirected temp folder.
    EXPECT_EQ(profile().rfind(place.generic_string(), 0), 0U) << profile();
    EXPECT_FALSE(fs::exists(place / "clipvane-engine-left"));
    EXPECT_TRUE(fs::exists(place / "clipvane-engine-running")) << "another may still use it";
    EXPECT_TRUE(fs::exists(place / "other-old")) << "not ours";
    fs::remove_all(place);
}

TEST_F(PagePlayerTest, WithoutAnEngineThePageSaysWhatToInstall)
{
    const Variable none("CLIPVANE_BROWSER", "none");
    // With "none" the lookup finds nothing, so PlayPage must report NoEngine rather than start
    // anything.
    EXPECT_TRUE(FindBrowserEngine().empty());
    const PlayedPage played = play("media");
    EXPECT_EQ(played.outcome, PlayedPage::Outcome::NoEngine);
#ifdef _WIN32
    EXPECT_NE(played.message.find("neither Microsoft Edge nor Google Chrome"), std::string::npos);
#else
    EXPECT_NE(played.message.find("chromium-headless-shell"), std::string::npos);
#endif
    // Only web addresses are played at all.
    const Variable fake("CLIPVANE_BROWSER", CLIPVANE_TEST_FAKE_ENGINE);
    const StopFlag never{0};
    // Even with an engine available again, a file: address yields no media.
    EXPECT_TRUE(PlayPage("file:///etc/passwd", never).media.empty());
    // The fixture removed the log and the first play had no engine, so an empty log means nothing
    // was launched.
    EXPECT_TRUE(log().empty()) << "no engine was started for it";
}

TEST(PlayedKind, RequestsAreJudgedByTypeThenByName)
{
    // Each case pairs an address and a content type with its expected kind. A type decides when
    // given, even with parameters and mixed case as "audio/mpegURL; charset=utf-8" shows. An empty
    // type falls back to the extension, case-insensitively as Manifest.MPD shows. The extension
    // can still rule a request out: chunk-1.m4s is no clip though its type is video/mp4.
    const struct
    {
        const char* address;
        const char* mime;
        std::optional<PlayedKind> kind;
    } cases[] = {
        {"https://a.test/x/master.m3u8?sig=1&exp=2", "", PlayedKind::Hls},
        {"https://a.test/api/stream", "application/vnd.apple.mpegurl", PlayedKind::Hls},
        {"https://a.test/api/stream", "audio/mpegURL; charset=utf-8", PlayedKind::Hls},
        {"https://a.test/m/Manifest.MPD", "", PlayedKind::Dash},
        {"https://a.test/api/m", "application/dash+xml", PlayedKind::Dash},
        {"https://a.test/v/clip.mp4?token=x", "", PlayedKind::File},
        {"https://a.test/v/play", "video/webm", PlayedKind::File},
        {"https://a.test/v/song", "audio/mpeg", PlayedKind::File},
        // A player's pieces, pictures, scripts and captions are no clip.
        {"https://a.test/v/seg-1.ts", "video/mp2t", std::nullopt},
        {"https://a.test/v/chunk-1.m4s", "video/mp4", std::nullopt},
        {"https://a.test/v/chunk", "video/iso.segment", std::nullopt},
        {"https://a.test/v/en.vtt", "text/vtt", std::nullopt},
        {"https://a.test/poster.jpg", "image/jpeg", std::nullopt},
        {"https://a.test/player.js", "text/javascript", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PlayedKindOf(c.address, c.mime), c.kind);
    }
}

} // namespace
} // namespace clipvane
