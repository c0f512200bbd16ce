#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>

// Material the tests read: the real-web corpus captured by other projects,
// kept beside the clone (../shared/realweb, which a plain clone lacks), and
// media the tests make for themselves with ffmpeg, once, in the build folder.
namespace clipvane::test {

// The corpus folder `part` ("pages", "hls", "flv", ...), when it is there.
std::optional<std::string> CorpusFolder(const std::string& part);

// A file of the corpus, whole; empty when it is absent.
std::string CorpusFile(const std::string& part, const std::string& name);

// The one line a table of the corpus says when it is skipped.
std::string CorpusMissingNote(const std::string& part);

// Media made by ffmpeg from a test picture and a tone, kept in the build
// folder so that a second run reuses it:
//   "sorenson-mp3.flv", "sorenson-only.flv", "h264-aac.flv", "h264-only.flv".
// Its bytes; empty when ffmpeg could not make it.
std::string MadeMedia(const std::string& name);

} // namespace clipvane::test

// Skips the test, with the note, when the corpus folder `part` is absent.
#define CLIPVANE_NEEDS_CORPUS(part)                                                                \
    do {                                                                                           \
        if (!::clipvane::test::CorpusFolder(part))                                                 \
            GTEST_SKIP() << ::clipvane::test::CorpusMissingNote(part);                             \
    } while (false)
