/*
 * Runs many GET transfers on one libcurl multi handle, moved on by the caller's loop: start sets
 * up an easy handle and adds it, then the caller alternates wait and perform, and perform reports
 * the transfers that ended. Body bytes pass through Transfer::onBody to the caller's handler,
 * which may take, pause (until resume) or refuse them; a job's RateLimit also pauses transfers,
 * which perform lets go on once the bucket has room, and wait keeps its sleep short for them.
 * Status, headers and failures are read per id, and cancel removes a transfer at any stage. The
 * test setters declared with the internet request live here too.
 */
#include "core/net/transferdriver.h"

#include "core/base/asciicase.h"
#include "core/net/internet.h"
#include "core/net/ratelimit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <curl/curl.h>
#include <mutex>

namespace clipvane {

namespace {

// Only the connection phase is bounded by this; it does not limit the body.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;
// Read once in start, so a new value affects only transfers started after it.
std::atomic<long> g_stallSeconds{kStallSeconds};
// A chain longer than this ends the transfer with a libcurl error.
constexpr long kMaxRedirects = 10;

std::mutex g_authorityMutex;
std::string g_authorityForTests; // guarded by g_authorityMutex

// A copy taken under the lock, so start works on a string no setter changes meanwhile.
std::string authorityForTests()
{
    std::lock_guard lock(g_authorityMutex);
    return g_authorityForTests;
}

// Redirects are limited to http and https in start, so a redirect elsewhere ends as
// CURLE_UNSUPPORTED_PROTOCOL here; failure() then tells that apart from a non-HTTP answer. Codes
// not listed give Other.
ConnectProblem ProblemOf(CURLcode result)
{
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

// CURLE_SSL_CONNECT_ERROR is deliberately absent: it is counted as SecureChannel, a TLS failure
// other than trust.
bool IsCertificateProblem(CURLcode result)
{
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
           result == CURLE_SSL_CERTPROBLEM || result == CURLE_SSL_ISSUER_ERROR ||
           result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

} // namespace

void SetStallTimeoutForTests(long seconds)
{
    // Zero or a negative value restores the 60 s default.
    g_stallSeconds = seconds > 0 ? seconds : kStallSeconds;
}

void SetCertificateAuthorityForTests(const std::string& pemFile)
{
    std::lock_guard lock(g_authorityMutex);
    g_authorityForTests = pemFile;
}

// libcurl holds a raw pointer to each Transfer as callback data; the unique_ptr in m_transfers
// keeps it at one address until it is erased.
struct TransferDriver::Transfer
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    BodyHandler body;
    std::shared_ptr<RequestShare> share; // kept while the transfer may use it
    std::shared_ptr<RateLimit> rate;     // the job's bound, if it has one
    bool heldByRate = false;             // paused until the bound has room
    // Zero-filled, so a first byte of 0 means libcurl wrote no message and curl_easy_strerror is
    // used instead.
    std::array<char, CURL_ERROR_SIZE + 1> errorText{};
    bool headersDone = false;
    bool locationSeen = false; // in the response whose headers are arriving
    std::string answeredAt;    // the address of the last response that began
    bool added = false;
    bool ended = false;
    CURLcode result = CURLE_OK;

    // The easy handle must already be out of the multi handle; cancel and the driver's destructor
    // remove it before erasing.
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }

    // A body byte also marks the headers done, so the final response counts as begun even if no
    // blank header line was seen.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->headersDone = true;
        // A paused write is offered again by libcurl after the pause ends, so no bytes are lost
        // while the bound is in debt.
        if (t->rate && t->rate->untilRoom().count() > 0) {
            // Over the job's bound: offered again once it has room.
            t->heldByRate = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        switch (t->body ? t->body(std::string_view(data, size * count)) : Take::All) {
        case Take::Pause:
            return CURL_WRITEFUNC_PAUSE;
        case Take::Refuse:
            // Returning a count other than the one delivered makes libcurl end the transfer with a
            // write error.
            return 0;
        case Take::All:
            break;
        }
        // Only bytes the handler took are counted; paused ones are counted when delivered again.
        if (t->rate)
            t->rate->take(size * count);
        return size * count;
    }

