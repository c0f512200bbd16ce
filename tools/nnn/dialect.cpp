/*
 * Runs an old command dialect through current ffmpeg and ffprobe and rewrites what they print back
 * into the old form. ParseCommand fills a Command from the old arguments, and FfmpegArguments and
 * ProbeArguments build the argument lists for the two tools from it. DescribeInput turns ffprobe's
 * sectioned report into the old "Input #0" header, using FormatDuration, or a caller's
 * DurationFinder when the report has no duration. A Translator takes ffmpeg's stderr and -progress
 * output in chunks of any size, keeps unfinished lines between calls, and rewrites or drops each
 * complete line. While doing so it remembers the muxing summary, a write failure and the latest
 * progress values, which DescribedSeconds, writtenSeconds and LastsAsLongAs let a caller compare
 * against the input's length.
 */
#include "dialect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace nnn {

namespace {

// Each of these options takes exactly one value; ParseCommand rejects any other dash option, and
// FfmpegArguments maps every one of them.
const std::vector<std::string> kValueOptions = {"-vcodec", "-vtag", "-qscale", "-b",  "-s",
                                                "-acodec", "-ac",   "-ar",     "-ab", "-f"};

// True only for a non-empty run of ASCII digits, so a sign, a decimal point or a unit such as
// "128k" makes it false and bitRate leaves that value alone.
bool isNumber(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The old build read -b and -ab in bits per second; the profile's 320 and 64
// only make sense as kilobits, which is what the profile asks for.
std::string bitRate(const std::string& value)
{
    // "320" becomes "320k", while "64000" stays as it is because it is not below 1000. A digit
    // string too long for long makes strtol return its maximum, so that value also stays
    // unchanged.
    if (isNumber(value) && std::strtol(value.c_str(), nullptr, 10) < 1000)
        return value + "k";
    return value;
}

int indentOf(const std::string& line)
{
    int n = 0;
    // Only spaces count; a tab ends the indent.
    while (n < static_cast<int>(line.size()) && line[static_cast<std::size_t>(n)] == ' ')
        ++n;
    return n;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // Compares at most prefix.size() characters, so a text shorter than the prefix gives a nonzero
    // result, and an empty prefix matches any text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "#0:1" becomes "#0.1", as the old build wrote stream numbers.
std::string oldStreamNumbers(std::string line)
{
    // The stop at size minus two leaves room for '#', a digit and at least one more character.
    // "Stream #12:3(eng)" becomes "Stream #12.3(eng)". Only the colon directly after the first
    // digit run changes, and only when a digit follows it, so "#0:a" is left alone.
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        if (line[i] == '#' && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
            std::size_t j = i + 1;
            while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
                ++j;
            if (j + 1 < line.size() && line[j] == ':' &&
                std::isdigit(static_cast<unsigned char>(line[j + 1])))
                line[j] = '.';
        }
    }
    return line;
}

// Reads the number that directly follows the first occurrence of key. It gives 0 both when the key
// is absent and when no number follows it; found reports only whether the key was there.
double number(const std::string& text, const std::string& key, bool* found = nullptr)
{
    const auto at = text.find(key);
    if (found)
        *found = at != std::string::npos;
    if (at == std::string::npos)
        return 0;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

} // namespace

std::string ParseCommand(const std::vector<std::string>& arguments, Command& command)
{
    // Resets the command so that nothing from an earlier parse survives a failure part way
    // through. An empty return means success; otherwise the return is the message to print.
    command = {};
    bool afterInput = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // -y may appear anywhere, even before -i.
        if (a == "-y") {
            command.overwrite = true;
        } else if (a == "-i") {
            if (i + 1 >= arguments.size())
                return "Argument for option '-i' is missing";
            // A second -i replaces the first input.
            command.input = arguments[++i];
            afterInput = true;
        } else if (a.size() > 1 && a[0] == '-') {
            bool known = false;
            for (const std::string& o : kValueOptions)
                known = known || o == a;
            if (!known)
                return "unrecognized option '" + a + "'";
            if (i + 1 >= arguments.size())
                return "Argument for option '" + a + "' is missing";
            // The old dialect's options apply to the output, so any that come before -i are
            // refused.
            if (!afterInput)
                return "option '" + a + "' before the input is not supported";
            // Options keep their order and duplicates are kept. The value is taken as is, even
            // when it starts with '-'.
            command.options.emplace_back(a, arguments[++i]);
        } else if (!afterInput) {
            return "the input file must be given with -i";
        } else {
            // Each later bare argument replaces the earlier one, so the last one is the output.
            command.output = a;
        }
    }
    // Also catches -i given an empty string.
    if (command.input.empty())
        return "usage: nnn.exe [-y] -i input [options] output";
    if (command.output.empty())
        return "At least one output file must be specified";
    return {};
}

// Prefixes "file:" so ffmpeg reads the name with its file protocol. A relative path is joined to
// the current directory in generic form, so "clip.avi" run from C:\work becomes
// "file:C:/work/clip.avi". "C:" alone (length 2) is not treated as absolute.
std::string FileUrl(const std::string& path)
{
    // "/x"; on Windows also a path from a drive ("C:") or a share (a backslash).
    const bool absolute =
        !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 2 && path[1] == ':'));
    if (absolute)
        return "file:" + path;
    const std::u8string base = std::filesystem::current_path().generic_u8string();
    // The UTF-8 bytes are copied one by one into a std::string.
    return "file:" + std::string(base.begin(), base.end()) + "/" + path;
}

