// Converts TEMP/temp.flv to TEMP/temp.avi the way a job does: the adapter
// through the converter runner, with the main thread in a running loop that
// reads the time once a second as the job's ticker does, and prints
// the seconds until the runner said the converter had ended and how much
// output the runner read.
// Usage: clipvane-bench-convert TOOL-FOLDER TEMP-FOLDER   (both ending in "/")
//        clipvane-bench-convert --plan mp4|original|mp3|sound INPUT OUTPUT
// The second form converts as a job does for the other formats: ffprobe on
// the input, the plan, ffmpeg through the runner, ffprobe on the result; it
// prints the seconds and ffmpeg's arguments, so bare ffmpeg can be timed
// with the very same options.
#include "core/conversion/commandline.h"
#include "core/conversion/converterrunner.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/mediaprobe.h"
#include "platform/files.h"
#include "platform/loopexecutor.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

int planned(clipvane::OutputFormat format, const std::string& input, const std::string& output)
{
    using namespace clipvane;
    LoopExecutor loop;
    ConverterRunner runner(loop);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> arguments;
    bool verifying = false;
    int status = 1;
    double sourceSeconds = -1;
    // MP3, as a job makes it: ffmpeg at once, the description beside it.
    const bool beside = format == OutputFormat::Mp3;
    bool describing = beside;
    bool converted = false;
    std::function<void()> measure;
    MediaProbe probe(loop, [&](const Result<MediaStreams>& streams) {
        if (describing) {
            describing = false;
            if (streams)
                sourceSeconds = streams.value().seconds;
            if (converted)
                measure();
            return;
        }
        if (!streams) {
            loop.quit();
            return;
        }
        if (verifying) {
            status = streams.value().seconds > 0 ? 0 : 1;
            loop.quit();
            return;
        }
        sourceSeconds = streams.value().seconds;
        const Result<ConversionPlan> plan = PlanConversion(format, streams.value());
        if (!plan) {
            loop.quit();
            return;
        }
        arguments = FfmpegArguments({input}, plan.value(), output);
        runner.startWithProgress("ffmpeg", arguments);
    });
    ConverterRunner::Events events;
    measure = [&] {
        // As a job does: ffmpeg's own count of what it wrote, when it
        // reaches the source's end, spares reading the file.
        if (runner.exitCode() == 0 && sourceSeconds > 0 &&
            LastsAsLong(runner.timeSeconds(), sourceSeconds)) {
            status = 0;
            loop.quit();
            return;
        }
        verifying = true;
        probe.start(output);
    };
    events.ended = [&] {
        converted = true;
        if (!describing)
            measure();
    };
    runner.setEvents(events);
    if (beside) {
        arguments = FfmpegArguments({input}, PlanMp3OfFirstSound({}), output);
        runner.startWithProgress("ffmpeg", arguments);
    }
    probe.start(input);
    loop.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds=%.3f exit=%d\nargs=", seconds, status);
    for (const std::string& a : arguments)
        std::printf("%s\x1f", a.c_str());
    std::printf("\n");
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 5 && std::string(argv[1]) == "--plan") {
        const auto format = clipvane::FormatOfWord(argv[2]);
        if (!format)
            return 2;
        return planned(*format, argv[3], argv[4]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: clipvane-bench-convert TOOL-FOLDER TEMP-FOLDER\n");
        return 2;
    }
    const std::string tools = argv[1];
    const std::string temp = argv[2];
    clipvane::platform::DeleteFile(temp + "temp.avi");

    clipvane::LoopExecutor loop;
    clipvane::ConverterRunner runner(loop);
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1;
    bool started = true;
    clipvane::ConverterRunner::Events events;
    events.ended = [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loop.quit();
    };
    events.failedToStart = [&](const std::string&) {
        started = false;
        loop.quit();
    };
    runner.setEvents(events);
    clipvane::Timer ticker(loop);
    ticker.start(1000, true, [&] {
        if (runner.isDescribed() && !runner.finished())
            (void)runner.timeSeconds();
    });
    runner.start(clipvane::ConverterCommandLine(tools, temp));
    loop.run();
    if (!started)
        return 1;
    std::printf("seconds=%.3f exit=%d output_bytes=%zu\n", seconds, runner.exitCode(),
                runner.output().size());
    return runner.exitCode() == 0 ? 0 : 1;
}
