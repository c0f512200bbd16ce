// Downloads one address through DownloadWorker into a file, with the main
// thread in a running loop as in the program, and prints the bytes, the
// seconds, the publish count and the peak resident memory.
// Usage: clipvane-bench-download ADDRESS FILE
#include "core/download/downloadworker.h"
#include "platform/loopexecutor.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: clipvane-bench-download ADDRESS FILE\n");
        return 2;
    }
    clipvane::LoopExecutor loop;
    clipvane::DownloadWorker worker(loop, argv[1], argv[2]);
    long publishes = 0;
    std::int64_t bytes = 0;
    bool failed = false;
    worker.setProgressHandler([&] { ++publishes; });
    worker.setDoneHandler([&] {
        bytes = worker.bytesShown();
        failed = worker.failed();
        loop.quit();
    });
    const auto start = std::chrono::steady_clock::now();
    loop.post([&] { worker.start(); });
    loop.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("bytes=%lld seconds=%.3f publishes=%ld peak_rss_kb=%ld failed=%d\n",
                static_cast<long long>(bytes), seconds, publishes, usage.ru_maxrss, failed ? 1 : 0);
    return failed ? 1 : 0;
}