    // Gets every header line of every response, including redirects and 1xx answers, not only the
    // final one.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (StartsWithNoCase(line, "http/")) {
            t->locationSeen = false; // a new response begins
            char* at = nullptr;
            curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &at);
            // The effective address libcurl reports as this response begins, kept for failure() as
            // the last address that answered.
            t->answeredAt = at ? at : "";
        } else if (StartsWithNoCase(line, "location:")) {
            t->locationSeen = true;
        } else if (line == "\r\n" || line == "\n") {
            // The blank line ends one response's headers. A provisional
            // answer, or a redirect that libcurl goes on to follow, is not
            // the final one; the final one's headers are what the caller
            // asks about.
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            const bool provisional = code >= 100 && code < 200;
            const bool followed = t->locationSeen && (code == 301 || code == 302 || code == 303 ||
                                                      code == 307 || code == 308);
            // A 100 never counts, a 302 with Location is followed and does not count, a 302
            // without one is the final answer.
            if (!provisional && !followed)
                t->headersDone = true;
        }
        return size * count;
    }
};

TransferDriver::TransferDriver()
{
    // A function-local static runs curl_global_init once per process however many drivers exist.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
    // If this fails m_multi stays null and start refuses every address.
    m_multi = curl_multi_init();
}

TransferDriver::~TransferDriver()
{
    // Each easy handle leaves the multi handle before its Transfer frees it, and the multi handle
    // goes last.
    for (auto& [id, transfer] : m_transfers)
        if (transfer->added)
            curl_multi_remove_handle(static_cast<CURLM*>(m_multi), transfer->easy);
    m_transfers.clear();
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

// Null for an id never given or already cancelled; every query treats that as no answer.
TransferDriver::Transfer* TransferDriver::find(Id id) const
{
    const auto it = m_transfers.find(id);
    return it == m_transfers.end() ? nullptr : it->second.get();
}

std::optional<TransferDriver::Id> TransferDriver::start(const std::string& address,
                                                        const RequestProfile& profile,
                                                        BodyHandler body,
                                                        const std::optional<ByteSpan>& span)
{
    // A NUL inside would cut the address short once passed through c_str.
    if (!m_multi || !IsWebAddress(address) || address.find('\0') != std::string::npos)
        return std::nullopt;
    auto t = std::make_unique<Transfer>();
    // From here every early return destroys t, which frees the easy handle and the headers built
    // so far.
    t->easy = curl_easy_init();
    if (!t->easy)
        return std::nullopt;
    t->body = std::move(body);
    // Holding the share keeps its libcurl share alive while this easy handle uses it; without one
    // the process-wide share is used.
    t->share = profile.share;
    t->rate = profile.rate;
    RequestShare& share = profile.share ? *profile.share : RequestShare::processWide();
    CURL* easy = t->easy;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText.data());
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share.handle()));
    if (const std::string authority = authorityForTests(); !authority.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, authority.c_str());
    if (curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) != CURLE_OK)
        return std::nullopt;
    // Both the first address and every redirect are held to http and https.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // TLS 1.2 at least, asked for by name: Windows 7's Schannel offers it
    // only when asked, and nothing older is safe.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, profile.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Less than 1 byte a second averaged over the stall time ends the transfer as timed out.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, g_stallSeconds.load());
    // An empty file name turns on the cookie engine without reading a file; cookies live in the
    // attached share.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run off the
    // main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer, larger deliveries
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());

    // libcurl sends "Accept: */*" of its own accord; the request carries
    // exactly the header lines it was given, or none.
    std::vector<std::string> lines = profile.headers;
    if (span)
        lines.push_back(RangeHeader(*span));
    // "Accept:" with no value removes the header libcurl would add.
    if (lines.empty())
        t->headers = curl_slist_append(nullptr, "Accept:");
    for (const std::string& line : lines) {
        // One header a line: a line break inside would start a header of its own.
        if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos)
            return std::nullopt;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK)
        return std::nullopt;
    t->added = true;
    // Ids start at 1 and are never reused, so a stale id finds nothing rather than another
    // transfer.
    const Id id = ++m_lastId;
    m_transfers.emplace(id, std::move(t));
    return id;
}

void TransferDriver::resume(Id id)
{
    // Ends a pause the handler asked for; nothing happens for an ended or unknown id.
    if (Transfer* t = find(id); t && !t->ended)
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
}

void TransferDriver::cancel(Id id)
{
    const auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    // No Ended report is produced for a cancelled transfer.
    if (it->second->added)
        curl_multi_remove_handle(static_cast<CURLM*>(m_multi), it->second->easy);
    m_transfers.erase(it);
}

