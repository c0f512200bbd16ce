#pragma once

#include "core/conversion/outputformat.h"
#include "core/subtitles/subtitletrack.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace clipvane {

// The choices kept beside set.txt, in a settings file of their own
// ("clipvane.conf" in ~/.config/clipvane/), so that set.txt stays the three
// lines it always was:
//
//   [save]
//   format=mp4                      the window's "Save as:" choice
//   subtitles=auto                  auto, all, none or languages: en,de
//   limitRate=512000                bytes a second a download may take; 0: no bound
//   [download]
//   unknownLengthLimitGiB=16        how far a stream that says no length may go
class Preferences
{
public:
    Preferences();

    OutputFormat outputFormat() const;
    void setOutputFormat(OutputFormat format);
    // Which subtitles are saved with a clip ("subtitles=auto", "all",
    // "none" or "en,de" under [save]).
    SubtitleChoice subtitleChoice() const;
    void setSubtitleChoice(const SubtitleChoice& choice);
    // The bound on a download's speed, in bytes a second ("limitRate=" under
    // [save]); 0: none.
    std::int64_t rateLimit() const;
    void setRateLimit(std::int64_t bytesPerSecond);
    // What a user typed as the bound ("2M", "500K"; empty, "none" or "0":
    // none) kept, when it reads as one; the bound kept, as it reads ("2M",
    // empty for none): what a field shows afterwards.
    std::string keepTypedRateLimit(std::string_view typed);

    // A stream that announces no length ends as failed beyond this.
    std::int64_t unknownLengthCeiling() const;

    static constexpr int kDefaultUnknownLengthLimitGiB = 16;

private:
    std::string m_path;
};

} // namespace clipvane
