#pragma once

#include "core/conversion/conversionrun.h"
#include "core/conversion/mediaplan.h"
#include "core/conversion/mediaprobe.h"

#include <optional>

namespace clipvane {

// ffmpeg's formats (MP4, the original streams, the sound untouched): what
// the download holds is asked first, the plan made of it, ffmpeg run with
// its progress, and the result measured against its source before it
// counts as converted.
class FfmpegConversion : public ConversionRun
{
public:
    FfmpegConversion(ConversionTools tools, OutputFormat format);

    void start(const ConversionInput& input) override;
    void cancel() override;
    bool soundOnly() const override { return SoundOnly(m_format); }

protected:
    void startFfmpeg(const ConversionPlan& plan, const std::vector<std::string>& inputs);
    std::string convertedPath() const { return m_tools.folders.converted(m_extension); }

    MediaProbe m_probe;
    double m_sourceSeconds = -1; // the length the result must keep; -1: not known
    // The download's description read beside a conversion that did not
    // wait for it; the conversion's end waits for it when it is first.
    bool m_probingBeside = false;
    bool m_endAwaitingSource = false;

private:
    void probed(const Result<MediaStreams>& streams);
    void sourceProbed(const Result<MediaStreams>& streams);
    void probedBeside(const Result<MediaStreams>& streams);
    void described();
    void converterEnded();
    void measure();
    void outputProbed(const Result<MediaStreams>& streams);

    OutputFormat m_format;
    ConversionInput m_input;
    std::optional<MediaStreams> m_videoStreams; // probed, while the sound is
};

// MP3 needs nothing the description says: ffmpeg starts at once, and the
// description, read beside it, gives the gauges their length and the
// result its measure. A sound that came apart is planned as the others are.
class Mp3Conversion : public FfmpegConversion
{
public:
    explicit Mp3Conversion(ConversionTools tools) : FfmpegConversion(tools, OutputFormat::Mp3) {}

    void start(const ConversionInput& input) override;
};

} // namespace clipvane
