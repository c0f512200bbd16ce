// Plays pages in the browser engine as a job does, several times each, and
// prints for each the median and the worst of: the engine answering, the
// first clip seen, the page done with, and the whole call (the engine shut
// down and its profile removed).
// Usage: clipvane-bench-engine TURNS PAGE-ADDRESS...
//        clipvane-bench-engine --cancel TURNS PAGE-ADDRESS
//   the second: the time from a stop, set once the engine has been at the
//   page for half a second, to the engine gone (median and worst)
#include "core/browser/pageplayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: clipvane-bench-engine TURNS PAGE-ADDRESS...\n");
        return 2;
    }
    if (std::string(argv[1]) == "--cancel" && argc == 4) {
        std::vector<double> ends;
        for (int turn = 0; turn < std::atoi(argv[2]); ++turn) {
            clipvane::StopFlag stop{0};
            std::chrono::steady_clock::time_point stopped;
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                stopped = std::chrono::steady_clock::now();
                stop = 1;
            });
            const clipvane::PlayedPage played = clipvane::PlayPage(argv[3], stop);
            const auto end = std::chrono::steady_clock::now();
            stopper.join();
            if (played.outcome != clipvane::PlayedPage::Outcome::Stopped) {
                std::fprintf(stderr, "%s: not stopped\n", argv[3]);
                return 1;
            }
            ends.push_back(std::chrono::duration<double, std::milli>(end - stopped).count());
        }
        std::printf("cancel_ms=%.0f/%.0f\n", Median(ends), Worst(ends));
        return 0;
    }
    const int turns = std::atoi(argv[1]);
    const clipvane::StopFlag never{0};
    for (int page = 2; page < argc; ++page) {
        std::vector<double> ready, first, done, whole;
        std::size_t media = 0;
        for (int turn = 0; turn < turns; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            const clipvane::PlayedPage played = clipvane::PlayPage(argv[page], never);
            const auto end = std::chrono::steady_clock::now();
            if (played.outcome != clipvane::PlayedPage::Outcome::Played) {
                std::fprintf(stderr, "%s: %s\n", argv[page], played.message.c_str());
                return 1;
            }
            ready.push_back(played.milestones.engineReady);
            if (played.milestones.firstMedia >= 0)
                first.push_back(played.milestones.firstMedia);
            done.push_back(played.milestones.pageDone);
            whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            media = played.media.size();
        }
        std::printf("page=%s media=%zu ready_ms=%.0f/%.0f first_ms=%.0f/%.0f done_ms=%.0f/%.0f "
                    "whole_ms=%.0f/%.0f\n",
                    argv[page], media, Median(ready), Worst(ready), Median(first), Worst(first),
                    Median(done), Worst(done), Median(whole), Worst(whole));
    }
    return 0;
}
