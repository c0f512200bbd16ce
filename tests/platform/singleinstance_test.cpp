#include "platform/singleinstance.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace clipvane::platform {
namespace {

TEST(SingleInstance, OneHolderAtATimeAndTheNameIsFreedOnRelease)
{
    // A name of this run alone: another suite may hold its own meanwhile.
    const std::string name =
        "clipvane-test-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    SingleInstance first(name);
    ASSERT_TRUE(first.acquired());
    {
        SingleInstance second(name);
        EXPECT_FALSE(second.acquired());
    }
    EXPECT_TRUE(first.acquired()) << "a refused second must not disturb the first";
    first.release();
    SingleInstance third(name);
    EXPECT_TRUE(third.acquired());
}

} // namespace
} // namespace clipvane::platform
