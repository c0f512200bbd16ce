#pragma once

#include "core/net/ranges.h"
#include "core/net/requestprofile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipvane {

// One GET request, read the way a desktop internet client reads: opening
// sends the request and waits for the final response headers, after every
// redirect; reads then deliver body bytes on demand until a read delivers 0.
// The status code is not looked at here. Only http and https addresses are
// opened, and a redirect to anything else fails the request.
class InternetRequest
{
public:
    // Null when the address cannot be opened: a malformed or non-web address,
    // a name that does not resolve, a refused connection, no response.
    // `span`: only that part of the resource is asked for.
    static std::unique_ptr<InternetRequest> open(const std::string& address,
                                                 const RequestProfile& profile,
                                                 const std::optional<ByteSpan>& span = {});
    ~InternetRequest();
    InternetRequest(const InternetRequest&) = delete;
    InternetRequest& operator=(const InternetRequest&) = delete;

    // Waits until `size` bytes have arrived or the body has ended, and copies
    // what there is. 0 at the end of the body and after a failure.
    std::size_t read(char* buffer, std::size_t size);
    // Waits until some bytes have arrived or the body has ended, and copies
    // up to `size` of them: a slow server's bytes are counted as they come.
    std::size_t readSome(char* buffer, std::size_t size);

    // The value of a response header of the final response, as the server
    // wrote it; nothing when the header is absent.
    std::optional<std::string> header(const std::string& name) const;

    // The final response's status code.
    long statusCode() const;
    // The address that gave the final response, after every redirect.
    std::string finalAddress() const;
    // Once a read has delivered 0: whether the body ended by an error (a
    // broken connection, a stall, a stop) rather than at its end.
    bool failed() const;
    // Whether it was the deadline that ended it.
    bool timedOut() const;

    struct State;

private:
    explicit InternetRequest(std::unique_ptr<State> state);
    std::size_t take(char* buffer, std::size_t size);
    std::unique_ptr<State> m_state;
};

// True for an address that names the http or https scheme, in any case.
bool IsWebAddress(const std::string& address);

// A transfer that receives nothing for this long ends as failed (60 s).
// Tests shorten it; 0 restores the default.
void SetStallTimeoutForTests(long seconds);

// Tests trust the certificate authority of this file (a PEM) instead of the
// system's; an empty path restores the system's. Nothing else sets it.
void SetCertificateAuthorityForTests(const std::string& pemFile);

} // namespace clipvane
