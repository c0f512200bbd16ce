#include "core/download/downloadworker.h"

#include "core/download/resumejournal.h"
#include "core/net/internet.h"
#include "core/net/ranges.h"
#include "core/net/webfetch.h"
#include "platform/files.h"

#include <memory>
#include <vector>

namespace clipvane {

DownloadWorker::DownloadWorker(Executor& executor, std::string url, std::string fileName,
                               DownloadLimits limits)
    : TransferWorker(executor), m_url(std::move(url)), m_fileName(std::move(fileName)),
      m_limits(std::move(limits))
{
}

void DownloadWorker::run()
{
    platform::ExclusiveFile file;
    copy(file);
    if (Status closed = file.close(); !closed && !m_failure)
        m_failure = closed.failure();
    // The end is delivered exactly once, after the last count (none when
    // the file could not even be made).
    sendEnd(m_fileOpened);
}

std::unique_ptr<InternetRequest> DownloadWorker::openTakingUp(platform::ExclusiveFile& file,
                                                              const RequestProfile& profile,
                                                              std::int64_t& done)
{
    // What an earlier job of the page left: asked for from its first
    // missing byte, if the file is still the version it was.
    const std::int64_t kept = KeptBytes(m_fileName, m_limits.resumeKey);
    const std::optional<ResumeJournal> journal = kept > 0 ? ReadJournal(m_fileName) : std::nullopt;
    if (journal) {
        RequestProfile asked = profile;
        asked.headers.push_back("If-Range: " + journal->validator);
        std::unique_ptr<InternetRequest> request =
            InternetRequest::open(m_url, asked, ByteSpan{kept, std::nullopt});
        if (request &&
            AnswerStartsAt(request->statusCode(), request->header("Content-Range"), kept,
                           journal->length) &&
            request->statusCode() == 206) {
            if (Status opened = file.openToContinue(m_fileName, kept); !opened) {
                m_failure = opened.failure();
                return nullptr;
            }
            m_fileOpened = true;
            setCount(0);
            done = kept;
            m_resumedFrom = kept;
            m_journal = *journal;
            return request;
        }
        // Another version now, or no part of it sent: from the start.
        if (request && request->statusCode() == 200) {
            if (Status created = file.create(m_fileName); !created) {
                m_failure = created.failure();
                return nullptr;
            }
            m_fileOpened = true;
            setCount(0);
            return request;
        }
        if (m_stopRequested == 1)
            return nullptr;
    }
    if (Status created = file.create(m_fileName); !created) {
        m_failure = created.failure();
        return nullptr;
    }
    m_fileOpened = true;
    setCount(0);
    return InternetRequest::open(m_url, profile);
}

void DownloadWorker::copy(platform::ExclusiveFile& file)
{
    RequestProfile profile = m_limits.request;
    profile.stop = &m_stopRequested;
    std::int64_t done = 0;
    std::unique_ptr<InternetRequest> request = openTakingUp(file, profile, done);
    if (!request)
        return;
    if (done == 0 && request->statusCode() == 206) {
        // A part where the whole was asked for: taken only as the stream's
        // beginning; the rest is then asked for as after a break.
        const auto header = request->header("Content-Range");
        const auto range = header ? ContentRangeValue(*header) : std::nullopt;
        if (!range || range->first != 0) {
            m_failure = Failure{"the server sent a part of the stream from its middle"};
            return;
        }
    }
    // What the stream is held to: its own answer's length, as HTTP frames
    // it; only a stream that gives none is bounded by what the job was told.
    std::int64_t announced = m_journal ? m_journal->length : GetContentLengthOf(*request);
    if (announced <= 0)
        announced = m_limits.expectedSize;
    if (announced < 0)
        announced = 0;
    setWhole(announced);
    if (done > 0) {
        setCount(done);
        announceCount();
    } else if (!m_limits.resumeKey.empty() && announced > 0) {
        // Said before the first byte is written: a download stopped from
        // here on is taken up by the next job of the page.
        const std::string validator =
            ValidatorOf(request->header("ETag"), request->header("Last-Modified"));
        if (!validator.empty())
            (void)WriteJournal(m_fileName, {m_limits.resumeKey, validator, announced});
    }

    std::vector<char> block(kReadBytes);
    for (int resumes = 0;;) {
        std::size_t count = request->readSome(block.data(), block.size());
        if (count > 0) {
            if (announced > 0 && done + static_cast<std::int64_t>(count) > announced)
                count = static_cast<std::size_t>(announced - done); // more than was announced
            if (Status written = file.write(block.data(), count); !written) {
                // A short write (a full disk) must never pass for a whole download.
                m_failure = written.failure();
                return;
            }
            m_flv.take(block.data(), count);
            done += static_cast<std::int64_t>(count);
            setCount(done);
            announceCount();
            if (announced > 0 && done >= announced) {
                judgeDisagreement(announced);
                // Whole: nothing to take up any more.
                platform::DeleteFile(JournalPathOf(m_fileName));
                return;
            }
            if (announced == 0 && done > m_limits.unknownLengthCeiling) {
                m_failure = Failure{"the stream says no length and goes on past " +
                                    std::to_string(m_limits.unknownLengthCeiling) + " bytes"};
                return;
            }
            continue;
        }
        // The body has ended before the announced length: broken off, or a
        // part of it sent. The rest is asked for from the first missing
        // byte, and taken only as the rest of the same stream.
        if (m_stopRequested == 1 || announced <= 0 || done >= announced ||
            resumes == kTransferRetries)
            return;
        ++resumes;
        request = InternetRequest::open(m_url, profile, ByteSpan{done, std::nullopt});
        if (!request || request->statusCode() != 206 ||
            !AnswerStartsAt(206, request->header("Content-Range"), done, announced))
            return;
    }
}

void DownloadWorker::judgeDisagreement(std::int64_t streamLength)
{
    // The stream ended cleanly at its own length, which is not what the job
    // was told: a stale figure, or a stream cut short by a server that says
    // so consistently. The lengths cannot tell which; the clip can, where it
    // declares its own size or length. A stream shorter than it was said to
    // be is taken only when the clip confirms it is whole: a cut clip is
    // never saved as if it were the film.
    if (m_limits.expectedSize <= 0 || streamLength == m_limits.expectedSize)
        return;
    const std::optional<bool> whole = m_flv.holdsWhatItDeclares();
    if (whole == false || (streamLength < m_limits.expectedSize && whole != true))
        m_failure = Failure{"the stream ended before the end of the clip it was said to be"};
}

} // namespace clipvane
