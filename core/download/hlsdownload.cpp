/*
 * Downloads the tracks of an HLS plan and assembles each one in its work file. Each track's
 * playlist becomes an ordered list of pieces: an initialisation section goes just before the first
 * segment that uses it, and every segment follows in playlist order. run() fetches the keys, opens
 * the files (taking up kept pieces when the journal matches) and sorts the pieces by clip time. It
 * then loops: start transfers within a window ahead of what is written, take the finished ones,
 * decrypt them, and write each track's pieces strictly in index order. Everything one run needs
 * lives in Session, which run() creates and resets before it ends.
 */
#include "core/download/hlsdownload.h"

#include "core/base/stablehash.h"
#include "core/download/resumejournal.h"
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
    // Filled by hls::IvOf from the key and a sequence number; it stays all zero for a clear piece.
    std::array<std::uint8_t, 16> iv{};
    // The clip time at which the piece begins. An initialisation section gets the same start as
    // the segment after it and is listed first, so the stable sort in orderPieces keeps it ahead
    // of that segment.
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
    // Equal to the size of Piece::data when the transfer starts. It sets where the asked range
    // begins and where the answer's Content-Range must begin.
    std::int64_t resumeAt = 0; // bytes of the piece it asked to start after
    std::string body;
    // Set by the body callback in startPiece when the body would pass kLargestSegment; the
    // transfer is then refused.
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
    // A negative key index leaves keyUrl empty, which takeFinished reads as a clear piece that is
    // not decrypted.
    if (keyIndex >= 0) {
        const hls::Key& key = media.keys[static_cast<std::size_t>(keyIndex)];
        piece.keyUrl = key.uri;
        piece.iv = hls::IvOf(key, sequence);
    }
    piece.startMs = startMs;
    return piece;
}

// An initialisation section is added only when a segment's map differs from the one before it. A
// map shared by consecutive segments therefore appears once, but a map that returns after another
// is added again. `at` sums the rounded lengths: segments of 6.006 s and 4.0 s get ms 6006 and
// 4000, and startMs 0 and 6006.
std::vector<Piece> piecesOfTrack(const hls::Media& media, std::size_t t)
{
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
    // Indices count initialisation sections too. They are the numbers nextToWrite, the ready maps
    // and the journal's piece count use.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i].index = i;
    return pieces;
}

std::vector<std::vector<Piece>> piecesOf(const HlsPlan& plan)
{
    std::vector<std::vector<Piece>> tracks;
    for (std::size_t t = 0; t < plan.tracks.size(); ++t)
        tracks.push_back(piecesOfTrack(plan.tracks[t].media, t));
    return tracks;
}

// Names the stream a track's file was made of: the same addresses, parts
// and keys in the same order are the same stream. A playlist whose
// addresses change at every asking (signed ones) is never taken up.
std::string identityOf(const std::vector<Piece>& pieces)
{
    // Each piece adds three fields (address, range, key address), each closed by endField. An
    // absent range adds an empty field, so it cannot run into the next field. The piece count
    // prefixes the hash.
    StableHash hash;
    for (const Piece& piece : pieces) {
        hash.add(piece.url);
        hash.endField();
        if (piece.range)
            hash.add(std::to_string(piece.range->offset) + "+" +
                     std::to_string(piece.range->length));
        hash.endField();
        hash.add(piece.keyUrl);
        hash.endField();
    }
    return "segments " + std::to_string(pieces.size()) + " " + hash.hex();
}

} // namespace

std::optional<std::string> DecryptSegment(const std::string& data,
                                          const std::array<std::uint8_t, 16>& key,
                                          const std::array<std::uint8_t, 16>& iv)
{
    return platform::DecryptAes128Cbc(data, key, iv);
}

// Track index 0 is passed because the index does not enter identityOf's hash; any track's media
// gives the same identity.
std::string StreamIdentityOf(const hls::Media& media)
{
    return identityOf(piecesOfTrack(media, 0));
}

