#include "standin.h"
#include "support/aviprobe.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real clipvane-cli, copied beside a hosts.ini that points at an
// in-process stand-in, with a home folder of its own.
class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start(0));
        // mkdtemp replaces the six Xs and creates the folder, so each test gets a root of its own.
        char pattern[] = "/tmp/clipvane-cli-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "home" / "Desktop");
        fs::create_directories(m_root / "out");
        fs::create_directories(m_root / "tmp");
        // A copy rather than a link, so that the program finds the hosts.ini written beside it in
        // its own folder.
        fs::copy_file(CLIPVANE_CLI, m_root / "bin" / "clipvane-cli");
        ASSERT_TRUE(m_server.writeHostsIni(m_root / "bin" / "hosts.ini"));
    }

    void TearDown() override
    {
        m_server.stop();
        fs::remove_all(m_root);
    }

    // `wrapper` runs before the program, given its command line: a private
    // mount namespace, say.
    pid_t start(const std::vector<std::string>& arguments, const char* tag = "run",
                const std::vector<std::string>& wrapper = {})
    {
        // Each tag has its own pair of files, so a second program started under another tag does
        // not overwrite the first one's output.
        const fs::path out = m_root / (std::string(tag) + ".out");
        const fs::path err = m_root / (std::string(tag) + ".err");
        // Emptied before the program starts, so that nothing of an earlier
        // run is taken for what this one says.
        std::ofstream(out, std::ios::trunc).close();
        std::ofstream(err, std::ios::trunc).close();
        // In the child, everything up to exec only sets the environment and file descriptors; the
        // parent gets the pid back at once.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", (m_root / "home").c_str(), 1);
            // The user's own language picks subtitles: the same on every machine.
            ::setenv("LANGUAGE", "en", 1);
            // A browser engine's profile goes here, where the test sees it.
            ::setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
            ::unsetenv("XDG_CACHE_HOME");
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("XDG_CONFIG_HOME");
            // The files are opened in the child and placed on descriptors 1 and 2, so the program
            // writes straight into them.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // The final command line is the wrapper's words, then the program's path, then its
            // arguments. execvp looks the first word up in PATH, so a wrapper such as unshare
            // needs no full path.
            std::vector<std::string> copies = arguments;
            copies.insert(copies.begin(), (m_root / "bin" / "clipvane-cli").string());
            copies.insert(copies.begin(), wrapper.begin(), wrapper.end());
            std::vector<char*> argv;
            for (std::string& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Polls every 20 ms rather than blocking, so a program that hangs is killed once limit passes
    // and reported as -1 instead of stalling the whole suite.
    static int wait(pid_t pid, std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        // Follows the shell convention: the exit code for a normal end, and 128 plus the signal
        // number for a killed process, so SIGKILL (9) gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int run(const std::vector<std::string>& arguments) { return wait(start(arguments)); }

    // Polls the tag's output file until text appears or limit passes, for tests that must act
    // during a given phase.
    bool waitForOutput(const std::string& text, const char* tag = "run",
                       std::chrono::seconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Contents(m_root / (std::string(tag) + ".out")).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::string out(const char* tag = "run") const
    {
        return Contents(m_root / (std::string(tag) + ".out"));
    }
    std::string err(const char* tag = "run") const
    {
        return Contents(m_root / (std::string(tag) + ".err"));
    }
    std::string page(const char* vid) { return m_server.pageAddress(*m_server.clipByVid(vid)); }
    std::string outFolder() const { return (m_root / "out").string(); }
    bool outEmpty() const { return fs::is_empty(m_root / "out"); }

    // Processes still running whose command line names this test's folders.
    int processesLeft() const
    {
        int left = 0;
        // Each numeric entry in /proc is a process.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string cmdline = Contents(entry.path() / "cmdline");
            const std::string stat = Contents(entry.path() / "stat");
            // The state letter sits two characters after the last ')' in stat. The last one is
            // used because the command name inside the parentheses may itself hold a ')'.
            const auto close = stat.rfind(')');
            // Zombies have already ended and only wait for their parent to reap them, so they are
            // not counted.
            const bool zombie =
                close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
            // A browser engine's helpers name nothing of ours on their
            // command line, but keep the HOME the program was given.
            const std::string environment = Contents(entry.path() / "environ");
            // A process counts if its arguments name the root or its environment carries the HOME
            // the program was given; both files read as empty for a process that has already gone.
            left += !zombie &&
                    (cmdline.find(m_root.string()) != std::string::npos ||
                     environment.find("HOME=" + (m_root / "home").string()) != std::string::npos);
        }
        return left;
    }

    clipvane::standin::Server m_server;
    fs::path m_root;
};

// Runs a default job and checks the AVI, its printed title and Saved line, an empty error stream,
// and the stream layout that the profile check expects.
TEST_F(CliTest, AWholeJobSavesTheAvi)
{
    EXPECT_EQ(run({page("1001"), outFolder()}), 0) << err();
    // The default format saves with an upper-case .AVI extension, named after the clip's title.
    const fs::path avi = m_root / "out" / "Harbour lights at dusk.AVI";
    EXPECT_TRUE(fs::exists(avi));
    EXPECT_NE(out().find("title: Harbour lights at dusk\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Done.\nSaved: " + avi.string() + "\n"), std::string::npos) << out();
    EXPECT_EQ(err(), "");

    clipvane::test::ExpectTheAviProfile(clipvane::test::ProbeStreams(avi.string()));

    // The default folder is the desktop when no settings file names one.
    EXPECT_EQ(run({page("1002")}), 0) << err();
    // With no folder argument, the file lands in HOME's Desktop, named after clip 1002's title as
    // the program writes it.
    EXPECT_TRUE(fs::exists(m_root / "home" / "Desktop" / "Caf\xC3\xA9 terrace_ morning rush_.AVI"));
}

// The length query and the stream's own answer disagree: the clip's own
// declaration decides. A stale length query (told half) costs nothing; a
// stream that ends cleanly at half of what it declares is never saved.
TEST_F(CliTest, WhenTheLengthsDisagreeTheClipDecides)
{
    EXPECT_EQ(run({page("2016"), outFolder()}), 0) << err();
    const fs::path avi = m_root / "out" / "Length query told half.AVI";
    ASSERT_TRUE(fs::exists(avi)) << out();
    const std::string duration = clipvane::test::ProbeStreams(avi.string(), "format=duration");
    // A duration starting with "3." means the saved clip runs three seconds and some: the length
    // the clip declares, not the half that the length query told.
    EXPECT_NE(duration.find("duration=3."), std::string::npos) << duration;

    // Status 5 is the download failure: a stream that ends cleanly at half its declared length is
    // refused rather than saved short.
    EXPECT_EQ(run({page("2017"), outFolder()}), 5) << out();
    EXPECT_EQ(err(), "Error: Cant download video file.\n");
    EXPECT_FALSE(fs::exists(m_root / "out" / "Stream cut at half, cleanly.AVI"));
}

// A folder the clip cannot go into is refused before anything is fetched,
// for every page of the call.
TEST_F(CliTest, AnUnusableOutputFolderIsRefusedBeforeAnyRequest)
{
    const fs::path file = m_root / "a-file";
    std::ofstream(file) << "x";
    struct Case
    {
        const char* name;
        std::string folder;
        std::string message;
    };
    // Each message shows the folder with a trailing "/" added.
    const Case cases[] = {
        {"missing", (m_root / "nowhere").string(),
         "The output folder \"" + (m_root / "nowhere").string() +
             "/\" does not exist. Please choose another one.\n"},
        {"a file", file.string(),
         "The output folder \"" + file.string() +
             "/\" is a file, not a folder. Please choose a "
             "folder.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        // Two pages with the same bad folder give status 7 and the message once per page.
        EXPECT_EQ(run({page("1001"), page("1002"), "-o", c.folder}), 7) << out();
        EXPECT_EQ(err(), c.message + c.message);
        // A streamed message is only built when the check fails, so front() is only called when
        // there is a request.
        EXPECT_TRUE(m_server.requests().empty()) << m_server.requests().front().requestLine;
    }
}

TEST_F(CliTest, ErrorEndsHaveTheirStatusAndMessage)
{
    // These answers replace single routes: notVideo is served as the stream, and noProbe as the
    // content of the probe file.
    clipvane::standin::Response notVideo;
    notVideo.body = "<html>not a video</html>";
    clipvane::standin::Response noProbe;
    noProbe.body = "nope";
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // The status for each case: 3 for a host that cannot be reached, 4 when no clip is found, 5
    // for a failed download, 6 for a failed conversion, 7 for an unusable folder, and 2 for a bad
    // command line.
    const Case cases[] = {
        {"no probe, and the page's port refuses",
         [&] { m_server.setRoute("/files/vidudoz/test.txt", noProbe); },
         {"http://127.0.0.1:1/video/play?vid=1001&fr=cv", outFolder()},
         3,
         "Error: 127.0.0.1:1 refuses the connection. Please check the address.\n"},
        {"no probe, and the page's host does not exist",
         [&] { m_server.setRoute("/files/vidudoz/test.txt", noProbe); },
         {"http://nonexistent-host.invalid/video/play?vid=1001&fr=cv", outFolder()},
         3,
         "Error: The host nonexistent-host.invalid cannot be found. Please check the address.\n"},
        {"no clip",
         [] {},
         {m_server.address("/video/play?vid=9999&fr=cv"), outFolder()},
         4,
         "Error: Cant get and check video link.\n"},
        {"download cut",
         [] {},
         {page("2003"), outFolder()},
         5,
         "Error: Cant download video file.\n"},
        {"not a video",
         [&] { m_server.setRoute("/streams/st-7340012.flv", notVideo); },
         {page("1001"), outFolder()},
         6,
         "Error: Cant convert video file.\n"},
        {"no folder",
         [] {},
         {page("1001"), "/nonexistent/clips"},
         7,
         "The output folder \"/nonexistent/clips/\" does not exist. Please choose another one.\n"},
        {"usage",
         [] {},
         {},
         2,
         "Usage: clipvane-cli [OPTIONS] PAGE-ADDRESS... [-o OUTPUT-FOLDER]\n"},
        {"unknown option",
         [] {},
         {"--fast", page("1001")},
         2,
         "clipvane-cli: unknown option --fast\n"},
        {"unknown format",
         [] {},
         {"--format", "webm", page("1001")},
         2,
         "clipvane-cli: unknown format webm (avi, mp4, original, mp3 or sound)\n"},
        {"too many connections",
         [] {},
         {"--connections", "17", page("1001")},
         2,
         "clipvane-cli: --connections takes a number from 1 to 16, not 17\n"},
        {"unreadable batch",
         [] {},
         {"--batch", "/nonexistent/list"},
         2,
         "clipvane-cli: cannot read /nonexistent/list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides from the previous case are cleared first, so each case sees only its own
        // arrange.
        m_server.clearOverrides();
        c.arrange();
        EXPECT_EQ(run(c.arguments), c.status);
        // rfind at position 0 checks that err starts with the message; the usage text may go on
        // after its first line.
        EXPECT_EQ(err().rfind(c.message, 0), 0u) << err();
        // No case may leave anything in the output folder.
        EXPECT_TRUE(outEmpty());
    }
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out(), "Clipvane 1.0\n");
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out().find("Ctrl+C cancels"), std::string::npos);
}

TEST_F(CliTest, CtrlCDuringTheDownloadAndOneInstanceAtATime)
{
    const pid_t job = start({page("2001"), outFolder()}); // a slow stream
    // Once its progress line appears the job is surely downloading, so the second start below
    // meets a running instance.
    ASSERT_TRUE(waitForOutput("Downloading... (")) << out();

    // While it runs, a second start says why it does not.
    const pid_t second = start({page("1001"), outFolder()}, "second");
    // Status 9 is the refusal of a second instance.
    EXPECT_EQ(wait(second), 9);
    EXPECT_EQ(err("second"),
              "clipvane-cli: Clipvane is already running; it does one job at a time.\n");

    ::kill(job, SIGINT);
    // SIGINT cancels with status 130. The program still prints Done., removes its partial work and
    // leaves no process behind.
    EXPECT_EQ(wait(job, 30s), 130);
    EXPECT_NE(out().find("Done.\n"), std::string::npos);
    EXPECT_TRUE(outEmpty());
    EXPECT_EQ(processesLeft(), 0);
}

TEST_F(CliTest, CtrlCDuringTheConversionLeavesNoConverter)
{
    // Clip 1004 takes long enough to convert that the signal lands inside the conversion.
    const pid_t job = start({page("1004"), outFolder()}); // long enough to convert for a while
    ASSERT_TRUE(waitForOutput("Converting...")) << out();
    ::kill(job, SIGINT);
    EXPECT_EQ(wait(job, 30s), 130);
    EXPECT_TRUE(outEmpty());
    // A short pause lets a converter that is shutting down exit before the count.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(processesLeft(), 0) << "a converter outlived the cancelled job";
}

TEST_F(CliTest, AKilledProgramTakesItsConverterAlong)
{
    const pid_t job = start({page("1004"), outFolder()});
    ASSERT_TRUE(waitForOutput("Converting...")) << out();
    // Proves that the count sees the converter, so the zero after the kill means something.
    ASSERT_GT(processesLeft(), 0) << "the converter and its ffmpeg run";
    // No chance to clean up: the converter must notice by itself.
    ::kill(job, SIGKILL);
    EXPECT_EQ(wait(job, 10s), 128 + SIGKILL);
    // The converter gets two seconds to notice that its parent is gone; the loop ends as soon as
    // nothing is left.
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (processesLeft() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(processesLeft(), 0) << "nnn.exe or its ffmpeg outlived the program that started them";
}

// A download stopped by a kill is taken up by the next job of the same
// page where it stopped: asked for from its first missing byte if the file
// is still the version it was, and the result is the file a single run
// gives. (The stream holds still after its first bytes until the program
// is killed: no phase depends on the machine's speed.)
TEST_F(CliTest, AKilledDownloadIsTakenUpWhereItStopped)
{
    const std::string stream = "/streams/st-7340015.flv";
    clipvane::standin::FaultPlan stall;
    stall.fault = clipvane::standin::Fault::Stall;
    // The stream stalls after 3 × 64 KB + 1000 = 197608 bytes, so at least three 64 KB buffers
    // (196608 bytes) can reach the file while the rest stays unwritten.
    stall.afterBytes = std::size_t{3} * 64 * 1024 + 1000;
    m_server.setFault(stream, stall);
    // The temporary download lives under HOME's .cache, where the program keeps it from one run to
    // the next.
    const fs::path partial = m_root / "home" / ".cache" / "tolrand_temp_folder_3" / "temp.flv";
    const pid_t job = start({page("1004"), outFolder()});
    // What the program wrote has reached the disk (its buffer holds 64 KB).
    const auto end = std::chrono::steady_clock::now() + 60s;
    std::error_code ignored;
    // Waits until the file holds at least 196608 bytes, or until 60 seconds pass, before the kill.
    while ((!fs::exists(partial) || fs::file_size(partial, ignored) < 3 * 64 * 1024) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ::kill(job, SIGKILL);
    EXPECT_EQ(wait(job, 10s), 128 + SIGKILL);
    const std::uintmax_t kept = fs::file_size(partial, ignored);
    // kept is the offset from which the next run must resume.
    ASSERT_GE(kept, 3U * 64 * 1024);

    m_server.clearOverrides();
    // Another page's job meanwhile: the part waits aside for its own page.
    EXPECT_EQ(run({page("1001"), outFolder()}), 0) << err();
    m_server.clearRequests();
    EXPECT_EQ(run({page("1004"), outFolder()}), 0) << err();
    int asked = 0;
    for (const auto& request : m_server.requests()) {
        // Requests for other paths, and requests with the User-Agent "Internet Explorer", are not
        // counted; exactly one of the remaining requests for the stream must carry the range.
        if (request.path() != stream || request.header("User-Agent") == "Internet Explorer")
            continue;
        ++asked;
        // Example: with 196608 bytes kept, the Range is "bytes=196608-".
        EXPECT_EQ(request.header("Range").value_or(""), "bytes=" + std::to_string(kept) + "-");
        EXPECT_TRUE(request.header("If-Range").has_value()) << "only if still the same version";
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(m_root / "out" / "Night train through the mountains.AVI"));
    // The resumed file is kept so that later full downloads can be compared with it.
    const std::string resumed = Contents(partial);

    // The same page again: nothing left to take up, the whole stream.
    m_server.clearRequests();
    EXPECT_EQ(run({page("1004"), outFolder()}), 0) << err();
    for (const auto& request : m_server.requests())
        EXPECT_FALSE(request.path() == stream && request.header("Range")) << "from the start";
    EXPECT_TRUE(Contents(partial) == resumed) << "the file a single run gives";

    // A changed file is not patched onto an old start: it starts over.
    fs::remove(partial);
    // With the partial file gone, the stall leaves a new partial file of at least 196608 bytes,
    // along with its journal.
    m_server.setFault(stream, stall);
    const pid_t again = start({page("1004"), outFolder()});
    const auto end2 = std::chrono::steady_clock::now() + 60s;
    while ((!fs::exists(partial) || fs::file_size(partial, ignored) < 3 * 64 * 1024) &&
           std::chrono::steady_clock::now() < end2)
        std::this_thread::sleep_for(20ms);
    ::kill(again, SIGKILL);
    EXPECT_EQ(wait(again, 10s), 128 + SIGKILL);
    m_server.clearOverrides();
    // The journal sits beside the partial file, with .resume appended to its name.
    const fs::path journal = partial.string() + ".resume";
    std::string text = Contents(journal);
    const auto tag = text.find("\"validator\":\"");
    ASSERT_NE(tag, std::string::npos) << text;
    // Replaces the 13-character tag and the one character after it, so the stored validator no
    // longer matches the stream's and the resume must be refused.
    text.replace(tag, 14, "\"validator\":\"\\\"other\\\"");
    {
        std::ofstream(journal, std::ios::binary) << text;
    }
    m_server.clearRequests();
    EXPECT_EQ(run({page("1004"), outFolder()}), 0) << err();
    // Started over, the download gives the same bytes as the resumed one.
    EXPECT_TRUE(Contents(partial) == resumed) << "the whole file, from the start";
}

// An HLS job with separate video and sound is killed partway through, and the next run must fetch
// only the segments that the journals do not record.
TEST_F(CliTest, AKilledStreamIsTakenUpByTheSegmentsItHad)
{
    // The video's third segment holds still; its sound comes whole.
    const std::string page = m_server.address("/hls/sound/master.m3u8");
    clipvane::standin::FaultPlan stall;
    stall.fault = clipvane::standin::Fault::Stall;
    stall.afterBytes = 1000;
    // v_2.ts stalls after 1000 bytes, so the video journal stops at two pieces, v_0 and v_1.
    m_server.setFault("/hls/sound/v_2.ts", stall);
    const fs::path temp = m_root / "home" / ".cache" / "tolrand_temp_folder_3";
    const fs::path video = temp / "temp.flv";
    const fs::path sound = temp / "temp.sound";
    // Reads the number after "\"pieces\":" (nine characters); a journal that is missing, or lacks
    // that key, counts as 0.
    auto piecesIn = [](const fs::path& journal) {
        const std::string text = Contents(journal);
        const auto at = text.find("\"pieces\":");
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
    };
    const pid_t job = start({"--format", "original", page, "-o", outFolder()});
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (piecesIn(video.string() + ".resume") < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    ::kill(job, SIGKILL);
    EXPECT_EQ(wait(job, 10s), 128 + SIGKILL);
    ASSERT_EQ(piecesIn(video.string() + ".resume"), 2);
    // The sound is not stalled, so how many of its pieces were kept depends on timing; the count
    // is read rather than assumed.
    const int soundKept = piecesIn(sound.string() + ".resume");

    m_server.clearOverrides();
    m_server.clearRequests();
    EXPECT_EQ(run({"--format", "original", page, "-o", outFolder()}), 0) << err();
    std::set<std::string> asked;
    for (const auto& request : m_server.requests())
        asked.insert(request.path());
    for (const char* had : {"/hls/sound/v_0.ts", "/hls/sound/v_1.ts"})
        EXPECT_EQ(asked.count(had), 0U) << had << " is in the file already";
    for (int i = 0; i < soundKept; ++i)
        EXPECT_EQ(asked.count("/hls/sound/a_" + std::to_string(i) + ".ts"), 0U) << i;
    // The stalled segment is fetched exactly once on the resumed run.
    EXPECT_EQ(asked.count("/hls/sound/v_2.ts"), 1U);
    // The journal is removed once the file is whole.
    EXPECT_FALSE(fs::exists(video.string() + ".resume")) << "whole: nothing to take up";
    const std::string resumedVideo = Contents(video);
    const std::string resumedSound = Contents(sound);
    // The result holds one video stream and one audio stream.
    EXPECT_EQ(
        clipvane::test::ProbeStreams((m_root / "out" / "master.mp4").string(), "stream=codec_type"),
        "codec_type=video\ncodec_type=audio\n");

    // One run from the start makes the same files.
    m_server.clearRequests();
    EXPECT_EQ(run({"--format", "original", page, "-o", outFolder()}), 0) << err();
    // The full run must start at v_0, which proves it began over, and its files must match the
    // resumed ones byte for byte.
    bool fromTheStart = false;
    for (const auto& request : m_server.requests())
        fromTheStart = fromTheStart || request.path() == "/hls/sound/v_0.ts";
    EXPECT_TRUE(fromTheStart);
    EXPECT_TRUE(Contents(video) == resumedVideo);
    EXPECT_TRUE(Contents(sound) == resumedSound);
}

// Pages whose clip only appears when a browser engine plays them: saved in --json mode with a
// playing event, then listed, then refused with status 13 when CLIPVANE_BROWSER is none.
TEST_F(CliTest, PagesThatOnlyPlayInABrowserAreSavedAndListed)
{
    const std::vector<std::string> pages = {m_server.address("/played/cloud.html"),
                                            m_server.address("/played/app.html")};
    EXPECT_EQ(run({"--json", "--format", "original", pages[0], pages[1], "-o", outFolder()}), 0)
        << err();
    // Each page said it was being played, between its start and its title.
    for (const std::string title : {"Cloud player clip", "A single-page app's film"}) {
        SCOPED_TRACE(title);
        // Both the playing event and this page's title event must appear in the output.
        const auto playing = out().find("{\"event\":\"playing\"}");
        const auto titled = out().find("{\"event\":\"title\",\"title\":\"" + title + "\"}");
        EXPECT_NE(playing, std::string::npos) << out();
        EXPECT_NE(titled, std::string::npos) << out();
        EXPECT_TRUE(fs::exists(m_root / "out" / (title + ".mp4")));
    }
    EXPECT_EQ(run({"--list", pages[1]}), 0) << err();
    // The listed address is the manifest the engine saw being played, query included.
    EXPECT_EQ(out(), m_server.address("/played/signed/manifest.mpd?token=t7") +
                         "  dash, from browser  (saved by default)\n");
    // No engine process is left after either run.
    EXPECT_EQ(processesLeft(), 0);

    // Without an engine: what to install, with a status of its own.
    ::setenv("CLIPVANE_BROWSER", "none", 1);
    // setenv in the test process is inherited by the forked child; it is unset right after the
    // run, so later runs see an engine again.
    const int status = run({pages[0], outFolder()});
    ::unsetenv("CLIPVANE_BROWSER");
    EXPECT_EQ(status, 13);
    EXPECT_NE(err().find("Error: This page plays its video only in a browser. Install the browser "
                         "engine (the package chromium-headless-shell) and try again.\n"),
              std::string::npos)
        << err();
}

// For both SIGINT and SIGKILL the engine must end along with the program, while the server holds
// the page's API request open.
TEST_F(CliTest, AKilledOrInterruptedProgramTakesItsBrowserEngineAlong)
{
    // The page's API holds its answer: the engine waits inside the page.
    m_server.setFault("/played/api/v2/media/c42", {clipvane::standin::Fault::Held});
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        // The count from before the start: a rise proves that this job's engine reached the held
        // request.
        const int held = m_server.heldAnswers();
        const pid_t job = start({m_server.address("/played/cloud.html"), outFolder()});
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (m_server.heldAnswers() == held && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_GT(m_server.heldAnswers(), held) << err();
        EXPECT_NE(out().find("Playing the page..."), std::string::npos) << out();
        // More than one process means the program itself and at least one engine process are
        // running.
        ASSERT_GT(processesLeft(), 1) << "the program and its engine run";
        ::kill(job, signal);
        // SIGINT ends with status 130; SIGKILL gives 128 + 9 = 137.
        EXPECT_EQ(wait(job, 10s), signal == SIGINT ? 130 : 128 + SIGKILL);
        // Killed, the program cleans nothing up: the engine must notice by itself.
        const auto gone = std::chrono::steady_clock::now() + 10s;
        // The engine gets up to ten seconds to notice on its own.
        while (processesLeft() > 0 && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(processesLeft(), 0) << "an engine process outlived the program";
        EXPECT_TRUE(outEmpty());
        // Interrupted, the program removes the engine's profile; killed, it
        // cannot: the next page's engine does.
        if (signal == SIGINT) {
            // The tmp folder, where the engine's profile goes, is expected empty only after
            // SIGINT.
            EXPECT_TRUE(fs::is_empty(m_root / "tmp"));
        }
    }
    // Clears the held fault so that later tests get normal answers.
    m_server.clearOverrides();
}

// The subtitles of a saved file, as ffmpeg reads them back: SubRip text.
std::string SubtitlesOf(const fs::path& file, int stream)
{
    // ffmpeg writes the chosen subtitle stream beside the file as SubRip. If it fails, a sentence
    // no test expects is returned, so the comparison fails visibly.
    const fs::path out = file.parent_path() / "read-back.srt";
    const std::string command = "ffmpeg -v error -y -i '" + file.string() +
                                "' -map 0:s:" + std::to_string(stream) + " -f srt '" +
                                out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return "ffmpeg could not read it";
    std::string text = Contents(out);
    fs::remove(out);
    // Lines end as ffmpeg's SubRip writer ends them: LF, and CR LF inside a
    // cue that mov_text kept.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// One page's subtitles through every path: inside an MP4, beside an AVI, left out, taken from HLS
// and DASH sources and from a player script, with failures reported as notices, and with a
// converter that lacks the mov_text coder.
TEST_F(CliTest, SubtitlesAreSavedInsideOrBesideTheClip)
{
    const fs::path saved = m_root / "out";
    const std::string page = m_server.address("/subs/page.html");
    // The page's English SubRip with CR LF line ends, which the files saved beside a clip must
    // hold byte for byte.
    const std::string english = "1\r\n00:00:00,500 --> 00:00:02,000\r\nHello, world\r\n\r\n"
                                "2\r\n00:00:02,500 --> 00:00:04,000\r\nSecond & last\r\n"
                                "line two\r\n\r\n";

    // MP4: every language inside, tagged, the page's default shown first.
    EXPECT_EQ(run({"--subs", "all", "--format", "mp4", page, "-o", outFolder()}), 0) << err();
    const fs::path mp4 = saved / "A film with subtitles.mp4";
    const std::string streams = clipvane::test::ProbeStreams(
        mp4.string(), "stream=codec_name:stream_tags=language:stream_disposition=default");
    // The English track is the default and tagged eng; the German one is not the default and is
    // tagged deu.
    EXPECT_NE(streams.find("codec_name=mov_text|disposition:default=1|tag:language=eng"),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=mov_text|disposition:default=0|tag:language=deu"),
              std::string::npos)
        << streams;
    // ffmpeg writes SubRip with LF alone.
    std::string lf = english;
    // ffmpeg's read-back has no CRs, so the expected text drops them too.
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    EXPECT_EQ(SubtitlesOf(mp4, 0), lf);
    fs::remove(mp4);
    // --subs all is stored in the settings file and applies to the next run, which gives no --subs
    // option.
    EXPECT_NE(
        Contents(m_root / "home" / ".config" / "clipvane" / "clipvane.conf").find("subtitles=all"),
        std::string::npos)
        << "the choice is kept";

    // The designed AVI holds none: SubRip beside it, as kept from the last run.
    EXPECT_EQ(run({page, outFolder()}), 0) << err();
    // Beside the AVI, each language goes in a file of its own, named title.language.srt; the
    // German track's name also carries .cc.
    EXPECT_EQ(Contents(saved / "A film with subtitles.en.srt"), english);
    EXPECT_NE(Contents(saved / "A film with subtitles.de.cc.srt").find("[Musik] Hallo"),
              std::string::npos);
    for (const auto& entry : fs::directory_iterator(saved))
        fs::remove(entry.path());

    // None at all.
    EXPECT_EQ(run({"--subs", "none", "--format", "mp4", page, "-o", outFolder()}), 0) << err();
    // With --subs none, the MP4 has no subtitle stream.
    EXPECT_EQ(
        clipvane::test::ProbeStreams(mp4.string(), "stream=codec_type").find("codec_type=subtitle"),
        std::string::npos);
    fs::remove(mp4);

    // An HLS stream's segments, each placed by its map; a cue over their
    // border kept once.
    EXPECT_EQ(run({"--subs", "auto", "--format", "original", m_server.address("/subs/master.m3u8"),
                   "-o", outFolder()}),
              0)
        << err();
    // Three cues, with the one that crosses the segment border appearing only once.
    EXPECT_EQ(SubtitlesOf(saved / "master.mp4", 0),
              "1\n00:00:00,500 --> 00:00:02,000\nFrom the stream\n\n"
              "2\n00:00:03,500 --> 00:00:04,800\nOver the border\n\n"
              "3\n00:00:06,000 --> 00:00:07,000\nSecond half\n\n");

    // A DASH manifest's text sets, WebVTT and TTML, styling dropped.
    EXPECT_EQ(run({"--subs", "all", "--format", "mp4",
                   m_server.address("/dash/timeline/subtitled.mpd"), "-o", outFolder()}),
              0)
        << err();
    const fs::path dash = saved / "subtitled.mp4";
    EXPECT_EQ(SubtitlesOf(dash, 0), "1\n00:00:01,000 --> 00:00:02,500\nBonjour\n\n");
    // The WebVTT and TTML sets read back as plain text, each set a stream of its own, in order.
    EXPECT_EQ(SubtitlesOf(dash, 1), "1\n00:00:01,000 --> 00:00:02,000\nHola\na todos\n\n"
                                    "2\n00:00:02,500 --> 00:00:03,000\nAdi\xC3\xB3s\n\n");

    // A player's captions set up in its script, beside the AVI; it says
    // no language.
    EXPECT_EQ(run({"--subs", "auto", m_server.address("/subs/player.html"), outFolder()}), 0)
        << err();
    // With no language given, the file is named with "und".
    EXPECT_EQ(Contents(saved / "A player with captions.und.cc.srt"), english);

    // What cannot be had is said and left out; the clip and the rest are saved.
    EXPECT_EQ(run({"--subs", "all", "--json", "--format", "mp3",
                   m_server.address("/subs/broken.html"), "-o", outFolder()}),
              0)
        << err();
    // Each broken track gives a notice event of its own, and the English track and the MP3 are
    // saved all the same.
    for (const char* said :
         {"{\"event\":\"notice\",\"message\":\"The subtitles \\\"Francais\\\" are left out: "
          "they could not be fetched.\"}",
          "{\"event\":\"notice\",\"message\":\"The subtitles \\\"Italiano\\\" are left out: "
          "what the address holds is no subtitles.\"}",
          "{\"event\":\"notice\",\"message\":\"The subtitles \\\"Espanol\\\" are left out: "
          "they are larger than 5 MB.\"}"})
        EXPECT_NE(out().find(said), std::string::npos) << said << "\n" << out();
    EXPECT_TRUE(fs::exists(saved / "Broken subtitles.mp3"));
    EXPECT_EQ(Contents(saved / "Broken subtitles.en.srt"), english);

    // A converter that cannot write them (as a build without the coder):
    // the clip is made again without them, and they go beside it.
    for (const auto& entry : fs::directory_iterator(saved))
        fs::remove(entry.path());
    const fs::path bin = m_root / "without-timed-text";
    fs::create_directories(bin);
    {
        // A shell script named ffmpeg that fails with the encoder message when any argument is
        // mov_text, and otherwise runs /usr/bin/ffmpeg with the same arguments.
        std::ofstream script(bin / "ffmpeg");
        script << "#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = mov_text ]; then\n"
                  "    echo \"Unknown encoder 'mov_text'\" >&2; exit 1\n  fi\ndone\n"
                  "exec /usr/bin/ffmpeg \"$@\"\n";
    }
    // owner_all gives the owner read, write and execute, which makes the script runnable.
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    // The script's folder is put first in PATH so the program finds the script before the real
    // ffmpeg; the old PATH is restored right after the run.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const int status = run({"--subs", "en", "--format", "mp4", page, "-o", outFolder()});
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, 0) << err();
    // The MP4 is still made, and the English subtitles are saved beside it.
    EXPECT_TRUE(fs::exists(mp4));
    EXPECT_EQ(Contents(saved / "A film with subtitles.en.srt"), english);

    // --list says each clip's languages.
    EXPECT_EQ(run({"--list", page}), 0) << err();
    // --list names the clip's languages, in the page's order.
    EXPECT_EQ(out(), m_server.address("/media/clip.mp4") +
                         "  file, from video, subtitles en,de  (saved by default)\n");
}

// The page's picture as the cover where the container keeps one, its date
// and address as tags; a picture that cannot be had is said and left out.
TEST_F(CliTest, ThePagesPictureAndFactsAreSavedWithTheClip)
{
    const fs::path saved = m_root / "out";
    const struct
    {
        const char* page;
        const char* format;
        const char* file;
        const char* cover; // what ffprobe says of the cover, or nullptr for none
        const char* date;
        const char* notice;
    } cases[] = {
        {"cover.html", "mp3", "A film with a cover.mp3",
         "codec_name=mjpeg|codec_type=video|disposition:attached_pic=1", "2024-03-05", nullptr},
        {"cover.html", "mp4", "A film with a cover.mp4",
         "codec_name=mjpeg|codec_type=video|disposition:attached_pic=1", "2024-03-05", nullptr},
        // WebP made JPEG, the stream converted beside its download.
        {"poster.html", "original", "A stream with a poster.mp4",
         "codec_name=mjpeg|codec_type=video|disposition:attached_pic=1", "2023-11-30", nullptr},
        {"poster.html", "sound", "A stream with a poster.m4a",
         "codec_name=mjpeg|codec_type=video|disposition:attached_pic=1", "2023-11-30", nullptr},
        {"cover-webm.html", "original", "A WebM film with a cover.mkv",
         "attached_pic=1|tag:filename=cover.jpg|tag:mimetype=image/jpeg", nullptr, nullptr},
        {"fake-picture.html", "mp4", "A film with a fake picture.mp4", nullptr, nullptr,
         "The page's picture is left out: what the address holds is no JPEG, PNG or WebP "
         "picture."},
        {"huge-picture.html", "mp3", "A film with a huge picture.mp3", nullptr, nullptr,
         "The page's picture is left out: it is larger than 10 MB."},
        {"broken-picture.html", "mp4", "A film with a broken picture.mp4", nullptr, nullptr,
         "The page's picture is left out: the converter could not use it."},
    };
    // Each case saves one page in one format, checks the cover, date, comment and title tags, and
    // then removes the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " as " + c.format);
        const std::string page = m_server.address(std::string("/subs/") + c.page);
        ASSERT_EQ(run({"--format", c.format, page, "-o", outFolder()}), 0) << err();
        const fs::path file = saved / c.file;
        ASSERT_TRUE(fs::exists(file)) << out();
        const std::string probed = clipvane::test::ProbeStreams(
            file.string(), "stream=codec_type,codec_name:stream_disposition=attached_pic:"
                           "stream_tags=filename,mimetype:format_tags=title,date,comment");
        // Where no cover is expected, no stream may carry the attached_pic disposition.
        if (c.cover) {
            EXPECT_NE(probed.find(c.cover), std::string::npos) << probed;
        } else {
            EXPECT_EQ(probed.find("attached_pic=1"), std::string::npos) << probed;
        }
        if (c.date) {
            EXPECT_NE(probed.find(std::string("date=") + c.date), std::string::npos) << probed;
        }
        // (Matroska's tags are written in capitals.)
        EXPECT_TRUE(probed.find("comment=" + page) != std::string::npos ||
                    probed.find("COMMENT=" + page) != std::string::npos)
            << probed;
        // The title tag equals the file name without its extension.
        EXPECT_NE(probed.find("title=" + file.stem().string()), std::string::npos) << probed;
        if (c.notice) {
            // A notice may go to either stream, so both are searched.
            EXPECT_NE((out() + err()).find(c.notice), std::string::npos) << out() << err();
        }
        fs::remove(file);
    }

    // The designed AVI keeps its tags as they were: no picture is even fetched.
    m_server.clearRequests();
    EXPECT_EQ(run({m_server.address("/subs/cover.html"), outFolder()}), 0) << err();
    EXPECT_TRUE(fs::exists(saved / "A film with a cover.AVI"));
    // No request path contains "poster", so the picture was never fetched for the AVI.
    for (const auto& request : m_server.requests())
        EXPECT_EQ(request.path().find("poster"), std::string::npos);
}

// A bound on the speed holds over a stream's several connections and over
// a single file's one, and is kept for the next time until lifted. Only the
// least time the bound allows is checked: a slow machine only takes longer.
TEST_F(CliTest, TheSpeedLimitHoldsOverEveryConnectionAndIsKept)
{
    const fs::path saved = m_root / "out";
    const fs::path settings = m_root / "home" / ".config" / "clipvane" / "clipvane.conf";
    const struct
    {
        const char* address;
        const char* rate;
        double bytesPerSecond;
        const char* file;
    } cases[] = {
        {"/hls/ts/master.m3u8", "1M", 1024.0 * 1024, "master.mp4"}, // four connections
        {"/media/clip.mp4", "32K", 32.0 * 1024, "clip.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(run({"--limit-rate", c.rate, "--format", "original", m_server.address(c.address),
                       "-o", outFolder()}),
                  0)
            << err();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The saved file is no larger than what came; the bucket held a
        // tenth of a second's worth, 16 KB at least, to begin with.
        const double came = static_cast<double>(fs::file_size(saved / c.file));
        // Example: at 1M the head is max(104857.6, 16384) = 104857.6 bytes; at 32K it is
        // max(3276.8, 16384) = 16384.
        const double head = std::max(c.bytesPerSecond / 10, 16.0 * 1024);
        // The least time the limit allows: a 500000-byte file at 32K needs at least (500000 -
        // 16384) / 32768 ≈ 14.8 seconds.
        EXPECT_GE(seconds, (came - head) / c.bytesPerSecond) << came << " bytes";
        fs::remove(saved / c.file);
    }
    // 32K is stored as 32768 bytes a second, the value from the last case.
    EXPECT_NE(Contents(settings).find("limitRate=32768"), std::string::npos) << "kept";
    EXPECT_EQ(run({"--limit-rate", "none", m_server.address("/media/clip.mp4"), outFolder()}), 0);
    // none is stored as 0.
    EXPECT_NE(Contents(settings).find("limitRate=0"), std::string::npos) << "lifted";
    // A rate the option cannot read is a usage error, status 2.
    EXPECT_EQ(run({"--limit-rate", "fast", m_server.address("/media/clip.mp4")}), 2);
    EXPECT_NE(err().find("--limit-rate takes bytes a second (500K, 2M) or none, not fast"),
              std::string::npos)
        << err();
}

// The title of clip 1007 holds control bytes: the printed output must show them escaped, while the
// saved file name keeps them.
TEST_F(CliTest, ControlCharactersFromOutsideAreWrittenOut)
{
    // The page's title line ends at its CR (a lone CR ends a line there).
    const std::string title = "Bell\x07 esc\x1b[31mred\x1b]0;owned\x07 tab\tcr";
    EXPECT_EQ(run({page("1007"), outFolder()}), 0) << err();
    const std::string written = out() + err();
    for (const char c : written) {
        const auto byte = static_cast<unsigned char>(c);
        // Every printed byte must be LF, or at least 0x20 and not DEL; bytes from 0x80 up pass
        // this check and are tested in the next test.
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F))
            << "a raw control byte " << int(byte);
    }
    // The escaped form is \x followed by two hex digits, or \t for a tab.
    const std::string safe = "Bell\\x07 esc\\x1b[31mred\\x1b]0;owned\\x07 tab\\tcr";
    EXPECT_NE(out().find("title: " + safe + "\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Saved: " + outFolder() + "/" + safe + ".AVI\n"), std::string::npos)
        << out();
    EXPECT_TRUE(fs::exists(m_root / "out" / (title + ".AVI")))
        << "the file keeps the title's own bytes";
}

TEST_F(CliTest, TheSecondControlSetIsWrittenOutToo)
{
    // U+009B starts a control sequence on a Linux console, U+009D a title.
    const std::string title = "csi\xC2\x9B"
                              "31mred osc\xC2\x9D"
                              "0;owned\x07 end";
    EXPECT_EQ(run({page("1008"), outFolder()}), 0) << err();
    // Text output escapes each byte of a two-byte C1 character as \xNN.
    EXPECT_NE(out().find("title: csi\\xc2\\x9b31mred osc\\xc2\\x9d0;owned\\x07 end\n"),
              std::string::npos)
        << out();
    EXPECT_TRUE(fs::exists(m_root / "out" / (title + ".AVI")))
        << "the file keeps the title's own bytes";
    EXPECT_EQ(run({"--json", page("1008"), outFolder()}), 0) << err();
    EXPECT_NE(out().find("{\"event\":\"title\",\"title\":\"csi\\u009b31mred "
                         "osc\\u009d0;owned\\u0007 end\"}"),
              std::string::npos)
        << out();
    for (const std::string& written : {out(), err()})
        for (std::size_t i = 0; i < written.size(); ++i) {
            const auto byte = static_cast<unsigned char>(written[i]);
            // In UTF-8 a C1 control is 0xC2 followed by a byte from 0x80 to 0x9F; such a pair, or
            // such a byte at the very start, must not appear raw.
            EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F &&
                         (i == 0 || static_cast<unsigned char>(written[i - 1]) == 0xC2))
                << "a raw C1 control at " << i;
        }
}

