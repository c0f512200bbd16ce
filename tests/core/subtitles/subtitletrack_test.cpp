/*
 * Tests how a typed subtitle choice is read and written back, which tracks a choice picks for a
 * given user language, and how language tags map to three-letter codes.
 */
#include "core/subtitles/subtitletrack.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// A test track; its address is built from its language, so each track's address differs.
SubtitleTrack Track(const char* language, bool isDefault = false, bool captions = false)
{
    SubtitleTrack track;
    track.address = std::string("https://a.test/") + language + ".vtt";
    track.language = language;
    track.isDefault = isDefault;
    track.captions = captions;
    return track;
}

TEST(SubtitleChoice, IsReadFromWhatAUserTypes)
{
    using Mode = SubtitleChoice::Mode;
    // Mode words match in any case, and empty text means the same as auto. Languages are trimmed
    // and lowered; an empty entry or a character outside a tag makes the whole text invalid.
    const struct
    {
        const char* text;
        std::optional<SubtitleChoice> choice;
    } cases[] = {
        {"all", SubtitleChoice{Mode::All, {}}},
        {"None", SubtitleChoice{Mode::None, {}}},
        {"auto", SubtitleChoice{}},
        {"", SubtitleChoice{}},
        {"en", SubtitleChoice{Mode::Languages, {"en"}}},
        {" en, pt-BR ,de", SubtitleChoice{Mode::Languages, {"en", "pt-br", "de"}}},
        {"en,,de", std::nullopt},
        {"en;rm -rf", std::nullopt},
        {"english please", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadSubtitleChoice(c.text), c.choice);
        if (c.choice) {
            // Writing a valid choice and reading it back must give the same choice.
            EXPECT_EQ(ReadSubtitleChoice(SubtitleChoiceText(*c.choice)), c.choice);
        }
    }
}

TEST(SubtitleChoice, TheDefaultAndTheUsersOwnLanguageOrWhatWasAskedFor)
{
    const std::vector<SubtitleTrack> tracks = {
        Track("en", true),           // 0
        Track("de-DE", false, true), // 1: captions
        Track("de"),                 // 2
        Track("pt-BR"),              // 3
        Track("en-GB"),              // 4
        Track(""),                   // 5: no language said
    };
    // With auto the default track comes first, then the user's language. A plain language also
    // takes its regional tracks, while a region takes only itself. "all" keeps the first track of
    // each base language, so 2 and 4 drop out behind 1 and 0, and the track with no language
    // stays.
    const struct
    {
        const char* choice;
        const char* user;
        std::vector<std::size_t> chosen;
    } cases[] = {
        {"auto", "en", {0}},                             // the default is the user's already
        {"auto", "de", {0, 2}},                          // German subtitles before German captions
        {"auto", "fr", {0}},                             // nothing in French: the default alone
        {"none", "de", {}},     {"de,en", "fr", {2, 0}}, // in the order asked for
        {"en-gb", "fr", {4}},                            // a region asks for itself
        {"pt", "fr", {3}},                               // a language takes its regions
        {"fr", "de", {}},       {"all", "de", {0, 1, 3, 5}}, // one a language, and the unknown one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " for " + c.user);
        // Every choice text in the table is valid, so the optional is dereferenced unchecked.
        EXPECT_EQ(ChooseSubtitles(tracks, *ReadSubtitleChoice(c.choice), c.user), c.chosen);
    }
}

TEST(SubtitleChoice, LanguagesAreTaggedInThreeLetters)
{
    // Case and region are ignored, an underscore separates like a hyphen, and a three-letter code
    // passes through; empty, private-use and malformed tags all give und.
    for (const auto& [language, code] :
         std::vector<std::pair<const char*, const char*>>{{"en", "eng"},
                                                          {"en-US", "eng"},
                                                          {"DE", "deu"},
                                                          {"pt_BR", "por"},
                                                          {"zh-Hant", "zho"},
                                                          {"fil", "fil"},
                                                          {"", "und"},
                                                          {"x-klingon", "und"},
                                                          {"e1", "und"}})
        EXPECT_EQ(Iso639Part2(language), code) << language;
}

} // namespace
} // namespace clipvane
