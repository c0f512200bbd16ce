#pragma once

#include "core/download/flvwatcher.h"
#include "core/download/resumejournal.h"
#include "core/download/transferworker.h"
#include "core/net/webfetch.h"
#include "platform/result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace clipvane {

class InternetRequest;

namespace platform {
class ExclusiveFile;
}

// What a download holds the stream to.
struct DownloadLimits
{
    // The length the job was told (0: none). It bounds a stream whose
    // answer gives no length of its own; an answer that does is the
    // authority on its own bytes, and is held to that.
    std::int64_t expectedSize = 0;
    // A stream that says no length at all ends as failed beyond this.
    std::int64_t unknownLengthCeiling = std::int64_t{16} * 1024 * 1024 * 1024;
    // How the stream is asked for.
    RequestProfile request = ServicePageRequest();
    // The page's address: what an earlier job of it left in the file is
    // taken up (by range, if the file is still the version it was), and
    // what this one leaves can be. Empty: always from the start.
    std::string resumeKey;
};

// Copies one stream to a file on a thread of its own (layout name
// THTTPThread). The count of bytes copied reaches the main thread without
// the worker ever waiting for it; a stop request ends the transfer in
// progress at once, whatever it waits for; a connection that breaks before
// the announced length is taken up again where it broke, and bytes past it
// are not taken. Give it the address and the file, set the done handler and
// start it.
class DownloadWorker : public TransferWorker
{
public:
    DownloadWorker(Executor& executor, std::string url, std::string fileName,
                   DownloadLimits limits = {});
    ~DownloadWorker() override { stopAndWait(); }
    DownloadWorker(const DownloadWorker&) = delete;
    DownloadWorker& operator=(const DownloadWorker&) = delete;

    // failed(): the file could not be created or written, or the stream was
    // not the one announced (a part of it, longer than any length allows,
    // or, with another length than the job was told, shorter than what the
    // clip declares or than told with nothing to confirm it); a request that merely ended early is
    // not a failure here (the caller compares the count with bytesWhole()).

    static constexpr std::size_t kReadBytes = std::size_t{64} * 1024;

protected:
    void run() override;

    // Where the download began: the bytes an earlier job left; 0: none.
    std::int64_t resumedFrom() const { return m_resumedFrom; }

private:
    void copy(platform::ExclusiveFile& file);
    // The file opened and the request made: taking up what an earlier job
    // left where it can (`done` then counts its bytes), else from the start.
    std::unique_ptr<InternetRequest>
    openTakingUp(platform::ExclusiveFile& file, const RequestProfile& profile, std::int64_t& done);
    // A stream whose own length is not the one the job was told ends as
    // failed when it holds less than the clip declares, or is shorter than
    // told without a clip that confirms it is whole.
    void judgeDisagreement(std::int64_t streamLength);

    // Written before the start, read by the worker only.
    const std::string m_url;
    const std::string m_fileName;
    const DownloadLimits m_limits;
    FlvWatcher m_flv;                       // the worker's
    std::optional<ResumeJournal> m_journal; // the earlier job's, when taken up
    std::atomic<std::int64_t> m_resumedFrom{0};
    bool m_fileOpened = false; // the worker's
};

} // namespace clipvane