// A signal while the job waits for the network ends it at once as
// cancelled, whatever it waits for.
TEST_F(CliTest, SignalsWhileAnAnswerIsAwaitedCancelTheJob)
{
    // A page answered only after a 60-second pause, and a stream whose headers trickle in with 500
    // ms pauses: either way, the program is waiting on the network when the signal comes.
    clipvane::standin::Response latePage;
    latePage.body = "<html><title>Never</title></html>";
    latePage.plan.fault = clipvane::standin::Fault::Late;
    latePage.plan.pauseMs = 60000;
    clipvane::standin::Response drippingLength; // the stream's headers, a byte at a time
    drippingLength.body = "FLV";
    drippingLength.plan.fault = clipvane::standin::Fault::DripHeaders;
    drippingLength.plan.pauseMs = 500;
    const struct
    {
        const char* name;
        std::string route;
        clipvane::standin::Response answer;
        std::string waitFor; // what the output says once the request is made
    } phases[] = {
        {"the page", "/video/play?vid=1001&fr=cv", latePage, "Getting information..."},
        {"the stream's length", "/streams/st-7340012.flv", drippingLength,
         "title: Harbour lights at dusk"},
    };
    // SIGINT and SIGTERM end with 130, SIGHUP with 129.
    const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 130}, {SIGHUP, 129}};
    for (const auto& phase : phases) {
        for (const auto& [signal, status] : signals) {
            SCOPED_TRACE(std::string(phase.name) + ", signal " + std::to_string(signal));
            m_server.clearOverrides();
            m_server.setRoute(phase.route, phase.answer);
            const pid_t job = start({page("1001"), outFolder()});
            // The phase's line shows the request is under way before the signal is sent.
            ASSERT_TRUE(waitForOutput(phase.waitFor)) << out();
            ::kill(job, signal);
            EXPECT_EQ(wait(job, 30s), status) << out() << err();
            // Done. is printed even when the job is cancelled.
            EXPECT_NE(out().find("Done.\n"), std::string::npos) << out();
            EXPECT_TRUE(outEmpty());
        }
    }
}

