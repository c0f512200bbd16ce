#include "core/net/weburl.h"

#include "core/base/asciicase.h"
#include "core/base/blanks.h"

#include <curl/curl.h>
#include <memory>
#include <string_view>

namespace clipvane {

namespace {

struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Spaces inside an address are taken (and encoded), as browsers take them;
// schemes libcurl does not speak are read all the same, to be refused by name.
constexpr unsigned kReading = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

Url Parsed(const std::string& address)
{
    Url url(curl_url());
    if (!url || address.find('\0') != std::string::npos ||
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(), kReading) != CURLUE_OK)
        return nullptr;
    return url;
}

std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (!url || curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string value = text;
    curl_free(text);
    return value;
}

// What a browser encodes of an address written in a page before it asks
// for it: blanks, bytes outside ASCII and the few characters no address may
// carry bare. An escape already there stays as it is.
std::string Encoded(const std::string& address)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        const bool bare = byte > 0x20 && byte < 0x7F &&
                          std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
        if (bare) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

bool IsPlaceholder(const std::string& reference)
{
    const std::string a = AsciiLower(reference);
    return a.empty() || a == "//:0" || a.rfind("about:", 0) == 0 || a.rfind("blob:", 0) == 0 ||
           a.rfind("data:", 0) == 0 || a.rfind("javascript:", 0) == 0 || a == "#";
}

} // namespace

std::string AbsoluteWebAddress(const std::string& base, const std::string& reference)
{
    const std::string written = Encoded(CollapsedBlanks(reference));
    if (IsPlaceholder(written))
        return {};
    Url url = Parsed(base);
    if (url && written.front() == '#') {
        // A fragment alone names the base itself (libcurl would take it as
        // a path and drop the base's last part).
        curl_url_set(url.get(), CURLUPART_FRAGMENT, written.substr(1).c_str(), 0);
        const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
        return scheme == "http" || scheme == "https" ? Part(url.get(), CURLUPART_URL)
                                                     : std::string();
    }
    // Resolved on the base's handle: libcurl reads a relative reference
    // against the address it holds.
    if (!url || written.find('\0') != std::string::npos ||
        curl_url_set(url.get(), CURLUPART_URL, written.c_str(), kReading) != CURLUE_OK)
        return {};
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
    const std::string host = Part(url.get(), CURLUPART_HOST);
    if ((scheme != "http" && scheme != "https") || host.empty())
        return {};
    // Host names are the same in any case; written in small letters, as
    // browsers show them.
    if (curl_url_set(url.get(), CURLUPART_HOST, AsciiLower(host).c_str(), 0) != CURLUE_OK)
        return {};
    std::string absolute = Part(url.get(), CURLUPART_URL);
    // An empty query is kept as written, as browsers keep it: libcurl drops
    // the "?", and a server may tell the two apart.
    if (written.back() == '?' && Part(url.get(), CURLUPART_FRAGMENT).empty() &&
        Part(url.get(), CURLUPART_QUERY).empty())
        absolute += '?';
    return absolute;
}

std::string PathOf(const std::string& address)
{
    if (Url url = Parsed(address))
        return Part(url.get(), CURLUPART_PATH);
    // A reference as a page writes it ("clip.mp4", "/v/clip.mp4?x"): its path
    // is the same against any base.
    return Part(Parsed(AbsoluteWebAddress("http://reference.invalid/", address)).get(),
                CURLUPART_PATH);
}

std::string HostOf(const std::string& address)
{
    return Part(Parsed(address).get(), CURLUPART_HOST);
}

std::string HostPortOf(const std::string& address)
{
    const Url url = Parsed(address);
    std::string host = Part(url.get(), CURLUPART_HOST);
    if (host.empty())
        return host;
    if (std::string port = Part(url.get(), CURLUPART_PORT); !port.empty())
        host += ":" + port;
    return host;
}

std::string SchemeOf(const std::string& address)
{
    return AsciiLower(Part(Parsed(address).get(), CURLUPART_SCHEME));
}

std::string PercentDecoded(const std::string& text)
{
    int length = 0;
    char* decoded =
        curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &length);
    if (!decoded)
        return text;
    std::string value(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return value;
}

} // namespace clipvane
