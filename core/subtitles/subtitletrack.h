#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

// A subtitle track a page or a stream offers beside its clip.
struct SubtitleTrack
{
    enum class Form
    {
        File,        // one document: WebVTT, SubRip or TTML
        HlsPlaylist, // an HLS media playlist of WebVTT segments
        Segments,    // a DASH text set's segments, in order
    };
    std::string address; // absolute; for Segments, the first segment
    Form form = Form::File;
    std::vector<std::string> segments; // Segments: every segment's address
    std::string language;              // BCP 47 as declared ("en", "pt-BR"); empty: unknown
    std::string label;                 // as declared ("English (CC)")
    bool captions = false;             // kind "captions": sounds described too
    bool isDefault = false;

    bool operator==(const SubtitleTrack&) const = default;
};

// Which tracks a user wants.
struct SubtitleChoice
{
    enum class Mode
    {
        Automatic, // the page's default, and the user's own language
        All,
        None,
        Languages, // those of `languages`, in their order
    };
    Mode mode = Mode::Automatic;
    std::vector<std::string> languages;

    bool operator==(const SubtitleChoice&) const = default;
};

// "all", "none", "auto" or a list of languages ("en,de"); nothing when the
// text is none of these.
std::optional<SubtitleChoice> ReadSubtitleChoice(std::string_view text);
// The text ReadSubtitleChoice reads back.
std::string SubtitleChoiceText(const SubtitleChoice& choice);

// Whether a declared language is `wanted` or one of its forms ("en-GB" is
// "en"; "EN" is "en").
bool LanguageMatches(const std::string& declared, const std::string& wanted);

// The tracks to save, by their index, at most one a language, in the order
// the choice gives; `userLanguage` is the system's ("de" from "de_DE.UTF-8").
std::vector<std::size_t> ChooseSubtitles(const std::vector<SubtitleTrack>& tracks,
                                         const SubtitleChoice& choice,
                                         const std::string& userLanguage);

// The three-letter ISO 639-2 code of a language as containers tag streams
// ("en" and "en-US" → "eng"); "und" when it is none we know.
std::string Iso639Part2(const std::string& language);

} // namespace clipvane