KeptSegments KeptSegmentsOf(const HlsTrack& track, const std::string& key)
{
    // An empty key means the plan does not resume, so nothing is kept.
    if (key.empty())
        return {};
    const std::optional<ResumeJournal> journal = ReadJournal(track.file);
    const std::vector<Piece> pieces = piecesOfTrack(track.media, 0);
    // Nothing is kept when the journal is missing, belongs to another page, or names another
    // stream. The same holds when it counts zero pieces or more pieces than the playlist has, or
    // when the file is shorter than the journal's length. A file longer than that length still
    // passes.
    if (!journal || journal->key != key || journal->validator != identityOf(pieces) ||
        journal->pieces <= 0 || static_cast<std::size_t>(journal->pieces) > pieces.size() ||
        platform::FileSize(track.file) < journal->length)
        return {};
    return {static_cast<std::size_t>(journal->pieces), journal->length};
}

struct HlsDownloadWorker::Session
{
    std::vector<std::vector<Piece>> tracks;
    std::map<std::string, std::array<std::uint8_t, 16>> keys;
    // One per track, at the track's index, like nextToWrite, trackBytes, identities and ready.
    std::vector<std::unique_ptr<platform::ExclusiveFile>> files;
    int connections = 1;
    // Pieces are started in the order of the clip's time, the tracks side
    // by side, and no further ahead of what has been written than `window`:
    // memory holds no more than that.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    // Set in orderPieces to twice the connections: with 4 connections a track may start pieces up
    // to 8 past its next piece to write.
    std::size_t window = 0;
    // The next entry of `order` to start. It only moves forward; a retried piece goes through
    // `again` instead.
    std::size_t cursor = 0;
    // For each track, the index of the piece its file needs next. It starts at the kept piece
    // count, and the run is complete when it equals the track's piece count.
    std::vector<std::size_t> nextToWrite;
    // Of each track: the stream it is, the bytes in its file.
    std::vector<std::string> identities;
    std::vector<std::int64_t> trackBytes;
    // Pieces that are fetched and decrypted but not yet written, keyed by piece index. They wait
    // until every earlier piece of their track has been written.
    std::vector<std::map<std::size_t, std::string>> ready;
    // Pieces to ask for again; startTransfers serves these before any new piece.
    std::deque<std::pair<std::size_t, std::size_t>> again;
    std::int64_t bytesWritten = 0;
    // Counts only track 0's time, the same track m_totalMilliseconds is taken from.
    std::int64_t millisecondsWritten = 0;
    TransferDriver driver;
    // Each Fetch owns the body its transfer's callback appends to. It must stay here until
    // takeFinished takes it or run clears the map.
    std::map<TransferDriver::Id, std::unique_ptr<Fetch>> active;
};

// m_feeds is declared before m_plan, so the feeds are moved out of the plan before the plan itself
// is moved. The total time comes from the first track only.
HlsDownloadWorker::HlsDownloadWorker(Executor& executor, HlsPlan plan)
    : TransferWorker(executor), m_feeds(std::move(plan.feeds)), m_plan(std::move(plan))
{
    if (!m_plan.tracks.empty())
        m_totalMilliseconds = std::llround(m_plan.tracks.front().media.seconds * 1000);
}

HlsDownloadWorker::~HlsDownloadWorker()
{
    // The worker's thread is stopped before the members it uses are destroyed.
    stopAndWait();
}

// Only the first failure is kept; later ones, often caused by the first, are dropped.
void HlsDownloadWorker::fail(std::string why, int error)
{
    if (!m_failure)
        m_failure = Failure{std::move(why), error};
}

