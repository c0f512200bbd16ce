/*
 * Supplies material for tests. One part is a real-web corpus under the CLIPVANE_SHARED folder,
 * read whole by part and file name. The other is small media files that ffmpeg makes on demand
 * through the shell, cached in the CLIPVANE_TEST_MEDIA folder. A missing corpus or a failed ffmpeg
 * run gives an empty result, not an error.
 */
#include "support/corpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace clipvane::test {

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Quoted(const std::string& text)
{
    // Quotes text for a POSIX shell by closing, escaping and reopening around each single quote:
    // it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::optional<std::string> CorpusFolder(const std::string& part)
{
    const fs::path folder = fs::path(CLIPVANE_SHARED) / "realweb" / part;
    std::error_code error;
    // An empty folder counts as absent. The error_code overloads make a missing folder return
    // nullopt instead of throwing.
    if (!fs::is_directory(folder, error) || fs::is_empty(folder, error))
        return std::nullopt;
    return folder.string();
}

std::string CorpusFile(const std::string& part, const std::string& name)
{
    const std::optional<std::string> folder = CorpusFolder(part);
    return folder ? ReadWhole(fs::path(*folder) / name) : std::string();
}

std::string CorpusMissingNote(const std::string& part)
{
    return "skipped: no real-web corpus at " + std::string(CLIPVANE_SHARED) + "/realweb/" + part +
           "; put the project's shared folder beside the clone to run this table";
}

std::string MadeMedia(const std::string& name)
{
    // What each file holds: a 6-second test picture and a tone, as old
    // players and today's encoders wrote them.
    static const std::map<std::string, std::string> kinds = {
        {"sorenson-mp3.flv", "-map 0:v -map 1:a -c:v flv1 -q:v 5 -c:a libmp3lame -b:a 64k -ac 1 "
                             "-ar 22050 -f flv"},
        {"sorenson-only.flv", "-map 0:v -c:v flv1 -q:v 5 -f flv"},
        {"h264-aac.flv", "-map 0:v -map 1:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                         "-c:a aac -b:a 96k -f flv"},
        {"h264-only.flv", "-map 0:v -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f flv"},
    };
    const auto kind = kinds.find(name);
    // Unknown names give an empty result without running ffmpeg.
    if (kind == kinds.end())
        return {};
    const fs::path folder = fs::path(CLIPVANE_TEST_MEDIA);
    const fs::path path = folder / name;
    std::error_code error;
    // Made only when absent, so later calls and runs reuse the file.
    if (!fs::exists(path, error)) {
        fs::create_directories(folder, error);
        // Made beside and renamed: test programs that run at once never
        // read a half-made file.
        const fs::path partial = folder / (name + ".part" + std::to_string(std::random_device()()));
        // Two lavfi inputs, the picture at index 0 and the tone at index 1, which each kind's -map
        // options pick from. -y overwrites and -nostdin keeps ffmpeg from reading input.
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y "
                                    "-f lavfi -i testsrc=size=320x240:rate=15:duration=6 "
                                    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=6 " +
                                    kind->second + " " + Quoted(partial.string());
        // On failure the partial file is removed and "" is returned, so a later call tries again.
        if (std::system(command.c_str()) != 0) {
            fs::remove(partial, error);
            return {};
        }
        // A rename within one folder replaces the name in a single step, so a reader sees either
        // no file or the whole one.
        fs::rename(partial, path, error);
    }
    return ReadWhole(path);
}

} // namespace clipvane::test
