#include "platform/loopexecutor.h"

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

} // namespace
} // namespace clipvane
