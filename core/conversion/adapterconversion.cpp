/*
 * Runs an AVI conversion as a chain of converter callbacks. start either merges a separate sound
 * into the download with ffmpeg or goes straight to the adapter, and merged hands over to
 * startAdapter once the merged file has replaced the download. described records the duration and
 * moves to Converting, and converted checks the output and ends the run. cancel sets a flag and
 * stops the converter, and each ending callback checks that flag first.
 */
#include "core/conversion/adapterconversion.h"

#include "core/base/error.h"
#include "core/conversion/commandline.h"
#include "core/conversion/consoleoutput.h"
#include "core/conversion/converterrunner.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/toolinstall.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace clipvane {

void AdapterConversion::start(const ConversionInput& input)
{
    if (!input.separateSound) {
        startAdapter();
        return;
    }
    // The converter takes one file: the sound joins the video first.
    enter(ConversionPhase::Merging);
    const JobFolders& folders = m_tools.folders;
    platform::DeleteFile(folders.merged());
    listenToConverter({}, [this] { merged(); });
    m_tools.converter.startWithProgress(
        ConverterProgram(folders.tool, "ffmpeg"),
        MergeArguments(folders.download(), folders.sound(), folders.merged()));
}

void AdapterConversion::merged()
{
    if (m_cancelled) {
        end({ConversionEnd::Kind::Cancelled, {}, {}});
        return;
    }
    const ConverterRunner& converter = m_tools.converter;
    // A merge that exited nonzero, was stopped by the runner, or whose result could not replace
    // the download ends with the plain error, without failure()'s disk check.
    if (converter.exitCode() != 0 || converter.stoppedByRunner() ||
        !platform::ReplaceFileWith(m_tools.folders.merged(), m_tools.folders.download()).ok()) {
        end({ConversionEnd::Kind::Failed, kConvertError, {}});
        return;
    }
    startAdapter();
}

void AdapterConversion::startAdapter()
{
    // Cleared before the adapter starts, so the FileExists check in converted() sees only what
    // this run wrote.
    platform::DeleteFile(m_tools.folders.adapterOutput());
    enter(ConversionPhase::Starting);
    listenToConverter([this] { described(); }, [this] { converted(); });
    m_tools.converter.start(ConverterCommandLine(m_tools.folders.tool, m_tools.folders.temp));
}

void AdapterConversion::described()
{
    // Only the first description counts: once the phase has moved to Converting, a repeated
    // inputDescribed is ignored.
    if (phase() != ConversionPhase::Starting)
        return;
    try {
        m_durationSeconds = DurationToSeconds(m_tools.converter.duration());
    } catch (const ConvertError&) {
        // "N/A": the clip converts all the same, only its gauges cannot move.
        m_durationSeconds = 0;
    }
    enter(ConversionPhase::Converting);
}

void AdapterConversion::converted()
{
    if (m_cancelled) {
        end({ConversionEnd::Kind::Cancelled, {}, {}});
        return;
    }
    const ConverterRunner& converter = m_tools.converter;
    const std::string file = m_tools.folders.adapterOutput();
    if (!ConvertedAsItSays({converter.exitCode(), converter.stoppedByRunner(),
                            platform::FileExists(file), &converter.output()})) {
        end(failure());
        return;
    }
    end({ConversionEnd::Kind::Converted, {}, file});
}

void AdapterConversion::cancel()
{
    m_cancelled = true;
    // Its end follows once the system has taken the converter back.
    m_tools.converter.stop();
}

} // namespace clipvane
