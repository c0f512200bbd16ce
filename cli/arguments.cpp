/*
 * Turns the command line's words into CliArguments and reads batch files into addresses.
 * ParseArguments walks the words once: options set fields, and every other word is collected as
 * positional. The first wrong use sets error and returns at once, so the other fields hold only
 * what came before it. After the walk, a trailing positional that is not a web address becomes the
 * folder unless -o named one, and the rest become the addresses. ReadBatchLines works on its own
 * and only filters lines.
 */
#include "cli/arguments.h"

#include "core/base/blanks.h"
#include "core/net/internet.h"
#include "core/net/ratelimit.h"

namespace clipvane {

CliArguments ParseArguments(const std::vector<std::string>& arguments)
{
    CliArguments parsed;
    std::vector<std::string> positional;
    bool folderGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the word after an option and moves i past it so the loop does not read it again;
        // at the end of the list it sets error and returns an empty string.
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= arguments.size()) {
                parsed.error = std::string(option) + " needs a value";
                return {};
            }
            return arguments[++i];
        };
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (a == "--json") {
            parsed.json = true;
        } else if (a == "--list") {
            parsed.list = true;
        } else if (a == "-o" || a == "--output") {
            parsed.folder = value("-o");
            folderGiven = true;
        } else if (a == "--batch") {
            parsed.batchFile = value("--batch");
        } else if (a == "--connections" || a.rfind("--connections=", 0) == 0) {
            // The joined form keeps what follows the 14 characters of "--connections=":
            // "--connections=4" gives "4".
            const std::string count = a == "--connections" ? value("--connections") : a.substr(14);
            if (!parsed.error.empty())
                return parsed;
            // Allowing at most two digits keeps std::stoi from throwing or overflowing; an empty
            // word, a sign or a blank gives 0 and so the error. For example, "08" gives 8, while
            // "17" and "123" are refused.
            const bool digits = !count.empty() && count.size() <= 2 &&
                                count.find_first_not_of("0123456789") == std::string::npos;
            const int n = digits ? std::stoi(count) : 0;
            if (n < 1 || n > 16)
                parsed.error = "--connections takes a number from 1 to 16, not " + count;
            else
                parsed.connections = n;
        } else if (a == "--subs" || a.rfind("--subs=", 0) == 0) {
            const std::string list = a == "--subs" ? value("--subs") : a.substr(7);
            if (!parsed.error.empty())
                return parsed;
            if (const std::optional<SubtitleChoice> choice = ReadSubtitleChoice(list))
                parsed.subtitles = *choice;
            else
                parsed.error = "--subs takes all, none, auto or languages (en,de), not " + list;
        } else if (a == "--limit-rate" || a.rfind("--limit-rate=", 0) == 0) {
            const std::string rate = a == "--limit-rate" ? value("--limit-rate") : a.substr(13);
            if (!parsed.error.empty())
                return parsed;
            // 0 and none both turn limiting off; any other word must be read by ReadRate as bytes
            // a second.
            if (rate == "0" || rate == "none")
                parsed.rateLimit = 0;
            else if (const std::optional<std::int64_t> bytes = ReadRate(rate))
                parsed.rateLimit = *bytes;
            else
                parsed.error = "--limit-rate takes bytes a second (500K, 2M) or none, not " + rate;
        } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
            const std::string word = a == "--format" ? value("--format") : a.substr(9);
            if (!parsed.error.empty())
                return parsed;
            if (const std::optional<OutputFormat> format = FormatOfWord(word))
                parsed.format = *format;
            else
                parsed.error = "unknown format " + word + " (avi, mp4, original, mp3 or sound)";
        } else if (a == "--") {
            // Every word after -- is positional, even one that starts with a dash.
            positional.insert(positional.end(), arguments.begin() + static_cast<long>(i) + 1,
                              arguments.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            parsed.error = "unknown option " + a;
        } else {
            positional.push_back(a);
        }
        // One check for every branch, including value() failing for -o or --batch, whose branches
        // do not check it themselves.
        if (!parsed.error.empty())
            return parsed;
    }
    // clipvane-cli ADDRESS FOLDER, as it always was.
    if (!folderGiven && positional.size() >= 2 && !IsWebAddress(positional.back())) {
        parsed.folder = positional.back();
        positional.pop_back();
    }
    parsed.addresses = positional;
    return parsed;
}

std::vector<std::string> ReadBatchLines(std::istream& in)
{
    std::vector<std::string> addresses;
    for (std::string line; std::getline(in, line);) {
        const std::string address = TrimmedBlanks(line);
        // The trim comes first, so a line of blanks is dropped, and so is a # that follows leading
        // blanks.
        if (!address.empty() && address[0] != '#')
            addresses.push_back(address);
    }
    return addresses;
}

} // namespace clipvane
