#include "core/download/hlsdownload.h"
#include "core/download/resumejournal.h"
#include "platform/files.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

TEST(ResumeJournal, AVersionIsAStrongTagElseADate)
{
    const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
    EXPECT_EQ(ValidatorOf("\"abc\"", date), "\"abc\"");
    EXPECT_EQ(ValidatorOf(" \"abc\" ", std::nullopt), "\"abc\"");
    EXPECT_EQ(ValidatorOf("W/\"abc\"", date), date) << "a weak tag may not ask for a range";
    EXPECT_EQ(ValidatorOf("W/\"abc\"", std::nullopt), "");
    EXPECT_EQ(ValidatorOf(std::nullopt, std::nullopt), "");
}

// Only the same page's file, shorter than its whole and of a named
// version, is taken up; a damaged journal is none.
TEST(ResumeJournal, OnlyThePagesOwnUnfinishedFileIsKept)
{
    const std::string file = test::ScratchFolder("journal") + "/temp.flv";
    ASSERT_TRUE(platform::WriteWholeFile(file, std::string(1000, 'x'), 0600).ok());
    const std::string page = "http://site.test/v?id=1";
    ASSERT_TRUE(WriteJournal(file, {page, "\"v1\"", 5000}).ok());
    EXPECT_EQ(KeptBytes(file, page), 1000);
    EXPECT_EQ(KeptBytes(file, "http://site.test/v?id=2"), 0) << "another page's";
    EXPECT_EQ(KeptBytes(file, ""), 0);
    ASSERT_TRUE(WriteJournal(file, {page, "", 5000}).ok());
    EXPECT_EQ(KeptBytes(file, page), 0) << "no version to ask for";
    ASSERT_TRUE(WriteJournal(file, {page, "\"v1\"", 1000}).ok());
    EXPECT_EQ(KeptBytes(file, page), 0) << "whole already";
    ASSERT_TRUE(platform::WriteWholeFile(JournalPathOf(file), "{\"key\":\"" + page, 0600).ok());
    EXPECT_FALSE(ReadJournal(file)) << "cut in half";
    EXPECT_EQ(KeptBytes(file, page), 0);
}

// A stream's track is taken up by its whole pieces, only from a file of
// the same page and the same segments that holds what its journal counts.
TEST(ResumeJournal, AStreamIsTakenUpOnlyFromItsOwnSegments)
{
    HlsTrack track;
    track.file = test::ScratchFolder("segments") + "/temp.flv";
    for (int i = 0; i < 4; ++i) {
        hls::Segment segment;
        segment.uri = "http://site.test/seg_" + std::to_string(i) + ".ts";
        segment.seconds = 2;
        track.media.segments.push_back(segment);
    }
    const std::string page = "http://site.test/v?id=1";
    const std::string identity = StreamIdentityOf(track.media);
    ASSERT_TRUE(platform::WriteWholeFile(track.file, std::string(3000, 'x'), 0600).ok());
    ASSERT_TRUE(WriteJournal(track.file, {page, identity, 2500, 2}).ok());
    const KeptSegments kept = KeptSegmentsOf(track, page);
    EXPECT_EQ(kept.pieces, 2U);
    EXPECT_EQ(kept.bytes, 2500) << "what lies beyond the last whole piece is not counted";
    EXPECT_EQ(KeptBytes(track.file, page), 0) << "a track's journal is no single file's";
    EXPECT_EQ(KeptSegmentsOf(track, "http://site.test/v?id=2").pieces, 0U);

    HlsTrack changed = track;
    changed.media.segments[3].uri = "http://site.test/other_3.ts";
    EXPECT_NE(StreamIdentityOf(changed.media), identity);
    EXPECT_EQ(KeptSegmentsOf(changed, page).pieces, 0U) << "another version of the stream";

    ASSERT_TRUE(WriteJournal(track.file, {page, identity, 4000, 3}).ok());
    EXPECT_EQ(KeptSegmentsOf(track, page).pieces, 0U) << "the file lost what it counted";
    ASSERT_TRUE(WriteJournal(track.file, {page, identity, 2000, 5}).ok());
    EXPECT_EQ(KeptSegmentsOf(track, page).pieces, 0U) << "more pieces than the stream has";
}

// A page's stopped download waits aside while another page's job uses the
// work file, comes back for its own page, and goes after a week.
TEST(ResumeJournal, EachPagesPartWaitsAsideForItsPageForAWeek)
{
    const std::string folder = test::ScratchFolder("parts") + "/";
    const std::string work = folder + "temp.flv";
    const std::string a = "http://site.test/v?id=1";
    const std::string b = "http://site.test/v?id=2";
    ASSERT_TRUE(platform::WriteWholeFile(work, std::string(1000, 'a'), 0600).ok());
    ASSERT_TRUE(WriteJournal(work, {a, "\"v1\"", 5000}).ok());

    SwapInPartOf(work, b);
    EXPECT_EQ(platform::FileSize(work), -1) << "a's part is not b's to overwrite";
    EXPECT_EQ(KeptBytes(work, b), 0);
    ASSERT_TRUE(platform::WriteWholeFile(work, std::string(700, 'b'), 0600).ok());
    ASSERT_TRUE(WriteJournal(work, {b, "\"w1\"", 9000}).ok());

    SwapInPartOf(work, a);
    EXPECT_EQ(KeptBytes(work, a), 1000);
    EXPECT_EQ(platform::ReadFilePrefix(work, 2000), std::string(1000, 'a'));
    SwapInPartOf(work, a);
    EXPECT_EQ(KeptBytes(work, a), 1000) << "its own: it stays";
    SwapInPartOf(work, b);
    EXPECT_EQ(KeptBytes(work, b), 700);

    // A work file that no page owns (whole, or of no named version) stays
    // for the job to deal with.
    const std::string plain = folder + "temp.sound";
    ASSERT_TRUE(platform::WriteWholeFile(plain, "sound", 0600).ok());
    SwapInPartOf(plain, a);
    EXPECT_EQ(platform::ReadFilePrefix(plain, 100), "sound");

    const auto parts = [&folder] {
        int count = 0;
        for (const std::string& name : platform::FileNamesIn(folder))
            count += name.rfind("part-", 0) == 0;
        return count;
    };
    EXPECT_EQ(parts(), 2) << "a's part and its journal";
    const std::int64_t written = platform::ModifiedTime(work).value_or(0);
    ASSERT_GT(written, 0);
    ExpireSetAsideParts(folder, written + 6 * 24 * 3600, kSetAsidePartSeconds);
    EXPECT_EQ(parts(), 2) << "six days: kept";
    ExpireSetAsideParts(folder, written + 8 * 24 * 3600, kSetAsidePartSeconds);
    EXPECT_EQ(parts(), 0) << "eight days: gone";
    EXPECT_EQ(KeptBytes(work, b), 700) << "the part in place is the job's, not the week's";
    EXPECT_EQ(platform::ReadFilePrefix(plain, 100), "sound");
}

} // namespace
} // namespace clipvane
