// clipvane-cli: the same job as the windowed program, on a terminal.
#include "cli/arguments.h"
#include "cli/batchrun.h"
#include "cli/consoleview.h"
#include "cli/jsonevents.h"
#include "cli/terminaltext.h"
#include "core/job/jobcontroller.h"
#include "core/job/jobstartup.h"
#include "core/settings/outputfolder.h"
#include "core/settings/preferences.h"
#include "core/settings/settingsfile.h"
#include "core/source/pageclips.h"
#include "core/source/servicehosts.h"
#include "platform/folders.h"
#include "platform/interruptions.h"
#include "platform/loopexecutor.h"
#include "platform/singleinstance.h"
#include "platform/terminal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace clipvane;

// The help text. main prints kJsonEvents right after it, on stdout for --help and on stderr for a
// wrong call, which is why it ends with the heading of the events.
const char* kUsage =
    "Usage: clipvane-cli [OPTIONS] PAGE-ADDRESS... [-o OUTPUT-FOLDER]\n"
    "       clipvane-cli [OPTIONS] --batch FILE [-o OUTPUT-FOLDER]\n"
    "       clipvane-cli PAGE-ADDRESS OUTPUT-FOLDER\n"
    "\n"
    "Saves the clip of each video page as a file, the same job the Clipvane window\n"
    "does, one page after the other.\n"
    "\n"
    "  PAGE-ADDRESS    the address of a video page, as a browser shows it\n"
    "  -o, --output OUTPUT-FOLDER\n"
    "                  where the files go; by default the window's saved output\n"
    "                  folder (set.txt), else the desktop. A last argument that is\n"
    "                  no http or https address is taken for the folder as well.\n"
    "  --batch FILE    the addresses of FILE too, one a line (\"-\": standard\n"
    "                  input); blank lines and lines starting with # are skipped\n"
    "  --format FORMAT avi (the default): MPEG-4 video tagged divx at 320x240 and\n"
    "                  mono MP3, in AVI; mp4: H.264 and AAC at the clip's own size,\n"
    "                  in MP4 (streams that already are copied); original: the\n"
    "                  clip's own streams untouched, in MP4 when they fit, else in\n"
    "                  Matroska (.mkv). A clip without video keeps its sound alone\n"
    "                  (.m4a or .mka) in the last two. mp3: the sound alone, as MP3\n"
    "                  (about 190 kbit/s, the title in its tag); sound: the sound\n"
    "                  stream alone, untouched (.m4a for AAC, .mp3, .opus, .ogg,\n"
    "                  else .mka). Where a stream's sound comes apart from its\n"
    "                  video, only the sound is fetched for these two.\n"
    "  --subs LIST     the subtitles saved with each clip: auto (the page's default\n"
    "                  and your own language's, the first time), all, none, or\n"
    "                  languages (en,de); kept for the next time. In MP4 and MKV\n"
    "                  they go inside the file, else beside it (Title.en.srt)\n"
    "  --connections N the segments of an HLS stream are fetched over N\n"
    "                  connections at once (1 to 16; 4 by default)\n"
    "  --limit-rate RATE\n"
    "                  the download takes at most RATE bytes a second over all its\n"
    "                  connections (500K, 2M; K and M of 1024), kept for the next\n"
    "                  time; none lifts it\n"
    "  --list          print the clips of each page instead of saving one: one a\n"
    "                  line, its address first, in the page's order, the one a job\n"
    "                  saves marked; pass the address of another to save that one\n"
    "  --json          one JSON object a line for each event, instead of the text\n"
    "  --help          this text\n"
    "  --version       the program's name and version\n"
    "\n"
    "Each file is named after the clip's title, with [1], [2], ... in front when\n"
    "the name is taken, so two clips of one title never overwrite each other.\n"
    "Ctrl+C cancels the job in progress and skips the rest; nothing is then added\n"
    "to the folder for that job. With more than one page, a summary follows.\n"
    "\n"
    "Exit status: 0 when every file was saved, else the status of the first job\n"
    "that was not: 2 wrong use, 3 no connection to the maker's host, 4 no video\n"
    "link on the page, 5 download failed, 6 conversion failed, 7 the file could\n"
    "not be moved into the folder, 8 no converter, 9 Clipvane already running,\n"
    "10 a secure site's certificate was not trusted, 11 a live stream, 12 a\n"
    "protected stream,\n"
    "130 cancelled (Ctrl+C or a request to end), 129 cancelled because the\n"
    "terminal went away, 141 cancelled because the output was no longer read,\n"
    "1 anything else.\n"
    "\n"
    "The events of --json:\n";

// The saved output folder of the window, if the settings file names one.
class SavedFolder : public SettingsTarget
{
public:
    // Only the folder line of the settings file is kept; the window position lines reach the two
    // empty overrides below and are dropped.
    void setOutputFolder(const std::string& folder) override { value = folder; }
    void setTop(std::int32_t) override {}
    void setLeft(std::int32_t) override {}
    std::string value;
};