// A full disk says so, in the phase it fills in: a small file system of its
// own for the work folder, in a mount namespace of the program's own.
TEST_F(CliTest, AFullDiskIsSaidInEveryPhase)
{
    // Needs root to mount and unshare to make a private mount namespace; anywhere else the test is
    // skipped.
    if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "a private file system needs root and unshare";
    const std::string cache = (m_root / "home" / ".cache").string();
    fs::create_directories(cache);
    const struct
    {
        const char* name;
        const char* size; // of the work folder's file system
        int status;
        std::string message;
    } cases[] = {
        {"while downloading", "64k", 5,
         "Error: Cant download video file. No space left on device.\n"},
        {"while converting", "160k", 6,
         "Error: Cant convert video file. No space left on device.\n"},
    };
    // 64 KB fills up during the download and 160 KB only during the conversion, so each case fails
    // in its own phase, with status 5 or 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper runs sh in a new mount namespace, mounts a tmpfs of the case's size over the
        // cache folder, then execs the program; "sh" fills $0, so the program's path and arguments
        // become "$@".
        const pid_t job = start({page("1001"), outFolder()}, "full",
                                {"unshare", "-m", "sh", "-c",
                                 std::string("mount -t tmpfs -o size=") + c.size + " tmpfs '" +
                                     cache + "' && exec \"$@\"",
                                 "sh"});
        EXPECT_EQ(wait(job), c.status) << err("full");
        EXPECT_EQ(err("full"), c.message);
        EXPECT_TRUE(outEmpty()) << "nothing is saved";
    }
}