std::vector<std::string> FfmpegArguments(const Command& command)
{
    // -progress pipe:1 sends the key=value blocks to stdout, where progressBytes reads them.
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel",
        "info",   "-progress",    "pipe:1",   "-i",       FileUrl(command.input)};
    // A first pass is needed because -qscale may come after -b; "-b 500 -qscale 3" yields only
    // "-q:v 3", and every -b is dropped.
    bool fixedQuantiser = false;
    for (const auto& [option, value] : command.options)
        fixedQuantiser = fixedQuantiser || option == "-qscale";
    for (const auto& [option, value] : command.options) {
        if (option == "-vcodec")
            args.insert(args.end(), {"-c:v", value});
        else if (option == "-vtag")
            args.insert(args.end(), {"-tag:v", value});
        else if (option == "-qscale")
            args.insert(args.end(), {"-q:v", value});
        else if (option == "-b" && !fixedQuantiser) // the quantiser decides the rate
            args.insert(args.end(), {"-b:v", bitRate(value)});
        else if (option == "-s")
            args.insert(args.end(), {"-s", value});
        else if (option == "-acodec")
            args.insert(args.end(), {"-c:a", value == "mp3" ? std::string("libmp3lame") : value});
        else if (option == "-ac" || option == "-ar")
            args.insert(args.end(), {option, value});
        else if (option == "-ab")
            args.insert(args.end(), {"-b:a", bitRate(value)});
        else if (option == "-f")
            args.insert(args.end(), {"-f", value});
    }
    // Our own question about an existing output has been asked by now.
    args.insert(args.end(), {"-y", FileUrl(command.output)});
    return args;
}

// !(seconds >= 0) also turns NaN into 0. The small nudge keeps 12.3, stored as 12.2999…, at 123
// tenths before flooring. 3725.46 gives 37254 tenths and then "01:02:05.4". Hours do not wrap, so
// they may run past two digits.
std::string FormatDuration(double seconds)
{
    if (!(seconds >= 0))
        seconds = 0;
    // A hostile file may claim any duration; beyond this it no longer fits
    // the integer arithmetic below (found by fuzzing).
    constexpr double kLongest = 1e12;
    if (seconds > kLongest)
        seconds = kLongest;
    const long long tenths = static_cast<long long>(std::floor(seconds * 10 + 1e-6));
    const long long whole = tenths / 10;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%01lld", whole / 3600, (whole / 60) % 60,
                  whole % 60, tenths % 10);
    return text;
}

// Each line is read as a number, then optionally a comma and a second number, and the result is
// the largest sum of the two. "9.96,0.04" and "10.0,0.04" give 10.04, which prints as
// "00:00:10.0". Lines that do not start with a number are skipped. No line, or an end of 0 or
// less, gives an empty string.
std::string DurationFromPacketList(const std::string& csv)
{
    std::istringstream lines(csv);
    std::string line;
    double end = -1;
    while (std::getline(lines, line)) {
        char* rest = nullptr;
        const double pts = std::strtod(line.c_str(), &rest);
        if (rest == line.c_str())
            continue;
        double duration = 0;
        if (*rest == ',')
            duration = std::strtod(rest + 1, nullptr);
        end = std::max(end, pts + duration);
    }
    return end > 0 ? FormatDuration(end) : std::string();
}

