#include "core/download/flvwatcher.h"
#include "support/corpus.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// The bytes fed in pieces of an awkward size, as a connection hands them.
FlvWatcher Watched(const std::string& bytes, std::size_t piece = 1000)
{
    FlvWatcher watcher;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        watcher.take(bytes.data() + at, std::min(piece, bytes.size() - at));
    return watcher;
}

// The same file with a metadata key renamed, so that it declares nothing of it.
std::string WithoutKey(std::string bytes, const std::string& key)
{
    const auto at = bytes.find(key);
    if (at != std::string::npos)
        bytes[at] = 'X';
    return bytes;
}

TEST(FlvWatcherTest, AStreamIsJudgedByWhatItDeclares)
{
    const std::string flv = test::MadeMedia("sorenson-mp3.flv");
    ASSERT_FALSE(flv.empty()) << "ffmpeg could not make the test media";
    const std::string bySizeOnly = WithoutKey(flv, "duration");
    const std::string byLengthOnly = WithoutKey(flv, "filesize");
    const std::string declaringNothing = WithoutKey(byLengthOnly, "duration");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t piece;
        std::optional<bool> holds;
    };
    const Case cases[] = {
        {"whole", flv, 1000, true},
        {"whole, a byte at a time", flv, 1, true},
        {"half", flv.substr(0, flv.size() / 2), 4096, false},
        {"all but its last tag's end", flv.substr(0, flv.size() - 3), 65536, false},
        {"size only, whole", bySizeOnly, 777, true},
        {"size only, half", bySizeOnly.substr(0, bySizeOnly.size() / 2), 777, false},
        {"length only, whole", byLengthOnly, 333, true},
        {"length only, half", byLengthOnly.substr(0, byLengthOnly.size() / 2), 333, false},
        {"declaring nothing", declaringNothing.substr(0, declaringNothing.size() / 2), 500,
         std::nullopt},
        {"no FLV at all",
         std::string("\0\0\0\x20"
                     "ftypisom",
                     12) +
             std::string(5000, 'x'),
         100, std::nullopt},
        {"an FLV head alone", flv.substr(0, 5), 1, std::nullopt},
        {"an FLV without metadata", flv.substr(0, 13), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Watched(c.bytes, c.piece).holdsWhatItDeclares(), c.holds);
    }
    const FlvWatcher whole = Watched(flv);
    ASSERT_TRUE(whole.declaredBytes());
    EXPECT_EQ(*whole.declaredBytes(), static_cast<std::int64_t>(flv.size()));
    ASSERT_TRUE(whole.declaredSeconds());
    EXPECT_NEAR(whole.lastCompleteSeconds(), *whole.declaredSeconds(), 0.5);
}

TEST(FlvWatcherTest, DamagedMetadataDeclaresNothingAndNeverReadsPastItself)
{
    const std::string flv = test::MadeMedia("sorenson-mp3.flv");
    ASSERT_FALSE(flv.empty());
    // Every byte of the metadata tag's body in turn made 0xFF: whatever the
    // reader then makes of it, it stays within the bytes it was given.
    const std::size_t tagBody = 9 + 4 + 11;
    for (std::size_t at = tagBody; at < tagBody + 200 && at < flv.size(); ++at) {
        std::string damaged = flv.substr(0, flv.size() / 3);
        damaged[at] = '\xFF';
        (void)Watched(damaged, 64).holdsWhatItDeclares();
    }
}

} // namespace
} // namespace clipvane
