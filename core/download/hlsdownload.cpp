#include "core/download/hlsdownload.h"

#include "core/net/internet.h"
#include "core/net/ranges.h"
#include "core/net/transferdriver.h"
#include "platform/crypto.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

namespace clipvane {

namespace {

// A piece of a track: an initialisation section or a segment.
struct Piece
{
    std::size_t track = 0;
    std::size_t index = 0; // its place in the track's file
    std::string url;
    std::optional<hls::ByteRange> range;
    std::string keyUrl; // empty: clear
    std::array<std::uint8_t, 16> iv{};
    std::int64_t startMs = 0;
    std::int64_t ms = 0; // of the clip; 0 for an initialisation section

    // Across attempts.
    int failures = 0;
    std::string data; // what has come; kept to take up a broken transfer
};

// A piece on its way: what it asked for and what has come of it.
struct Fetch
{
    std::size_t track = 0;
    std::size_t piece = 0;
    std::int64_t resumeAt = 0; // bytes of the piece it asked to start after
    std::string body;
    bool tooLarge = false;
};

// One fetch: where it is, which part, and the key that opens it (an
// initialisation section is opened with the key and sequence number of the
// segment that first needs it).
Piece pieceOf(const hls::Media& media, std::size_t track, const std::string& url,
              const std::optional<hls::ByteRange>& range, int keyIndex, std::uint64_t sequence,
              std::int64_t startMs)
{
    Piece piece;
    piece.track = track;
    piece.url = url;
    piece.range = range;
    if (keyIndex >= 0) {
        const hls::Key& key = media.keys[static_cast<std::size_t>(keyIndex)];
        piece.keyUrl = key.uri;
        piece.iv = hls::IvOf(key, sequence);
    }
    piece.startMs = startMs;
    return piece;
}

std::vector<std::vector<Piece>> piecesOf(const HlsPlan& plan)
{
    std::vector<std::vector<Piece>> tracks;
    for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
        const hls::Media& media = plan.tracks[t].media;
        std::vector<Piece> pieces;
        int map = -1;
        std::int64_t at = 0;
        for (const hls::Segment& segment : media.segments) {
            if (segment.map >= 0 && segment.map != map) {
                map = segment.map;
                const hls::Map& m = media.maps[static_cast<std::size_t>(map)];
                pieces.push_back(pieceOf(media, t, m.uri, m.range, m.key, segment.sequence, at));
            }
            Piece piece =
                pieceOf(media, t, segment.uri, segment.range, segment.key, segment.sequence, at);
            piece.ms = std::llround(segment.seconds * 1000);
            at += piece.ms;
            pieces.push_back(std::move(piece));
        }
        for (std::size_t i = 0; i < pieces.size(); ++i)
            pieces[i].index = i;
        tracks.push_back(std::move(pieces));
    }
    return tracks;
}

} // namespace

std::optional<std::string> DecryptSegment(const std::string& data,
                                          const std::array<std::uint8_t, 16>& key,
                                          const std::array<std::uint8_t, 16>& iv)
{
    return platform::DecryptAes128Cbc(data, key, iv);
}

HlsDownloadWorker::HlsDownloadWorker(Executor& executor, HlsPlan plan)
    : TransferWorker(executor), m_plan(std::move(plan))
{
    if (!m_plan.tracks.empty())
        m_totalMilliseconds = std::llround(m_plan.tracks.front().media.seconds * 1000);
}