TEST_F(CliTest, TheFormatIsChosenOnTheCommandLine)
{
    // In any letter case, as a separate value or joined to the option.
    EXPECT_EQ(run({"--json", "--format", "MP4", page("1001"), "-o", outFolder()}), 0) << err();
    const fs::path mp4 = m_root / "out" / "Harbour lights at dusk.mp4";
    // The saved event gives the format in lower case.
    EXPECT_NE(out().find("{\"event\":\"saved\",\"address\":\"" + page("1001") + "\",\"path\":\"" +
                         mp4.string() + "\",\"format\":\"mp4\"}"),
              std::string::npos)
        << out();
    EXPECT_NE(clipvane::test::ProbeStreams(mp4.string()).find("codec_name=h264"),
              std::string::npos);
    // --format=original saves this clip as .mkv.
    EXPECT_EQ(run({"--format=original", page("1001"), outFolder()}), 0) << err();
    EXPECT_TRUE(fs::exists(m_root / "out" / "Harbour lights at dusk.mkv"));
    EXPECT_EQ(run({page("1001"), outFolder()}), 0) << err();
    EXPECT_TRUE(fs::exists(m_root / "out" / "Harbour lights at dusk.AVI")) << "AVI by default";
}

// As installed, with no hosts.ini: the maker's host does not exist, and
// every kind of page is saved all the same; a page without a film says so.
TEST_F(CliTest, WithoutHostsIniEveryKindOfPageIsSaved)
{
    fs::remove(m_root / "bin" / "hosts.ini");
    const std::vector<std::string> pages = {
        page("1001"),
        m_server.address("/web/og.html"),
        m_server.address("/web/twitter.html"),
        m_server.address("/web/jsonld.html"),
        m_server.address("/web/video.html"),
        m_server.address("/web/base.html"),
        m_server.address("/web/lazy.html"),
        m_server.address("/web/embed.html"),
        m_server.address("/media/clip.mp4"),
        m_server.address("/web/jw.html"),
        m_server.address("/web/state.html"),
        m_server.address("/web/article.html"),
    };
    std::vector<std::string> arguments = pages;
    arguments.insert(arguments.end(), {"--format", "original", "-o", outFolder()});
    // Status 4 comes from the one page without a clip, the last one.
    EXPECT_EQ(run(arguments), 4) << out() << err();
    // Twelve pages: eleven saved, and the article page failed.
    EXPECT_NE(out().find("Summary: 11 saved, 1 failed, 0 cancelled\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  failed: " + pages.back() + ": Error: Cant get and check video link.\n"),
              std::string::npos)
        << out();
    for (const char* file :
         {"Harbour lights at dusk.mkv", "Open Graph clip & friends.mp4", "JSON-LD clip.mkv",
          "Under a base.mp4", "Lazy.mkv", "An embedded player.mp4", "clip.mp4",
          "A player set up in a script.mp4", "A page of state.mkv"})
        EXPECT_TRUE(fs::exists(m_root / "out" / file)) << file;
}

