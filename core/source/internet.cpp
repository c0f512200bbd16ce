/*
 * Fetches http and https addresses with libcurl, driving one easy handle through its own multi
 * handle so that a caller can pull a body piece by piece on its own thread. RequestShare wraps a
 * libcurl share of cookies and DNS, with one mutex per lock kind; a request uses the process-wide
 * share unless its options bring one. SetUpTransfer sets the options every transfer needs
 * (schemes, redirects, timeouts, user agent, share). InternetRequest::open adds the callbacks and
 * headers, then runs the transfer until the final response's headers have arrived, or reports why
 * it could not. After that, read and readSome run it further until enough body is buffered, and
 * onBody pauses libcurl while a read-ahead limit of unread bytes is held.
 */
#include "core/source/internet.h"

#include "core/base/asciicase.h"

#include <algorithm>
#include <array>
#include <atomic>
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
// Seconds libcurl allows for making a connection.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;
// Atomic so that a test can change it while other threads set up transfers; it is read once in
// SetUpTransfer, so only transfers set up afterwards see a new value.
std::atomic<long> g_stallSeconds{kStallSeconds};
constexpr long kMaxRedirects = 10;

std::mutex g_authorityMutex;
std::string g_authorityForTests; // guarded by g_authorityMutex

// Returns a copy taken under the lock, so the caller can use it after the lock is released.
std::string authorityForTests()
{
    std::lock_guard lock(g_authorityMutex);
    return g_authorityForTests;
}

// A passed deadline wins over libcurl's result: runUntil ends the transfer itself, so the result
// then stays CURLE_OK and would otherwise map to Other.
ConnectProblem ProblemOf(CURLcode result, bool pastDeadline)
{
    if (pastDeadline)
        return ConnectProblem::TimedOut;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return ConnectProblem::NameNotFound;
    case CURLE_COULDNT_CONNECT:
        return ConnectProblem::Refused;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ConnectProblem::RefusedScheme;
    case CURLE_SSL_CONNECT_ERROR:
        return ConnectProblem::SecureChannel;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ConnectProblem::NoHttpAnswer;
    case CURLE_OPERATION_TIMEDOUT:
        return ConnectProblem::TimedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return ConnectProblem::Reset;
    default:
        return ConnectProblem::Other;
    }
}

} // namespace

// One mutex for each kind of shared data. The access mode is ignored, so shared and exclusive
// locks both take the mutex exclusively. index maps any kind at or beyond CURL_LOCK_DATA_LAST to
// mutex 0, so a lock and its unlock always reach the same mutex.
struct RequestShare::Locks
{
    static constexpr std::size_t kCount = CURL_LOCK_DATA_LAST;
    std::array<std::mutex, kCount> mutexes;

