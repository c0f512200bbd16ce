#pragma once

#include "platform/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clipvane {

// A settings file of sections and keys, as every INI reader takes it:
//
//   [section]
//   key=value
//
// Blanks around keys and values are not part of them, a value in double
// quotes is what is between them, lines starting with ';' or '#' are
// comments. Keys and sections keep their order; writing keeps what it does
// not touch.
class IniFile
{
public:
    static IniFile parse(std::string_view text);
    // An absent or unreadable file reads as an empty one.
    static IniFile read(const std::string& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(const std::string& section, const std::string& key, const std::string& value);

    std::string text() const;
    // Replaces the file at once: whoever reads it finds the old or the new one.
    [[nodiscard]] Status write(const std::string& path) const;

private:
    struct Section
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Section> m_sections;
};

} // namespace clipvane
