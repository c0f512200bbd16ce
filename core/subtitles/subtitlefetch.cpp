/*
 * Fetches each chosen subtitle track's documents (a single file, a listed set of segments, or the
 * segments of an HLS media playlist) and reads each as TTML or WebVTT. It keeps each track it read
 * whole, or a sentence saying why it is left out. ReadDocument does one fetch and read, adding to
 * a byte count shared by every document of the track. PlacedCues then places a fetched track's
 * cues against the video through JoinSegments, and SubtitleFileName names the file written beside
 * the clip.
 */
#include "core/subtitles/subtitlefetch.h"

#include "core/net/webfetch.h"
#include "core/net/weburl.h"
#include "core/source/hlsplaylist.h"

#include <algorithm>

namespace clipvane {

namespace {

std::string Named(const SubtitleTrack& track)
{
    // The label, else the language, else "subtitles": no label and language "fr" gives The
    // subtitles "fr".
    std::string name = track.label.empty() ? track.language : track.label;
    if (name.empty())
        name = "subtitles";
    return "The subtitles \"" + name + "\"";
}

// One document of a track: its cues, or why not.
bool ReadDocument(const std::string& address, const RequestProfile& request, const StopFlag& stop,
                  std::size_t& bytes, CueReading& reading, std::string& why)
{
    // An address that AbsoluteWebAddress gives nothing for is refused before any request.
    if (AbsoluteWebAddress(address, address).empty()) {
        why = "they are not on the web";
        return false;
    }
    const FetchedDocument document = FetchDocument(address, request, &stop, true);
    if (!document.reached || document.status >= 400) {
        why = "they could not be fetched";
        return false;
    }
    // The count runs over all the track's documents, and is checked after each fetch.
    bytes += document.body.size();
    if (bytes > kMostSubtitleBytes) {
        why = "they are larger than 5 MB";
        return false;
    }
    const std::string_view body = document.body;
    // A '<' as the first character after blanks and the listed marker bytes is read as TTML;
    // anything else as WebVTT.
    const std::size_t first = body.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    reading =
        first != std::string_view::npos && body[first] == '<' ? ReadTtml(body) : ReadWebVtt(body);
    if (!reading.recognised) {
        why = "what the address holds is no subtitles";
        return false;
    }
    return true;
}

} // namespace

FetchedSubtitles FetchSubtitles(const std::vector<SubtitleTrack>& tracks,
                                const RequestProfile& request, const StopFlag& stop)
{
    FetchedSubtitles fetched;
    for (const SubtitleTrack& track : tracks) {
        // A stop ends the loop before the next track; tracks finished so far are kept.
        if (stop.load() == 1)
            break;
        FetchedSubtitle subtitle{track, {}, false};
        std::vector<std::string> documents;
        std::string why;
        std::size_t bytes = 0;
        switch (track.form) {
        case SubtitleTrack::Form::File:
            documents.push_back(track.address);
            break;
        case SubtitleTrack::Form::Segments:
            documents = track.segments;
            break;
        case SubtitleTrack::Form::HlsPlaylist: {
            const FetchedDocument list = FetchDocument(track.address, request, &stop, true);
            // Segment addresses are read against the address the playlist came from after
            // redirects, when known.
            const std::string at = list.finalAddress.empty() ? track.address : list.finalAddress;
            const hls::MediaReading media =
                list.reached && list.status < 400 && hls::IsPlaylist(list.body)
                    ? hls::ReadMedia(list.body, at)
                    : hls::MediaReading{};
            if (media.refusal != hls::Refusal::None || media.media.segments.empty()) {
                why = "they could not be fetched";
                break;
            }
            for (const hls::Segment& segment : media.media.segments)
                documents.push_back(segment.uri);
            // HLS segments carry X-TIMESTAMP-MAP, so PlacedCues places them by it.
            subtitle.mapped = true;
            break;
        }
        }
        for (const std::string& document : documents) {
            CueReading reading;
            // The first document that fails ends the track, with `why` saying what went wrong.
            if (!ReadDocument(document, request, stop, bytes, reading, why))
                break;
            subtitle.parts.push_back(std::move(reading));
        }
        // A Segments track with an empty list is whole with no cue, and so is left out as holding
        // none.
        const bool whole = why.empty() && subtitle.parts.size() == documents.size();
        const bool anyCue = std::any_of(subtitle.parts.begin(), subtitle.parts.end(),
                                        [](const CueReading& part) { return !part.cues.empty(); });
        if (whole && !anyCue)
            why = "they hold no cue";
        if (!why.empty() || !whole) {
            // A stopped job reports no problems for what it did not finish.
            if (stop.load() != 1)
                fetched.problems.push_back(Named(track) + " are left out: " + why + ".");
            continue;
        }
        fetched.tracks.push_back(std::move(subtitle));
    }
    return fetched;
}

std::vector<Cue> PlacedCues(const FetchedSubtitle& subtitle, double videoStartSeconds)
{
    // The parts are joined into one unmapped reading at start 0, so JoinSegments only drops cues
    // ending at or before 0, sorts, and merges repeats.
    if (!subtitle.mapped) {
        // Documents of a page or a manifest: their times are the clip's.
        std::vector<Cue> cues;
        for (const CueReading& part : subtitle.parts)
            cues.insert(cues.end(), part.cues.begin(), part.cues.end());
        return JoinSegments({CueReading{true, std::move(cues), 0, false, 0, 0}}, 0);
    }
    double start = videoStartSeconds;
    // With MPEGTS 900000 and LOCAL 0 in the first mapped part, start is 10 s and that part's shift
    // is 0; with no mapped part start stays 0.
    if (start < 0) {
        // Unknown: the video is taken to start where the subtitles do.
        start = 0;
        for (const CueReading& part : subtitle.parts) {
            if (part.mapped) {
                start = static_cast<double>(part.mapMpegTs) / 90000.0 -
                        static_cast<double>(part.mapLocalMs) / 1000.0;
                break;
            }
        }
    }
    return JoinSegments(subtitle.parts, start);
}

std::string SubtitleFileName(const std::string& clipFileName, const SubtitleTrack& track,
                             const std::string& extension)
{
    // The text from the last dot on is taken off; a name without a dot is kept whole.
    const std::size_t dot = clipFileName.rfind('.');
    std::string name = dot == std::string::npos ? clipFileName : clipFileName.substr(0, dot);
    // The page's words become part of a file name: only a language's letters.
    std::string language;
    // Only the first 35 characters are looked at; "pt_BR" becomes "ptBR".
    for (const char c : track.language.substr(0, 35))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')
            language += c;
    name += "." + (language.empty() ? std::string("und") : language);
    if (track.captions)
        name += ".cc";
    return name + extension;
}

} // namespace clipvane
