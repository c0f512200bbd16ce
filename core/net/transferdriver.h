#pragma once

#include "core/net/ranges.h"
#include "core/net/requestprofile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clipvane {

// Every transfer of the program runs on one of these: libcurl's multi
// interface on the thread that drives it, one transfer or many at once (a
// page, a stream, the segments of an HLS video). Each transfer is set up the
// one way the program asks (web protocols only, also after redirects; the
// time-outs; the share's cookies and name lookups; the trusted authorities),
// hands its body to its handler as it comes, and knows which response's
// headers are the final ones.
class TransferDriver
{
public:
    using Id = std::uint64_t;

    enum class Take
    {
        All,    // the bytes are taken
        Pause,  // not taken: the transfer waits until resume(), then offers them again
        Refuse, // not taken: the transfer ends as failed
    };
    using BodyHandler = std::function<Take(std::string_view bytes)>;

    struct Ended
    {
        Id id = 0;
        bool ok = false;
        std::string reason; // libcurl's words, when not ok
    };

    TransferDriver();
    ~TransferDriver();
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    // Starts a GET of `address` as `profile` asks (its user agent, header
    // lines and share), for `span` of it when given. Nothing for an address
    // that is no web address or a header line that would split in two.
    std::optional<Id> start(const std::string& address, const RequestProfile& profile,
                            BodyHandler body, const std::optional<ByteSpan>& span = std::nullopt);
    void resume(Id id);
    // Ends a transfer and forgets it; no word of it comes after.
    void cancel(Id id);

    // Moves every transfer on as far as it can go without waiting; the ones
    // that ended meanwhile. An ended transfer stays known (its status and
    // headers) until cancelled.
    std::vector<Ended> perform();
    // Waits until a transfer has something to do, at most `milliseconds`.
    void wait(int milliseconds);

    // The final response's headers have come (not a redirect's, not 1xx).
    bool headersDone(Id id) const;
    long status(Id id) const;
    std::optional<std::string> header(Id id, const std::string& name) const;
    // The address that gave the final response, after every redirect.
    std::string finalAddress(Id id) const;
    // What went wrong, for a transfer that ended without its answer.
    RequestFailure failure(Id id) const;
    std::size_t running() const;

    struct Transfer;

private:
    Transfer* find(Id id) const;

    void* m_multi = nullptr;
    std::map<Id, std::unique_ptr<Transfer>> m_transfers;
    Id m_lastId = 0;
};

} // namespace clipvane
