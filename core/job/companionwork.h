#pragma once

#include "core/source/clipsource.h"
#include "core/subtitles/subtitlefetch.h"
#include "core/subtitles/subtitletrack.h"
#include "platform/executor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clipvane {

// The subtitles of one job: chosen when the clip is known, fetched on a
// thread of their own while the clip downloads, handed to the conversion
// and, where the format holds none, written beside the saved file.
class SubtitleWork
{
public:
    explicit SubtitleWork(Executor& executor);
    // Stops a fetch still running and waits for its thread.
    ~SubtitleWork();
    SubtitleWork(const SubtitleWork&) = delete;
    SubtitleWork& operator=(const SubtitleWork&) = delete;

    // Chooses among the clip's tracks and starts fetching those chosen;
    // nothing to do when none is. A fetch of an earlier job is dropped.
    void start(const ResolvedClip& clip, const SubtitleChoice& choice,
               const std::string& userLanguage);
    // Whether any track was chosen (before its fetch is over, too).
    bool chosen() const { return m_chosen; }
    bool fetching() const { return m_fetch && m_fetch->running(); }
    // Runs `then` once the fetch is over (at once when it is, or none runs).
    void whenFetched(std::function<void()> then);
    void stop();

    const FetchedSubtitles& fetched() const { return m_fetched; }
    // What was left out, a sentence each, since start().
    const std::vector<std::string>& problems() const { return m_fetched.problems; }

    // Writes each fetched track as SubRip beside `savedFile` ("Title.en.srt");
    // what cannot be written is one more problem. `videoStartSeconds` as
    // PlacedCues takes it.
    void writeBeside(const std::string& savedFile, double videoStartSeconds);

private:
    Executor& m_executor;
    std::unique_ptr<StopFlag> m_stop;
    std::unique_ptr<BackgroundWork<FetchedSubtitles>> m_fetch;
    FetchedSubtitles m_fetched;
    std::function<void()> m_then;
    bool m_chosen = false;
};

} // namespace clipvane
