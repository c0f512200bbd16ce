// What only the Windows bodies of the platform layer have, against the real
// system (wine here): the folders of the Parts and their short names, the
// executor of a message loop, AES through BCrypt, a socket, the clock. The
// contracts every system keeps (files, the private folder, the child
// process, the single instance) are tests/platform/, in both suites.
#include "platform/childprocess.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/loopexecutor.h"
#include "platform/singleinstance.h"
#include "platform/tcpconnection.h"
#include "platform/timeofday.h"
#include "platform/windows/wide.h"
#include "platform/windows/windowexecutor.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <windows.h>
#include <winsock2.h>
#undef MoveFile
#undef DeleteFile

namespace clipvane::platform {
namespace {

// Creates a folder with a random suffix under the temp directory, in forward-slash program form.
// It is returned without a trailing slash, and callers append "/..." to it.
std::string NewFolder(const std::string& hint)
{
    // Seeded once per process; random() % 1000000 gives a suffix from 0 to 999999, which keeps
    // separate runs and tests apart.
    static std::mt19937 random{std::random_device()()};
    const std::string folder =
        windows::ProgramPath(std::filesystem::temp_directory_path().wstring()) + "/clipvane-" +
        hint + "-" + std::to_string(random() % 1000000);
    CreateFolder(folder);
    return folder;
}

// Returns this test executable's full path in program form, for comparison with ExecutableFolder.
std::string Self()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return windows::ProgramPath(path);
}

TEST(WindowsFolders, TheFoldersThePartsNameAreWhereDesigned)
{
    // The tool and work folders' parents: the Windows folder and the system
    // drive's root where they may be written (a fresh wine prefix), else the
    // local data folder; either way a folder that ends in "/" and exists.
    for (const std::string& parent : {ToolFolderParent(), WorkFolderParent(), CacheFolder(),
                                      DataFolder(), HomeFolder(), UserConfigFolder()}) {
        // The loop puts six folders through the same assertions, so the trace names which folder
        // failed.
        SCOPED_TRACE(parent);
        ASSERT_FALSE(parent.empty());
        EXPECT_EQ(parent.back(), '/');
        EXPECT_TRUE(FolderExists(parent));
        // No backslashes: every folder is returned in the forward-slash form the program uses
        // internally.
        EXPECT_EQ(parent.find('\\'), std::string::npos);
    }
    EXPECT_NE(UserConfigFolder().find("/Clipvane/"), std::string::npos);
    // ExecutableFolder ends in "/" and holds the executable. Appending the file name after Self's
    // last "/" must therefore give Self back exactly.
    EXPECT_EQ(ExecutableFolder() + Self().substr(Self().rfind('/') + 1), Self());

    // The short form of a folder with blanks and letters outside ASCII has
    // neither, and names the same folder.
    const std::string folder = NewFolder("short") + "/Tool folder é";
    // The last component has a blank and an é, so its short form has to differ from it.
    CreateFolder(folder);
    ASSERT_TRUE(FolderExists(folder));
    const std::string shortened = ShortPath(folder);
    EXPECT_EQ(shortened.find(' '), std::string::npos) << shortened;
    EXPECT_TRUE(FolderExists(shortened));
    // A path that does not exist has no short form, so ShortPath returns it unchanged.
    EXPECT_EQ(ShortPath(folder + "/missing"), folder + "/missing");

    // Backslashes become slashes on the way in (ProgramPathFrom) and turn back into backslashes
    // for display (PathForDisplay).
    EXPECT_EQ(ProgramPathFrom("C:\\Users\\me\\Videos"), "C:/Users/me/Videos");
    EXPECT_EQ(PathForDisplay("C:/Users/me/clip.avi"), "C:\\Users\\me\\clip.avi");
    // IsDiskFull recognises the Windows disk-full code when it is wrapped as a SystemFailure.
    EXPECT_TRUE(IsDiskFull(windows::SystemFailure(ERROR_DISK_FULL)));
}

TEST(WindowsExecutor, CallsFromOtherThreadsAndTimersRunOnTheWindowThread)
{
    // The executor is created on this thread, so calls posted from the workers must run here, and
    // only when this thread pumps messages.
    windows::WindowExecutor executor;
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    std::vector<std::thread> workers;
    // Four threads post 250 calls each, 1000 in all. Only thread 0's calls are recorded, so the
    // order check covers one sender's sequence, and `order` is touched only on the owning thread.
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 250; ++i)
                executor.post([&, w, i] {
                    if (std::this_thread::get_id() != owner)
                        wrongThread = true;
                    if (w == 0)
                        order.push_back(i);
                });
        });
    for (std::thread& t : workers)
        t.join();
    int ticks = 0;
    bool once = false;
    // A 20 ms repeating timer that stops itself on its third tick; the checks afterwards require
    // exactly 3 ticks and active() false.
    Timer repeating(executor);
    repeating.start(20, true, [&] {
        if (++ticks == 3)
            repeating.stop();
    });
    Timer single(executor);
    single.start(10, false, [&] { once = true; });
    // Started and stopped before any message is pumped, so its callback must never run.
    Timer stopped(executor);
    bool stoppedRan = false;
    stopped.start(10, false, [&] { stoppedRan = true; });
    stopped.stop();

    // A deadline 5000 ms ahead by GetTickCount; the loop ends early once all three conditions
    // hold.
    const DWORD until = ::GetTickCount() + 5000;
    MSG message;
    while ((ticks < 3 || !once || order.size() < 250) && ::GetTickCount() < until) {
        // A plain message pump: nothing posted or timed on the executor runs until its message is
        // dispatched here, and when the queue is empty the thread waits up to 50 ms for input.
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    EXPECT_FALSE(wrongThread);
    ASSERT_EQ(order.size(), 250U);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i) << "one thread's calls stay in order";
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(once);
    EXPECT_FALSE(repeating.active());
    EXPECT_FALSE(stoppedRan);
}