// HLS from the command line, as installed: saved over the connections
// asked for, or refused with their own statuses.
TEST_F(CliTest, HlsStreamsAreSavedOrRefusedWithTheirStatus)
{
    fs::remove(m_root / "bin" / "hosts.ini");
    const std::vector<std::string> saved = {
        m_server.address("/hls/ts/master.m3u8"),    m_server.address("/hls/aes/index.m3u8"),
        m_server.address("/hls/single/index.m3u8"), m_server.address("/hls/fmp4/index.m3u8"),
        m_server.address("/hls/sound/master.m3u8"), m_server.address("/web/dash.html")};
    // --connections 2 and MP4 apply to all six addresses.
    std::vector<std::string> arguments = {"--connections", "2", "--format", "mp4"};
    arguments.insert(arguments.end(), saved.begin(), saved.end());
    arguments.insert(arguments.end(), {"-o", outFolder()});
    EXPECT_EQ(run(arguments), 0) << out() << err();
    EXPECT_NE(out().find("Summary: 6 saved, 0 failed, 0 cancelled\n"), std::string::npos) << out();

    const struct
    {
        const char* address;
        int status;
        const char* message;
    } refused[] = {
        {"/hls/live/index.m3u8", 11,
         "Error: This is a live stream; only finished videos can be saved.\n"},
        {"/hls/skd/index.m3u8", 12, "Error: This video is protected and cannot be saved.\n"},
        {"/hls/missing/index.m3u8", 5, "Error: Cant download video file.\n"},
        {"/dash/list/live.mpd", 11,
         "Error: This is a live stream; only finished videos can be saved.\n"},
        {"/dash/list/protected.mpd", 12, "Error: This video is protected and cannot be saved.\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.address);
        // A refusal is status 11 for a live stream, 12 for a protected one and 5 for a missing
        // one.
        EXPECT_EQ(run({m_server.address(r.address), outFolder()}), r.status);
        EXPECT_EQ(err(), r.message);
    }
    // Still exactly the six files from the first run, so no refusal saved anything.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "out"), fs::directory_iterator()), 6);
}

// The sound alone, from the command line: as MP3 with the title in its tag,
// and as the untouched stream; where the sound comes apart from the video
// (an HLS rendition, a DASH set), no piece of the video is asked for.
TEST_F(CliTest, TheSoundAloneIsSavedAndOnlyTheSoundIsFetched)
{
    fs::remove(m_root / "bin" / "hosts.ini");
    const struct
    {
        const char* address;
        const char* format;
        const char* extension;
        const char* codec;
        const char* videoPieces; // what a request for the video's pieces holds
    } cases[] = {
        {"/hls/sound/master.m3u8", "mp3", ".mp3", "mp3", "/v_"},
        {"/hls/sound/master.m3u8", "sound", ".m4a", "aac", "/v_"},
        {"/dash/timeline/manifest.mpd", "sound", ".m4a", "aac", "stream0"},
        {"/web/dash.html", "mp3", ".mp3", "mp3", "stream0"},
        {"/web/video.html", "sound", ".m4a", "aac", nullptr},
    };
    // Each case starts with an empty out folder and an empty request log.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " as " + c.format);
        fs::remove_all(m_root / "out");
        fs::create_directories(m_root / "out");
        m_server.clearRequests();
        ASSERT_EQ(run({"--format", c.format, m_server.address(c.address), outFolder()}), 0)
            << err();
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_root / "out"))
            files.push_back(entry.path());
        // Exactly one file, with the format's extension and only an audio stream.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].extension().string(), c.extension);
        const std::string streams = clipvane::test::ProbeStreams(
            files[0].string(), "stream=codec_type,codec_name:format_tags=title");
        EXPECT_NE(streams.find(std::string("codec_name=") + c.codec + "|codec_type=audio"),
                  std::string::npos)
            << streams;
        EXPECT_EQ(streams.find("codec_type=video"), std::string::npos) << streams;
        // Only the MP3 cases check the title tag.
        if (std::string(c.format) == "mp3") {
            EXPECT_NE(streams.find("title=" + files[0].stem().string()), std::string::npos)
                << streams;
        }
        // When the sound comes apart from the video, no request may name a video piece; nullptr
        // marks a page with nothing to check.
        if (c.videoPieces) {
            for (const auto& request : m_server.requests())
                EXPECT_EQ(request.path().find(c.videoPieces), std::string::npos)
                    << "fetched " << request.path();
        }
    }
}