    static std::size_t index(curl_lock_data data)
    {
        const auto i = static_cast<std::size_t>(data);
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
    // The function-local static makes curl_global_init run once per process, before the first
    // share is made; its result is not looked at.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Locks::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Locks::unlock);
    // The share calls back with m_locks as userdata, so m_locks must outlive the share.
    curl_share_setopt(share, CURLSHOPT_USERDATA, m_locks.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    m_share = share;
}

RequestShare::~RequestShare()
{
    // This runs before the members are destroyed, so the share is gone before m_locks, which its
    // lock callbacks use.
    curl_share_cleanup(static_cast<CURLSH*>(m_share));
}

RequestShare& RequestShare::processWide()
{
    // Made on first use and kept until the program exits.
    static RequestShare share;
    return share;
}

void* RequestShare::handle() const
{
    return m_share;
}

// Reads the share's cookies through a temporary easy handle that is attached to the share, with
// the in-memory cookie engine switched on; each line is one cookie in libcurl's cookie-list form.
// Returns an empty list when no handle can be made or the list cannot be read.
std::vector<std::string> RequestShare::cookieLines()
{
    std::vector<std::string> lines;
    CURL* easy = curl_easy_init();
    if (!easy)
        return lines;
    curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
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

// Hands each line to the share's cookie engine through a temporary easy handle; lines are not
// checked here, and nothing is done when no handle can be made.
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

// An empty path restores libcurl's default authorities, because SetUpTransfer sets CAINFO only
// when the path is non-empty.
void SetCertificateAuthorityForTests(const std::string& pemFile)
{
    std::lock_guard lock(g_authorityMutex);
    g_authorityForTests = pemFile;
}

bool SetUpTransfer(void* handle, const std::string& address, const std::string& userAgent,
                   RequestShare& share)
{
    // An embedded NUL would cut the address short once it is passed on as a C string; the handle
    // is left untouched in this case.
    if (!IsWebAddress(address) || address.find('\0') != std::string::npos)
        return false;
    CURL* easy = handle;
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share.handle()));
    if (const std::string authority = authorityForTests(); !authority.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, authority.c_str());
    if (curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) != CURLE_OK)
        return false;
    // Both the first request and every redirect are limited to http and https, so a Location
    // pointing at another scheme ends the transfer with CURLE_UNSUPPORTED_PROTOCOL, which open
    // then reports.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // With a limit of one byte a second, a transfer that receives nothing for g_stallSeconds ends
    // with CURLE_OPERATION_TIMEDOUT, which ProblemOf reports as TimedOut.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, g_stallSeconds.load());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer, larger deliveries
    return true;
}

void SetStallTimeoutForTests(long seconds)
{
    // Zero or a negative value restores the default of 60 seconds.
    g_stallSeconds = seconds > 0 ? seconds : kStallSeconds;
}

bool IsWebAddress(const std::string& address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

// One transfer's state. Unread body bytes are buffer[bufferStart, buffer.size()); headersDone
// becomes true with the final response's blank header line or with the first body byte, whichever
// comes first.
struct InternetRequest::State
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    // Can hold more than kReadAhead by up to one delivery, since onBody checks the limit before it
    // appends.
    std::string buffer; // body bytes received and not yet read
    std::size_t bufferStart = 0;
    bool headersDone = false;
    bool finished = false;
    bool failed = false;
    bool paused = false;
    bool locationSeen = false; // in the response whose headers are arriving
    std::string answeredAt;    // the address of the last response that began
    const StopFlag* stop = nullptr;
    // Absent when the request set no deadline.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Set only when the request's own deadline passes, not by libcurl's timeouts.
    bool timedOut = false;
    CURLcode result = CURLE_OK;
    // Filled by libcurl through CURLOPT_ERRORBUFFER; zero-initialised, so an empty first byte
    // means libcurl wrote nothing.
    std::array<char, CURL_ERROR_SIZE + 1> errorText{};
    std::shared_ptr<RequestShare> share; // kept while the transfer may use it

    ~State()
    {
        // The easy handle is taken out of the multi handle before either is cleaned up, and the
        // header list is freed only after the easy handle that refers to it.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headers)
            curl_slist_free_all(headers);
    }

    std::size_t buffered() const { return buffer.size() - bufferStart; }

    // Runs the transfer until `done()` holds or the transfer has ended.
    template <class Done> void runUntil(Done done)
    {
        while (!finished && !done()) {
            // A stop flag of 1 ends the transfer as failed without a libcurl result, so result
            // stays CURLE_OK.
            if (stop && stop->load() == 1) {
                finished = failed = true;
                break;
            }
            if (deadline && std::chrono::steady_clock::now() >= *deadline) {
                finished = failed = timedOut = true;
                break;
            }
            // onBody paused the transfer while kReadAhead bytes were unread; it resumes once the
            // reader has taken some.
            if (paused && buffered() < kReadAhead) {
                paused = false;
                curl_easy_pause(easy, CURLPAUSE_CONT);
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                finished = failed = true;
                break;
            }
            int queued = 0;
            // Drains every queued message; only CURLMSG_DONE, for the single easy handle, ends the
            // transfer and gives its result.
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    finished = true;
                    result = message->data.result;
                    failed = result != CURLE_OK;
                }
            }
            // Looks at the condition again, so data that just arrived is handed over without
            // waiting in poll.
            if (finished || done())
                break;
            if (paused)
                continue;
            // A stop and the deadline are looked at this often while nothing
            // arrives.
            curl_multi_poll(multi, nullptr, 0, stop || deadline ? 100 : 1000, nullptr);
        }
    }

    // Any body byte means the headers are done, which also covers responses whose blank header
    // line did not mark them final. With kReadAhead bytes unread it returns CURL_WRITEFUNC_PAUSE,
    // so libcurl keeps this chunk and delivers it again after runUntil resumes. When everything
    // has been read, the buffer is emptied so its memory is reused from the start.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        state->headersDone = true;
        if (state->buffered() >= kReadAhead) {
            state->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (state->bufferStart > 0 && state->bufferStart == state->buffer.size()) {
            state->buffer.clear();
            state->bufferStart = 0;
        }
        state->buffer.append(data, size * count);
        return size * count;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        const std::string_view line(data, size * count);
        // A status line starts a new response: a redirect hop, a provisional answer or the final
        // one. The address recorded is the one that answered it.
        if (StartsWithNoCase(line, "http/")) {
            state->locationSeen = false; // a new response begins
            char* at = nullptr;
            curl_easy_getinfo(state->easy, CURLINFO_EFFECTIVE_URL, &at);
            state->answeredAt = at ? at : "";
        } else if (StartsWithNoCase(line, "location:")) {
            state->locationSeen = true;
        } else if (line == "\r\n" || line == "\n") {
            // The blank line ends one response's headers. A provisional
            // answer, or a redirect that libcurl goes on to follow, is not
            // the final one; the final one's headers are what the caller
            // asks about.
            long code = 0;
            curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
            // For example, 100 Continue is provisional; a 302 with a Location is followed, because
            // FOLLOWLOCATION is on; a 302 without one is final, as is a 200.
            const bool provisional = code >= 100 && code < 200;
            const bool followed =
                state->locationSeen &&
                (code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
            if (!provisional && !followed)
                state->headersDone = true;
        }
        // Returning the full count accepts the line; any other value would make libcurl abort the
        // transfer.
        return size * count;
    }
};

