/*
 * Reads and writes the subtitle choice ("auto", "all", "none", or a comma list of language tags),
 * matches track languages against wanted ones, chooses tracks for a choice, and maps languages to
 * three-letter codes. ChooseSubtitles relies on LanguageMatches, which compares primary subtags
 * and Iso639Part2 codes so that "en", "en-US" and "eng" can meet.
 */
#include "core/subtitles/subtitletrack.h"

#include "core/base/asciicase.h"

#include <algorithm>
#include <array>
#include <utility>

namespace clipvane {

namespace {

// The primary subtag, in lower case: "pt-BR" → "pt", "zh_Hant" → "zh".
std::string Primary(const std::string& language)
{
    // With no "-" or "_" the whole language is lowered.
    return AsciiLower(language.substr(0, language.find_first_of("-_")));
}

std::string Trimmed(const std::string& text)
{
    // Text of only blanks gives an empty string.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A language as BCP 47 writes it: two or three letters, then subtags of
// one to eight letters or digits ("en", "pt-br", "zh-hant-tw"; "_" too).
bool IsLanguageTag(const std::string& tag)
{
    // Only lower case passes, so callers lower first. The loop runs while start <= size, so an
    // empty tag or a trailing "-" leaves an empty part, which fails; "english" fails as a first
    // subtag longer than three letters.
    std::size_t start = 0;
    bool first = true;
    while (start <= tag.size()) {
        const std::size_t end = std::min(tag.find_first_of("-_", start), tag.size());
        const std::string part = tag.substr(start, end - start);
        const bool letters =
            std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        const bool alphanumeric = std::all_of(part.begin(), part.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
        if (first ? !(letters && part.size() >= 2 && part.size() <= 3)
                  : !(alphanumeric && !part.empty() && part.size() <= 8))
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

std::string Blankless(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

} // namespace

std::optional<SubtitleChoice> ReadSubtitleChoice(std::string_view text)
{
    // Keywords are compared lowered with all blanks taken out; empty text is "auto".
    const std::string word = AsciiLower(Blankless(text));
    SubtitleChoice choice;
    if (word == "auto" || word.empty())
        return choice;
    if (word == "all") {
        choice.mode = SubtitleChoice::Mode::All;
        return choice;
    }
    if (word == "none") {
        choice.mode = SubtitleChoice::Mode::None;
        return choice;
    }
    choice.mode = SubtitleChoice::Mode::Languages;
    // Each comma-separated piece is trimmed and checked; one bad piece ("en,,fr") refuses the
    // whole text, and duplicates are kept.
    const std::string list = AsciiLower(text);
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string language = Trimmed(list.substr(start, end - start));
        if (!IsLanguageTag(language))
            return std::nullopt;
        choice.languages.push_back(language);
        start = end + 1;
    }
    return choice;
}

std::string SubtitleChoiceText(const SubtitleChoice& choice)
{
    switch (choice.mode) {
    case SubtitleChoice::Mode::Automatic:
        return "auto";
    case SubtitleChoice::Mode::All:
        return "all";
    case SubtitleChoice::Mode::None:
        return "none";
    case SubtitleChoice::Mode::Languages:
        break;
    }
    // Joined with "," and no blanks, the form ReadSubtitleChoice reads back.
    std::string text;
    for (const std::string& language : choice.languages)
        text += (text.empty() ? "" : ",") + language;
    return text;
}

bool LanguageMatches(const std::string& declared, const std::string& wanted)
{
    // An empty language never matches, not even another empty one.
    if (declared.empty() || wanted.empty())
        return false;
    if (AsciiLower(declared) == AsciiLower(wanted))
        return true;
    // "en" wants every English; "en-GB" only its own.
    if (wanted.find_first_of("-_") != std::string::npos)
        return false;
    // "eng" matches "en-US": the primaries "eng" and "en" differ, but both map to "eng".
    return Primary(declared) == Primary(wanted) ||
           (Iso639Part2(declared) == Iso639Part2(wanted) && Iso639Part2(wanted) != "und");
}

std::vector<std::size_t> ChooseSubtitles(const std::vector<SubtitleTrack>& tracks,
                                         const SubtitleChoice& choice,
                                         const std::string& userLanguage)
{
    std::vector<std::size_t> chosen;
    // A track is taken when a chosen track has its primary subtag; a track with no language is
    // never taken.
    auto languageTaken = [&](const SubtitleTrack& track) {
        return std::any_of(chosen.begin(), chosen.end(), [&](std::size_t i) {
            return Primary(tracks[i].language) == Primary(track.language) &&
                   !track.language.empty();
        });
    };
    // One language's best: its default, else subtitles before captions.
    auto bestOf = [&](const std::string& language) -> std::optional<std::size_t> {
        // The first match stands unless a later one is default where it is not, or equally default
        // and subtitles where it is captions.
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (!LanguageMatches(tracks[i].language, language))
                continue;
            if (!best || (tracks[i].isDefault && !tracks[*best].isDefault) ||
                (tracks[i].isDefault == tracks[*best].isDefault && !tracks[i].captions &&
                 tracks[*best].captions))
                best = i;
        }
        return best;
    };
    switch (choice.mode) {
    case SubtitleChoice::Mode::None:
        return chosen;
    case SubtitleChoice::Mode::All:
        // The first track of each primary language and every track without one: tracks en, en-GB,
        // fr and "" give 0, 2 and 3.
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (!languageTaken(tracks[i]) || tracks[i].language.empty())
                chosen.push_back(i);
        return chosen;
    case SubtitleChoice::Mode::Languages:
        // Each wanted language in order, skipped when its primary is already chosen: "en,en-gb"
        // keeps only the "en" pick.
        for (const std::string& language : choice.languages)
            if (const auto best = bestOf(language); best && !languageTaken(tracks[*best]))
                chosen.push_back(*best);
        return chosen;
    case SubtitleChoice::Mode::Automatic:
        break;
    }
    // Automatic: the first default track, then the best track in the user's language when that
    // language is not already taken.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].isDefault) {
            chosen.push_back(i);
            break;
        }
    }
    if (const auto own = bestOf(userLanguage); own && !languageTaken(tracks[*own]))
        chosen.push_back(*own);
    return chosen;
}

std::string Iso639Part2(const std::string& language)
{
    // The languages of most subtitles, in their terminology codes as
    // ffmpeg and the MP4 and Matroska tags take them.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kCodes = {{
        {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"}, {"de", "deu"},
        {"el", "ell"}, {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fa", "fas"}, {"fi", "fin"},
        {"fr", "fra"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"id", "ind"},
        {"is", "isl"}, {"it", "ita"}, {"ja", "jpn"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"},
        {"ms", "msa"}, {"nb", "nob"}, {"nl", "nld"}, {"no", "nor"}, {"pl", "pol"}, {"pt", "por"},
        {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sr", "srp"}, {"sv", "swe"},
        {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"zh", "zho"},
    }};
    // A three-letter primary is returned as it is; a two-letter one is looked up ("pt-BR" gives
    // "por"); anything else is "und".
    std::string primary = Primary(language);
    if (primary.size() == 3 &&
        std::all_of(primary.begin(), primary.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return primary;
    for (const auto& [two, three] : kCodes)
        if (primary == two)
            return std::string(three);
    return "und";
}

} // namespace clipvane
