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

} // namespace
} // namespace clipvane
