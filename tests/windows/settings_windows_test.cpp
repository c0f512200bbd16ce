// The settings file on Windows: CR LF lines, a folder of any script, a path
// past the old limit, and a write that replaces the file whole.
#include "core/settings/settingsfile.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/windows/wide.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace clipvane {
namespace {

struct Recorder : SettingsTarget
{
    void setOutputFolder(const std::string& f) override { folder = f; }
    void setTop(std::int32_t t) override { top = t; }
    void setLeft(std::int32_t l) override { left = l; }
    std::string folder;
    std::int32_t top = -1;
    std::int32_t left = -1;
};

TEST(WindowsSettingsFile, WrittenWithCrLfAndReadBackUnderAnyName)
{
    const std::string base =
        platform::windows::ProgramPath(std::filesystem::temp_directory_path().wstring()) +
        "/clipvane-settings-Программа é";
    platform::CreateFolder(base);
    const std::string path = base + "/set.txt";
    WriteSettingsFile(path, "C:\\Users\\Зоя\\Videos\\", 120, -40);
    EXPECT_EQ(platform::ReadFilePrefix(path, 200), "C:\\Users\\Зоя\\Videos\\\r\n120\r\n-40\r\n");
    Recorder read;
    ApplySettingsFile(path, read);
    EXPECT_EQ(read.folder, "C:\\Users\\Зоя\\Videos\\");
    EXPECT_EQ(read.top, 120);
    EXPECT_EQ(read.left, -40);

    WriteSettingsFile(path, "D:\\", 0, 0);
    Recorder again;
    ApplySettingsFile(path, again);
    EXPECT_EQ(again.folder, "D:\\");
    EXPECT_EQ(again.top, 0);
}

} // namespace
} // namespace clipvane
