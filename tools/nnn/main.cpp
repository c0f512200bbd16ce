// nnn.exe: the converter Clipvane runs. It takes the old converter's command
// line, has the installed ffmpeg do the work, and speaks the old console
// dialect back: the input description with its duration line, the progress
// lines (each ended by four blanks and a carriage return), the closing
// summary, "Unknown format", and the overwrite question.
#include "dialect.h"
#include "platform/childprocess.h"
#include "platform/folders.h"
#include "platform/loopexecutor.h"
#include "platform/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nnn;
using clipvane::LoopExecutor;
using clipvane::platform::ChildProcess;

constexpr const char* kAdapterVersionName = "clipvane-nnn-adapter";

void say(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// ffmpeg and ffprobe: beside this adapter where the program carried its
// own into the tool folder, else the system's.
std::string Tool(const std::string& name)
{
    const std::string beside = clipvane::platform::ExecutableFolder() + name + ".exe";
    return clipvane::platform::FileExists(beside) ? beside : name;
}

// A child run on `loop`, its output and errors handed to the callbacks.
std::unique_ptr<ChildProcess>
Start(LoopExecutor& loop, std::vector<std::string> arguments,
      std::function<void(ChildProcess::Channel, std::string_view)> output,
      std::function<void(int)> ended)
{
    const std::string program = Tool(arguments.front());
    arguments.erase(arguments.begin());
    ChildProcess::Events events;
    events.output = std::move(output);
    events.ended = std::move(ended);
    auto child = ChildProcess::start(loop, program, arguments, false, std::move(events));
    return child ? std::move(child).value() : nullptr;
}

// Runs a program to its end: its status (-1 when it could not start) and
// its standard output.
int RunToEnd(std::vector<std::string> arguments, std::string& output)
{
    LoopExecutor loop;
    int status = -1;
    const auto child = Start(
        loop, std::move(arguments),
        [&output](ChildProcess::Channel channel, std::string_view bytes) {
            if (channel == ChildProcess::Channel::Output)
                output.append(bytes);
        },
        [&](int code) {
            status = code;
            loop.quit();
        });
    if (!child)
        return -1;
    loop.run();
    return status;
}

// The duration of an input whose container names none: the end of its last
// packet, read without decoding anything.
std::string LastPacketDuration(const std::string& input)
{
    std::string text;
    (void)RunToEnd({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time",
                    "-of", "csv=p=0", FileUrl(input)},
                   text);
    return DurationFromPacketList(text);
}

// How long the converted file lasts, -1 when it cannot be read.
double OutputSeconds(const std::string& output)
{
    std::string text;
    if (RunToEnd({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                  FileUrl(output)},
                 text) != 0)
        return -1;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str())
        return seconds;
    // No duration in the container: the end of its last packet.
    const std::string found = LastPacketDuration(output);
    return found.empty() ? -1 : DescribedSeconds("  Duration: " + found);
}

// The old dialect's input description, or "Unknown format" when ffprobe
// cannot read the input (it exists: that was looked at first).
std::string FinishProbe(const Command& command, const std::string& report, int status,
                        bool& unknown)
{
    unknown = status != 0;
    if (unknown)
        return command.input + ": Unknown format\n";
    return DescribeInput(report, command.input, LastPacketDuration);
}

std::string DescribeOnly(const Command& command, bool& unknown)
{
    std::string report;
    const int status = RunToEnd(ProbeArguments(command.input), report);
    return FinishProbe(command, report, status, unknown);
}

bool AnswerIsYes()
{
    // The runner gives us an empty standard input, so no answer can come
    // from there; a terminal can answer.
    char c = 0;
    return std::fread(&c, 1, 1, stdin) == 1 && (c == 'y' || c == 'Y');
}

bool Exists(const std::string& path)
{
    return clipvane::platform::FileExists(path) || clipvane::platform::FolderExists(path);
}

} // namespace

