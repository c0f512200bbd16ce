/*
 * Runs ffprobe on a media file as a child process, on a loop of its own, and returns what the
 * child printed. The second function searches that text for the video and audio stream lines that
 * the AVI output is expected to have. The loop runs until the child ends or a one-minute timer
 * stops it.
 */
#include "support/aviprobe.h"

#include "platform/childprocess.h"
#include "platform/loopexecutor.h"

#include <gtest/gtest.h>

namespace clipvane::test {

std::string ProbeStreams(const std::string& file, const std::string& entries)
{
    LoopExecutor loop;
    std::string said;
    platform::ChildProcess::Events events;
    // Only standard output is kept, so error text cannot break the "key=value|..." lines that the
    // checks search.
    events.output = [&](platform::ChildProcess::Channel channel, std::string_view bytes) {
        if (channel == platform::ChildProcess::Channel::Output)
            said.append(bytes);
    };
    events.ended = [&](int) { loop.quit(); };
    const Result<std::unique_ptr<platform::ChildProcess>> probe = platform::ChildProcess::start(
        loop, "ffprobe", {"-v", "error", "-show_entries", entries, "-of", "compact=p=0", file},
        false, events);
    // If ffprobe cannot be started, the empty result makes both checks fail.
    if (!probe)
        return {};
    Timer limit(loop);
    // After 60000 ms the child is told to stop, so a hung ffprobe cannot hold the test.
    limit.start(60000, false, [&] { probe.value()->stop(); });
    loop.run();
    return said;
}

void ExpectTheAviProfile(const std::string& streams)
{
    // "compact=p=0" prints each stream as key=value pairs joined by "|" in the order the entries
    // name them. The whole substring matches only when the caller's entries list these keys in
    // this order.
    EXPECT_NE(streams.find("codec_name=mpeg4|codec_tag_string=divx|width=320|height=240"),
              std::string::npos)
        << streams;
    EXPECT_NE(
        streams.find("codec_name=mp3|codec_tag_string=U[0][0][0]|sample_rate=44100|channels=1"),
        std::string::npos)
        << streams;
}

} // namespace clipvane::test
