// The pipe a converter reads while a download fills it, the same on every
// system: a reader gets every byte and the end, and no wait of the writer
// outlasts an interruption or a reader that has gone.
#include "platform/childprocess.h"
#include "platform/loopexecutor.h"
#include "platform/outboundpipe.h"
#include "support/coreenv.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace clipvane::platform {
namespace {

// The helper child reading the pipe, on the test's loop.
class Reader
{
public:
    explicit Reader(const std::vector<std::string>& arguments)
    {
        ChildProcess::Events events;
        events.output = [this](ChildProcess::Channel, std::string_view bytes) {
            output.append(bytes);
        };
        events.ended = [this](int s) {
            status = s;
            ended = true;
        };
        auto child =
            ChildProcess::start(test::CoreLoop(), CLIPVANE_TEST_CHILD, arguments, true, events);
        EXPECT_TRUE(child.ok()) << child.errorText();
        if (child)
            process = std::move(child).value();
    }

    std::unique_ptr<ChildProcess> process;
    std::string output;
    int status = -1;
    bool ended = false;
};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

std::string TakenLine(const std::string& bytes)
{
    unsigned long long sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return std::to_string(bytes.size()) + " " + std::to_string(sum) + "\n";
}

TEST(OutboundPipe, TheReaderGetsEveryByteInOrderAndThenItsEnd)
{
    OutboundPipe pipe;
    ASSERT_TRUE(pipe.create(test::ScratchFolder("pipe") + "/", "whole").ok());
    const std::string bytes = Pattern(3 * 1024 * 1024 + 17);
    Status written;
    std::thread writer([&] {
        written = pipe.waitForReader();
        // In pieces as a download hands them, the last one odd.
        constexpr std::size_t kPiece = 300 * 1024;
        for (std::size_t at = 0; written.ok() && at < bytes.size(); at += kPiece)
            written = pipe.write(bytes.data() + at, std::min(kPiece, bytes.size() - at));
        pipe.close();
    });
    Reader reader({"take", pipe.path()});
    EXPECT_TRUE(test::RunUntil([&] { return reader.ended; }, 60000));
    writer.join();
    EXPECT_TRUE(written.ok()) << written.errorText();
    EXPECT_EQ(reader.status, 0);
    EXPECT_EQ(reader.output, TakenLine(bytes));
}

// Each way a writer may be left waiting, ended by an interruption from
// another thread or by its reader going.
TEST(OutboundPipe, NoWaitOutlastsAnInterruptionOrTheReadersEnd)
{
    enum class Reading
    {
        Nobody,     // the reader never comes
        OpensOnly,  // it opens the pipe and reads nothing
        StopsEarly, // it reads a little and ends
    };
    struct Case
    {
        const char* name;
        Reading reading;
        bool interrupt;
    };
    const Case cases[] = {
        {"no reader, interrupted", Reading::Nobody, true},
        {"a reader that reads nothing, interrupted", Reading::OpensOnly, true},
        {"a reader that goes", Reading::StopsEarly, false},
    };
    const std::string bytes = Pattern(8 * 1024 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutboundPipe pipe;
        ASSERT_TRUE(pipe.create(test::ScratchFolder("pipe") + "/", "waits").ok());
        bool done = false;
        Status result;
        std::thread writer([&] {
            result = pipe.waitForReader();
            // Far more than any pipe holds: only a reader that reads it all
            // could let this through.
            if (result)
                result = pipe.write(bytes.data(), bytes.size());
            done = true;
        });
        std::unique_ptr<Reader> reader;
        if (c.reading == Reading::OpensOnly) {
            reader = std::make_unique<Reader>(std::vector<std::string>{"hold", pipe.path()});
            ASSERT_TRUE(test::RunUntil([&] { return reader->output == "open\n"; }, 60000));
        } else if (c.reading == Reading::StopsEarly) {
            reader =
                std::make_unique<Reader>(std::vector<std::string>{"take", pipe.path(), "1000"});
            ASSERT_TRUE(test::RunUntil([&] { return reader->ended; }, 60000));
        }
        if (c.interrupt)
            pipe.interrupt();
        writer.join();
        EXPECT_TRUE(done);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(pipe.interrupted(), c.interrupt);
        if (c.reading == Reading::StopsEarly) {
            EXPECT_EQ(reader->output, TakenLine(bytes.substr(0, 1000)));
        }
    }
}

} // namespace
} // namespace clipvane::platform