// The folder used when -o is not given: the one named by set.txt in the settings folder, else the
// default output folder, normalised either way.
std::string OutputFolderOfSettings()
{
    SavedFolder saved;
    try {
        ApplySettingsFile(platform::SettingsFolder() + "set.txt", saved);
    } catch (const std::exception&) {
        // Only the folder line matters here; a bad position line does not.
    }
    // An empty value means no folder line was read. A saved folder goes through ProgramPathFrom
    // before normalising, as a -o argument does in main.
    return NormalizeOutputFolder(saved.value.empty() ? clipvane::DefaultOutputFolder()
                                                     : platform::ProgramPathFrom(saved.value));
}

// "1:05" or "1:02:05".
std::string ClockText(double seconds)
{
    // Rounded to whole seconds first, so 59.6 gives 1:00, not 0:59.
    const long long whole = std::llround(seconds);
    // For 3725 seconds: h = 1, m = 62 % 60 = 2, sec = 5, giving "1:02:05". For 65 seconds h is 0
    // and the text is "1:05".
    const long long h = whole / 3600, m = whole / 60 % 60, sec = whole % 60;
    char text[32];
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", m, sec);
    return text;
}

// --list: each page's clips, one a line; the status of the first page that
// had none to list.
int ListClips(const std::vector<std::string>& addresses, bool json)
{
    int status = 0;
    for (const std::string& address : addresses) {
        const ClipListing listing = ListPageClips(address);
        if (listing.clips.empty()) {
            // The listing's own message when it has one, else the job's general no-link error.
            const std::string message =
                !listing.message.empty() ? listing.message : JobController::kLinkError;
            // The checks run in this order. A refused certificate outranks every other cause, and
            // a page that could not be read but has a message gives NoConnection. Anything left,
            // including a read page without clips, counts as no video link.
            const int pageStatus = listing.certificate
                                       ? ExitStatusFor(JobOutcome::CertificateRefused)
                                   : listing.refusal == ResolveFailure::NoBrowserEngine
                                       ? ExitStatusFor(JobOutcome::NoBrowserEngine)
                                   : listing.refusal == ResolveFailure::ProtectedStream
                                       ? ExitStatusFor(JobOutcome::ProtectedStream)
                                   : !listing.read && !listing.message.empty()
                                       ? ExitStatusFor(JobOutcome::NoConnection)
                                       : ExitStatusFor(JobOutcome::NoVideoLink);
            // Only the first failing page sets the status; later ones are still reported, and the
            // loop goes on to list the rest.
            if (status == 0)
                status = pageStatus;
            // With --json the failure is an event on stdout, like the clips. Plain text goes to
            // stderr, with the address and message made terminal-safe.
            if (json)
                std::printf("%s\n", JsonEvent("failed", {{"address", JsonString(address)},
                                                         {"message", JsonString(message)},
                                                         {"status", std::to_string(pageStatus)}})
                                        .c_str());
            else
                std::fprintf(stderr, "%s: %s\n", TerminalSafe(address).c_str(),
                             TerminalSafe(message).c_str());
            continue;
        }
        for (std::size_t i = 0; i < listing.clips.size(); ++i) {
            const PageClip& clip = listing.clips[i];
            if (json) {
                char seconds[32];
                // Three decimals, so 65.5 gives 65.500. A length below zero is written as the bare
                // -1 below instead.
                std::snprintf(seconds, sizeof seconds, "%.3f",
                              clip.seconds < 0 ? -1.0 : clip.seconds);
                std::string languages = "[";
                // A comma goes before every language but the first, since the text is only "["
                // until one is added: en, de gives ["en","de"].
                for (const std::string& language : clip.subtitles)
                    languages += (languages.size() > 1 ? "," : "") + JsonString(language);
                languages += "]";
                std::printf("%s\n",
                            JsonEvent("clip", {{"page", JsonString(address)},
                                               {"address", JsonString(clip.address)},
                                               {"kind", JsonString(ClipKindWord(clip.kind))},
                                               {"from", JsonString(clip.from)},
                                               {"width", std::to_string(clip.width)},
                                               {"height", std::to_string(clip.height)},
                                               {"seconds", clip.seconds < 0 ? "-1" : seconds},
                                               {"main", i == listing.main ? "true" : "false"},
                                               {"subtitles", languages}})
                                .c_str());
                continue;
            }
            // The plain line starts with the clip's terminal-safe address, then its kind. Size,
            // length, source and subtitle languages follow, size and length only when known.
            std::string line = TerminalSafe(clip.address) + "  " + ClipKindWord(clip.kind);
            if (clip.width > 0 && clip.height > 0)
                line += ", " + std::to_string(clip.width) + "x" + std::to_string(clip.height);
            if (clip.seconds >= 0)
                line += ", " + ClockText(clip.seconds);
            line += ", from " + clip.from;
            if (!clip.subtitles.empty()) {
                line += ", subtitles";
                for (std::size_t s = 0; s < clip.subtitles.size(); ++s)
                    line += (s == 0 ? " " : ",") + TerminalSafe(clip.subtitles[s]);
            }
            // listing.main is the index of the clip a job would save, so at most one line carries
            // this mark.
            if (i == listing.main)
                line += "  (saved by default)";
            std::printf("%s\n", line.c_str());
        }
    }
    // Flushed before returning, as main returns this status straight away.
    std::fflush(stdout);
    return status;
}

} // namespace