std::vector<std::string> ProbeArguments(const std::string& input)
{
    const std::string entries = "format=format_name,duration,start_time,bit_rate:"
                                "stream=index,codec_type,codec_name,pix_fmt,width,height,"
                                "sample_rate,channels,channel_layout,bit_rate";
    // ffprobe's default writer prints [FORMAT] and [STREAM] sections of key=value lines, which is
    // the layout DescribeInput parses.
    return {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default", FileUrl(input)};
}

namespace {

// A field of the report as it may stand in a line of ours: printable ASCII
// and nothing that ends or quotes a line.
std::string printable(const std::string& value)
{
    // Keeps at most 64 bytes. Control bytes, every byte of a non-ASCII character and single quotes
    // each become '?', so "h264\n" prints as "h264?".
    std::string out;
    for (const char c : value.substr(0, 64)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u > 0x7E || c == '\'') ? '?' : c;
    }
    return out;
}

bool known(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto it = fields.find(key);
    // Missing, empty, "N/A" and "unknown" all count as not reported.
    return it != fields.end() && !it->second.empty() && it->second != "N/A" &&
           it->second != "unknown";
}

double numberField(const std::map<std::string, std::string>& fields, const std::string& key)
{
    // Text with no leading number also reads as 0.
    return known(fields, key) ? std::strtod(fields.at(key).c_str(), nullptr) : 0;
}

// A rate in kb/s; a hostile file may claim any number, and it must fit.
std::string kilobitsPerSecond(double bitsPerSecond)
{
    // NaN and negatives become 0. The cap keeps the value divided by 1000 inside long long, and
    // the division truncates, so 128000 gives "128 kb/s" and 999 gives "0 kb/s".
    if (!(bitsPerSecond > 0))
        bitsPerSecond = 0;
    if (bitsPerSecond > 1e15)
        bitsPerSecond = 1e15;
    return std::to_string(static_cast<long long>(bitsPerSecond / 1000)) + " kb/s";
}

// Takes a non-const map because operator[] inserts keys that are missing. Those inserted empty
// values still count as not known. A typical result is "  Stream #0.0: Video: h264, yuv420p,
// 1920x1080, 4000 kb/s".
std::string streamLine(std::map<std::string, std::string>& stream)
{
    const std::string type = stream["codec_type"];
    std::string line = "  Stream #0." + printable(stream["index"]) + ": ";
    std::vector<std::string> parts;
    parts.push_back(known(stream, "codec_name") ? printable(stream["codec_name"])
                                                : std::string("unknown"));
    if (type == "video") {
        line += "Video: ";
        if (known(stream, "pix_fmt"))
            parts.push_back(printable(stream["pix_fmt"]));
        if (known(stream, "width") && known(stream, "height"))
            parts.push_back(printable(stream["width"]) + "x" + printable(stream["height"]));
    } else if (type == "audio") {
        line += "Audio: ";
        if (known(stream, "sample_rate"))
            parts.push_back(printable(stream["sample_rate"]) + " Hz");
        if (known(stream, "channel_layout"))
            parts.push_back(printable(stream["channel_layout"]));
        else if (known(stream, "channels"))
            parts.push_back(printable(stream["channels"]) + " channels");
    } else {
        // For any type other than video and audio, the type itself is the label, or "Data" when
        // there is none.
        line += (type.empty() ? std::string("Data") : printable(type)) + ": ";
    }
    if (known(stream, "bit_rate"))
        parts.push_back(kilobitsPerSecond(numberField(stream, "bit_rate")));
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i ? ", " : "") + parts[i];
    return line + "\n";
}

} // namespace

