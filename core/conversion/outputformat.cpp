/*
 * Maps each OutputFormat to the word the command line and settings use, and back again in any
 * letter case. It also tells the sound-only formats apart.
 */
#include "core/conversion/outputformat.h"

#include "core/base/asciicase.h"

namespace clipvane {

const char* FormatWord(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Avi:
        return "avi";
    case OutputFormat::Mp4:
        return "mp4";
    case OutputFormat::Original:
        return "original";
    case OutputFormat::Mp3:
        return "mp3";
    case OutputFormat::Sound:
        return "sound";
    }
    // Reached only for a value outside the enumerators.
    return "avi";
}

bool SoundOnly(OutputFormat format)
{
    return format == OutputFormat::Mp3 || format == OutputFormat::Sound;
}

std::optional<OutputFormat> FormatOfWord(const std::string& word)
{
    // Compares the lowercased word with each format's word in turn: "MP4" finds Mp4, and "mkv"
    // finds nothing.
    for (const OutputFormat format : {OutputFormat::Avi, OutputFormat::Mp4, OutputFormat::Original,
                                      OutputFormat::Mp3, OutputFormat::Sound})
        if (AsciiLower(word) == FormatWord(format))
            return format;
    return std::nullopt;
}

} // namespace clipvane