std::vector<TransferDriver::Ended> TransferDriver::perform()
{
    // The ones the bound held go on where it has room again.
    for (auto& [id, t] : m_transfers) {
        // Done before curl_multi_perform, so a resumed transfer can deliver its held bytes in this
        // same call.
        if (t->heldByRate && !t->ended && t->rate->untilRoom().count() == 0) {
            t->heldByRate = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }
    std::vector<Ended> ended;
    int running = 0;
    if (curl_multi_perform(static_cast<CURLM*>(m_multi), &running) != CURLM_OK) {
        // The driver itself broke: every transfer still going has failed.
        for (auto& [id, t] : m_transfers) {
            if (t->ended)
                continue;
            t->ended = true;
            // The stored result lets failure() describe these transfers like any other.
            t->result = CURLE_FAILED_INIT;
            ended.push_back({id, false, "the transfers could not go on"});
        }
        return ended;
    }
    int queued = 0;
    // Drains every queued message; each finished handle is matched to its transfer by a linear
    // search.
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (auto& [id, t] : m_transfers) {
            if (t->easy != message->easy_handle)
                continue;
            t->ended = true;
            t->result = message->data.result;
            const bool ok = t->result == CURLE_OK;
            // libcurl's own message for this transfer is preferred over the generic text of its
            // code.
            ended.push_back({id, ok,
                             ok                     ? std::string()
                             : t->errorText[0] != 0 ? std::string(t->errorText.data())
                                                    : std::string(curl_easy_strerror(t->result))});
            break;
        }
    }
    return ended;
}

void TransferDriver::wait(int milliseconds)
{
    // A transfer held by its bound has no socket to wake us: the wait ends
    // when the bound has room.
    for (const auto& [id, t] : m_transfers)
        if (t->heldByRate && !t->ended)
            milliseconds =
                std::min<int>(milliseconds, static_cast<int>(std::min<std::int64_t>(
                                                t->rate->untilRoom().count(), milliseconds)));
    // With wait(500) and a held transfer whose bucket needs 120 ms, the poll lasts 120 ms; if the
    // bucket has room already, no poll happens and perform resumes it at once.
    if (milliseconds > 0)
        curl_multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0, milliseconds, nullptr);
}

bool TransferDriver::headersDone(Id id) const
{
    const Transfer* t = find(id);
    // True once the final response's headers ended or a body byte came.
    return t && t->headersDone;
}

long TransferDriver::status(Id id) const
{
    long code = 0;
    if (const Transfer* t = find(id))
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    // 0 for an unknown id or while no response has come.
    return code;
}

std::optional<std::string> TransferDriver::header(Id id, const std::string& name) const
{
    const Transfer* t = find(id);
    curl_header* found = nullptr;
    // Request -1 is the last request, the final response after redirects; index 0 takes the first
    // of repeated headers.
    if (!t || curl_easy_header(t->easy, name.c_str(), 0, CURLH_HEADER, -1, &found) != CURLHE_OK ||
        !found)
        return std::nullopt;
    // A header present with no value gives an empty string, not nothing.
    return std::string(found->value ? found->value : "");
}

std::string TransferDriver::finalAddress(Id id) const
{
    char* address = nullptr;
    if (const Transfer* t = find(id))
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &address);
    return address ? address : "";
}

RequestFailure TransferDriver::failure(Id id) const
{
    RequestFailure failure;
    const Transfer* t = find(id);
    // An unknown id gives an empty failure with problem Other.
    if (!t)
        return failure;
    failure.reason = t->errorText[0] ? t->errorText.data() : curl_easy_strerror(t->result);
    failure.certificate = IsCertificateProblem(t->result);
    failure.problem = ProblemOf(t->result);
    failure.address = finalAddress(id);
    failure.answeredAt = t->answeredAt;
    // An answer of another age of HTTP is reported the same way as a scheme
    // libcurl may not follow; only the latter has left the web.
    if (failure.problem == ConnectProblem::RefusedScheme && IsWebAddress(failure.address))
        failure.problem = ConnectProblem::NoHttpAnswer;
    return failure;
}

std::size_t TransferDriver::running() const
{
    std::size_t count = 0;
    for (const auto& [id, t] : m_transfers)
        count += !t->ended;
    return count;
}

} // namespace clipvane