// --list reads the pages alone: each clip a line in the page's order, the
// one a job saves marked, an embedded player's clips after it; nothing is
// downloaded or saved, and a page without clips says so with its status.
TEST_F(CliTest, ListingThePagesClips)
{
    fs::remove(m_root / "bin" / "hosts.ini");
    const std::string a = m_server.address("/");
    m_server.clearRequests();
    EXPECT_EQ(run({"--list", m_server.address("/web/several.html"), outFolder()}), 0) << err();
    // base is the server's address without its trailing slash, used to build the expected lines.
    const std::string base = a.substr(0, a.size() - 1);
    // One line per clip in the page's order: the address, the kind, the size and length where
    // known, where the clip was found, and the saved-by-default mark, here on the first line.
    EXPECT_EQ(out(), base + "/media/clip.mp4  file, 640x360, from og:video  (saved by default)\n" +
                         base + "/media/clip-vp8.webm  file, 320x180, from video\n" + base +
                         "/media/clip.webm  file, 1280x720, 1:30, from JSON-LD\n" + base +
                         "/web/hls.html  player, from embed\n" + base +
                         "/hls/ts/master.m3u8  hls, from embed\n");
    // Only /web/ pages were requested, so listing downloaded no clip.
    for (const auto& request : m_server.requests())
        EXPECT_EQ(request.path().rfind("/web/", 0), 0u)
            << "only pages are read: " << request.path();
    EXPECT_TRUE(outEmpty());

    EXPECT_EQ(run({"--list", "--json", m_server.address("/web/embed.html")}), 0) << err();
    // An unknown size is shown as 0 by 0, and an unknown length as -1 seconds.
    EXPECT_NE(out().find("{\"event\":\"clip\",\"page\":\"" + base +
                         "/web/embed.html\",\"address\":\"" + base +
                         "/media/clip.mp4\",\"kind\":\"file\",\"from\":\"embed\",\"width\":0,"
                         "\"height\":0,\"seconds\":-1,\"main\":true,\"subtitles\":[]}\n"),
              std::string::npos)
        << out();

    // The article page has no clip and gives status 4, yet the other page is still listed.
    EXPECT_EQ(
        run({"--list", m_server.address("/web/article.html"), m_server.address("/web/jw.html")}),
        4);
    EXPECT_EQ(err(),
              m_server.address("/web/article.html") + ": Error: Cant get and check video link.\n");
    EXPECT_EQ(out(), base + "/media/clip.mp4  file, from script  (saved by default)\n");
    // An unreachable page gives status 3, as it does in a job.
    EXPECT_EQ(run({"--list", "http://127.0.0.1:1/page"}), 3);
    EXPECT_NE(err().find("refuses the connection"), std::string::npos) << err();
}

