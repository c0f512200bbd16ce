/*
 * Wraps libcurl for the program's web requests. RequestShare keeps one process-wide share of
 * cookies and DNS answers, with a mutex for each kind of shared data, and can read its cookies out
 * as lines or add lines to it. InternetRequest drives one transfer through a TransferDriver on the
 * calling thread. open runs the transfer until the headers are in, and read and readSome run it
 * again until enough body bytes are buffered. The buffer pauses the transfer at the read-ahead
 * limit and resumes it once the reader has taken bytes.
 */
#include "core/net/internet.h"

#include "core/base/asciicase.h"
#include "core/net/transferdriver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <curl/curl.h>
#include <mutex>
#include <optional>
#include <string_view>

namespace clipvane {

namespace {

// A body is buffered only this far ahead of the reader; beyond it the
// transfer pauses until the reader catches up.
constexpr std::size_t kReadAhead = std::size_t{1024} * 1024;

} // namespace

struct RequestShare::Locks
{
    static constexpr std::size_t kCount = CURL_LOCK_DATA_LAST;
    std::array<std::mutex, kCount> mutexes;

    static std::size_t index(curl_lock_data data)
    {
        const auto i = static_cast<std::size_t>(data);
        // A kind beyond the table shares the first mutex instead of indexing past the array.
        return i < kCount ? i : 0;
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Locks*>(self)->mutexes[index(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Locks*>(self)->mutexes[index(data)].unlock();
    }
};

RequestShare::RequestShare() : m_locks(std::make_unique<Locks>())
{
    // As a function-local static, curl_global_init runs once, when the first share is built,
    // before any share handle exists.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Locks::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Locks::unlock);
    // The callbacks get the Locks object back through this pointer. m_locks is a member, so it is
    // still alive while the destructor body frees the share.
    curl_share_setopt(share, CURLSHOPT_USERDATA, m_locks.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    m_share = share;
}

RequestShare::~RequestShare()
{
    curl_share_cleanup(static_cast<CURLSH*>(m_share));
}

RequestShare& RequestShare::processWide()
{
    static RequestShare share;
    return share;
}

void* RequestShare::handle() const
{
    return m_share;
}

std::vector<std::string> RequestShare::cookieLines()
{
    std::vector<std::string> lines;
    CURL* easy = curl_easy_init();
    if (!easy)
        return lines;
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    // An empty cookie file turns on the cookie engine without reading any file, so COOKIELIST can
    // reach the shared store.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        for (curl_slist* c = cookies; c; c = c->next)
            lines.emplace_back(c->data);
        curl_slist_free_all(cookies);
    }
    curl_easy_cleanup(easy);
    return lines;
}

void RequestShare::addCookieLines(const std::vector<std::string>& lines)
{
    CURL* easy = curl_easy_init();
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    for (const std::string& line : lines)
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    curl_easy_cleanup(easy);
}

bool IsWebAddress(const std::string& address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

struct InternetRequest::State
{
    TransferDriver driver;
    TransferDriver::Id id = 0;
    std::string buffer; // body bytes received and not yet read
    // Bytes before bufferStart have been read already. They stay until the buffer is emptied or
    // compacted.
    std::size_t bufferStart = 0;
    bool finished = false;
    bool failed = false;
    bool paused = false;
    const StopFlag* stop = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool timedOut = false;

    std::size_t buffered() const { return buffer.size() - bufferStart; }

    TransferDriver::Take take(std::string_view bytes)
    {
        // With a full read-ahead unread, these bytes are not appended, and the transfer is asked
        // to pause.
        if (buffered() >= kReadAhead) {
            paused = true;
            return TransferDriver::Take::Pause;
        }
        // Once everything has been read, the buffer starts again from zero instead of growing.
        if (bufferStart > 0 && bufferStart == buffer.size()) {
            buffer.clear();
            bufferStart = 0;
        }
        buffer.append(bytes);
        return TransferDriver::Take::All;
    }

    // Runs the transfer until `done()` holds or the transfer has ended.
    template <class Done> void runUntil(Done done)
    {
        // Each round does three things in order. It checks the stop flag and the deadline, either
        // of which ends the transfer as failed, and the deadline also as timed out. It resumes a
        // paused transfer once the buffer is below the limit. It then lets the driver perform,
        // marking the transfer finished when it ends.
        while (!finished && !done()) {
            if (stop && stop->load() == 1) {
                finished = failed = true;
                break;
            }
            if (deadline && std::chrono::steady_clock::now() >= *deadline) {
                finished = failed = timedOut = true;
                break;
            }
            if (paused && buffered() < kReadAhead) {
                paused = false;
                driver.resume(id);
            }
            for (const TransferDriver::Ended& end : driver.perform()) {
                finished = true;
                failed = !end.ok;
            }
            if (finished || done())
                break;
            if (paused)
                continue;
            // A stop and the deadline are looked at this often while nothing
            // arrives.
            driver.wait(stop || deadline ? 100 : 1000);
        }
    }
};

InternetRequest::InternetRequest(std::unique_ptr<State> state) : m_state(std::move(state)) {}

InternetRequest::~InternetRequest() = default;

std::unique_ptr<InternetRequest> InternetRequest::open(const std::string& address,
                                                       const RequestProfile& profile,
                                                       const std::optional<ByteSpan>& span)
{
    auto state = std::make_unique<State>();
    State* s = state.get();
    const std::optional<TransferDriver::Id> id = s->driver.start(
        address, profile, [s](std::string_view bytes) { return s->take(bytes); }, span);
    if (!id)
        return nullptr;
    s->id = *id;
    s->stop = profile.stop;
    // The deadline counts from open, so it covers the headers and every later read. A value of
    // zero or less sets none.
    if (profile.deadlineSeconds > 0)
        s->deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(profile.deadlineSeconds);

    s->runUntil([s] { return s->driver.headersDone(s->id); });
    // A timeout found by the loop overrides whatever problem the driver recorded.
    if (!s->driver.headersDone(s->id)) {
        if (profile.failure) {
            *profile.failure = s->driver.failure(s->id);
            if (s->timedOut)
                profile.failure->problem = ConnectProblem::TimedOut;
        }
        return nullptr;
    }
    return std::unique_ptr<InternetRequest>(new InternetRequest(std::move(state)));
}

std::size_t InternetRequest::read(char* buffer, std::size_t size)
{
    State* s = m_state.get();
    if (size == 0)
        return 0;
    // This waits for the whole size or the transfer's end, so a shorter count means the body ran
    // out or failed. readSome returns as soon as any byte is buffered.
    s->runUntil([s, size] { return s->buffered() >= size; });
    return take(buffer, size);
}

std::size_t InternetRequest::readSome(char* buffer, std::size_t size)
{
    State* s = m_state.get();
    if (size == 0)
        return 0;
    s->runUntil([s] { return s->buffered() > 0; });
    return take(buffer, size);
}

std::size_t InternetRequest::take(char* buffer, std::size_t size)
{
    State* s = m_state.get();
    const std::size_t count = std::min(size, s->buffered());
    if (count == 0)
        return 0;
    s->buffer.copy(buffer, count, s->bufferStart);
    s->bufferStart += count;
    // Example: after 1 MiB has been read, that prefix is erased so consumed bytes are not kept.
    if (s->bufferStart >= kReadAhead) {
        s->buffer.erase(0, s->bufferStart);
        s->bufferStart = 0;
    }
    return count;
}

std::string InternetRequest::finalAddress() const
{
    return m_state->driver.finalAddress(m_state->id);
}

long InternetRequest::statusCode() const
{
    return m_state->driver.status(m_state->id);
}

bool InternetRequest::failed() const
{
    return m_state->failed;
}

bool InternetRequest::timedOut() const
{
    return m_state->timedOut;
}

std::optional<std::string> InternetRequest::header(const std::string& name) const
{
    return m_state->driver.header(m_state->id, name);
}

} // namespace clipvane