void HlsDownloadWorker::run()
{
    m_session = std::make_unique<Session>();
    Session& s = *m_session;
    // A plan asking for 0 connections gets 1; one asking for 40 gets kMostConnections, 16.
    s.connections = std::clamp(m_plan.connections, 1, kMostConnections);
    s.tracks = piecesOf(m_plan);
    fetchKeys();
    if (!m_failure)
        openFiles();
    // On a failure or a stop before any segment is asked for, the session is dropped and every
    // feed is told its track did not come whole.
    if (m_failure || stopRequested()) {
        m_session.reset();
        finishFeeds(false);
        sendEnd(false);
        return;
    }
    orderPieces();
    // Counts start at zero. The first writeReady publishes totals that already include the bytes
    // and time taken up from the files.
    setCount(0, 0);
    while (!m_failure && !stopRequested()) {
        startTransfers();
        // Ends when nothing is in flight, nothing waits to be retried, and every ordered piece has
        // been started. Each finished transfer is either written, queued again or a failure, so
        // the loop cannot stop while a piece is still missing.
        if (s.active.empty() && s.again.empty() && s.cursor == s.order.size())
            break; // everything written
        // Transfers that ended after a failure are not taken; the failure ends the loop.
        for (const TransferDriver::Ended& end : s.driver.perform()) {
            if (m_failure)
                break;
            takeFinished(end.id, end.ok, end.reason);
        }
        // The wait is skipped on a failure or a stop, so the loop leaves at once.
        if (!m_failure && !stopRequested())
            s.driver.wait(100);
    }
    s.active.clear();
    closeFiles();
    if (!m_failure && !stopRequested()) {
        // A track whose next piece to write is not its last is reported as a failure, even when no
        // transfer failed.
        for (std::size_t t = 0; t < s.tracks.size(); ++t)
            if (s.nextToWrite[t] != s.tracks[t].size())
                fail("the stream ended before its last segment");
        // Whole: nothing to take up any more.
        if (!m_failure)
            for (const HlsTrack& track : m_plan.tracks)
                platform::DeleteFile(JournalPathOf(track.file));
    }
    // The session goes first, then the feeds: they are told the track came whole only when nothing
    // failed and no stop was asked.
    m_session.reset();
    finishFeeds(!m_failure && !stopRequested());
    sendEnd(true);
}

void HlsDownloadWorker::finishFeeds(bool whole)
{
    // Feeds that are not set are skipped; clearing the list lets each feed go on this thread.
    for (const std::shared_ptr<TrackFeed>& feed : m_feeds)
        if (feed)
            feed->finish(whole);
    m_feeds.clear();
}

void HlsDownloadWorker::fetchKeys()
{
    // Each key once, before the segments it opens.
    Session& s = *m_session;
    for (const auto& pieces : s.tracks) {
        for (const Piece& piece : pieces) {
            if (piece.keyUrl.empty() || s.keys.count(piece.keyUrl) || m_failure)
                continue;
            RequestProfile profile = m_plan.request;
            // Lets the key request be abandoned when a stop is asked for.
            profile.stop = &m_stopRequested;
            profile.deadlineSeconds = 30;
            const auto request = InternetRequest::open(piece.keyUrl, profile);
            // The buffer has room for 17 bytes, so a body longer than a 16-byte key reads 17 and
            // is refused, just like a shorter one.
            std::array<char, 17> bytes{};
            const std::size_t count = request ? request->read(bytes.data(), bytes.size()) : 0;
            if (!request || request->statusCode() != 200 || count != 16) {
                fail("a key of the stream could not be had");
                return;
            }
            std::array<std::uint8_t, 16> key{};
            std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), 16, key.begin());
            s.keys[piece.keyUrl] = key;
        }
    }
}

void HlsDownloadWorker::openFiles()
{
    Session& s = *m_session;
    s.nextToWrite.assign(s.tracks.size(), 0);
    s.trackBytes.assign(s.tracks.size(), 0);
    for (std::size_t t = 0; t < m_plan.tracks.size(); ++t) {
        const HlsTrack& track = m_plan.tracks[t];
        // The identity is kept per track so that every journal written in writeReady names the
        // stream its file holds.
        s.identities.push_back(identityOf(s.tracks[t]));
        s.files.push_back(std::make_unique<platform::ExclusiveFile>());
        const KeptSegments kept = KeptSegmentsOf(track, m_plan.resumeKey);
        Status opened;
        if (kept.pieces > 0) {
            opened = s.files.back()->openToContinue(track.file, kept.bytes);
            // Kept pieces are neither asked for nor written again; orderPieces starts each track
            // at this index.
            s.nextToWrite[t] = kept.pieces;
            s.trackBytes[t] = kept.bytes;
            s.bytesWritten += kept.bytes;
            // Only track 0's kept time is counted, matching writeReady.
            if (t == 0)
                for (std::size_t i = 0; i < kept.pieces; ++i)
                    s.millisecondsWritten += s.tracks[t][i].ms;
        } else {
            // A fresh start first removes any old journal, so a journal never describes a file it
            // was not written for.
            platform::DeleteFile(JournalPathOf(track.file));
            opened = s.files.back()->create(track.file);
        }
        // The failure is recorded but the other tracks still open. run checks m_failure only after
        // all of them.
        if (!opened)
            fail(opened.failure().text, opened.failure().errorNumber);
    }
}

