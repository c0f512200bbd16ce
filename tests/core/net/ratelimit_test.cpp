#include "core/net/ratelimit.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

TEST(RateLimit, RatesAsTheCommandLineWritesThem)
{
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"500K", 512000}, {"2M", 2097152}, {"1.5m", 1572864},   {"750000", 750000}, {"64k", 65536},
        {"0", {}},        {"-5K", {}},     {"K", {}},           {"1.2.3M", {}},     {"5G", {}},
        {".5M", {}},      {"", {}},        {"99999999999M", {}}};
    for (const auto& [text, rate] : cases)
        EXPECT_EQ(ReadRate(text), rate) << text;
}

// The bucket on a clock of the test's own: what came beyond the bound is
// owed, and paid for by waiting at the rate.
TEST(RateLimit, WhatCameBeyondTheBoundIsPaidForByWaiting)
{
    RateLimit::Clock::time_point now{};
    RateLimit limit(100 * 1024, [&now] { return now; }); // holds 16 KB at once
    EXPECT_EQ(limit.untilRoom().count(), 0);
    limit.take(16 * 1024);
    EXPECT_GT(limit.untilRoom().count(), 0) << "the bucket is empty";
    limit.take(100 * 1024); // a second's worth more than it held
    EXPECT_EQ(limit.untilRoom().count(), 1001);
    now += std::chrono::milliseconds(500);
    EXPECT_EQ(limit.untilRoom().count(), 501);
    now += std::chrono::milliseconds(501);
    EXPECT_EQ(limit.untilRoom().count(), 0);
    // A long quiet fills it no further than it holds.
    now += std::chrono::seconds(60);
    limit.take(16 * 1024 + 1024);
    EXPECT_EQ(limit.untilRoom().count(), 11) << "a tenth of a second's worth at most";
}

} // namespace
} // namespace clipvane
