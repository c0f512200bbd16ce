#pragma once

#include "core/conversion/conversionrun.h"
#include "core/cover/coverfetch.h"
#include "core/source/clipsource.h"
#include "core/subtitles/subtitlefetch.h"
#include "core/subtitles/subtitletrack.h"
#include "platform/executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipvane {

// What a job saves with its clip besides the clip: the tags, the chosen
// subtitles and the page's picture. Chosen when the clip is known, fetched
// on a thread of their own while the clip downloads, handed to the
// conversion and, where the format holds no subtitles, written beside the
// saved file.
class CompanionWork : public ClipCompanions
{
public:
    explicit CompanionWork(Executor& executor);
    // Stops a fetch still running and waits for its thread.
    ~CompanionWork() override;
    CompanionWork(const CompanionWork&) = delete;
    CompanionWork& operator=(const CompanionWork&) = delete;

    // Chooses among the clip's subtitles and starts fetching those chosen,
    // and the page's picture into `coverFile` (its extension added) unless
    // that is empty. A fetch of an earlier job is dropped, and whoever
    // waited on it is not called.
    void start(const ResolvedClip& clip, const SubtitleChoice& choice,
               const std::string& userLanguage, ClipTags tags, const std::string& coverFile);
    // Whether any subtitle track was chosen (before its fetch is over, too).
    bool subtitlesChosen() const { return m_subtitlesChosen; }
    bool fetching() const { return m_fetch && m_fetch->running(); }
    void whenFetched(std::function<void()> then) override;
    void stop();

    const FetchedSubtitles& subtitles() const override { return m_fetched.subtitles; }
    const CoverFile* cover() const override;
    const ClipTags& tags() const override { return m_tags; }
    // What was left out, a sentence each, since start().
    const std::vector<std::string>& problems() const { return m_problems; }

    // Writes each fetched track as SubRip beside `savedFile` ("Title.en.srt");
    // what cannot be written is one more problem. `videoStartSeconds` as
    // PlacedCues takes it.
    void writeBeside(const std::string& savedFile, double videoStartSeconds);

private:
    struct Fetched
    {
        FetchedSubtitles subtitles;
        std::optional<CoverFile> cover;
        std::string coverProblem;
    };

    Executor& m_executor;
    std::unique_ptr<StopFlag> m_stop;
    std::unique_ptr<BackgroundWork<Fetched>> m_fetch;
    Fetched m_fetched;
    ClipTags m_tags;
    std::vector<std::string> m_problems;
    std::vector<std::function<void()>> m_waiting;
    bool m_subtitlesChosen = false;
};

} // namespace clipvane