InternetRequest::InternetRequest(std::unique_ptr<State> state) : m_state(std::move(state)) {}

InternetRequest::~InternetRequest() = default;

// An empty string means no extra headers, so libcurl's own Accept is removed as well.
std::unique_ptr<InternetRequest> InternetRequest::open(const InternetSession& session,
                                                       const std::string& address,
                                                       const std::string& extraHeaders)
{
    RequestOptions options;
    if (!extraHeaders.empty())
        options.headers.push_back(extraHeaders);
    return open(session, address, options);
}

// Returns null for an address that is not http or https, a setup failure, a header containing a
// line break or NUL, or a transfer that ends before its final headers; options.failure is filled
// only in that last case.
std::unique_ptr<InternetRequest> InternetRequest::open(const InternetSession& session,
                                                       const std::string& address,
                                                       const RequestOptions& options)
{
    if (!IsWebAddress(address) || address.find('\0') != std::string::npos)
        return nullptr;

    auto state = std::make_unique<State>();
    // The request keeps the caller's share, which may be null, so that the share outlives the easy
    // handle attached to it; the process-wide share lasts until exit.
    state->share = options.share;
    RequestShare& share = options.share ? *options.share : RequestShare::processWide();
    state->easy = curl_easy_init();
    state->multi = curl_multi_init();
    if (!state->easy || !state->multi)
        return nullptr;

    CURL* easy = state->easy;
    // Set before SetUpTransfer so that any text libcurl writes about this transfer reaches
    // errorText.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->errorText.data());
    if (!SetUpTransfer(easy, address, session.userAgent(), share))
        return nullptr;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state.get());

    // libcurl sends "Accept: */*" of its own accord; the request carries
    // exactly the extra headers it was given, or none.
    if (options.headers.empty())
        state->headers = curl_slist_append(nullptr, "Accept:");
    for (const std::string& header : options.headers) {
        // One header a line: a line break inside would start a header of its own.
        if (header.find_first_of("\r\n") != std::string::npos ||
            header.find('\0') != std::string::npos)
            return nullptr;
        state->headers = curl_slist_append(state->headers, header.c_str());
    }
    // libcurl uses the list without copying it, so State keeps it and frees it in its destructor.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state->headers);
    state->stop = options.stop;
    // The deadline counts from here and covers connecting, headers and every later read; zero or
    // less means no deadline.
    if (options.deadlineSeconds > 0)
        state->deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(options.deadlineSeconds);

    if (curl_multi_add_handle(state->multi, easy) != CURLM_OK)
        return nullptr;

    State* s = state.get();
    // Blocks until the final response's headers have arrived, the transfer ends, or a stop or the
    // deadline cuts it short.
    s->runUntil([s] { return s->headersDone; });
    if (!s->headersDone) {
        if (options.failure) {
            options.failure->reason =
                s->errorText[0] ? s->errorText.data() : curl_easy_strerror(s->result);
            options.failure->certificate =
                s->result == CURLE_PEER_FAILED_VERIFICATION ||
                s->result == CURLE_SSL_CACERT_BADFILE || s->result == CURLE_SSL_CERTPROBLEM ||
                s->result == CURLE_SSL_ISSUER_ERROR || s->result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
            options.failure->problem = ProblemOf(s->result, s->timedOut);
            char* last = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last);
            // Where the transfer ended after redirects, or the address asked for when libcurl
            // gives none.
            options.failure->address = last ? last : address;
            options.failure->answeredAt = s->answeredAt;
            // An answer of another age of HTTP is reported the same way as
            // a scheme libcurl may not follow; only the latter has left the web.
            if (options.failure->problem == ConnectProblem::RefusedScheme &&
                IsWebAddress(options.failure->address))
                options.failure->problem = ConnectProblem::NoHttpAnswer;
        }
        return nullptr;
    }
    return std::unique_ptr<InternetRequest>(new InternetRequest(std::move(state)));
}

