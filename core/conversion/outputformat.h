#pragma once

#include <optional>
#include <string>

namespace clipvane {

// What a saved clip is.
enum class OutputFormat
{
    Avi,      // the designed profile: MPEG-4 tagged divx at 320x240, mono MP3, in AVI
    Mp4,      // H.264 and AAC at the source's own size and rate, in MP4
    Original, // the source's own streams untouched: MP4 when they fit in it, else Matroska
    Mp3,      // the sound alone, in MP3 (LAME, variable rate about 190 kbit/s), titled
    Sound,    // the sound stream alone, untouched, in the file its kind is kept in
};

// Whether the format keeps the sound alone: a stream of video is not even
// fetched where the sound comes apart from it.
bool SoundOnly(OutputFormat format);

// "avi", "mp4", "original", "mp3", "sound": the word the command line and
// the settings use.
const char* FormatWord(OutputFormat format);
// The format a word names, in any letter case; nothing for another word.
std::optional<OutputFormat> FormatOfWord(const std::string& word);

} // namespace clipvane
