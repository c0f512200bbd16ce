/*
 * Feeds each byte into a 64-bit FNV-1a value, with endField mixing in one fixed extra byte, and
 * prints the value as zero-padded hexadecimal.
 */
#include "core/base/stablehash.h"

#include <cstdio>

namespace clipvane {

namespace {

constexpr std::uint64_t kPrime = 1099511628211ULL;

} // namespace

void StableHash::add(std::string_view text)
{
    for (const unsigned char c : text) {
        m_value ^= c;
        m_value *= kPrime;
    }
}

void StableHash::endField()
{
    m_value ^= 0xff;
    m_value *= kPrime;
}

std::string StableHash::hex() const
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_value));
    return text;
}

} // namespace clipvane
