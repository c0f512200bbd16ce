/*
 * Tests the converter runner and the parsing of its console text. The parse tables pin how the
 * duration and the current time are cut from that text. The runner tests start small shell scripts
 * as the converter, record the runner's events in order, and check the duration, time, exit code
 * and stop state it reports. Each RunnerTest writes a script, starts it, then runs the core loop
 * until an awaited event has been recorded or the wait runs out. LiveMembers reads /proc so a test
 * can check that a stop left no process of the converter's group alive.
 */
#include "core/base/error.h"
#include "core/conversion/consoleoutput.h"
#include "core/conversion/converterrunner.h"
#include "platform/folders.h"
#include "support/coreenv.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace clipvane {
namespace {

// One row of the parse table: duration is what DurationText cuts out, and time is the second half
// of ParseConverterOutput when its last argument is true.
struct ParseCase
{
    const char* name;
    std::string output;
    std::string duration; // GetDuration
    std::string time;     // TimeText of ParseOutput
};

TEST(ParseOutput, Table)
{
    const std::string progress =
        "frame=  100 fps= 25 q=6.0 size=     512kB time=83.4 bitrate= 123.4kbits/s    \r";
    // The duration is up to eight characters after the marker, taken as they stand even when they
    // are not digits ("N/A, sta") or cut short ("00:0"), and "00:00:00" without the marker. The
    // time is the integer part after the first "time=" of the output's tail. It is "0" when that
    // tail holds no "time=", because a summary or long dup and drop counters pushed it out, and it
    // is empty when no point follows the digits.
    const ParseCase cases[] = {
        {"duration",
         "Input #0, flv, from 'x':\n  Duration: 00:03:25.4, start: 0.000000, bitrate: 64 kb/s\n",
         "00:03:25", "0"},
        {"no_duration", "Input #0 and nothing else", "00:00:00", "0"},
        {"not_available", "  Duration: N/A, start: 0.0\n", "N/A, sta", "0"},
        {"short_after_marker", "  Duration: 00:0", "00:0", "0"},
        {"progress_at_end", std::string(200, '.') + progress, "00:00:00", "83"},
        {"thirty_characters", "xx time=12.5 bitrate=1kbits/s", "00:00:00", "12"},
        {"summary_hides_time",
         std::string(100, '.') + progress +
             "\nvideo:512kB audio:64kB global headers:0kB "
             "muxing overhead 1.234567%\n",
         "00:00:00", "0"},
        {"long_counters_hide_time",
         std::string(100, '.') +
             "frame=  100 fps= 25 q=6.0 size=     512kB time=83.4 bitrate= 123.4kbits/s dup=123456 "
             "drop=7890123    \r",
         "00:00:00", "0"},
        {"time_without_point", std::string(100, '.') + "time=83 bitrate", "00:00:00", ""},
        {"first_time_of_tail", std::string(100, '.') + "time=1.0 x time=2.0 ", "00:00:00", "1"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DurationText(c.output), c.duration);
        EXPECT_EQ(ParseConverterOutput(c.output, false, true).second, c.time);
        // With the last argument false, every row gives the default pair, whatever its text holds.
        EXPECT_EQ(ParseConverterOutput(c.output, false, false),
                  std::make_pair(std::string("00:00:00"), std::string("0")));
    }
}

TEST(ParseOutput, TimeAndDurationConversions)
{
    EXPECT_EQ(EncodedSeconds(std::string(100, '.') + "time=83.4 bitrate=1kbits/s    \r"), 83);
    try {
        // Without a point the time text is empty, and converting it throws rather than giving 0.
        EncodedSeconds(std::string(100, '.') + "time=83 bitrate");
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }

    // 01:00:01 is 3600 + 0 + 1 = 3601, and 99:59:59 is 356400 + 3540 + 59 = 359999. Blanks before
    // a digit are accepted.
    const std::pair<std::string, std::int32_t> durations[] = {{"00:03:25", 205},
                                                              {"00:00:00", 0},
                                                              {"01:00:01", 3601},
                                                              {"99:59:59", 359999},
                                                              {" 0: 1: 2", 62}};
    for (const auto& [text, seconds] : durations)
        EXPECT_EQ(DurationToSeconds(text), seconds) << text;
    // The message quotes the two-character field that failed: "N/" is the hours of "N/A, sta", and
    // "00:0" has nothing where its seconds belong.
    const std::pair<std::string, std::string> failures[] = {
        {"N/A, sta", "'N/' is not a valid integer value"},
        {"00:0", "'' is not a valid integer value"},
        {"00:xx:00", "'xx' is not a valid integer value"},
    };
    for (const auto& [text, message] : failures) {
        try {
            DurationToSeconds(text);
            ADD_FAILURE() << text;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Processes of a group that are still alive (zombies do not count: they are
// dead, waiting for a parent that may not be ours to reap them).
int LiveMembers(int group)
{
    int alive = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        // A process that ended after the listing gives empty text, and the search for ')' below
        // then skips it.
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in parentheses may itself hold blanks or ')', so the fields are read
        // after the last ')'; skipping ") " leaves state, parent and group first.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        int parent = 0;
        int pgrp = 0;
        fields >> state >> parent >> pgrp;
        // 'Z' and 'X' are dead states, so they do not count as alive.
        alive += pgrp == group && state != 'Z' && state != 'X';
    }
    return alive;
}

// Small shell scripts stand in for the converter; what the runner says is
// recorded as it says it.
class RunnerTest : public ::testing::Test
{
protected:
    // Every call writes the same tool.sh, so a later script replaces the earlier one. The path
    // serves as the whole command line, which the shebang and mode 0755 make runnable.
    std::string script(const std::string& body)
    {
        const std::string bytes = test::ScratchFolder("runner") + "/tool.sh";
        test::WriteBytes(bytes, "#!/bin/sh\n" + body + "\n");
        ::chmod(bytes.c_str(), 0755);
        return bytes;
    }

    void start(const std::string& commandLine)
    {
        // Events of the previous run are dropped, so each run's order is checked alone.
        m_said.clear();
        m_converter.start(commandLine);
    }
    bool waitFor(const char* what, int milliseconds = 20000)
    {
        return test::RunUntil(
            [&] { return std::find(m_said.begin(), m_said.end(), what) != m_said.end(); },
            milliseconds);
    }

    void SetUp() override
    {
        ConverterRunner::Events events;
        // The duration is taken at the moment of the event, which shows whether the input was
        // described before the value had arrived.
        events.inputDescribed = [this] {
            m_said.push_back("described");
            m_durationWhenDescribed = m_converter.duration();
        };
        events.ended = [this] { m_said.push_back("ended"); };
        events.failedToStart = [this](const std::string& message) { m_said.push_back(message); };
        m_converter.setEvents(events);
    }

    std::vector<std::string> m_said;
    std::string m_durationWhenDescribed;
    ConverterRunner m_converter{test::CoreLoop()};
};

TEST_F(RunnerTest, TheDescriptionWaitsForTheWholeDurationLineThenTimesAreRead)
{
    // The marker comes 0.3 s before its value, so describing on the marker alone would record a
    // cut duration.
    start(script("printf 'banner\\n  Duration: '; sleep 0.3; printf '00:03:25.4, start: 0.0\\n'\n"
                 "sleep 0.2; printf 'frame=1 time=1.5 bitrate=1    \\r'\n"
                 "printf 'frame=2 time=83.4 bitrate=1    \\r'; sleep 0.2"));
    EXPECT_TRUE(m_converter.started());
    ASSERT_TRUE(waitFor("described"));
    EXPECT_EQ(m_durationWhenDescribed, "00:03:25")
        << "the wait must cover the value, not only the marker";
    EXPECT_EQ(DurationToSeconds(m_converter.duration()), 205);
    ASSERT_TRUE(waitFor("ended"));
    EXPECT_TRUE(m_converter.finished());
    // The last progress line wins: 83.4 gives 83.
    EXPECT_EQ(m_converter.timeSeconds(), 83);
    EXPECT_EQ(m_said, (std::vector<std::string>{"described", "ended"}));
}

TEST_F(RunnerTest, NulBytesBecomeBlanksAndUnknownFormatEndsTheWait)
{
    // \000 is a NUL inside the word. The sleep keeps the script alive, so the description comes
    // from "Unknown format" and not from the end.
    start(script("printf 'in\\000put: Unknown format\\n'; sleep 2"));
    ASSERT_TRUE(waitFor("described"));
    EXPECT_FALSE(m_converter.finished());
    EXPECT_NE(m_converter.output().find("in put: Unknown format"), std::string::npos)
        << m_converter.output();
    EXPECT_EQ(m_converter.duration(), "00:00:00");
    m_converter.stop();
    EXPECT_TRUE(waitFor("ended"));
}

TEST_F(RunnerTest, AConverterThatHasEndedIsReadToTheEndFirst)
{
    // A short clip converts at once: when its end is said, everything it
    // printed has been read, and the duration and the last time come from it.
    for (int round = 0; round < 5; ++round) {
        // Repeating the run gives the race between the last read and the end several chances to
        // show.
        SCOPED_TRACE(round);
        start(script("printf '  Duration: 00:00:04.0, x\\n'\n"
                     "printf 'frame=1 time=2.0 bitrate=1    \\r'\n"
                     "printf 'frame=2 time=4.0 bitrate=1    \\r'"));
        ASSERT_TRUE(waitFor("ended"));
        EXPECT_TRUE(m_converter.finished());
        EXPECT_EQ(m_converter.duration(), "00:00:04");
        EXPECT_EQ(m_converter.timeSeconds(), 4);
        EXPECT_EQ(m_converter.exitCode(), 0);
        EXPECT_EQ(m_said, (std::vector<std::string>{"described", "ended"}));
    }

    // One that ends before it has described anything is described by its end.
    start(script("printf 'no duration here\\n'; exit 3"));
    ASSERT_TRUE(waitFor("ended"));
    EXPECT_EQ(m_said, (std::vector<std::string>{"described", "ended"}));
    EXPECT_EQ(m_converter.exitCode(), 3);

    // The next run starts afresh.
    start(script("printf '  Duration: 00:00:02.0, x\\n'; sleep 1"));
    // Right after start, the finished state of the earlier run is gone.
    EXPECT_FALSE(m_converter.finished());
    ASSERT_TRUE(waitFor("described"));
    EXPECT_EQ(m_converter.duration(), "00:00:02");
    m_converter.stop();
    EXPECT_TRUE(waitFor("ended"));
}

TEST_F(RunnerTest, ANoisyConverterIsReadAsItWrites)
{
    // Far more than a pipe holds: a converter that has to wait for its
    // reader would never end.
    start(script(
        "printf '  Duration: 00:00:01.0, x\\n'\n"
        "i=0; while [ $i -lt 40 ]; do head -c 65536 /dev/zero | tr '\\0' w; i=$((i+1)); done\n"
        "printf '\\nframe=2 time=1.0 bitrate=1    \\r'"));
    ASSERT_TRUE(waitFor("ended")) << "the converter waits for its reader";
    EXPECT_TRUE(m_converter.finished());
    EXPECT_EQ(m_converter.timeSeconds(), 1);
    EXPECT_EQ(m_converter.duration(), "00:00:01") << "the start of the output is kept";
    // 40 blocks of 65536 bytes give 2621440 bytes, yet the kept output stays within 1 MiB. It
    // still holds both the duration at the start and the time at the end.
    EXPECT_LE(m_converter.output().size(), 1024u * 1024u)
        << "the middle of endless warnings is dropped";
}

TEST_F(RunnerTest, StopKillsTheConverterAndEveryChildOfIt)
{
    const std::string marker = test::ScratchFolder("kill") + "/late";
    // The subshell touches the marker after 1 s, and the background sleep outlives the script's
    // own process. Both are children that stopping the script alone would leave behind.
    start(script("(sleep 1; touch '" + marker +
                 "') &\nsleep 60 &\nprintf '  Duration: 00:01:00.0, x\\n'\n"
                 "sleep 60"));
    ASSERT_TRUE(waitFor("described"));
    // The process id is used as the group id, as the converter leads its own group.
    const auto group = m_converter.processId();
    ASSERT_GT(group, 0);
    m_converter.stop();
    EXPECT_TRUE(m_converter.finished()) << "at once";
    ASSERT_TRUE(waitFor("ended", 5000)) << "the stopped converter is taken back";
    EXPECT_TRUE(test::RunUntil([&] { return LiveMembers(static_cast<int>(group)) == 0; }, 5000))
        << "a process of the converter's group is still alive";
    // 1200 ms outlasts the subshell's 1 s delay, so a marker file would mean it was not killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_FALSE(platform::FileExists(marker)) << "a grandchild survived the stop";
    EXPECT_FALSE(m_converter.stoppedByRunner()) << "stopped by its user";
}

TEST_F(RunnerTest, ASilentConverterIsGivenUpWhenEverItFallsSilent)
{
    const struct
    {
        const char* name;
        std::string body;
    } cases[] = {
        {"before its duration", "printf '  Duration: '; sleep 60"},
        {"after its duration", "printf '  Duration: 00:00:09.0, x\\n'\n"
                               "printf 'frame=1 time=1.0 bitrate=1    \\r'; sleep 60"},
    };
    // 400 ms of silence ends each script, which would otherwise sleep 60 s. One falls silent
    // before its duration line, the other after it.
    m_converter.setSilenceLimit(400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(script(c.body));
        ASSERT_TRUE(waitFor("ended", 10000));
        EXPECT_TRUE(m_converter.finished());
        EXPECT_TRUE(m_converter.stoppedByRunner());
        EXPECT_NE(m_converter.exitCode(), 0) << "killed";
    }
    m_converter.setSilenceLimit(60000);
}

TEST_F(RunnerTest, AProgramThatCannotStartIsSaidSo)
{
    // The start fails, so only the failure message is said, with neither described nor ended after
    // it.
    start("/nonexistent/folder/nnn.exe -i a b");
    ASSERT_TRUE(waitFor("CreateProcess error!", 5000));
    EXPECT_FALSE(m_converter.started());
    EXPECT_TRUE(m_converter.finished());
    EXPECT_EQ(m_said, (std::vector<std::string>{"CreateProcess error!"}));
}

} // namespace
} // namespace clipvane
