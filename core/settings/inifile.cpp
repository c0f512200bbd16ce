#include "core/settings/inifile.h"

#include "core/base/blanks.h"
#include "platform/files.h"

namespace clipvane {

IniFile IniFile::parse(std::string_view text)
{
    IniFile file;
    Section* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string line = TrimmedBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            file.m_sections.push_back({TrimmedBlanks(line.substr(1, line.size() - 2)), {}});
            current = &file.m_sections.back();
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string value = TrimmedBlanks(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!current) {
            // Keys before any section belong to the general one.
            file.m_sections.push_back({"General", {}});
            current = &file.m_sections.back();
        }
        current->entries.emplace_back(TrimmedBlanks(line.substr(0, equals)), std::move(value));
    }
    return file;
}

IniFile IniFile::read(const std::string& path)
{
    // Settings files are a few lines; one of megabytes is no settings file.
    constexpr std::size_t kLargest = std::size_t{1024} * 1024;
    return parse(platform::ReadFilePrefix(path, kLargest));
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    // The last of several is the one that counts, as a reader going down
    // the file would keep it.
    std::optional<std::string> found;
    for (const Section& s : m_sections)
        if (s.name == section)
            for (const auto& [k, v] : s.entries)
                if (k == key)
                    found = v;
    return found;
}

void IniFile::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    for (Section& s : m_sections) {
        if (s.name != section)
            continue;
        for (auto& [k, v] : s.entries) {
            if (k == key) {
                v = value;
                return;
            }
        }
        s.entries.emplace_back(key, value);
        return;
    }
    m_sections.push_back({section, {{key, value}}});
}

std::string IniFile::text() const
{
    std::string text;
    for (const Section& s : m_sections) {
        if (!text.empty())
            text += "\n";
        text.append("[").append(s.name).append("]\n");
        for (const auto& [k, v] : s.entries)
            text.append(k).append("=").append(v).append("\n");
    }
    return text;
}

Status IniFile::write(const std::string& path) const
{
    return platform::ReplaceFileAtomically(path, text(), 0644);
}

} // namespace clipvane