int main(int argc, char* argv[])
{
    clipvane::platform::PrepareConsoleOutput();
    const std::vector<std::string> arguments = clipvane::platform::CommandLineArguments(argc, argv);
    if (arguments.size() == 1 && arguments[0] == "--adapter-version") {
        // Lets an installer tell this adapter, and its age, from other files.
        std::printf("%s %d\n", kAdapterVersionName, CLIPVANE_ADAPTER_VERSION);
        return 0;
    }
    Command command;
    const std::string problem = ParseCommand(arguments, command);
    say("nnn.exe, the Clipvane converter adapter: converting with ffmpeg\n");
    if (!problem.empty()) {
        say(problem + "\n");
        return 1;
    }
    if (!Exists(command.input)) {
        say(command.input + ": " + clipvane::platform::ErrorText(ENOENT) + "\n");
        return 1;
    }

    bool described = false;
    double inputSeconds = -1;
    bool inputHasVideo = true;
    if (!command.overwrite && Exists(command.output)) {
        bool unknown = false;
        const std::string description = DescribeOnly(command, unknown);
        inputSeconds = DescribedSeconds(description);
        inputHasVideo = description.find(": Video: ") != std::string::npos;
        say(description);
        if (unknown)
            return 1;
        described = true;
        say("File '" + command.output + "' already exists. Overwrite ? [y/N] ");
        if (!AnswerIsYes()) {
            say("Not overwriting - exiting\n");
            return 1;
        }
    }
    Translator translator(command);
    LoopExecutor loop;
    // ffprobe describes the input while ffmpeg already converts; what ffmpeg
    // says waits until the description is out.
    bool probing = !described;
    std::string probeReport;
    std::string held;
    auto tell = [&](const std::string& text) {
        if (probing)
            held += text;
        else
            say(text);
    };
    auto probeEnded = [&](int status) {
        bool unknown = false;
        const std::string description = FinishProbe(command, probeReport, status, unknown);
        probing = false;
        inputSeconds = DescribedSeconds(description);
        inputHasVideo = unknown || description.find(": Video: ") != std::string::npos;
        // ffmpeg, which cannot read it either, says so in its own words.
        if (!unknown)
            say(description);
        say(held);
        held.clear();
    };

    int running = 0;
    int code = -1;
    std::unique_ptr<ChildProcess> probe;
    if (probing) {
        probe = Start(
            loop, ProbeArguments(command.input),
            [&](ChildProcess::Channel channel, std::string_view bytes) {
                if (channel == ChildProcess::Channel::Output)
                    probeReport.append(bytes);
            },
            [&](int status) {
                probeEnded(status);
                if (--running == 0)
                    loop.quit();
            });
        if (probe)
            ++running;
        else
            probeEnded(1);
    }
    // ffmpeg's progress report comes on its standard output, its messages
    // on its standard error.
    const auto ffmpeg = Start(
        loop, FfmpegArguments(command),
        [&](ChildProcess::Channel channel, std::string_view bytes) {
            const std::string text(bytes);
            tell(channel == ChildProcess::Channel::Errors ? translator.stderrBytes(text)
                                                          : translator.progressBytes(text));
        },
        [&](int status) {
            code = status;
            if (--running == 0)
                loop.quit();
        });
    if (!ffmpeg) {
        if (probing)
            loop.run();
        say("nnn.exe: cannot run ffmpeg\n");
        return 1;
    }
    ++running;
    loop.run();
    say(translator.finishStderr());
    say(translator.summary());
    if (code == 127)
        say("nnn.exe: ffmpeg could not be started\n");
    // A conversion is done only when its file is whole: ffmpeg that could
    // not write its trailer may still end with 0.
    if (code == 0 && !inputHasVideo) {
        // A video file of sound alone is no video file.
        say("nnn.exe: the input holds no video\n");
        code = 1;
    } else if (code == 0 && translator.writeFailed()) {
        say("nnn.exe: the output file could not be written whole\n");
        code = 1;
    } else if (code == 0 && !LastsAsLongAs(translator.writtenSeconds(), inputSeconds)) {
        // ffmpeg's own count falls short (or is missing): the file decides.
        // A whole one is taken at ffmpeg's word, without a reader started
        // for each conversion.
        const double outputSeconds = OutputSeconds(command.output);
        if (!LastsAsLongAs(outputSeconds, inputSeconds)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "nnn.exe: the output lasts %.1f s of the input's %.1f s\n", outputSeconds,
                          inputSeconds);
            say(text);
            code = 1;
        }
    }
    return code;
}
