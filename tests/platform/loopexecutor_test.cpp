#include "platform/childprocess.h"
#include "platform/loopexecutor.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace clipvane {
namespace {

// Posted calls run in their order, from any thread; timers at their time;
// a stopped timer never; quit from a call ends the run.
TEST(LoopExecutor, RunsPostedCallsInOrderAndTimersOnTime)
{
    LoopExecutor loop;
    std::vector<std::string> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            loop.post([&ran, i] { ran.push_back("posted " + std::to_string(i)); });
    });
    worker.join();
    Timer late(loop);
    Timer never(loop);
    Timer repeating(loop);
    int turns = 0;
    late.start(120, false, [&] {
        ran.push_back("late");
        loop.quit();
    });
    never.start(60, false, [&] { ran.push_back("never"); });
    never.stop();
    repeating.start(10, true, [&] {
        if (++turns == 3) {
            ran.push_back("third turn");
            repeating.stop();
        }
    });
    loop.run();
    EXPECT_EQ(ran,
              (std::vector<std::string>{"posted 0", "posted 1", "posted 2", "third turn", "late"}));
    EXPECT_FALSE(late.active());
}

// A call that outlives what it was meant for does nothing.
TEST(LoopExecutor, ALifelineCutsCallsPostedBeforeIt)
{
    LoopExecutor loop;
    int calls = 0;
    {
        Lifeline gone;
        loop.post(gone.guard([&] { ++calls; }));
    }
    Lifeline cut;
    loop.post(cut.guard([&] { ++calls; }));
    cut.cut();
    loop.post(cut.guard([&] { ++calls; }));
    loop.post([&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(calls, 1);
}

// Work on its own thread hands its result to the loop's thread; work whose
// owner has gone by then hands it to nobody.
TEST(LoopExecutor, BackgroundWorkAnswersOnTheLoopsThreadWhileItsOwnerLives)
{
    LoopExecutor loop;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<std::string> answers;
    {
        BackgroundWork<std::string> gone(loop);
        gone.start([] { return std::string("late"); },
                   [&](std::string& result) { answers.push_back(result); });
    } // waits for the thread; its answer is still waiting in the loop
    BackgroundWork<std::string> work(loop);
    std::thread::id workThread;
    work.start(
        [&] {
            workThread = std::this_thread::get_id();
            return std::string("read");
        },
        [&](std::string& result) {
            EXPECT_EQ(std::this_thread::get_id(), loopThread);
            EXPECT_FALSE(work.running());
            answers.push_back(result);
            loop.quit();
        });
    EXPECT_TRUE(work.running());
    loop.run();
    EXPECT_EQ(answers, std::vector<std::string>{"read"});
    EXPECT_NE(workThread, loopThread);
}

struct ChildRun
{
    std::string output;
    std::string errors;
    int status = -1;
    bool ended = false;
    std::int64_t id = 0;
};

// Runs `script` with sh and reads it to its end through a loop.
ChildRun RunChild(const std::string& script, bool merge, int stopAfterMs = 0)
{
    LoopExecutor loop;
    ChildRun run;
    platform::ChildProcess::Events events;
    events.output = [&](platform::ChildProcess::Channel channel, std::string_view bytes) {
        (channel == platform::ChildProcess::Channel::Output ? run.output : run.errors)
            .append(bytes);
    };
    events.ended = [&](int status) {
        run.status = status;
        run.ended = true;
        loop.quit();
    };
    auto child = platform::ChildProcess::start(loop, "sh", {"-c", script}, merge, events);
    EXPECT_TRUE(child.ok());
    if (!child)
        return run;
    run.id = child.value()->id();
    Timer stop(loop);
    if (stopAfterMs > 0)
        stop.start(stopAfterMs, false, [&] { child.value()->stop(); });
    loop.run();
    return run;
}

TEST(ChildProcess, OutputComesMergedOrApartThenTheStatus)
{
    ChildRun merged = RunChild("printf out; printf err >&2; exit 3", true);
    EXPECT_EQ(merged.output.size(), 6u);
    EXPECT_NE(merged.output.find("out"), std::string::npos);
    EXPECT_NE(merged.output.find("err"), std::string::npos);
    EXPECT_EQ(merged.status, 3);

    ChildRun apart = RunChild("printf out; printf err >&2; read x; exit 0", false);
    EXPECT_EQ(apart.output, "out");
    EXPECT_EQ(apart.errors, "err");
    EXPECT_EQ(apart.status, 0) << "its input is empty, not a terminal to wait on";
}

// The child and what it started end together at a stop (the grandchild,
// which holds the output too, as the adapter's ffmpeg does); the end is said.
// That no member of the group is left is the converter runner's test.
TEST(ChildProcess, AStopEndsTheChildAndEverythingItStarted)
{
    ChildRun run = RunChild("sleep 30 & sleep 30; echo never", true, 200);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 128 + 9);
    EXPECT_EQ(run.output, "");
    EXPECT_GT(run.id, 0);
}

TEST(ChildProcess, AProgramThatIsNotThereFailsAtTheStart)
{
    LoopExecutor loop;
    auto child = platform::ChildProcess::start(loop, "/nonexistent/program", {}, true, {});
    ASSERT_FALSE(child.ok());
    EXPECT_NE(child.failure().text.find("No such file or directory"), std::string::npos)
        << child.failure().text;
}

} // namespace
} // namespace clipvane
