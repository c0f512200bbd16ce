#include "core/queue/addresstext.h"

#include "core/base/asciicase.h"

#include <algorithm>
#include <cctype>

namespace clipvane {

namespace {

// Where an address ends in running text or markup.
bool EndsAddress(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || u == 0x7f;
}

// The few entities a link's address carries in HTML.
std::string WithEntitiesRead(std::string address)
{
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&#38;", '&'}, {"&#x26;", '&'}, {"&#61;", '='}, {"&#x3d;", '='}};
    for (const auto& [entity, c] : kEntities)
        for (auto at = address.find(entity); at != std::string::npos;
             at = address.find(entity, at + 1))
            address.replace(at, entity.size(), 1, c);
    return address;
}

// A sentence's stop, or a bracket that closes around the address rather
// than inside it ("(see https://a.test/x)").
std::string WithoutTrailingPunctuation(std::string address)
{
    for (;;) {
        if (address.empty())
            return address;
        const char last = address.back();
        if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' ||
            last == '?') {
            address.pop_back();
            continue;
        }
        const char open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : '\0';
        if (open && std::count(address.begin(), address.end(), open) <
                        std::count(address.begin(), address.end(), last)) {
            address.pop_back();
            continue;
        }
        return address;
    }
}

} // namespace

std::vector<std::string> AddressesIn(std::string_view text)
{
    std::vector<std::string> found;
    const std::string lower = AsciiLower(text);
    for (std::size_t at = 0; at < lower.size();) {
        const std::size_t http = lower.find("http", at);
        if (http == std::string::npos)
            break;
        std::size_t after = std::string::npos;
        if (lower.compare(http, 7, "http://") == 0)
            after = http + 7;
        else if (lower.compare(http, 8, "https://") == 0)
            after = http + 8;
        // Inside a word ("xhttp://") it is no address of its own.
        const bool starts = http == 0 || !std::isalnum(static_cast<unsigned char>(lower[http - 1]));
        if (after == std::string::npos || !starts) {
            at = http + 4;
            continue;
        }
        std::size_t end = after;
        while (end < text.size() && !EndsAddress(text[end]))
            ++end;
        at = end;
        std::string address = WithoutTrailingPunctuation(
            WithEntitiesRead(std::string(text.substr(http, end - http))));
        // A scheme alone, or one with no host, is nothing to save.
        if (address.size() <= after - http || address[after - http] == '/')
            continue;
        if (std::find(found.begin(), found.end(), address) == found.end())
            found.push_back(std::move(address));
    }
    return found;
}

} // namespace clipvane
