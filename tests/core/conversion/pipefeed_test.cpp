// A track handed to the converter while it downloads: the converter reads
// it all, in order, to its end; the head is described from a file of its
// own; a converter that falls behind breaks the feed, never the download.
#include "core/conversion/pipefeed.h"
#include "platform/childprocess.h"
#include "platform/files.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace clipvane {
namespace {

struct Told
{
    int headWritten = 0;
    int broken = 0;
};

PipeFeed::Events Counting(Told& told)
{
    return {[&told] { ++told.headWritten; }, [&told] { ++told.broken; }};
}

TEST(PipeFeed, TheConverterReadsTheTrackInOrderAndItsHeadIsDescribedApart)
{
    const std::string folder = test::ScratchFolder("feed") + "/";
    Told told;
    PipeFeed feed(test::CoreLoop(), folder + "head", Counting(told));
    ASSERT_TRUE(feed.start(folder, "track").ok());
    std::string output;
    bool ended = false;
    platform::ChildProcess::Events events;
    events.output = [&](platform::ChildProcess::Channel, std::string_view bytes) {
        output.append(bytes);
    };
    events.ended = [&](int) { ended = true; };
    auto reader = platform::ChildProcess::start(test::CoreLoop(), CLIPVANE_TEST_CHILD,
                                                {"take", feed.pipePath()}, true, events);
    ASSERT_TRUE(reader.ok()) << reader.errorText();

    feed.take("init:", true);
    feed.take("one:", false);
    feed.take("two:", false);
    feed.take("three", false);
    feed.finish(true);
    ASSERT_TRUE(test::RunUntil([&] { return ended; }, 60000));
    const std::string whole = "init:one:two:three";
    unsigned long long sum = 0;
    for (const char c : whole)
        sum += static_cast<unsigned char>(c);
    EXPECT_EQ(output, std::to_string(whole.size()) + " " + std::to_string(sum) + "\n");
    // The head: the initialisation and the first segment, told once.
    EXPECT_EQ(test::ReadBytes(feed.headFile()), "init:one:");
    EXPECT_EQ(told.headWritten, 1);
    EXPECT_EQ(told.broken, 0);
}

TEST(PipeFeed, AConverterThatFallsBehindBreaksTheFeedNeverTheDownload)
{
    const std::string folder = test::ScratchFolder("feed") + "/";
    Told told;
    PipeFeed feed(test::CoreLoop(), folder + "head", Counting(told));
    ASSERT_TRUE(feed.start(folder, "track").ok());
    // Nobody reads: each take returns at once, and past the bound the feed
    // gives up and lets what waits go.
    const std::string segment(1024 * 1024, 's');
    for (std::size_t i = 0; i <= PipeFeed::kMostWaiting / segment.size() + 1; ++i)
        feed.take(segment, false);
    ASSERT_TRUE(test::RunUntil([&] { return told.broken > 0; }, 60000));
    feed.finish(true);
    feed.stop();
    EXPECT_EQ(told.broken, 1);
}

} // namespace
} // namespace clipvane