void HlsDownloadWorker::closeFiles()
{
    // Every file is closed even after a failure; a close failure is recorded only when nothing
    // failed before it.
    for (const auto& file : m_session->files)
        if (Status closed = file->close(); !closed)
            fail(closed.failure().text, closed.failure().errorNumber);
}

void HlsDownloadWorker::orderPieces()
{
    Session& s = *m_session;
    // What the file already holds is not asked for again.
    for (std::size_t t = 0; t < s.tracks.size(); ++t)
        for (std::size_t i = s.nextToWrite[t]; i < s.tracks[t].size(); ++i)
            s.order.emplace_back(t, i);
    const auto& tracks = s.tracks;
    // Pieces are ordered by start time. Equal times keep their earlier order: track 0 before track
    // 1, and an initialisation section before its segment. Video pieces at 0 and 6006 and sound
    // pieces at 0 and 6006 are started in the order v0, s0, v6006, s6006.
    std::stable_sort(s.order.begin(), s.order.end(), [&tracks](const auto& a, const auto& b) {
        return tracks[a.first][a.second].startMs < tracks[b.first][b.second].startMs;
    });
    s.window = static_cast<std::size_t>(s.connections) * 2;
    s.ready.resize(s.tracks.size());
}

void HlsDownloadWorker::startTransfers()
{
    Session& s = *m_session;
    while (static_cast<int>(s.active.size()) < s.connections && !m_failure) {
        if (!s.again.empty()) {
            const auto [t, i] = s.again.front();
            s.again.pop_front();
            startPiece(t, i);
            continue;
        }
        if (s.cursor == s.order.size())
            return;
        const auto [t, i] = s.order[s.cursor];
        // The test uses the piece's own track: with a window of 8 and nextToWrite 3, pieces 0 to
        // 10 may start. It ends the whole pass even if a later entry of another track could go, so
        // pieces always start in clip order.
        if (i >= s.nextToWrite[t] + s.window)
            return; // far enough ahead; what is behind must come first
        ++s.cursor;
        startPiece(t, i);
    }
}

void HlsDownloadWorker::startPiece(std::size_t t, std::size_t i)
{
    Session& s = *m_session;
    Piece& piece = s.tracks[t][i];
    auto fetch = std::make_unique<Fetch>();
    fetch->track = t;
    fetch->piece = i;
    // Bytes kept from an earlier attempt that broke are not asked for again.
    fetch->resumeAt = static_cast<std::int64_t>(piece.data.size());
    std::optional<ByteSpan> span;
    if (piece.range || fetch->resumeAt > 0) {
        // With a range of offset 1000 and length 500 and 200 bytes already held, bytes 1200 to
        // 1499 are asked for. A piece that is a whole file with 200 bytes held asks from 200 to
        // its end.
        span = ByteSpan{(piece.range ? piece.range->offset : 0) + fetch->resumeAt, std::nullopt};
        if (piece.range)
            span->last = piece.range->offset + piece.range->length - 1;
    }
    Fetch* f = fetch.get();
    const std::optional<TransferDriver::Id> id = s.driver.start(
        piece.url, m_plan.request,
        [f](std::string_view bytes) {
            // The callback reaches the Fetch through a raw pointer; `active` keeps that Fetch
            // alive until the transfer is taken.
            if (f->body.size() + bytes.size() > kLargestSegment) {
                f->tooLarge = true;
                return TransferDriver::Take::Refuse;
            }
            f->body.append(bytes);
            return TransferDriver::Take::All;
        },
        span);
    // A transfer that cannot be started fails the whole download rather than being retried.
    if (!id) {
        fail("a segment's address cannot be asked for");
        return;
    }
    s.active[*id] = std::move(fetch);
}