std::string DescribeInput(const std::string& probeReport, const std::string& input,
                          const DurationFinder& finder)
{
    std::map<std::string, std::string> format;
    std::vector<std::map<std::string, std::string>> streams;
    // Is null before the first section and after each end marker, so key=value lines there are
    // ignored.
    std::map<std::string, std::string>* section = nullptr;
    std::istringstream lines(probeReport);
    std::string line;
    while (std::getline(lines, line)) {
        // ffprobe on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[STREAM]") {
            streams.emplace_back();
            // The pointer is taken after emplace_back, because growing the vector can move the
            // earlier elements.
            section = &streams.back();
        } else if (line == "[FORMAT]") {
            section = &format;
        } else if (!line.empty() && line[0] == '[') {
            section = nullptr; // a section's end
        } else if (const auto equals = line.find('='); section && equals != std::string::npos) {
            (*section)[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }

    // The report's own duration comes first, then the finder (an empty function is skipped), and
    // "N/A" when neither has one.
    std::string duration = "N/A";
    if (known(format, "duration"))
        duration = FormatDuration(numberField(format, "duration"));
    else if (finder)
        if (const std::string found = finder(input); !found.empty())
            duration = found;
    char start[64];
    // "%f" prints six decimals, so a missing start reads "0.000000".
    std::snprintf(start, sizeof start, "%f", numberField(format, "start_time"));
    const std::string bitrate = known(format, "bit_rate")
                                    ? kilobitsPerSecond(numberField(format, "bit_rate"))
                                    : std::string("N/A");

    // The format name is filtered through printable, but the input path is written as the caller
    // gave it.
    std::string text =
        "Input #0, " +
        (known(format, "format_name") ? printable(format["format_name"]) : "unknown") + ", from '" +
        input + "':\n";
    text += "  Duration: " + duration + ", start: " + start + ", bitrate: " + bitrate + "\n";
    for (auto& stream : streams)
        text += streamLine(stream);
    return text;
}

// Reads back the line written by DescribeInput: "01:02:05.4" gives 3725.4. A missing marker, or
// "N/A" where sscanf cannot fill all four fields, gives -1.
double DescribedSeconds(const std::string& description)
{
    const std::string marker = "  Duration: ";
    const auto at = description.find(marker);
    if (at == std::string::npos)
        return -1;
    int hours = 0, minutes = 0, seconds = 0, tenths = 0;
    if (std::sscanf(description.c_str() + at + marker.size(), "%d:%d:%d.%d", &hours, &minutes,
                    &seconds, &tenths) != 4)
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds + tenths / 10.0;
}

bool LastsAsLongAs(double outputSeconds, double inputSeconds)
{
    constexpr double kSlackSeconds = 2.0;
    // An input of unknown length (0 or less) passes, while an unknown output length (below 0)
    // fails. Input 60 passes with output 58.5 but fails with 57.9, because of the 2-second slack.
    if (inputSeconds <= 0)
        return true;
    return outputSeconds >= 0 && outputSeconds + kSlackSeconds >= inputSeconds;
}

Translator::Translator(Command command) : m_command(std::move(command)) {}

std::string Translator::stderrBytes(const std::string& bytes)
{
    // Chunks may split a line anywhere. The unfinished tail stays in m_stderrPartial until a later
    // call or finishStderr.
    m_stderrPartial += bytes;
    std::string out;
    std::size_t start = 0;
    // ffmpeg ends its own stats line with a carriage return, so both end a line.
    for (std::size_t end; (end = m_stderrPartial.find_first_of("\r\n", start)) != std::string::npos;
         start = end + 1) {
        const std::string line = m_stderrPartial.substr(start, end - start);
        // A CR LF pair yields an empty piece between the two characters, and it is skipped.
        if (!line.empty())
            out += translateLine(line);
    }
    m_stderrPartial.erase(0, start);
    return out;
}

std::string Translator::finishStderr()
{
    std::string line;
    // The swap empties the buffer, so a second call returns nothing.
    line.swap(m_stderrPartial);
    return line.empty() ? std::string() : translateLine(line);
}

std::string Translator::translateLine(const std::string& line)
{
    // ffmpeg's own description of the input and the output holds the file's
    // metadata as it is stored; the description we print comes from ffprobe
    // instead, so all of it goes, up to and with the stream mapping.
    const bool indented = !line.empty() && line[0] == ' ';
    // These headers start a block. Every following line that begins with a space is dropped, and
    // the first unindented line ends the block and is then handled normally below.
    if (startsWith(line, "Input #") || startsWith(line, "Output #") ||
        startsWith(line, "Stream mapping:")) {
        m_inDescription = true;
        return {};
    }
    if (m_inDescription && indented)
        return {};
    m_inDescription = false;
    // Whatever else carries a marker the runner reads is not ffmpeg's news
    // about this conversion: our description and progress lines give them.
    if (line.find("Duration: ") != std::string::npos || line.find("time=") != std::string::npos)
        return {};
    if (line.find("Invalid data found when processing input") != std::string::npos) {
        if (m_unknownFormat)
            return {};
        // Reported once, with the command's input path in place of ffmpeg's wording.
        m_unknownFormat = true;
        return m_command.input + ": Unknown format\n";
    }
    if (startsWith(line, "video:") && line.find("muxing overhead") != std::string::npos) {
        // Kept for summary() rather than printed now.
        m_summary = line;
        return {};
    }
    if (line == "At least one output file must be specified")
        return {};
    // Only notes the failure; the line still goes on to the checks below and is normally printed.
    if (line.find("No space left on device") != std::string::npos ||
        line.find("Disk quota exceeded") != std::string::npos ||
        startsWith(line, "Error writing trailer") ||
        startsWith(line, "av_interleaved_write_frame()"))
        m_writeFailed = true;
    // ffmpeg's own stats line: the progress comes from the progress pipe in
    // the old form.
    const std::string body = line.substr(static_cast<std::size_t>(indentOf(line)));
    // The leading spaces are stripped first, so an indented stats line is also recognised.
    if (startsWith(body, "frame=") || startsWith(body, "size="))
        return {};
    // Anything not dropped above passes on with its stream numbers in the old "#0.1" form.
    return oldStreamNumbers(line) + "\n";
}

std::string Translator::progressBytes(const std::string& bytes)
{
    // Values persist across blocks, so a key that a later block leaves out keeps its earlier
    // value.
    m_progressPartial += bytes;
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = m_progressPartial.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = m_progressPartial.substr(start, end - start);
        const auto equals = line.find('=');
        // Lines without '=' are ignored.
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        m_progress[key] = line.substr(equals + 1);
        // The "progress" key closes each block, so exactly one old-style line is printed per
        // block.
        if (key == "progress")
            out += progressLine();
    }
    m_progressPartial.erase(0, start);
    return out;
}

