/*
 * Trims or collapses the blanks of a text; both use one test that counts only space, tab, line
 * feed, carriage return and form feed as blank.
 */
#include "core/base/blanks.h"

namespace clipvane {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::string TrimmedBlanks(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    std::size_t end = text.size();
    while (end > first && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(first, end - first));
}

std::string CollapsedBlanks(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            // A blank counts only once output has begun, so leading blanks vanish, and a space is
            // added only before the next non-blank, so trailing ones never appear: "  a \n b "
            // gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace clipvane
