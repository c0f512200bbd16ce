// The file contract, the same on every system: names in any script and
// paths past Windows' old limit, the exclusive file, moves that never
// replace and replacements that do, the private work folder.
#include "platform/files.h"
#include "platform/folders.h"
#include "support/coreenv.h"

#include <cerrno>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace clipvane::platform {
namespace {

TEST(Files, NamesInAnyScriptAndPathsPastTheOldLimit)
{
    const std::string folder = test::ScratchFolder("names");
    struct Case
    {
        const char* what;
        std::string path;
    };
    std::string deep = folder;
    // Nested folders are added until the path passes 300 characters, so the last case runs past
    // the old Windows path limit.
    while (deep.size() < 300) {
        deep += "/a-folder-name-of-some-length";
        CreateFolder(deep);
    }
    const Case cases[] = {
        {"accents", folder + "/Café à la crème.avi"},
        {"other scripts", folder + "/Видео 動画 ビデオ.avi"},
        {"beyond the BMP", folder + "/clip \xF0\x9F\x8E\xAC.mp4"},
        {"a long path", deep + "/clip.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each name is written, seen as a file and not as a folder, read back, moved and deleted,
        // so every one of these calls must carry the name and length through.
        const Status written = WriteWholeFile(c.path, "bytes of " + std::string(c.what), 0644);
        // The path length is printed so that a length failure can be told apart from a name
        // failure.
        ASSERT_TRUE(written.ok()) << written.errorText() << " " << c.path.size();
        EXPECT_TRUE(FileExists(c.path));
        EXPECT_FALSE(FolderExists(c.path));
        EXPECT_EQ(ReadFilePrefix(c.path, 100), "bytes of " + std::string(c.what));
        const std::string moved = c.path + ".moved";
        ASSERT_TRUE(MoveFile(c.path, moved).ok());
        EXPECT_FALSE(FileExists(c.path));
        EXPECT_TRUE(FileExists(moved));
        DeleteFile(moved);
        EXPECT_FALSE(FileExists(moved));
    }
    EXPECT_TRUE(FolderExists(deep));
}

// A file taken up where a download stopped: what lay beyond the bytes kept
// is cut off, what follows is written after them, and its size is known.
TEST(Files, AFileIsTakenUpAfterTheBytesItKeeps)
{
    const std::string path = test::ScratchFolder("continue") + "/Видео.part";
    ASSERT_TRUE(WriteWholeFile(path, "0123456789", 0600).ok());
    EXPECT_EQ(FileSize(path), 10);
    {
        ExclusiveFile file;
        // Continuing at 6 keeps bytes 0 to 5 and cuts off the rest, so writing "ab" leaves
        // "012345ab", eight bytes.
        ASSERT_TRUE(file.openToContinue(path, 6).ok());
        ASSERT_TRUE(file.write("ab", 2).ok());
        ASSERT_TRUE(file.close().ok());
    }
    EXPECT_EQ(ReadFilePrefix(path, 100), "012345ab");
    EXPECT_EQ(FileSize(path), 8);
    // A missing file reports a size of -1, not a failure.
    EXPECT_EQ(FileSize(path + ".none"), -1);
    DeleteFile(path);
}

TEST(Files, TheExclusiveFileKeepsOthersOutAndReportsWhatItWrote)
{
    const std::string path = test::ScratchFolder("exclusive") + "/download.flv";
    ExclusiveFile file;
    ASSERT_TRUE(file.create(path).ok());
    const std::string big(200000, 'x');
    ASSERT_TRUE(file.write("head", 4).ok());
    // The large write must reach the file whole, after the four-byte head.
    ASSERT_TRUE(file.write(big.data(), big.size()).ok());
    {
        ExclusiveFile other;
        // While the first handle holds the file, a second create of the same path must fail, and
        // its message must begin with the quoted path.
        const Status refused = other.create(path);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.failure().text.rfind("Cannot create file \"" + path + "\". ", 0), 0U)
            << refused.failure().text;
    }
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(ReadFilePrefix(path, 300000), "head" + big);
}

TEST(Files, MovesNeverReplaceButReplacementsDo)
{
    const std::string folder = test::ScratchFolder("moves");
    const std::string a = folder + "/a.avi";
    const std::string b = folder + "/b.avi";
    ASSERT_TRUE(WriteWholeFile(a, "A", 0644).ok());
    ASSERT_TRUE(WriteWholeFile(b, "B", 0644).ok());

    // A move onto an existing file fails with EEXIST, and so does a rename; both files keep their
    // contents.
    const Status moved = MoveFile(a, b);
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.failure().errorNumber, EEXIST) << moved.failure().text;
    EXPECT_FALSE(RenameEntry(a, b).ok());
    EXPECT_EQ(ReadFilePrefix(a, 10), "A");
    EXPECT_EQ(ReadFilePrefix(b, 10), "B");

