#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The records every request of the program is described by, for the
// request reader and the transfer driver alike.
namespace clipvane {

class RateLimit;

// Set to 1 by whoever wants the requests that watch it to end at once,
// whatever they wait for; read by the thread that runs them.
using StopFlag = std::atomic<std::uint8_t>;

// Cookies and name lookups that requests share, as the tabs of a browser
// share them. The service's requests share the one of the process, as a
// desktop internet client did; each job on today's web has one of its own.
class RequestShare
{
public:
    RequestShare();
    ~RequestShare();
    RequestShare(const RequestShare&) = delete;
    RequestShare& operator=(const RequestShare&) = delete;

    static RequestShare& processWide();

    // The cookies it holds, in the Netscape cookie-file form, and more of them.
    std::vector<std::string> cookieLines();
    void addCookieLines(const std::vector<std::string>& lines);

    void* handle() const; // libcurl's share, for the requests

private:
    struct Locks;
    std::unique_ptr<Locks> m_locks;
    void* m_share = nullptr;
};

// What stood between a request and its answer, as far as the client can tell.
enum class ConnectProblem
{
    Other,
    NameNotFound,  // the host name does not resolve
    Refused,       // nothing listens there
    RefusedScheme, // a redirect to an address that is no web address
    SecureChannel, // TLS failed for another reason than the certificate
    NoHttpAnswer,  // something answered, but not HTTP (a TLS port asked in plain HTTP)
    TimedOut,      // no answer in time: what a firewall that drops looks like
    Reset,         // the connection was reset: what a firewall that cuts looks like
};

// Why a request could not be opened.
struct RequestFailure
{
    std::string reason;       // libcurl's words
    bool certificate = false; // the server's certificate was not trusted
    ConnectProblem problem = ConnectProblem::Other;
    // The address whose request failed: after a redirect, where it led.
    std::string address;
    // The last address that answered (with the redirect that failed); empty
    // when none did.
    std::string answeredAt;
};

// One request as the program makes it: who asks, with which header lines,
// whose cookies, how long it may take and what ends it.
struct RequestProfile
{
    std::string userAgent{};
    // Header lines without their terminators, in this order. With none, the
    // request carries no Accept header at all.
    std::vector<std::string> headers{};
    // Whose cookies it sends and keeps; null: the process's.
    std::shared_ptr<RequestShare> share{};
    // When set and 1, the request ends at once as failed, whatever it is
    // waiting for (the connection, the headers, the body).
    const StopFlag* stop = nullptr;
    // When above 0, the whole request (connection, headers and body) ends
    // as failed and timed out after this many seconds, however steadily
    // bytes come.
    long deadlineSeconds = 0;
    // When set, what went wrong when the request could not be opened.
    RequestFailure* failure = nullptr;
    // When set, the bound the request shares with the job's others.
    std::shared_ptr<RateLimit> rate{};
};

} // namespace clipvane