namespace {

// A count as the old dialect prints it; whatever ffmpeg reports, it must fit.
int wholeNumber(double value)
{
    // !(value > -2e9) also catches NaN, which value != value then turns into 0. Both limits fit in
    // int.
    if (!(value > -2e9))
        return value != value ? 0 : -2000000000; // NaN reads as nothing
    if (value > 2e9)
        return 2000000000;
    return static_cast<int>(value);
}

} // namespace

std::string Translator::progressLine() const
{
    // A missing key reads as 0. strtod stops at the first non-number, so a value with a unit after
    // it keeps its number and "N/A" reads as 0.
    auto value = [this](const char* key) -> double {
        const auto it = m_progress.find(key);
        return it == m_progress.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
    };
    const double q = value("stream_0_0_q");
    // Microseconds to seconds: 12345678 prints as time=12.3.
    const double seconds = value("out_time_us") / 1e6;
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame=%5d fps=%3d q=%3.1f size=%8.0fkB time=%0.1f bitrate=%6.1fkbits/s",
                  wholeNumber(value("frame")), wholeNumber(value("fps")), q,
                  value("total_size") / 1024, seconds, value("bitrate"));
    std::string line = text;
    const int dup = wholeNumber(value("dup_frames"));
    const int drop = wholeNumber(value("drop_frames"));
    // dup and drop are added only when either of them is nonzero.
    if (dup != 0 || drop != 0)
        line += " dup=" + std::to_string(dup) + " drop=" + std::to_string(drop);
    // The trailing spaces and carriage return let the next progress line overwrite this one on a
    // terminal.
    return line + "    \r";
}

double Translator::writtenSeconds() const
{
    const auto it = m_progress.find("out_time_us");
    if (it == m_progress.end())
        return -1;
    char* end = nullptr;
    const double micro = std::strtod(it->second.c_str(), &end);
    // -1 when no block has reported a time yet, or when its value does not start with a number.
    return end == it->second.c_str() ? -1 : micro / 1e6;
}

std::string Translator::summary() const
{
    if (m_summary.empty())
        return {};
    bool found = false;
    // Each figure is read after its own label in the stored line, and a missing label gives 0.
    // "video:1024kB audio:256kB … muxing overhead: 0.5%" becomes "video:1024kB audio:256kB global
    // headers:0kB muxing overhead 0.500000%".
    const double overhead = number(m_summary, "muxing overhead: ", &found);
    char text[256];
    std::snprintf(text, sizeof text,
                  "\nvideo:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\n",
                  number(m_summary, "video:"), number(m_summary, "audio:"),
                  number(m_summary, "global headers:"), found ? overhead : 0.0);
    return text;
}

} // namespace nnn
