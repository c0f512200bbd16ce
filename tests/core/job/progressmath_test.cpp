/*
 * Checks the progress arithmetic and output naming in core/job/progressmath.h against tables of
 * expected results. GaugeTable feeds byte and time counts to DownloadGauges and ConversionGauges
 * and compares both the step and total gauges, including inputs far outside the normal range, then
 * checks ClampGauge. OutputNamingTable builds a fresh temporary folder for each case, fills it
 * with the listed files and folders, and asks UniqueOutputTitle for a free title.
 */
#include "core/job/progressmath.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace clipvane {
namespace {

TEST(ProgressMath, GaugeTable)
{
    struct Case
    {
        const char* name;
        GaugeValues values;
        GaugeValues expected;
    };
    // The rows bear out the arithmetic. A download's step is sent*100/length and its total is 30 +
    // sent*30/length, so 333 of 1000 gives 33 and 30 + 9 = 39. A conversion's total is 60 +
    // time*40/duration, so 83 of 205 gives 40 and 60 + 16 = 76. A zero duration or zero time gives
    // 0 and 60, and extreme ratios stop the step at 1000 or -1000.
    const Case cases[] = {
        {"download 333 of 1000", DownloadGauges(333, 1000), {33, 39}},
        {"download 1150 of 1000", DownloadGauges(1150, 1000), {115, 64}},
        {"download none yet", DownloadGauges(0, 1000), {0, 30}},
        {"download all", DownloadGauges(1000, 1000), {100, 60}},
        {"download 2 of 3", DownloadGauges(2, 3), {66, 50}},
        {"download 3 GB of 6 GB", DownloadGauges(3'000'000'000, 6'000'000'000), {50, 45}},
        {"download past 4 GB of 5 GB", DownloadGauges(4'500'000'000, 5'000'000'000), {90, 57}},
        {"convert 83 of 205", ConversionGauges(83, 205), {40, 76}},
        {"convert all", ConversionGauges(205, 205), {100, 100}},
        {"convert without duration", ConversionGauges(83, 0), {0, 60}},
        {"convert before start", ConversionGauges(0, 205), {0, 60}},
        // Far outside what the gauges hold: never an integer overflow.
        {"length 1, 30 MB sent", DownloadGauges(30'000'000, 1), {1000, 1030}},
        {"everything sent, length 1", DownloadGauges(INT32_MAX, 1), {1000, 1030}},
        {"negative length", DownloadGauges(500, -1000), {-50, 15}},
        {"negative length, much sent", DownloadGauges(INT32_MAX, -1), {-1000, -970}},
        {"tiny share", DownloadGauges(1, INT32_MAX), {0, 30}},
        {"most negative count", DownloadGauges(INT32_MIN, 1), {-1000, -970}},
        {"duration of a second, past a day encoded", ConversionGauges(90'000, 1), {1000, 1060}},
        {"negative time", ConversionGauges(-5, 10), {-50, 40}},
        {"past a day of clip", ConversionGauges(86'400, 90'000), {96, 98}},
    };
    // Each mismatch is tagged with the case's name so the failing row can be found in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(c.values.step, c.expected.step) << c.name;
        EXPECT_EQ(c.values.total, c.expected.total) << c.name;
    }
    // ClampGauge bounds a value to 0..100 and passes values inside that range through unchanged.
    EXPECT_EQ(ClampGauge(130), 100);
    EXPECT_EQ(ClampGauge(-5), 0);
    EXPECT_EQ(ClampGauge(47), 47);
}

TEST(ProgressMath, OutputNamingTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string expected;
    };
    // The expected title is the bare name when "Sunset.AVI" is free, or else the lowest "[n]"
    // prefix whose file is free. A gap at [1] is filled before [3], a folder of that name blocks
    // nothing, and an existing "[1]Sunset.AVI" on its own doesn't block the bare name.
    const Case cases[] = {
        {"free", {}, {}, "Sunset"},
        {"taken", {"Sunset.AVI"}, {}, "[1]Sunset"},
        {"taken twice", {"Sunset.AVI", "[1]Sunset.AVI"}, {}, "[2]Sunset"},
        {"only numbered taken", {"[1]Sunset.AVI"}, {}, "Sunset"},
        {"gap", {"Sunset.AVI", "[2]Sunset.AVI"}, {}, "[1]Sunset"},
        {"folder does not count", {}, {"Sunset.AVI"}, "Sunset"},
#ifdef _WIN32
        // Windows' names know no letter case: the file would be the same.
        {"lower-case extension is the same name", {"Sunset.avi"}, {}, "[1]Sunset"},
#else
        {"lower-case extension is another name", {"Sunset.avi"}, {}, "Sunset"},
#endif
    };
    namespace fs = std::filesystem;
    // A random suffix per case keeps each case's folder apart from the files of earlier cases or
    // earlier runs.
    std::mt19937 random{std::random_device()()};
    for (const Case& c : cases) {
        const fs::path folder =
            fs::temp_directory_path() / ("clipvane-naming-" + std::to_string(random()));
        fs::create_directories(folder);
        for (const std::string& f : c.files)
            std::ofstream(folder / f) << "x";
        for (const std::string& d : c.folders)
            fs::create_directory(folder / d);
        // The folder is passed as a forward-slash string ending in a slash, followed by the bare
        // title.
        EXPECT_EQ(UniqueOutputTitle(folder.generic_string() + "/", "Sunset"), c.expected) << c.name;
        fs::remove_all(folder);
    }
}

} // namespace
} // namespace clipvane
