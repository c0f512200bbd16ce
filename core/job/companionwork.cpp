#include "core/job/subtitlework.h"

#include "platform/files.h"

namespace clipvane {

SubtitleWork::SubtitleWork(Executor& executor) : m_executor(executor) {}

SubtitleWork::~SubtitleWork()
{
    stop();
    m_fetch.reset(); // waits for the thread
}

void SubtitleWork::start(const ResolvedClip& clip, const SubtitleChoice& choice,
                         const std::string& userLanguage)
{
    stop();
    m_fetch.reset();
    m_fetched = {};
    m_then = nullptr;
    std::vector<SubtitleTrack> tracks;
    for (const std::size_t i : ChooseSubtitles(clip.subtitles, choice, userLanguage))
        tracks.push_back(clip.subtitles[i]);
    m_chosen = !tracks.empty();
    if (!m_chosen)
        return;
    m_stop = std::make_unique<StopFlag>(0);
    m_fetch = std::make_unique<BackgroundWork<FetchedSubtitles>>(m_executor);
    const StopFlag* stopFlag = m_stop.get();
    RequestProfile request = clip.request;
    request.stop = stopFlag;
    m_fetch->start([tracks = std::move(tracks), request,
                    stopFlag] { return FetchSubtitles(tracks, request, *stopFlag); },
                   [this](FetchedSubtitles& fetched) {
                       m_fetched = std::move(fetched);
                       if (auto then = std::move(m_then)) {
                           m_then = nullptr;
                           then();
                       }
                   });
}

void SubtitleWork::whenFetched(std::function<void()> then)
{
    if (m_fetch && m_fetch->running())
        m_then = std::move(then);
    else if (then)
        then();
}

void SubtitleWork::stop()
{
    if (m_stop)
        *m_stop = 1;
}

void SubtitleWork::writeBeside(const std::string& savedFile, double videoStartSeconds)
{
    for (const FetchedSubtitle& subtitle : m_fetched.tracks) {
        const std::string path = SubtitleFileName(savedFile, subtitle.track, ".srt");
        const Status written = platform::WriteWholeFile(
            path, WriteSubRip(PlacedCues(subtitle, videoStartSeconds)), 0644);
        if (!written)
            m_fetched.problems.push_back("The subtitles could not be written to \"" + path +
                                         "\": " + written.failure().text);
    }
}

} // namespace clipvane
