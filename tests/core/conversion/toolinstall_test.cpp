/*
 * Tests the installing of the converter adapter. The embedded adapter bytes are written as nnn.exe
 * into the converter tool folder with mode 0755. A missing, broken, older or linked tool is
 * replaced, while an up-to-date, newer or foreign one is left alone. A write that cannot happen is
 * reported with its reason. The fixture removes the tool before each test, and after each test
 * removes what was put there and installs again, so later tests find a working adapter.
 */
#include "core/conversion/adapterbytes.h"
#include "core/conversion/toolinstall.h"
#include "platform/folders.h"
#include "support/coreenv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {
namespace {

namespace fs = std::filesystem;

std::string Resource()
{
    return std::string(AdapterBytes());
}

class ToolInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A sanity bound: a tiny or empty resource would make the comparisons below meaningless.
        ASSERT_GT(Resource().size(), 1000u);
        // This first install only makes sure the folder exists; the tool is then removed so each
        // test starts without one.
        ASSERT_TRUE(InstallConverterTool().ok()); // the folder is there
        fs::remove(m_tool);
    }
    void TearDown() override
    {
        // A failed removal is ignored, so the reinstall below still runs.
        std::error_code ignored;
        fs::remove(m_tool, ignored); // a file, a link or an empty folder
        EXPECT_TRUE(InstallConverterTool().ok());
    }

    void put(const std::string& bytes)
    {
        // Removing first keeps the write from going through a link left by an earlier case.
        // Owner-only rwx lets the install run the file when asking its version.
        fs::remove(m_tool);
        test::WriteBytes(m_tool, bytes);
        fs::permissions(m_tool, fs::perms::owner_all);
    }
    ino_t inode() const
    {
        struct stat st
        {
        };
        // lstat reads the link itself, not its target. 0 means nothing is there.
        return ::lstat(m_tool.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // No temporary file of an install stays behind in the folder.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (const std::string name = entry.path().filename().string();
                name.rfind("nnn.exe.", 0) == 0)
                names.push_back(name);
        return names;
    }

    const std::string m_folder = ConverterToolFolder();
    const std::string m_tool = m_folder + "nnn.exe";
};

TEST_F(ToolInstall, WritesTheAdapterExecutableAndKeepsAnUpToDateOne)
{
    EXPECT_EQ(InstallConverterTool().value(), m_folder);
    EXPECT_EQ(m_folder.back(), '/');
    EXPECT_EQ(test::ReadBytes(m_tool), Resource());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(m_tool.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(InstalledAdapterVersion(m_tool), CLIPVANE_ADAPTER_VERSION);

    // An unchanged inode shows the file was not written again.
    const ino_t first = inode();
    ASSERT_TRUE(InstallConverterTool().ok());
    EXPECT_EQ(inode(), first) << "an adapter that is up to date is not written again";
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

TEST_F(ToolInstall, WhatIsReplacedAndWhatIsLeftAlone)
{
    const std::string adapter = Resource();
    const struct
    {
        const char* name;
        std::string installed;
        bool replaced;
    } cases[] = {
        {"an empty file", "", true},
        {"a copy cut short", adapter.substr(0, adapter.size() / 3), true},
        {"all but the last byte", adapter.substr(0, adapter.size() - 1), true},
        {"an adapter from before the version query",
         "#!/bin/sh\necho 'nnn.exe, the Clipvane converter adapter: converting with ffmpeg'\n"
         "echo \"unrecognized option '$1'\"\nexit 1\n",
         true},
        {"an older adapter", "#!/bin/sh\necho 'clipvane-nnn-adapter 1'\n", true},
        {"a newer adapter", "#!/bin/sh\necho 'clipvane-nnn-adapter 999'\n", false},
        {"a converter of the user's own", "#!/bin/sh\necho mine\n", false},
        {"one that hangs when asked", "#!/bin/sh\nexec sleep 600\n", false},
        {"not a program at all", "just some text\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.installed);
        // The decision of ToolNeedsWriting must match what the install then does to the file.
        EXPECT_EQ(ToolNeedsWriting(m_tool, adapter), c.replaced);
        EXPECT_TRUE(InstallConverterTool().ok());
        EXPECT_EQ(test::ReadBytes(m_tool), c.replaced ? adapter : c.installed);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(ToolInstall, ALinkIsReplacedNeverFollowed)
{
    const std::string target = test::ScratchFolder("linktarget") + "/target";
    // The link's target does not exist, so a followed link would create it.
    ASSERT_EQ(::symlink(target.c_str(), m_tool.c_str()), 0);
    EXPECT_TRUE(InstallConverterTool().ok());
    EXPECT_FALSE(fs::exists(target)) << "the link was followed";
    EXPECT_FALSE(fs::is_symlink(m_tool));
    EXPECT_EQ(test::ReadBytes(m_tool), Resource());
}

TEST_F(ToolInstall, AToolThatCannotBeWrittenSaysWhy)
{
    // A folder where the converter belongs.
    ASSERT_TRUE(fs::create_directories(m_tool));
    const Result<std::string> installed = InstallConverterTool();
    ASSERT_FALSE(installed.ok());
    // The text begins with the path it could not create, and EISDIR gives the reason.
    EXPECT_EQ(installed.failure().text.rfind("Cannot create file \"" + m_tool + "\". ", 0), 0u)
        << installed.failure().text;
    EXPECT_EQ(installed.failure().errorNumber, EISDIR);
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
} // namespace clipvane