TEST(WindowsCrypto, BCryptDecryptsTheStandardsVectorAndRefusesBadPadding)
{
    // FIPS SP 800-38A F.2.2, the first block, and the padding block
    // PKCS#7 adds to a whole block of plain text.
    const std::array<std::uint8_t, 16> key = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    // The IV is 0, 1, ..., 15.
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<std::uint8_t>(i);
    const unsigned char cipher[] = {0x76, 0x49, 0xab, 0xac, 0x81, 0x19, 0xb2, 0x46,
                                    0xce, 0xe9, 0x8e, 0x9b, 0x12, 0xe9, 0x19, 0x7d,
                                    0x89, 0x64, 0xe0, 0xb1, 0x49, 0xc1, 0x0b, 0x7b,
                                    0x68, 0x2e, 0x6e, 0x39, 0xaa, 0xeb, 0x73, 0x1c};
    const unsigned char plain[] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                   0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    // Both cipher blocks, 32 bytes in all, go in as one string; decryption must strip the padding
    // block and return exactly the 16 plain bytes.
    const std::string data(reinterpret_cast<const char*>(cipher), sizeof cipher);
    const auto decrypted = DecryptAes128Cbc(data, key, iv);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, std::string(reinterpret_cast<const char*>(plain), sizeof plain));

    std::array<std::uint8_t, 16> otherKey = key;
    // Flipping one key bit garbles the decrypted last block, so its padding no longer checks out,
    // and the result is no value rather than wrong text.
    otherKey[0] ^= 1;
    EXPECT_FALSE(DecryptAes128Cbc(data, otherKey, iv).has_value()) << "the padding cannot hold";
    // 20 bytes is not a whole number of 16-byte blocks, and empty input has no block at all; both
    // must yield no value.
    EXPECT_FALSE(DecryptAes128Cbc(data.substr(0, 20), key, iv).has_value());
    EXPECT_FALSE(DecryptAes128Cbc("", key, iv).has_value());
}

TEST(WindowsSockets, LinesFromALoopbackServerAndAStopThatEndsTheWait)
{
    TcpConnection probe; // starts the sockets library too
    (void)probe.open("127.0.0.1", "1", 200);
    // A raw Winsock listener bound to port 0 on loopback, since the zeroed address leaves sin_port
    // at 0; getsockname then reads back the port the system chose.
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The server reads one request, then sends a status line, one header, a blank line and a
    // four-byte body. It keeps the socket open for 300 ms before closing, so skipToEnd must read
    // on until the close.
    std::thread server([listener] {
        SOCKET s = ::accept(listener, nullptr, nullptr);
        char request[64];
        ::recv(s, request, sizeof request, 0);
        const char answer[] = "HTTP/1.0 200 OK\r\nX: y\r\n\r\nbody";
        ::send(s, answer, sizeof answer - 1, 0);
        ::Sleep(300);
        ::closesocket(s);
    });
    TcpConnection connection;
    ASSERT_TRUE(connection.open("127.0.0.1", std::to_string(ntohs(address.sin_port)), 2000));
    ASSERT_TRUE(connection.send("GET / HTTP/1.0\r\n\r\n"));
    // line() returns each line without its CR LF, and the blank line after the header comes back
    // as an empty string; "?" stands for no line at all.
    EXPECT_EQ(connection.line().value_or("?"), "HTTP/1.0 200 OK");
    EXPECT_EQ(connection.line().value_or("?"), "X: y");
    EXPECT_EQ(connection.line().value_or("?"), "");
    // skipToEnd reads the body through to the server's close and reports success.
    EXPECT_TRUE(connection.skipToEnd());
    server.join();
    ::closesocket(listener);

    // The stop flag is raised before open is called, so open must report failure instead of
    // connecting to port 9.
    std::atomic<bool> stop{true};
    TcpConnection stopped;
    stopped.setStop(&stop);
    EXPECT_FALSE(stopped.open("127.0.0.1", "9", 5000));
}

TEST(WindowsClock, TheTimeOfDayIsTheUsersWithSeconds)
{
    // At least "h:mm:ss" (7 characters) with exactly two colons, whatever else the user's format
    // adds.
    const std::string now = LongTimeOfDay();
    ASSERT_GE(now.size(), 7U) << now;
    EXPECT_EQ(std::count(now.begin(), now.end(), ':'), 2) << now;
}

} // namespace
} // namespace clipvane::platform
