#include "core/conversion/conversionrun.h"

#include "core/conversion/adapterconversion.h"
#include "core/conversion/converterrunner.h"
#include "core/conversion/ffmpegconversion.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/outputname.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace clipvane {

namespace {

// Less room than this on the work disk after a failed conversion: the disk
// is what stopped it. A conversion writes in chunks far smaller.
constexpr std::uint64_t kNearlyFullDisk = std::uint64_t{1} << 20;

} // namespace

ConversionRun::~ConversionRun()
{
    // The runner outlives the run: nothing of it may call back here.
    if (m_listening)
        m_tools.converter.setEvents({});
}

std::vector<std::shared_ptr<TrackFeed>> ConversionRun::convertBeside(std::size_t /*tracks*/,
                                                                     std::int64_t /*milliseconds*/)
{
    return {};
}

void ConversionRun::enter(ConversionPhase phase)
{
    m_phase = phase;
    if (m_events.phaseChanged)
        m_events.phaseChanged(phase);
}

void ConversionRun::end(ConversionEnd conversionEnd)
{
    if (m_over)
        return;
    m_over = true;
    if (m_cancelled)
        conversionEnd = {ConversionEnd::Kind::Cancelled, {}, {}};
    // The handler may destroy this run: nothing of it is touched after.
    const auto ended = m_events.ended;
    if (ended)
        ended(conversionEnd);
}

ConversionEnd ConversionRun::failure() const
{
    const ConverterRunner& converter = m_tools.converter;
    const ConverterReport report{converter.exitCode(), converter.stoppedByRunner(), false,
                                 &converter.output()};
    // The converter says when the disk filled while it wrote; one that
    // words it otherwise (a C library that calls it an invalid argument)
    // leaves the work disk all but full behind it.
    const std::optional<std::uint64_t> left = platform::FreeBytes(m_tools.folders.temp);
    const bool diskFull = ConverterFoundDiskFull(report) || (left && *left < kNearlyFullDisk);
    return {ConversionEnd::Kind::Failed,
            diskFull ? std::string(kConvertError) + " " + platform::DiskFullText() + "."
                     : std::string(kConvertError),
            {}};
}

void ConversionRun::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Nothing unexpected may leave the user behind a progress window
        // that cannot be closed.
        if (!m_over) {
            m_tools.converter.stop();
            end({ConversionEnd::Kind::Failed, e.what(), {}});
        }
    }
}

void ConversionRun::listenToConverter(std::function<void()> described, std::function<void()> ended,
                                      std::function<void()> notStarted)
{
    m_listening = true;
    ConverterRunner::Events events;
    events.inputDescribed = [this, described = std::move(described)] {
        if (described)
            guarded(described);
    };
    events.ended = [this, ended = std::move(ended)] { guarded(ended); };
    events.failedToStart = [this, notStarted = std::move(notStarted)](const std::string& message) {
        if (notStarted)
            guarded(notStarted);
        else
            end({ConversionEnd::Kind::ConverterNotStarted, message, {}});
    };
    m_tools.converter.setEvents(std::move(events));
}

std::unique_ptr<ConversionRun> MakeConversionRun(OutputFormat format, ConversionTools tools)
{
    switch (format) {
    case OutputFormat::Avi:
        return std::make_unique<AdapterConversion>(tools);
    case OutputFormat::Mp3:
        return std::make_unique<Mp3Conversion>(tools);
    case OutputFormat::Mp4:
    case OutputFormat::Original:
    case OutputFormat::Sound:
        break;
    }
    return std::make_unique<FfmpegConversion>(tools, format);
}

std::string KeepUnsaved(const JobFolders& folders, const std::string& converted,
                        const std::string& title, const std::string& extension)
{
    // Under its title where the system takes it, else under the prefix
    // alone: never left where the next job deletes its work files.
    for (const std::string& name :
         {kUnsavedPrefix + FileTitleOnThisSystem(title), std::string(kUnsavedPrefix)}) {
        std::string aside =
            folders.temp + UniqueOutputTitle(folders.temp, name, extension) + extension;
        if (platform::MoveFile(converted, aside).ok())
            return aside;
    }
    return converted;
}

} // namespace clipvane