// Reads the arguments and gathers the page addresses. It then either lists clips, or takes the
// single-instance lock, starts the job system, waits for its converter and runs each address as a
// job through BatchRun. It ends by printing a summary and returning the batch's status.
int main(int argc, char* argv[])
{
    platform::PrepareConsoleOutput();
    const CliArguments arguments = ParseArguments(platform::CommandLineArguments(argc, argv));
    // Help wins over every other argument, even over a parse error, and prints to stdout with
    // status 0.
    if (arguments.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kJsonEvents, stdout);
        return 0;
    }
    if (arguments.version) {
        std::puts("Clipvane 1.0");
        return 0;
    }
    std::vector<std::string> addresses = arguments.addresses;
    // The batch file is read only when the arguments parsed. Its lines are appended after the
    // addresses given on the command line, in order.
    if (arguments.error.empty() && !arguments.batchFile.empty()) {
        std::ifstream file;
        if (arguments.batchFile != "-")
            file.open(arguments.batchFile);
        // A file that cannot be opened ends the call with the usage status before any job starts.
        if (arguments.batchFile != "-" && !file) {
            std::fprintf(stderr, "clipvane-cli: cannot read %s\n",
                         TerminalSafe(arguments.batchFile).c_str());
            return kExitUsage;
        }
        const std::vector<std::string> batch =
            ReadBatchLines(arguments.batchFile == "-" ? std::cin : file);
        addresses.insert(addresses.end(), batch.begin(), batch.end());
    }
    // A parse error, or no address at all, prints the error if there is one, then the whole usage
    // text on stderr.
    if (!arguments.error.empty() || addresses.empty()) {
        if (!arguments.error.empty())
            std::fprintf(stderr, "clipvane-cli: %s\n", TerminalSafe(arguments.error).c_str());
        std::fputs(kUsage, stderr);
        std::fputs(kJsonEvents, stderr);
        return kExitUsage;
    }

    // Listing reads pages alone: no work folder, no converter, no instance.
    if (arguments.list)
        return ListClips(addresses, arguments.json);

    // The windows and this program share the temp folder, so one of them at a time.
    platform::SingleInstance instance("clipvane");
    // Another holder of the "clipvane" instance lock, window or command line, means no job runs
    // here.
    if (!instance.acquired()) {
        std::fprintf(stderr,
                     "clipvane-cli: Clipvane is already running; it does one job at a time.\n");
        return kExitAlreadyRunning;
    }

    LoopExecutor loop;
    // An -o folder goes through the same ProgramPathFrom and normalising as the saved one.
    const std::string folder =
        arguments.folder.empty()
            ? OutputFolderOfSettings()
            : NormalizeOutputFolder(platform::ProgramPathFrom(arguments.folder));
    // --json always gives JSON events. Otherwise a terminal on stdout gets the line rewritten in
    // place, and a pipe or file gets one line for each change.
    const ConsoleJobView::Style style = arguments.json ? ConsoleJobView::Style::Json
                                        : platform::IsTerminal(stdout)
                                            ? ConsoleJobView::Style::Terminal
                                            : ConsoleJobView::Style::Lines;
    ConsoleJobView view(style, stdout, stderr, loop);
    StartupProblems problems;
    std::string converterProblem;
    // The callback runs when the job system reports a converter problem. It keeps the text and
    // quits the loop, so the run below returns and the problem is reported with the no-converter
    // status.
    const auto job =
        StartJobSystem(loop, view, CurrentHosts(), problems, [&](const std::string& problem) {
            converterProblem = problem;
            loop.quit();
        });
    // An unusable temp folder is known as soon as StartJobSystem returns, before the loop runs.
    if (!problems.tempFolder.empty()) {
        std::fprintf(stderr, "%s\n", TerminalSafe(problems.tempFolder).c_str());
        return ExitStatusFor(JobOutcome::TempFolderUnusable);
    }
    // No job before the converter is in place: a batch would fail one by one.
    loop.run();
    if (!converterProblem.empty()) {
        std::fprintf(stderr, "%s\n", TerminalSafe(converterProblem).c_str());
        return ExitStatusFor(JobOutcome::NoConverter);
    }
    // A choice of subtitles given here is the choice from now on.
    if (arguments.subtitles)
        Preferences().setSubtitleChoice(*arguments.subtitles);
    // ... and so is a bound on the speed.
    if (arguments.rateLimit)
        Preferences().setRateLimit(*arguments.rateLimit);
    // The same subtitle and rate choices are also passed to the batch itself, along with the
    // folder, format and connection count.
    BatchRun batch(loop, *job, view, addresses,
                   {folder, arguments.format, arguments.connections, arguments.subtitles,
                    arguments.rateLimit});
    // The status run returns is both shown in the summary and returned as the program's exit
    // status.
    const int status = batch.run();
    PrintSummary(view, batch.results(), status);
    std::fflush(stdout);
    return status;
}