TEST_F(CliTest, ACtrlCAfterTheEndChangesNothing)
{
    // How long a job takes here, then Ctrl+C at times around its end.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(run({page("1001"), outFolder()}), 0) << err();
    const auto took = std::chrono::steady_clock::now() - begin;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(m_root / "out");
        fs::create_directories(m_root / "out");
        const pid_t job = start({page("1001"), outFolder()});
        // The signal lands at 70% of the measured time in round 0 and at 124% in round 9, 6% later
        // each round, so some rounds cancel and some come after the end.
        std::this_thread::sleep_for(took * (70 + 6 * round) / 100);
        ::kill(job, SIGINT);
        const int status = wait(job, 60s);
        const bool saved = !outEmpty();
        // The job is either cancelled with nothing saved, or finished and saved with its Saved
        // line; a saved file must never come with a cancelled status.
        if (status == 130) {
            EXPECT_FALSE(saved) << "cancelled, yet the file is there";
            EXPECT_EQ(out().find("Saved:"), std::string::npos);
        } else {
            EXPECT_EQ(status, 0) << err();
            EXPECT_TRUE(saved);
            EXPECT_NE(out().find("Saved:"), std::string::npos) << out();
        }
    }
}

TEST_F(CliTest, ATerminalThatGoesAwayCancelsTheJob)
{
    const pid_t job = start({page("1004"), outFolder()});
    ASSERT_TRUE(waitForOutput("Converting...")) << out();
    ::kill(job, SIGHUP);
    // SIGHUP cancels the job with status 129.
    EXPECT_EQ(wait(job, 30s), 129);
    EXPECT_TRUE(outEmpty());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(processesLeft(), 0) << "a converter outlived the cancelled job";
}

