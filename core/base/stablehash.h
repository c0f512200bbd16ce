#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clipvane {

// A hash of text that is the same on every system and in every run (64-bit
// FNV-1a): for names written to disk and read back by a later run.
class StableHash
{
public:
    void add(std::string_view text);
    // Ends a field: "ab","c" hashes apart from "a","bc".
    void endField();
    // Sixteen lower-case hexadecimal digits.
    std::string hex() const;

private:
    std::uint64_t m_value = 14695981039346656037ULL;
};

} // namespace clipvane
