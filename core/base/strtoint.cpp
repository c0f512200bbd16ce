/*
 * Parses integer text by hand. DecimalValue reads signed 64-bit decimals and checks for overflow
 * digit by digit. TryStrToInt adds the hexadecimal prefixes, sends decimal text to DecimalValue
 * and narrows the result to 32 bits. StrToInt turns a refusal into a ConvertError carrying the
 * NotAnIntegerMessage text.
 */
#include "core/base/strtoint.h"

#include "core/base/error.h"

#include <limits>

namespace clipvane {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int64_t> DecimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Counted against the limit, so nothing past the range is ever formed.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    // A negative number may reach one past the largest positive value: -9223372036854775808 fits,
    // 9223372036854775808 does not.
    const std::uint64_t limit = negative ? kLargest + 1 : kLargest;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Checks that value * 10 + digit stays within limit before forming it. With limit
        // 9223372036854775807 and digit 8 the bound is 922337203685477579, so a value of
        // 922337203685477580 makes the text refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // The minimum is returned directly, since negating kLargest + 1 as a signed value would not
    // fit.
    if (negative)
        return value == kLargest + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

std::optional<std::int32_t> TryStrToInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (i == text.size())
        return std::nullopt;
    if (!hex) {
        // The whole text, not just the digits, goes to DecimalValue, which skips the same blanks
        // and reads the same sign again.
        const std::optional<std::int64_t> value = DecimalValue(text);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
            *value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(*value);
    }

    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Hexadecimal may fill all 32 bits, the sign bit included.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }

    // Hex digits are taken as a 32-bit pattern and then negated: "$FFFFFFFF" is -1, "-$FFFFFFFF"
    // is 1, and "-$80000000" is still the lowest value once narrowed back to 32 bits.
    std::int64_t result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative)
        result = -result;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(result)));
}

std::string NotAnIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::int32_t StrToInt(std::string_view text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    throw ConvertError(NotAnIntegerMessage(text));
}

} // namespace clipvane
