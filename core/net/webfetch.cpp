/*
 * Runs the blocking requests of a job's resolution phase over InternetRequest and builds the
 * request profiles they are sent with. Document reads pass through documentRequest, which adds the
 * stop flag and the current deadline. They then read in kReadChunkBytes pieces against the
 * kMaxDocumentBytes cap, and FetchDocument also checks the first bytes with IsMediaType and
 * StartsLikeMedia so it can stop early on media. The deadline is one process-wide value that tests
 * may change between calls. The message helpers turn a RequestFailure into text for the user, or
 * into nothing.
 */
#include "core/net/webfetch.h"

#include "core/base/strtoint.h"
#include "core/net/internet.h"
#include "core/net/weburl.h"
#include "platform/browseridentity.h"

#include <array>
#include <atomic>
#include <limits>
#include <string_view>

namespace clipvane {

namespace {

// Atomic so a test may change the deadline while another thread builds a request profile.
std::atomic<long> g_deadlineSeconds{kDocumentDeadlineSeconds};

// A document's request: bounded by the document deadline, ended by `stop`.
RequestProfile documentRequest(RequestProfile profile, const StopFlag* stop)
{
    profile.stop = stop;
    // Read once, when the profile is built, so a later change leaves requests already opened
    // untouched.
    profile.deadlineSeconds = g_deadlineSeconds.load();
    return profile;
}

} // namespace

void SetDocumentDeadlineForTests(long seconds)
{
    // Zero or a negative value brings back kDocumentDeadlineSeconds, so a test undoes its change
    // by passing 0.
    g_deadlineSeconds = seconds > 0 ? seconds : kDocumentDeadlineSeconds;
}

std::string FetchUrlText(const std::string& address, const StopFlag* stop)
{
    const auto request =
        InternetRequest::open(address, documentRequest({kBrowserAgent, {kAcceptAnything}}, stop));
    if (!request)
        return {};
    std::string body;
    std::array<char, kReadChunkBytes> chunk{};
    // read gives 0 at the end of the body, which ends the loop; a body over the cap yields empty
    // text at once, not its first part.
    while (const std::size_t count = request->read(chunk.data(), chunk.size())) {
        if (body.size() + count > kMaxDocumentBytes)
            return {};
        body.append(chunk.data(), count);
    }
    // Out of time: no document, not a part of one.
    if (request->timedOut())
        return {};
    return body;
}

std::int64_t ContentLengthValue(const std::string& headerText)
{
    // Only the text before a first NUL counts; with none, find gives npos and the whole text is
    // read. Anything DecimalValue rejects gives 0.
    return DecimalValue(std::string_view(headerText).substr(0, headerText.find('\0'))).value_or(0);
}

std::int64_t GetContentLength(const std::string& address, const StopFlag* stop)
{
    // This profile does not pass through documentRequest, so it carries the stop flag but no
    // document deadline.
    RequestProfile profile{kLengthAgent};
    profile.stop = stop;
    const auto request = InternetRequest::open(address, profile);
    return request ? GetContentLengthOf(*request) : 0;
}

std::int64_t GetContentLengthOf(const InternetRequest& request)
{
    if (request.statusCode() == 206) {
        // A part was sent where the whole was asked for: the whole is what
        // the clip is, and only a range from its start says how long.
        const auto header = request.header("Content-Range");
        const auto range = header ? ContentRangeValue(*header) : std::nullopt;
        // Example: a range starting at 0 with a total of 5000 gives 5000; one starting at 100, or
        // one naming no total, gives 0.
        return range && range->first == 0 && range->total ? *range->total : 0;
    }
    const auto header = request.header("Content-Length");
    return header ? ContentLengthValue(*header) : 0;
}

std::string CurrentBrowserAgent()
{
    return std::string("Mozilla/5.0 (") + platform::BrowserSystemToken() +
           ") AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";
}

RequestProfile ServicePageRequest()
{
    return {kBrowserAgent, {kAcceptAnything}};
}

RequestProfile BrowserPageRequest(std::shared_ptr<RequestShare> share)
{
    return {CurrentBrowserAgent(),
            {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
             "Accept-Language: en-US,en;q=0.9"},
            std::move(share)};
}

RequestProfile BrowserMediaRequest(std::shared_ptr<RequestShare> share, const std::string& page)
{
    RequestProfile profile{CurrentBrowserAgent(),
                           {"Accept: */*", "Accept-Language: en-US,en;q=0.9"},
                           std::move(share)};
    // A line break in the page's address must not become a header of its own.
    if (page.find_first_of("\r\n") == std::string::npos && !page.empty())
        profile.headers.push_back("Referer: " + page);
    return profile;
}

bool IsMediaType(const std::string& contentType)
{
    // Example: "Video/MP4; codecs=x" becomes "video/mp4": parameters after ';' are cut, ASCII
    // letters lowered and trailing spaces dropped; leading spaces stay, so a type that starts with
    // one matches nothing.
    std::string type = contentType.substr(0, contentType.find(';'));
    for (char& c : type)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    return type.rfind("video/", 0) == 0 || type.rfind("audio/", 0) == 0 ||
           type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" ||
           type == "application/dash+xml";
}

bool StartsLikeMedia(std::string_view b)
{
    auto at = [&b](std::size_t i) {
        // Past the end gives 0x100, which no byte equals, so a body too short for a check fails it
        // instead of reading beyond the view.
        return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u;
    };
    if (b.substr(0, 3) == "FLV")
        return true;
    if (b.size() >= 8 && (b.substr(4, 4) == "ftyp" || b.substr(4, 4) == "moov" ||
                          b.substr(4, 4) == "mdat" || b.substr(4, 4) == "free"))
        return true;
    if (at(0) == 0x1A && at(1) == 0x45 && at(2) == 0xDF && at(3) == 0xA3) // EBML
        return true;
    if (at(0) == 0x47 && at(188) == 0x47) // MPEG-TS packets
        return true;
    // A UTF-8 byte order mark is skipped only for the playlist and manifest checks; the binary
    // signatures are matched from the very first byte.
    const std::size_t bom = b.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (b.substr(bom, 7) == "#EXTM3U")
        return true;
    // A DASH manifest: an XML document whose root is MPD, served as any XML.
    const std::string_view start = b.substr(bom, 512);
    // The MPD root must show within the first 512 bytes after the mark; an XML document without
    // "<MPD" there is not media.
    return (start.substr(0, 5) == "<?xml" || start.substr(0, 4) == "<MPD") &&
           start.find("<MPD") != std::string_view::npos;
}

FetchedDocument FetchDocument(const std::string& address, const RequestProfile& profile,
                              const StopFlag* stop, bool whole)
{
    FetchedDocument document;
    RequestProfile asked = documentRequest(profile, stop);
    // The request is given the document's own failure field to fill, so a caller can tell why it
    // was not reached.
    asked.failure = &document.failure;
    const auto request = InternetRequest::open(address, asked);
    if (!request)
        return document;
    // From here the server has answered: status, type, final address and length come from its
    // headers before any body byte is read.
    document.reached = true;
    document.status = request->statusCode();
    document.contentType = request->header("Content-Type").value_or("");
    document.finalAddress = request->finalAddress();
    document.length = GetContentLengthOf(*request);
    constexpr std::size_t kSniffBytes = 512;
    std::array<char, kReadChunkBytes> chunk{};
    while (const std::size_t count = request->read(chunk.data(), chunk.size())) {
        // Over the cap the body is emptied and the document returned as not media, though its
        // status and headers stay filled in.
        if (document.body.size() + count > kMaxDocumentBytes) {
            document.body.clear();
            return document;
        }
        document.body.append(chunk.data(), count);
        // The check runs on the first chunk, when the body holds just that chunk, and then on
        // every chunk once 512 bytes are held. Example: a first chunk of 100 bytes is checked
        // alone; if it says nothing, the next check comes when the body reaches 512. A status of
        // 400 or more never counts as media, so an error page is read to its end.
        if (!whole && (document.body.size() >= kSniffBytes || document.body.size() == count)) {
            if (document.status < 400 &&
                (IsMediaType(document.contentType) || StartsLikeMedia(document.body))) {
                document.isMedia = true;
                return document;
            }
        }
    }
    // A body cut short by the deadline is dropped while reached and status stay; after a full read
    // only the first bytes, not the Content-Type, decide isMedia.
    if (request->timedOut())
        document.body.clear();
    else if (document.status < 400 && StartsLikeMedia(document.body))
        document.isMedia = true;
    return document;
}

bool CheckConnection(const std::string& probeAddress, const StopFlag* stop)
{
    const auto request =
        InternetRequest::open(probeAddress, documentRequest({kBrowserAgent}, stop));
    if (!request)
        return false;
    std::array<char, 10> first{};
    const std::size_t count = request->read(first.data(), first.size());
    // A single read of up to 10 bytes must give at least 5, and the request must not have timed
    // out; a first read of fewer than five bytes fails the check.
    return count >= 5 && !request->timedOut() && std::string_view(first.data(), 5) == "12345";
}

std::string CertificateMessage(const std::string& address, const std::string& reason)
{
    return "Error: The secure connection to " + HostOf(address) + " cannot be trusted (" + reason +
           ").";
}

std::optional<std::string> UnreachableMessage(const std::string& pageAddress,
                                              const RequestFailure& failure)
{
    // The failing address is the one the failure names, else the page; when that yields no host,
    // the page's host is used.
    const std::string failed = failure.address.empty() ? pageAddress : failure.address;
    std::string host = HostPortOf(failed);
    if (host.empty())
        host = HostPortOf(pageAddress);
    switch (failure.problem) {
    case ConnectProblem::NameNotFound:
        return "Error: The host " + host + " cannot be found. Please check the address.";
    case ConnectProblem::Refused:
        return "Error: " + host + " refuses the connection. Please check the address.";
    case ConnectProblem::RefusedScheme: {
        // Names the host that sent the page on and the scheme of the address it pointed to.
        const std::string from =
            HostPortOf(failure.answeredAt.empty() ? pageAddress : failure.answeredAt);
        return "Error: " + from + " sends the page on to an address that is not a web address (" +
               SchemeOf(failed) + ").";
    }
    case ConnectProblem::SecureChannel:
        return "Error: The secure connection to " + host + " failed (" + failure.reason + ").";
    case ConnectProblem::NoHttpAnswer:
        return "Error: " + host + " does not answer as a web server (" + failure.reason + ").";
    case ConnectProblem::TimedOut:
    case ConnectProblem::Reset:
    // These three give no message; the caller is left to word them itself.
    case ConnectProblem::Other:
        break;
    }
    return std::nullopt;
}

} // namespace clipvane
