#include "core/conversion/toolinstall.h"

#include "core/conversion/adapterbytes.h"
#include "platform/childprocess.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/loopexecutor.h"
#include "platform/resources.h"

namespace clipvane {

namespace {

constexpr std::string_view kVersionAnswer = "clipvane-nnn-adapter ";
// What adapters from before the version query say first, whatever they are asked.
constexpr std::string_view kFirstAdapterBanner = "nnn.exe, the Clipvane converter adapter";
constexpr int kLongestVersionQueryMs = 2000;
constexpr std::size_t kLongestVersionAnswer = 4096;

void makeParents(const std::string& folder)
{
    for (std::size_t i = 1; i < folder.size(); ++i)
        if (folder[i] == '/')
            platform::CreateFolder(folder.substr(0, i));
}

} // namespace

int InstalledAdapterVersion(const std::string& tool)
{
    // Asked on a loop of its own: this runs where waiting is allowed (the
    // start-up's own thread, or a test), never on a window's thread.
    LoopExecutor loop;
    std::string said;
    platform::ChildProcess::Events events;
    events.output = [&said](platform::ChildProcess::Channel, std::string_view bytes) {
        if (said.size() < kLongestVersionAnswer)
            said.append(bytes.substr(0, kLongestVersionAnswer - said.size()));
    };
    events.ended = [&loop](int) { loop.quit(); };
    Result<std::unique_ptr<platform::ChildProcess>> query =
        platform::ChildProcess::start(loop, tool, {"--adapter-version"}, true, events);
    if (!query)
        return -1;
    // A file that is no adapter of ours may do anything when run; it gets
    // no more time than an answer takes.
    Timer limit(loop);
    limit.start(kLongestVersionQueryMs, false, [&] { query.value()->stop(); });
    loop.run();

    if (said.rfind(kFirstAdapterBanner, 0) == 0)
        return 1;
    if (said.rfind(kVersionAnswer, 0) != 0)
        return -1;
    int version = 0;
    for (std::size_t i = kVersionAnswer.size(); i < said.size() && said[i] >= '0' && said[i] <= '9';
         ++i) {
        version = version * 10 + (said[i] - '0');
        if (version > 1000000)
            return -1;
    }
    return version;
}

std::string ConverterToolFolder()
{
    return platform::ToolFolderParent() + "tolrand_yt_1/";
}

std::string ConverterProgram(const std::string& toolFolder, const std::string& name)
{
    const std::string file = name + ".exe";
    if (toolFolder.empty() || platform::CarriedResource(file).empty())
        return name;
    return toolFolder + file;
}

Result<std::string> InstallConverterTool()
{
    const std::string folder = ConverterToolFolder();
    const std::string tool = folder + "nnn.exe";
    if (!platform::FolderExists(folder)) {
        makeParents(folder);
        platform::CreateFolder(folder);
    }
    const std::string bytes(AdapterBytes());

    if (ToolNeedsWriting(tool, bytes)) {
        // Beside it, then renamed into place: an install cut short leaves no
        // half-written converter behind.
        if (Status written = platform::ReplaceFileAtomically(tool, bytes, 0755); !written)
            return written.failure();
    }
    // The programs the adapter runs, where this program carries its own: a
    // damaged or older copy is written again.
    for (const char* name : {"ffmpeg.exe", "ffprobe.exe"}) {
        const std::string_view carried = platform::CarriedResource(name);
        if (carried.empty())
            continue;
        const std::string file = folder + name;
        if (platform::ReadFilePrefix(file, carried.size() + 1) == carried)
            continue;
        if (Status written = platform::ReplaceFileAtomically(file, std::string(carried), 0755);
            !written)
            return written.failure();
    }
    return platform::ShortPath(folder);
}

bool ToolNeedsWriting(const std::string& tool, const std::string& adapter)
{
    if (!platform::FileExists(tool))
        return true;
    const std::string installed = platform::ReadFilePrefix(tool, adapter.size() + 1);
    if (installed == adapter)
        return false;
    // An earlier install cut short: a part of this very adapter.
    if (installed.size() < adapter.size() && adapter.compare(0, installed.size(), installed) == 0)
        return true;
    // An older adapter of ours is brought up to date; anything else (a
    // converter the user put there on purpose) is left as it is.
    const int version = InstalledAdapterVersion(tool);
    return version > 0 && version < CLIPVANE_ADAPTER_VERSION;
}

} // namespace clipvane
