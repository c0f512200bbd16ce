/*
 * Tests how a fetched video page is scraped for a clip id and a title. A table of page bodies goes
 * through ScrapePage with a fixed time string. The title cleanup is checked on its own for how it
 * counts characters. A fetch from an unreachable address must still give a usable fallback title.
 */
#include "core/source/videopage.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// One row of the table; its name becomes the test's name, so it must be a valid test identifier.
struct PageCase
{
    const char* name;
    std::string body;
    std::string clipId;
    std::string title;
};

class ScrapePageTable : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(ScrapePageTable, CutsIdAndTitle)
{
    const PageCase& c = GetParam();
    // The time string is used only when no title is found: the fallback is "video" plus the time
    // with colons turned to underscores, giving video14_05_09.
    const ScrapedPage page = ScrapePage(c.body, "14:05:09");
    EXPECT_EQ(page.clipId, c.clipId);
    EXPECT_EQ(page.title, c.title);
}

// Padding after the quoted id; the expected clip id is cut at 48 bytes, "id" plus 46 of it.
const std::string k300(300, 'z');

// The rows cover where the quotes fall around the id marker, line endings, a NUL that stops the
// reading, the title suffix, replaced characters and the length limit: 53 characters stay, while
// 54 become 50 plus three dots.
INSTANTIATE_TEST_SUITE_P(
    Pages, ScrapePageTable,
    ::testing::Values(
        PageCase{"empty_body", "", "", "video14_05_09"},
        PageCase{"typical",
                 "<html>\r\n<title>My clip - Yahoo! Video</title>\r\ny_up_eAutoStart('12345', "
                 "true);\r\n",
                 "12345", "My clip"},
        PageCase{"quote_after_marker", "var y_up_eAutoStart = '12345';\n", "12345",
                 "video14_05_09"},
        PageCase{"marker_in_capitals", "Y_UP_EAUTOSTART('777')\n", "777", "video14_05_09"},
        PageCase{"quote_before_marker", "x='abc' y_up_eAutoStart('1')\n", "abc", "video14_05_09"},
        PageCase{"no_quote_whole_line", "y_up_eAutoStart(99)\n", "y_up_eAutoStart(99)",
                 "video14_05_09"},
        PageCase{"one_quote_rest_of_line", "y_up_eAutoStart('99)\n", "99)", "video14_05_09"},
        PageCase{"adjacent_quotes_next_line", "y_up_eAutoStart('')\ny_up_eAutoStart('42')\n", "42",
                 "video14_05_09"},
        PageCase{"long_tail_after_quote", "y_up_eAutoStart('id'" + k300 + "\n",
                 "id" + std::string(46, 'z'), "video14_05_09"},
        PageCase{"nul_hides_later_lines",
                 std::string("<title>A</title>\n\0y_up_eAutoStart('5')\n", 39), "", "A"},
        PageCase{"cr_only_lines", "<title>T</title>\ry_up_eAutoStart('8')\r", "8", "T"},
        PageCase{"suffix_in_capitals", "<title>Loud - YAHOO! VIDEO</title>\n", "", "Loud"},
        PageCase{"suffix_twice", "<title>A - Yahoo! Video - Yahoo! Video</title>\n", "",
                 "A - Yahoo! Video"},
        PageCase{"empty_title_next_line", "<title></title>\n<title>Second</title>\n", "", "Second"},
        PageCase{"empty_titles_fallback", "<title></title>\n<TITLE> - Yahoo! Video</TITLE>\n", "",
                 "video14_05_09"},
        PageCase{"entities_kept", "<title>Tom &amp; Jerry</title>\n", "", "Tom &amp; Jerry"},
        PageCase{"replacements", "<title>a\\b/c:d?e*f\"g<h>i|j</title>\n", "",
                 "a_b_c_d_e_f_g_h_i|j"},
        PageCase{"title_runs_on", "<title>Starts here\nand ends</title>\n", "", "Starts here"},
        PageCase{"upper_case_tags", "<TITLE>Shout</TITLE>\n", "", "Shout"},
        PageCase{"tail_after_close_tag_kept", "<title>T</title>" + std::string(247, '.') + "KEPT\n",
                 "", "TKEPT"},
        PageCase{"title_53_stays", "<title>" + std::string(53, 'a') + "</title>\n", "",
                 std::string(53, 'a')},
        PageCase{"title_54_cut", "<title>" + std::string(54, 'a') + "</title>\n", "",
                 std::string(50, 'a') + "..."}),
    [](const ::testing::TestParamInfo<PageCase>& param) { return std::string(param.param.name); });

TEST(CleanTitle, CountsUtf8CharactersAndNeverSplitsOne)
{
    std::string fiftyFourE;
    for (int i = 0; i < 54; ++i)
        fiftyFourE += "\xC3\xA9"; // é, two bytes
    std::string fiftyE;
    for (int i = 0; i < 50; ++i)
        fiftyE += "\xC3\xA9";
    // Lengths count UTF-8 characters, not bytes: 54 two-byte characters are cut to 50 plus dots,
    // and a character is never split.
    EXPECT_EQ(CleanTitle(fiftyFourE), fiftyE + "...");
    EXPECT_EQ(CleanTitle(fiftyE + "\xC3\xA9\xC3\xA9\xC3\xA9"), fiftyE + "\xC3\xA9\xC3\xA9\xC3\xA9")
        << "53 characters";
    // Not UTF-8: counted in bytes.
    const std::string latin1(54, '\xE9');
    // Bytes that do not form UTF-8 fall back to a byte count, so 54 of them are still cut to 50
    // plus dots.
    EXPECT_EQ(CleanTitle(latin1), std::string(50, '\xE9') + "...");
}

TEST(ScrapeVideoPage, UnreachablePageLeavesAFallbackTitle)
{
    // Port 1 on loopback is expected to refuse the connection, so no id is found and only the
    // time-based fallback title remains.
    const ScrapedPage page = ScrapeVideoPage("http://127.0.0.1:1/video/play?vid=1");
    EXPECT_EQ(page.clipId, "");
    const std::string& title = page.title;
    ASSERT_GE(title.size(), 10u);
    EXPECT_EQ(title.substr(0, 5), "video");
    // The fallback must be usable as a file name: no colon from the time survives, and underscores
    // take its place.
    EXPECT_EQ(title.find(':'), std::string::npos);
    EXPECT_NE(title.find('_'), std::string::npos) << title;
}

} // namespace
} // namespace clipvane
