#pragma once

#include "core/download/flvwatcher.h"
#include "core/download/transferworker.h"
#include "core/net/webfetch.h"
#include "platform/result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace clipvane {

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

private:
    void copy(platform::ExclusiveFile& file);
    // A stream whose own length is not the one the job was told ends as
    // failed when it holds less than the clip declares, or is shorter than
    // told without a clip that confirms it is whole.
    void judgeDisagreement(std::int64_t streamLength);

    // Written before the start, read by the worker only.
    const std::string m_url;
    const std::string m_fileName;
    const DownloadLimits m_limits;
    FlvWatcher m_flv; // the worker's
};

} // namespace clipvane