// Blocks until size bytes are buffered or the transfer ends, so a short count comes only at the
// end, on failure, on a stop or at the deadline; 0 then means nothing more will come.
std::size_t InternetRequest::read(char* buffer, std::size_t size)
{
    State* s = m_state.get();
    if (size == 0)
        return 0;
    s->runUntil([s, size] { return s->buffered() >= size; });
    return take(buffer, size);
}

// Returns as soon as any byte is buffered, up to size.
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
    // Copies from the front of the unread bytes; 0 when none are buffered.
    const std::size_t count = std::min(size, s->buffered());
    if (count == 0)
        return 0;
    s->buffer.copy(buffer, count, s->bufferStart);
    s->bufferStart += count;
    // Once the consumed prefix reaches kReadAhead it is erased, so the buffer does not grow while
    // onBody keeps appending behind a reader that never drains it fully.
    if (s->bufferStart >= kReadAhead) {
        s->buffer.erase(0, s->bufferStart);
        s->bufferStart = 0;
    }
    return count;
}

std::string InternetRequest::finalAddress() const
{
    char* address = nullptr;
    // The address after redirects; empty when libcurl gives none.
    curl_easy_getinfo(m_state->easy, CURLINFO_EFFECTIVE_URL, &address);
    return address ? address : "";
}

long InternetRequest::statusCode() const
{
    long code = 0;
    // The code of the last response received; 0 when none arrived.
    curl_easy_getinfo(m_state->easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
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
    curl_header* header = nullptr;
    // Looks in the last request's response, so after redirects it is the final response's headers;
    // index 0 takes the first of repeated headers, and CURLH_HEADER leaves out trailers.
    if (curl_easy_header(m_state->easy, name.c_str(), 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
        !header)
        return std::nullopt;
    return std::string(header->value ? header->value : "");
}

} // namespace clipvane
