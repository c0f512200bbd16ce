#pragma once

#include "core/base/trackfeed.h"
#include "core/download/transferworker.h"
#include "core/net/webfetch.h"
#include "core/source/hlsplaylist.h"

#include <memory>
#include <string>
#include <vector>

namespace clipvane {

// One stream of an HLS video and the work file it is assembled in.
struct HlsTrack
{
    hls::Media media;
    std::string file;
};

// Segments fetched at once when the user names no other number.
inline constexpr int kDefaultConnections = 4;

// What an HLS download is given: its tracks (the video, and its separate
// sound when it has one), how they are asked for, over how many
// connections at once.
struct HlsPlan
{
    std::vector<HlsTrack> tracks;
    RequestProfile request = ServicePageRequest();
    int connections = kDefaultConnections;
    // Given each track's pieces as they are written, where set (by the
    // track's place); told once at the end whether the track came whole.
    std::vector<std::shared_ptr<TrackFeed>> feeds;
    // The page whose download this is, as the user gave it: each track's
    // file then keeps a journal of the segments it holds whole, and takes
    // up what an earlier download of the same page and stream left (no
    // feeds then). Empty: every file starts anew.
    std::string resumeKey;
};

// What an earlier download of the page `key` left whole of `track` in its
// file: the first `pieces` pieces (initialisation sections and segments),
// `bytes` long. Nothing when the file is another page's, of another
// version of the stream, or shorter than its journal says.
struct KeptSegments
{
    std::size_t pieces = 0;
    std::int64_t bytes = 0;
};
KeptSegments KeptSegmentsOf(const HlsTrack& track, const std::string& key);
// Names the stream a track's file is made of, as its journal keeps it.
std::string StreamIdentityOf(const hls::Media& media);

// Downloads the segments of an HLS video over several connections at once
// and writes each track's segments, in order, into its work file: each
// initialisation section where it first applies, AES-128 segments
// decrypted, and no more segments in memory than a few per connection. A
// segment that fails is asked for again (up to kTransferRetries times, taken up with
// Range where the server allows); one that never comes fails the download.
// The counts it publishes are the bytes written and the clip's time they
// hold.
class HlsDownloadWorker : public TransferWorker
{
public:
    HlsDownloadWorker(Executor& executor, HlsPlan plan);
    ~HlsDownloadWorker() override;
    HlsDownloadWorker(const HlsDownloadWorker&) = delete;
    HlsDownloadWorker& operator=(const HlsDownloadWorker&) = delete;

    std::int64_t totalMilliseconds() const { return m_totalMilliseconds; }

    static constexpr int kMostConnections = 16;
    // Beyond this a segment is refused: no real segment is near it.
    static constexpr std::size_t kLargestSegment = std::size_t{512} * 1024 * 1024;

protected:
    void run() override;

private:
    // The state of one run, on the worker's thread: the pieces of each
    // track, the keys, the files, what is in flight and what waits to be
    // written.
    struct Session;

    void fail(std::string why, int error = 0);
    void fetchKeys();
    void openFiles();
    void orderPieces();
    // Starts the transfers a free connection may take.
    void startTransfers();
    void startPiece(std::size_t track, std::size_t index);
    // Takes what a finished transfer brought: the piece, or a reason to ask again.
    void takeFinished(std::uint64_t id, bool ok, const std::string& reason);
    // Writes the pieces of a track that are next in its file.
    void writeReady(std::size_t track);
    void closeFiles();
    void finishFeeds(bool whole);

    // Taken from the plan, and let go on the worker's thread once told the
    // end: a feed holds what the system lends it only while it is needed.
    std::vector<std::shared_ptr<TrackFeed>> m_feeds;
    const HlsPlan m_plan;
    std::int64_t m_totalMilliseconds = 0;
    std::unique_ptr<Session> m_session; // the worker's, while it runs
};

// AES-128-CBC with PKCS#7 padding, as HLS encrypts whole segments; nothing
// when the data is not such a ciphertext under this key.
std::optional<std::string> DecryptSegment(const std::string& data,
                                          const std::array<std::uint8_t, 16>& key,
                                          const std::array<std::uint8_t, 16>& iv);

} // namespace clipvane
