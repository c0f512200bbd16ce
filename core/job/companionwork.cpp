/*
 * Chooses the clip's subtitle tracks and the page's picture, fetches them on a background thread
 * that a stop flag can end, and hands the result to the owner's thread. There it becomes the
 * companions the conversion reads, plus a list of problems. Callers that asked to be told are then
 * called in turn. start() drops any earlier fetch before it begins a new one. writeBeside() runs
 * after the conversion, for formats that hold no subtitles.
 */
#include "core/job/companionwork.h"

#include "platform/files.h"

namespace clipvane {

CompanionWork::CompanionWork(Executor& executor) : m_executor(executor) {}

CompanionWork::~CompanionWork()
{
    stop();
    m_fetch.reset(); // waits for the thread
}

void CompanionWork::start(const ResolvedClip& clip, const SubtitleChoice& choice,
                          const std::string& userLanguage, ClipTags tags,
                          const std::string& coverFile)
{
    // The earlier fetch is told to stop and waited for before any state is cleared, so the new job
    // starts empty.
    stop();
    m_fetch.reset();
    m_fetched = {};
    m_problems.clear();
    m_waiting.clear();
    m_tags = std::move(tags);
    std::vector<SubtitleTrack> tracks;
    for (const std::size_t i : ChooseSubtitles(clip.subtitles, choice, userLanguage))
        tracks.push_back(clip.subtitles[i]);
    m_subtitlesChosen = !tracks.empty();
    // An empty coverFile means no picture is fetched at all.
    const std::string picture = coverFile.empty() ? std::string() : clip.page.picture;
    // With nothing to fetch, m_fetch stays null, so fetching() is false and whenFetched() calls at
    // once.
    if (tracks.empty() && picture.empty())
        return;
    // The fetch holds only a pointer to this flag. Each earlier fetch is waited for before the
    // flag is replaced, and the destructor ends the fetch before the flag goes.
    m_stop = std::make_unique<StopFlag>(0);
    m_fetch = std::make_unique<BackgroundWork<Fetched>>(m_executor);
    const StopFlag* stopFlag = m_stop.get();
    RequestProfile request = clip.request;
    request.stop = stopFlag;
    m_fetch->start(
        [tracks = std::move(tracks), picture, coverFile, request, stopFlag] {
            Fetched fetched;
            // An earlier job's picture is never taken for this one's.
            for (const PictureKind kind : {PictureKind::Jpeg, PictureKind::Png, PictureKind::Webp})
                if (!coverFile.empty())
                    platform::DeleteFile(coverFile + PictureExtension(kind));
            fetched.subtitles = FetchSubtitles(tracks, request, *stopFlag);
            FetchedCover cover = FetchCover(picture, request, *stopFlag);
            fetched.coverProblem = cover.problem;
            if (cover.picture) {
                // Written here: the conversion takes it as a file, and the
                // owner's thread never waits on a disk.
                const std::string file = coverFile + PictureExtension(cover.picture->kind);
                const Status written = platform::WriteWholeFile(file, cover.picture->bytes, 0600);
                if (written)
                    fetched.cover = CoverFile{cover.picture->kind, file};
                else
                    fetched.coverProblem = "The page's picture is left out: it could not be "
                                           "written to \"" +
                                           file + "\": " + written.failure().text;
            }
            return fetched;
        },
        [this](Fetched& fetched) {
            m_fetched = std::move(fetched);
            m_problems = m_fetched.subtitles.problems;
            if (!m_fetched.coverProblem.empty())
                m_problems.push_back(m_fetched.coverProblem);
            // The loop runs over a local list, so a callback that touches m_waiting does not
            // disturb it.
            std::vector<std::function<void()>> waiting = std::move(m_waiting);
            m_waiting.clear();
            for (const std::function<void()>& then : waiting)
                then();
        });
}

void CompanionWork::whenFetched(std::function<void()> then)
{
    // While the fetch runs, the callback is queued; otherwise, even when nothing was ever fetched,
    // it runs now.
    if (m_fetch && m_fetch->running())
        m_waiting.push_back(std::move(then));
    else if (then)
        then();
}

void CompanionWork::stop()
{
    if (m_stop)
        *m_stop = 1;
}

const CoverFile* CompanionWork::cover() const
{
    return m_fetched.cover ? &*m_fetched.cover : nullptr;
}

void CompanionWork::writeBeside(const std::string& savedFile, double videoStartSeconds)
{
    for (const FetchedSubtitle& subtitle : m_fetched.subtitles.tracks) {
        const std::string path = SubtitleFileName(savedFile, subtitle.track, ".srt");
        const Status written = platform::WriteWholeFile(
            path, WriteSubRip(PlacedCues(subtitle, videoStartSeconds)), 0644);
        // A track that cannot be written adds one problem, and the remaining tracks are still
        // written.
        if (!written)
            m_problems.push_back("The subtitles could not be written to \"" + path +
                                 "\": " + written.failure().text);
    }
}

} // namespace clipvane
