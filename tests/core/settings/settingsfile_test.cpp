/*
 * Checks the three-line settings file: writing it, and applying what it holds to a SettingsTarget.
 * Recorder stands in as the target and logs each setter call in order, and Read wraps
 * ApplySettingsFile so that a thrown Error becomes text beside the calls made before it. The table
 * test writes raw bytes and expects the lines before a failure to have been applied. The other
 * tests cover missing, unreadable and unwritable paths, and a write cut short by a size limit.
 */
#include "core/base/error.h"
#include "core/settings/settingsfile.h"
#include "support/coreenv.h"
#include "support/filesizelimit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace clipvane {
namespace {

// Records what the file applied, in order.
class Recorder : public SettingsTarget
{
public:
    void setOutputFolder(const std::string& folder) override
    {
        applied.push_back("folder=" + folder);
    }
    void setTop(std::int32_t top) override { applied.push_back("top=" + std::to_string(top)); }
    void setLeft(std::int32_t left) override { applied.push_back("left=" + std::to_string(left)); }
    // One "name=value" string per setter call, kept in call order, so a test can see how far a
    // read got before it stopped.
    std::vector<std::string> applied;
};

struct ReadOutcome
{
    std::vector<std::string> applied;
    std::string error; // empty when the file was read without one
};

// Catches only clipvane's Error; the calls recorded up to the throw are still copied out, so a
// failing read shows what it had already applied.
ReadOutcome Read(const std::string& path)
{
    ReadOutcome outcome;
    Recorder recorder;
    try {
        ApplySettingsFile(path, recorder);
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    outcome.applied = recorder.applied;
    return outcome;
}

TEST(SettingsFile, RoundTripsWithCrLfAndNegativeEdges)
{
    const std::string path = test::ScratchFolder("settings") + "/set.txt";
    // The file is three CRLF-ended lines: folder, top, left. Negative numbers are written as plain
    // signed text.
    WriteSettingsFile(path, "/home/me/Videos/", -4, 1200);
    EXPECT_EQ(test::ReadBytes(path), "/home/me/Videos/\r\n-4\r\n1200\r\n");

    const ReadOutcome outcome = Read(path);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.applied,
              (std::vector<std::string>{"folder=/home/me/Videos/", "top=-4", "left=1200"}));

    // A later write replaces the file whole.
    WriteSettingsFile(path, "/", 0, 0);
    EXPECT_EQ(test::ReadBytes(path), "/\r\n0\r\n0\r\n");
}

struct FileCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> applied;
    std::string error;
};

class SettingsFileTable : public ::testing::TestWithParam<FileCase>
{
};

// Writes each case's exact bytes under a folder named for the case, then compares both the applied
// calls and the error text.
TEST_P(SettingsFileTable, AppliesTheLinesBeforeAnyFailure)
{
    const FileCase& c = GetParam();
    const std::string path = test::ScratchFolder(c.name) + "/set.txt";
    test::WriteBytes(path, c.bytes);
    const ReadOutcome outcome = Read(path);
    EXPECT_EQ(outcome.applied, c.applied);
    EXPECT_EQ(outcome.error, c.error);
}

// Lines after the third are ignored, and a lone CR ends a line too. "$10" is read as hexadecimal,
// giving left=16. A missing line fails with the index it wanted (0 folder, 1 top, 2 left) after
// the lines before it were applied. A bad or empty number fails before its own setter runs.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTable,
    ::testing::Values(
        FileCase{"lf-and-extra-lines",
                 "/v/\n100\n200\nextra\n",
                 {"folder=/v/", "top=100", "left=200"},
                 ""},
        FileCase{"lone-cr", "/v/\r7\r$10", {"folder=/v/", "top=7", "left=16"}, ""},
        FileCase{"empty-file", "", {}, "List index out of bounds (0)"},
        FileCase{"folder-only", "/v/\r\n", {"folder=/v/"}, "List index out of bounds (1)"},
        FileCase{
            "no-left", "/v/\r\n5\r\n", {"folder=/v/", "top=5"}, "List index out of bounds (2)"},
        FileCase{"top-not-a-number",
                 "/v/\r\nabc\r\n200\r\n",
                 {"folder=/v/"},
                 "'abc' is not a valid integer value"},
        FileCase{"left-not-a-number",
                 "/v/\r\n1\r\n2x\r\n",
                 {"folder=/v/", "top=1"},
                 "'2x' is not a valid integer value"},
        FileCase{
            "empty-top", "/v/\r\n\r\n3\r\n", {"folder=/v/"}, "'' is not a valid integer value"}),
    [](const ::testing::TestParamInfo<FileCase>& param) {
        // Test names may hold only letters, digits and underscores, so each '-' becomes '_'.
        std::string name = param.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(SettingsFile, MissingFileOrFolderInItsPlaceAppliesNothing)
{
    const std::string folder = test::ScratchFolder("missing");
    // A missing file applies nothing.
    EXPECT_EQ(Read(folder + "/set.txt").applied.size(), 0u);
    // A directory standing at the file's path also applies nothing and raises no error.
    std::filesystem::create_directory(folder + "/set.txt");
    const ReadOutcome outcome = Read(folder + "/set.txt");
    EXPECT_EQ(outcome.applied.size(), 0u);
    EXPECT_EQ(outcome.error, "");
}

TEST(SettingsFile, UnreadableFileIsReportedAndNothingApplied)
{
    const std::string path = test::ScratchFolder("unreadable") + "/set.txt";
    test::WriteBytes(path, "/v/\r\n1\r\n2\r\n");
    ::chmod(path.c_str(), 0);
    const std::string bytes = path;
    // With every permission bit cleared, the read runs through AsUnprivilegedUser. The lambda
    // packs the error text and the applied count into one string to carry them out.
    const std::string result = test::AsUnprivilegedUser([&] {
        const ReadOutcome outcome = Read(bytes);
        return outcome.error + "|" + std::to_string(outcome.applied.size());
    });
    EXPECT_EQ(result, "Cannot open file \"" + bytes + "\". Permission denied|0");
}

TEST(SettingsFile, AFailedWriteKeepsTheOldFile)
{
    const std::string path = test::ScratchFolder("atomic") + "/set.txt";
    const std::string file = path;
    WriteSettingsFile(file, "/old/", 1, 2);
    try {
        // The limit of 8 is far below the new text's length, so the write fails partway. The catch
        // expects the message to begin with "Cannot create file" and the quoted path.
        test::FileSizeLimit full(8); // the disk fills up during the write
        WriteSettingsFile(file, "/a/folder/of/a/longer/name/", 300, 400);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + file + "\". ", 0), 0u)
            << e.what();
    }
    // The old bytes must survive whole, and the folder must hold set.txt alone, so nothing written
    // along the way is left behind.
    EXPECT_EQ(test::ReadBytes(path), "/old/\r\n1\r\n2\r\n");
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"set.txt"}) << "no temporary file left";
}

TEST(SettingsFile, UnwritableFileRaisesCannotCreate)
{
    // The folder "gone" is never made, so the write fails with the system's no-such-file text
    // after the quoted path.
    const std::string path = test::ScratchFolder("unwritable") + "/gone/set.txt";
    try {
        WriteSettingsFile(path, "/v/", 1, 2);
        FAIL() << "no error raised";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + path + "\". No such file or directory");
    }
}

} // namespace
} // namespace clipvane