void HlsDownloadWorker::run()
{
    auto fail = [this](std::string why, int error = 0) {
        if (!m_failure)
            m_failure = Failure{std::move(why), error};
    };
    const int connections = std::clamp(m_plan.connections, 1, kMostConnections);
    std::vector<std::vector<Piece>> tracks = piecesOf(m_plan);

    // Each key once, before the segments it opens.
    std::map<std::string, std::array<std::uint8_t, 16>> keys;
    for (const auto& pieces : tracks) {
        for (const Piece& piece : pieces) {
            if (piece.keyUrl.empty() || keys.count(piece.keyUrl) || m_failure)
                continue;
            RequestProfile profile = m_plan.request;
            profile.stop = &m_stopRequested;
            profile.deadlineSeconds = 30;
            const auto request = InternetRequest::open(piece.keyUrl, profile);
            std::array<char, 17> bytes{};
            const std::size_t count = request ? request->read(bytes.data(), bytes.size()) : 0;
            if (!request || request->statusCode() != 200 || count != 16) {
                fail("a key of the stream could not be had");
                break;
            }
            std::array<std::uint8_t, 16> key{};
            std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), 16, key.begin());
            keys[piece.keyUrl] = key;
        }
    }

    std::vector<std::unique_ptr<platform::ExclusiveFile>> files;
    for (const HlsTrack& track : m_plan.tracks) {
        files.push_back(std::make_unique<platform::ExclusiveFile>());
        if (Status created = files.back()->create(track.file); !created)
            fail(created.failure().text, created.failure().errorNumber);
    }
    if (m_failure || stopRequested()) {
        sendEnd(false);
        return;
    }

    // Pieces are started in the order of the clip's time, the tracks side by
    // side, and no further ahead of what has been written than a few a
    // connection: memory holds no more than that.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (std::size_t t = 0; t < tracks.size(); ++t)
        for (std::size_t i = 0; i < tracks[t].size(); ++i)
            order.emplace_back(t, i);
    std::stable_sort(order.begin(), order.end(), [&tracks](const auto& a, const auto& b) {
        return tracks[a.first][a.second].startMs < tracks[b.first][b.second].startMs;
    });
    const std::size_t window = static_cast<std::size_t>(connections) * 2;
    std::vector<std::size_t> nextToWrite(tracks.size(), 0);
    std::vector<std::map<std::size_t, std::string>> ready(tracks.size());
    std::deque<std::pair<std::size_t, std::size_t>> again;
    std::size_t cursor = 0;
    std::int64_t bytesWritten = 0;
    std::int64_t millisecondsWritten = 0;
    setCount(0, 0);

    TransferDriver driver;
    std::map<TransferDriver::Id, std::unique_ptr<Fetch>> active;

    auto start = [&](std::size_t t, std::size_t i) {
        Piece& piece = tracks[t][i];
        auto fetch = std::make_unique<Fetch>();
        fetch->track = t;
        fetch->piece = i;
        fetch->resumeAt = static_cast<std::int64_t>(piece.data.size());
        std::optional<ByteSpan> span;
        if (piece.range || fetch->resumeAt > 0) {
            span =
                ByteSpan{(piece.range ? piece.range->offset : 0) + fetch->resumeAt, std::nullopt};
            if (piece.range)
                span->last = piece.range->offset + piece.range->length - 1;
        }
        Fetch* f = fetch.get();
        const std::optional<TransferDriver::Id> id = driver.start(
            piece.url, m_plan.request,
            [f](std::string_view bytes) {
                if (f->body.size() + bytes.size() > kLargestSegment) {
                    f->tooLarge = true;
                    return TransferDriver::Take::Refuse;
                }
                f->body.append(bytes);
                return TransferDriver::Take::All;
            },
            span);
        if (!id) {
            fail("a segment's address cannot be asked for");
            return;
        }
        active[*id] = std::move(fetch);
    };

    auto flush = [&](std::size_t t) {
        auto& waiting = ready[t];
        for (auto it = waiting.find(nextToWrite[t]); it != waiting.end();
             it = waiting.find(nextToWrite[t])) {
            if (Status written = files[t]->write(it->second.data(), it->second.size()); !written) {
                fail(written.failure().text, written.failure().errorNumber);
                return;
            }
            bytesWritten += static_cast<std::int64_t>(it->second.size());
            if (t == 0)
                millisecondsWritten += tracks[t][nextToWrite[t]].ms;
            waiting.erase(it);
            ++nextToWrite[t];
        }
        setCount(bytesWritten, millisecondsWritten);
        announceCount();
    };

    // Takes what a finished transfer brought: the piece, or a reason to ask again.
    auto finished = [&](TransferDriver::Id id, bool ok, const std::string& reason) {
        std::unique_ptr<Fetch> transfer = std::move(active[id]);
        active.erase(id);
        const long status = driver.status(id);
        const std::optional<std::string> contentRange = driver.header(id, "Content-Range");
        driver.cancel(id);
        const std::size_t t = transfer->track;
        Piece& piece = tracks[t][transfer->piece];
        const std::int64_t first = (piece.range ? piece.range->offset : 0) + transfer->resumeAt;
        // A part was asked for: only a 206 that starts there is that part.
        const bool rangeOk = piece.range || transfer->resumeAt > 0
                                 ? status == 206 && AnswerStartsAt(status, contentRange, first)
                                 : status == 200;
        if (rangeOk)
            piece.data += transfer->body;
        const bool whole =
            ok && rangeOk &&
            (!piece.range || static_cast<std::int64_t>(piece.data.size()) == piece.range->length);
        if (whole) {
            std::string data = std::move(piece.data);
            piece.data.clear();
            if (!piece.keyUrl.empty()) {
                std::optional<std::string> plain =
                    DecryptSegment(data, keys[piece.keyUrl], piece.iv);
                if (!plain) {
                    fail("a segment of the stream cannot be decrypted");
                    return;
                }
                data = std::move(*plain);
            }
            ready[t][transfer->piece] = std::move(data);
            flush(t);
            return;
        }
        if (transfer->tooLarge) {
            fail("a segment of the stream is far larger than any segment");
            return;
        }
        // Taken up where it broke when the server serves ranges; else anew.
        if (!rangeOk || ok)
            piece.data.clear();
        if (++piece.failures > kTransferRetries) {
            fail("a segment of the stream could not be had (" +
                 (status >= 400 ? "HTTP " + std::to_string(status)
                  : ok          ? std::string("cut short")
                                : reason) +
                 ")");
            return;
        }
        again.emplace_back(t, transfer->piece);
    };

    while (!m_failure && !stopRequested()) {
        while (static_cast<int>(active.size()) < connections) {
            if (!again.empty()) {
                const auto [t, i] = again.front();
                again.pop_front();
                start(t, i);
                continue;
            }
            if (cursor == order.size())
                break;
            const auto [t, i] = order[cursor];
            if (i >= nextToWrite[t] + window)
                break; // far enough ahead; what is behind must come first
            ++cursor;
            start(t, i);
        }
        if (active.empty() && again.empty() && cursor == order.size())
            break; // everything written
        for (const TransferDriver::Ended& end : driver.perform()) {
            if (m_failure)
                break;
            finished(end.id, end.ok, end.reason);
        }
        if (!m_failure && !stopRequested())
            driver.wait(100);
    }
    active.clear();
    for (std::size_t t = 0; t < files.size(); ++t)
        if (Status closed = files[t]->close(); !closed)
            fail(closed.failure().text, closed.failure().errorNumber);
    if (!m_failure && !stopRequested())
        for (std::size_t t = 0; t < tracks.size(); ++t)
            if (nextToWrite[t] != tracks[t].size())
                fail("the stream ended before its last segment");
    sendEnd(true);
}

} // namespace clipvane