TEST_F(CliTest, AReaderThatStopsReadingCancelsTheJob)
{
    // clipvane-cli ... | head -1, with the reader closing once the
    // conversion has begun.
    int pipe[2];
    // The program's standard output goes into this pipe; its standard error stays the test's own.
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t job = ::fork();
    if (job == 0) {
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::close(pipe[1]);
        const std::string program = (m_root / "bin" / "clipvane-cli").string();
        const std::string address = page("1004");
        const std::string folder = outFolder();
        ::execl(program.c_str(), program.c_str(), address.c_str(), folder.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe[1]);
    std::string seen;
    char buffer[4096];
    // Reads until "Converting..." appears or the pipe ends.
    while (seen.find("Converting...") == std::string::npos) {
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_NE(seen.find("Converting..."), std::string::npos) << seen;
    ::close(pipe[0]);
    // With the read end closed, the program's next write raises SIGPIPE (13), which gives 128 + 13
    // = 141.
    EXPECT_EQ(wait(job, 30s), 141);
    EXPECT_TRUE(outEmpty());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(processesLeft(), 0) << "a converter outlived the cancelled job";
}

TEST_F(CliTest, SeveralPagesInOneCall)
{
    // Three addresses, one of them twice, one that fails; the folder by -o.
    const std::string list = (m_root / "list.txt").string();
    {
        std::ofstream file(list);
        // A comment line, a blank line and an address padded with spaces: the first two must be
        // skipped and the third trimmed.
        file << "# clips to save\n\n  " << page("1001") << "  \n" << page("2005") << "\n";
    }
    // 1001 comes twice, once on the command line and once in the list, and 2005 has no clip.
    const int status = run({page("1001"), "--batch", list, "-o", outFolder()});
    EXPECT_EQ(status, 4) << "the status of the first job that was not saved";
    const fs::path out1 = m_root / "out" / "Harbour lights at dusk.AVI";
    // The second save under the same title is prefixed with [1].
    const fs::path out2 = m_root / "out" / "[1]Harbour lights at dusk.AVI";
    EXPECT_TRUE(fs::exists(out1));
    EXPECT_TRUE(fs::exists(out2)) << "the same title twice: the [n] rule";
    EXPECT_NE(out().find("Saved: " + out1.string() + "\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Saved: " + out2.string() + "\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Summary: 2 saved, 1 failed, 0 cancelled\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  failed: " + page("2005") + ": Error: Cant get and check video link.\n"),
              std::string::npos)
        << out();

    // All saved: 0; the old form with the folder last still works.
    fs::remove_all(m_root / "out");
    fs::create_directories(m_root / "out");
    EXPECT_EQ(run({page("1002"), outFolder()}), 0) << err();
    EXPECT_EQ(out().find("Summary"), std::string::npos) << "one page, no summary";
}

TEST_F(CliTest, CtrlCCancelsTheJobInProgressAndSkipsTheRest)
{
    // 1004 runs first and is converting when the signal comes; 1001 and 1002 never start.
    const pid_t job = start({page("1004"), page("1001"), page("1002"), "-o", outFolder()});
    ASSERT_TRUE(waitForOutput("Converting...")) << out();
    ::kill(job, SIGINT);
    EXPECT_EQ(wait(job, 30s), 130);
    EXPECT_TRUE(outEmpty()) << "nothing of the cancelled job, nothing of the skipped ones";
    // The job in progress and the two that never started all count as cancelled.
    EXPECT_NE(out().find("Summary: 0 saved, 0 failed, 3 cancelled\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  cancelled (not started): " + page("1002")), std::string::npos) << out();
}

TEST_F(CliTest, JsonEventsAScriptCanRead)
{
    const int status = run({"--json", page("1001"), page("2005"), "-o", outFolder()});
    EXPECT_EQ(status, 4);
    std::vector<std::string> events;
    std::istringstream lines(out());
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("{\"event\":\"", 0), 0u) << "not an event: " << line;
        EXPECT_EQ(line.back(), '}') << line;
        // The ten characters of {"event":" come first, and the event's name runs to the next
        // quote.
        events.push_back(line.substr(10, line.find('"', 10) - 10));
    }
    const std::string avi = (m_root / "out" / "Harbour lights at dusk.AVI").string();
    const std::string all = out();
    EXPECT_NE(all.find("{\"event\":\"start\",\"address\":\"" + page("1001") +
                       "\",\"index\":1,\"count\":2}"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("{\"event\":\"title\",\"title\":\"Harbour lights at dusk\"}"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("{\"event\":\"phase\",\"phase\":\"downloading\"}"), std::string::npos)
        << all;
    EXPECT_NE(all.find("{\"event\":\"phase\",\"phase\":\"converting\"}"), std::string::npos) << all;
    EXPECT_NE(all.find("\"step\":"), std::string::npos) << all;
    EXPECT_NE(all.find("{\"event\":\"saved\",\"address\":\"" + page("1001") + "\",\"path\":\"" +
                       avi + "\",\"format\":\"avi\"}"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("{\"event\":\"failed\",\"address\":\"" + page("2005") +
                       "\",\"message\":\"Error: Cant get and check video link.\",\"status\":4}"),
              std::string::npos)
        << all;
    // The summary event comes last.
    EXPECT_EQ(events.back(), "summary");
    EXPECT_NE(
        all.find("{\"event\":\"summary\",\"saved\":1,\"failed\":1,\"cancelled\":0,\"status\":4}"),
        std::string::npos)
        << all;
    EXPECT_EQ(err(), "");
}

} // namespace
