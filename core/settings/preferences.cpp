#include "core/settings/preferences.h"

#include "core/base/blanks.h"
#include "core/base/strtoint.h"
#include "core/net/ratelimit.h"
#include "core/settings/inifile.h"
#include "platform/folders.h"

#include <algorithm>

namespace clipvane {

Preferences::Preferences() : m_path(platform::UserConfigFolder() + "clipvane.conf") {}

OutputFormat Preferences::outputFormat() const
{
    const std::string word = IniFile::read(m_path).value("save", "format").value_or("");
    return FormatOfWord(word).value_or(OutputFormat::Avi);
}

void Preferences::setOutputFormat(OutputFormat format)
{
    IniFile settings = IniFile::read(m_path);
    settings.setValue("save", "format", FormatWord(format));
    // A choice that cannot be kept is the choice of this run alone.
    (void)settings.write(m_path);
}

SubtitleChoice Preferences::subtitleChoice() const
{
    const std::string text = IniFile::read(m_path).value("save", "subtitles").value_or("");
    return ReadSubtitleChoice(text).value_or(SubtitleChoice{});
}

void Preferences::setSubtitleChoice(const SubtitleChoice& choice)
{
    IniFile settings = IniFile::read(m_path);
    settings.setValue("save", "subtitles", SubtitleChoiceText(choice));
    (void)settings.write(m_path);
}

std::int64_t Preferences::rateLimit() const
{
    const std::string text = IniFile::read(m_path).value("save", "limitRate").value_or("");
    return ReadRate(text).value_or(0);
}

void Preferences::setRateLimit(std::int64_t bytesPerSecond)
{
    IniFile settings = IniFile::read(m_path);
    settings.setValue("save", "limitRate",
                      std::to_string(std::max<std::int64_t>(bytesPerSecond, 0)));
    (void)settings.write(m_path);
}

std::int64_t Preferences::unknownLengthCeiling() const
{
    const std::optional<std::int64_t> gib =
        DecimalValue(IniFile::read(m_path).value("download", "unknownLengthLimitGiB").value_or(""));
    const std::int64_t limit =
        gib && *gib > 0 && *gib < std::int64_t{1024} * 1024 ? *gib : kDefaultUnknownLengthLimitGiB;
    return limit * 1024 * 1024 * 1024;
}

std::string Preferences::keepTypedRateLimit(std::string_view typed)
{
    const std::string text = TrimmedBlanks(typed);
    if (text.empty() || text == "none" || text == "0")
        setRateLimit(0);
    else if (const std::optional<std::int64_t> rate = ReadRate(text))
        setRateLimit(*rate);
    return RateText(rateLimit());
}

} // namespace clipvane