    // ReplaceFileWith puts a in b's place and a is gone; ReplaceFileAtomically then rewrites b
    // with new contents.
    ASSERT_TRUE(ReplaceFileWith(a, b).ok());
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadFilePrefix(b, 10), "A");

    ASSERT_TRUE(ReplaceFileAtomically(b, "new", 0755).ok());
    EXPECT_EQ(ReadFilePrefix(b, 10), "new");
    const Status missing = MoveFile(folder + "/none.avi", folder + "/c.avi");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().errorNumber, ENOENT);
    EXPECT_FALSE(DiskFullText().empty());
    // The disk-full check here is driven by the error number alone, with an empty text.
    EXPECT_TRUE(IsDiskFull(Failure{"", ENOSPC}));
}

TEST(PrivateFolder, IsMadeWithItsParentsOnceAndAFileInItsPlaceRefused)
{
    const std::string root = test::ScratchFolder("work");
    // Several levels are made in one call and a trailing slash is accepted.
    EXPECT_TRUE(PreparePrivateFolder(root + "/made/tolrand_temp_folder_3/").ok());
    EXPECT_TRUE(FolderExists(root + "/made/tolrand_temp_folder_3"));
    EXPECT_TRUE(FolderWritable(root + "/made/tolrand_temp_folder_3/"));
    // A second start finds it ready as it is.
    EXPECT_TRUE(PreparePrivateFolder(root + "/made/tolrand_temp_folder_3/").ok());
    ASSERT_TRUE(WriteWholeFile(root + "/file", "x", 0644).ok());
    // A regular file where the folder should be is refused. Afterwards "made" is root's only
    // subfolder, because "file" is not a folder.
    const Status refused = PreparePrivateFolder(root + "/file/");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.failure().text.find("is not a folder"), std::string::npos);
    EXPECT_EQ(SubfolderNames(root), std::vector<std::string>{"made"});
}

#ifndef _WIN32
// The permission bits of the path itself; lstat describes a link, not what it points to.
mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PrivateFolder, IsTightenedToItsOwnerAlone)
{
    const std::string base = test::ScratchFolder("private");
    EXPECT_TRUE(PreparePrivateFolder(base + "/cache/deeper/temp/").ok());
    // The deepest newly made folder ends owner-only, with mode 0700.
    EXPECT_EQ(ModeOf(base + "/cache/deeper/temp"), 0700u);

    const std::string loose = base + "/loose/";
    ::mkdir(loose.c_str(), 0777);
    ::chmod(loose.c_str(), 0777);
    // A folder that already exists and is open to all is narrowed to 0700 rather than refused.
    EXPECT_TRUE(PreparePrivateFolder(loose).ok());
    EXPECT_EQ(ModeOf(base + "/loose"), 0700u);
}

TEST(PrivateFolder, RefusesALinkAndAnotherUsersFolder)
{
    const std::string base = test::ScratchFolder("unsafe");
    const std::string target = base + "/elsewhere";
    ::mkdir(target.c_str(), 0700);

    const std::string link = base + "/link/";
    ASSERT_EQ(::symlink(target.c_str(), (base + "/link").c_str()), 0);
    // A link is refused even though it points at a folder of the same user.
    EXPECT_NE(PreparePrivateFolder(link).errorText().find("is a symbolic link"), std::string::npos);

    if (!test::RunningAsRoot())
        GTEST_SKIP() << "handing a folder to another user needs root";
    const std::string foreign = base + "/foreign/";
    ::mkdir(foreign.c_str(), 0777);
    ::chmod(foreign.c_str(), 0777);
    // The folder is handed to a different numeric user and group.
    ASSERT_EQ(::chown((base + "/foreign").c_str(), 65534, 65534), 0);
    const std::string problem = PreparePrivateFolder(foreign).errorText();
    // The message must name both the problem and the folder's path.
    EXPECT_NE(problem.find("belongs to another user"), std::string::npos) << problem;
    EXPECT_NE(problem.find(foreign), std::string::npos);
    // The refusal must leave the foreign folder's permissions as they were, still 0777.
    EXPECT_EQ(ModeOf(base + "/foreign") & 0777, 0777u)
        << "another user's folder must be left alone";
}
#endif

} // namespace
} // namespace clipvane::platform