void HlsDownloadWorker::writeReady(std::size_t t)
{
    Session& s = *m_session;
    auto& waiting = s.ready[t];
    const std::size_t before = s.nextToWrite[t];
    // Only a run of consecutive indices is written. A piece that is ready after a gap waits in the
    // map until the gap is filled.
    for (auto it = waiting.find(s.nextToWrite[t]); it != waiting.end();
         it = waiting.find(s.nextToWrite[t])) {
        if (Status written = s.files[t]->write(it->second.data(), it->second.size()); !written) {
            fail(written.failure().text, written.failure().errorNumber);
            return;
        }
        // The second argument is true for an initialisation section, the only kind of piece with
        // ms 0.
        if (t < m_feeds.size() && m_feeds[t])
            m_feeds[t]->take(it->second, s.tracks[t][s.nextToWrite[t]].ms == 0);
        s.bytesWritten += static_cast<std::int64_t>(it->second.size());
        s.trackBytes[t] += static_cast<std::int64_t>(it->second.size());
        if (t == 0)
            s.millisecondsWritten += s.tracks[t][s.nextToWrite[t]].ms;
        waiting.erase(it);
        ++s.nextToWrite[t];
    }
    // The file is flushed before its journal is replaced, so the journal never counts bytes the
    // file might lack. The journal is only written when the plan resumes and at least one piece
    // went in. A WriteJournal failure is ignored; the download goes on without it.
    if (!m_plan.resumeKey.empty() && s.nextToWrite[t] != before) {
        // The journal names only bytes the file holds: a crash from here
        // on loses no segment it counts.
        if (Status flushed = s.files[t]->flush(); !flushed) {
            fail(flushed.failure().text, flushed.failure().errorNumber);
            return;
        }
        (void)WriteJournal(m_plan.tracks[t].file,
                           {m_plan.resumeKey, s.identities[t], s.trackBytes[t],
                            static_cast<std::int64_t>(s.nextToWrite[t])});
    }
    // Counts are published even when nothing was written this time.
    setCount(s.bytesWritten, s.millisecondsWritten);
    announceCount();
}

void HlsDownloadWorker::takeFinished(std::uint64_t id, bool ok, const std::string& reason)
{
    Session& s = *m_session;
    // The Fetch is taken out of `active` before it is erased; the status and Content-Range are
    // read before the transfer is cancelled.
    std::unique_ptr<Fetch> transfer = std::move(s.active[id]);
    s.active.erase(id);
    const long status = s.driver.status(id);
    const std::optional<std::string> contentRange = s.driver.header(id, "Content-Range");
    s.driver.cancel(id);
    const std::size_t t = transfer->track;
    Piece& piece = s.tracks[t][transfer->piece];
    const std::int64_t first = (piece.range ? piece.range->offset : 0) + transfer->resumeAt;
    // A part was asked for: only a 206 that starts there is that part.
    const bool rangeOk = piece.range || transfer->resumeAt > 0
                             ? status == 206 && AnswerStartsAt(status, contentRange, first)
                             : status == 200;
    // When 300 bytes were held and the server answers 200, the answer starts again at byte 0. It
    // is not appended, so the piece never holds the same bytes twice.
    if (rangeOk)
        piece.data += transfer->body;
    // A ranged piece is whole only at exactly its declared length. A piece that is a whole file is
    // whole when the transfer ended well with a matching answer.
    const bool whole =
        ok && rangeOk &&
        (!piece.range || static_cast<std::int64_t>(piece.data.size()) == piece.range->length);
    if (whole) {
        // piece.data is cleared after the move, so the piece holds nothing once it is handed on.
        std::string data = std::move(piece.data);
        piece.data.clear();
        if (!piece.keyUrl.empty()) {
            std::optional<std::string> plain = DecryptSegment(data, s.keys[piece.keyUrl], piece.iv);
            if (!plain) {
                fail("a segment of the stream cannot be decrypted");
                return;
            }
            data = std::move(*plain);
        }
        // Stored under its index and written at once if it is the track's next piece; otherwise it
        // waits.
        s.ready[t][transfer->piece] = std::move(data);
        writeReady(t);
        return;
    }
    if (transfer->tooLarge) {
        fail("a segment of the stream is far larger than any segment");
        return;
    }
    // Taken up where it broke when the server serves ranges; else anew.
    if (!rangeOk || ok)
        piece.data.clear();
    // Bytes held so far are kept only when the answer matched and the transfer broke, so the next
    // attempt can ask for the rest. A mismatched answer, or a transfer that ended well but short,
    // starts again from nothing. The failure message gives the HTTP status when it is 400 or more,
    // "cut short" when the transfer ended well but incomplete, and otherwise the driver's reason.
    if (++piece.failures > kTransferRetries) {
        fail("a segment of the stream could not be had (" +
             (status >= 400 ? "HTTP " + std::to_string(status)
              : ok          ? std::string("cut short")
                            : reason) +
             ")");
        return;
    }
    s.again.emplace_back(t, transfer->piece);
}

} // namespace clipvane
