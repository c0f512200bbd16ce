/*
 * Checks IniFile against text as people and programs write it, and checks that rewriting a file
 * keeps what was not changed. IniFile::parse turns text into sections of keys, and value() gives
 * an empty optional for a key it lacks. The second test chains read, setValue and write twice over
 * one scratch file, so each write starts from what the last one left on disk.
 */
#include "core/settings/inifile.h"
#include "support/coreenv.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// Files as people and other programs write them: comments, blanks, quotes,
// keys before any section, a key given twice, CR LF lines.
TEST(IniFile, ReadsWhatPeopleAndProgramsWrite)
{
    const IniFile ini = IniFile::parse("; made by hand\r\n"
                                       "loose=1\r\n"
                                       "[hosts]\r\n"
                                       "  video = 127.0.0.1:8642  \r\n"
                                       "# the next one wins\n"
                                       "maker=first\n"
                                       "maker=second\n"
                                       "[ mail ]\n"
                                       "support=\"support@tolrand.example\"\n"
                                       "no equals sign here\n"
                                       "empty=\n");
    // Each row is a section, a key and the value the parse must give. Keys before any section land
    // in General, and "[ mail ]" is trimmed to mail. Quotes come off, the later maker wins,
    // "empty=" gives "" rather than nothing, and section names match by case, so HOSTS finds no
    // video.
    const struct
    {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"General", "loose", "1"},
        {"hosts", "video", "127.0.0.1:8642"},
        {"hosts", "maker", "second"},
        {"mail", "support", "support@tolrand.example"},
        {"mail", "empty", ""},
        {"hosts", "support", std::nullopt},
        {"HOSTS", "video", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.value(c.section, c.key), c.value);
    }
}

TEST(IniFile, AWriteKeepsWhatItDoesNotTouch)
{
    const std::string path = test::ScratchFolder("ini") + "/x.conf";
    // A path with no file behind it reads as an empty IniFile, with no error.
    IniFile ini = IniFile::read(path); // none there yet
    EXPECT_EQ(ini.text(), "");
    ini.setValue("download", "unknownLengthLimitGiB", "2");
    ini.setValue("save", "format", "avi");
    ASSERT_TRUE(ini.write(path).ok());
    IniFile again = IniFile::read(path);
    again.setValue("save", "format", "mp4");
    ASSERT_TRUE(again.write(path).ok());
    // Sections come out in the order they were first set, with a blank line between them, and the
    // second write changes format in place instead of adding a second key.
    EXPECT_EQ(test::ReadBytes(path), "[download]\nunknownLengthLimitGiB=2\n\n[save]\nformat=mp4\n");
}

} // namespace
} // namespace clipvane
