// What pages carry beside their clip: subtitles as pages and streams carry
// them (the <track>s of a <video>, an HLS master's WebVTT rendition in
// segments placed by their timestamp map, tracks that cannot be had), and
// the pictures and dates a player or a library shows.
#include "standin.h"

namespace clipvane::standin {

namespace {

Response Typed(const std::string& type, const std::string& body)
{
    Response r;
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

Response Page(const std::string& head, const std::string& body)
{
    return Typed("text/html; charset=utf-8",
                 "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n" +
                     head + "</head>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>\r\n");
}

} // namespace

Response Server::subtitlePage(const RecordedRequest& request)
{
    const std::string name = request.path().substr(6); // after "/subs/"
    if (name == "page.html")
        return Page("<title>A film with subtitles</title>\r\n",
                    "<video controls src=\"/media/clip.mp4\">\r\n"
                    "<track src=\"en.vtt\" srclang=\"en\" label=\"English\" default>\r\n"
                    "<track kind=\"captions\" src=\"de.vtt\" srclang=\"de\" label=\"Deutsch\">\r\n"
                    "<track kind=\"chapters\" src=\"chapters.vtt\" srclang=\"en\">\r\n"
                    "</video>");
    if (name == "en.vtt")
        return Typed("text/vtt", "WEBVTT\n\n1\n00:00:00.500 --> 00:00:02.000 align:center\n"
                                 "Hello, <b>world</b>\n\n"
                                 "00:02.500 --> 00:04.000\nSecond &amp; last\nline two\n");
    if (name == "de.vtt")
        return Typed("text/vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n[Musik] Hallo\n");
    if (name == "fr.vtt")
        return Typed("text/vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nBonjour\n");
    if (name == "es.ttml")
        return Typed("application/ttml+xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<tt xmlns=\"http://www.w3.org/ns/ttml\" xml:lang=\"es\"><body><div>\n"
                     "<p begin=\"00:00:01.000\" end=\"00:00:02.000\">Hola<br/>a todos</p>\n"
                     "<p begin=\"2.5s\" end=\"3s\"><span tts:color=\"red\" "
                     "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\">Adi&#243;s</span></p>\n"
                     "</div></body></tt>\n");
    // A player set up in a script, its captions among its tracks.
    if (name == "player.html")
        return Page("<title>A player with captions</title>\r\n",
                    "<div id=\"player\"></div>\r\n<script>\r\n"
                    "player(\"player\").setup({ file: \"/media/clip.mp4\",\r\n"
                    "  tracks: [{ file: \"en.vtt\", label: \"English\", kind: \"captions\", "
                    "\"default\": true },\r\n"
                    "           { file: \"thumbs.vtt\", kind: \"thumbnails\" }] });\r\n"
                    "</script>");
    // Tracks that cannot be had: missing, a page in a track's place, too
    // large; and one that is fine.
    if (name == "broken.html")
        return Page("<title>Broken subtitles</title>\r\n",
                    "<video controls src=\"/media/clip.mp4\">\r\n"
                    "<track src=\"missing.vtt\" srclang=\"fr\" label=\"Francais\">\r\n"
                    "<track src=\"page.html\" srclang=\"it\" label=\"Italiano\">\r\n"
                    "<track src=\"huge.vtt\" srclang=\"es\" label=\"Espanol\">\r\n"
                    "<track src=\"en.vtt\" srclang=\"en\" label=\"English\" default>\r\n"
                    "</video>");
    if (name == "huge.vtt") {
        std::string body = "WEBVTT\n\n";
        const std::string cue = "00:00:01.000 --> 00:00:02.000\n" + std::string(1000, 'x') + "\n\n";
        while (body.size() < std::size_t{6} * 1024 * 1024)
            body += cue;
        return Typed("text/vtt", body);
    }
    // A stream whose subtitles come in two WebVTT segments, each placed by
    // its map against the video's first timestamp (1.4 s, 126000 at 90 kHz),
    // the second with a local clock of its own and a cue over the border.
    if (name == "master.m3u8")
        return Typed("application/vnd.apple.mpegurl",
                     "#EXTM3U\n"
                     "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",LANGUAGE=\"en\","
                     "NAME=\"English\",DEFAULT=YES,AUTOSELECT=YES,URI=\"en.m3u8\"\n"
                     "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180,SUBTITLES=\"subs\"\n"
                     "/hls/single/index.m3u8\n");
    if (name == "en.m3u8")
        return Typed("application/vnd.apple.mpegurl",
                     "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                     "#EXTINF:4.0,\nen-0.vtt\n#EXTINF:4.0,\nen-1.vtt\n#EXT-X-ENDLIST\n");
    if (name == "en-0.vtt")
        return Typed("text/vtt", "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:126000,LOCAL:00:00:00.000\n\n"
                                 "00:00:00.500 --> 00:00:02.000\nFrom the stream\n\n"
                                 "00:00:03.500 --> 00:00:04.000\nOver the border\n");
    if (name == "en-1.vtt")
        return Typed("text/vtt", "WEBVTT\nX-TIMESTAMP-MAP=LOCAL:00:00:00.000,MPEGTS:486000\n\n"
                                 "00:00:00.000 --> 00:00:00.800\nOver the border\n\n"
                                 "00:00:02.000 --> 00:00:03.000\nSecond half\n");
    // Pages with a picture and a date, in each place a page says them.
    if (name == "cover.html")
        return Page("<title>A film with a cover</title>\r\n"
                    "<meta property=\"og:image\" content=\"poster.jpg\">\r\n"
                    "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\","
                    "\"name\":\"A film with a cover\",\"uploadDate\":\"2024-03-05T10:00:00Z\"}"
                    "</script>\r\n",
                    "<video controls src=\"/media/clip.mp4\"></video>");
    if (name == "cover-webm.html")
        return Page("<title>A WebM film with a cover</title>\r\n"
                    "<meta property=\"og:image\" content=\"poster.jpg\">\r\n",
                    "<video controls src=\"/media/clip.webm\"></video>");
    // A stream, and a poster that is WebP whatever its type says.
    if (name == "poster.html")
        return Page("<title>A stream with a poster</title>\r\n"
                    "<meta itemprop=\"uploadDate\" content=\"2023-11-30\">\r\n",
                    "<video controls poster=\"poster.webp\" "
                    "src=\"/hls/single/index.m3u8\"></video>");
    // Pictures that cannot be had: a page in a picture's place, one too
    // large, one whose bytes start as JPEG and are none.
    for (const char* picture : {"fake", "huge", "broken"})
        if (name == std::string(picture) + "-picture.html")
            return Page("<title>A film with a " + std::string(picture) + " picture</title>\r\n" +
                            "<meta property=\"og:image\" content=\"" + picture + ".jpg\">\r\n",
                        "<video controls src=\"/media/clip.mp4\"></video>");
    if (name == "poster.jpg" || name == "poster.webp") {
        const bool webp = name == "poster.webp";
        const std::string bytes = cachedFile(webp ? "picture-poster.webp" : "picture-poster.jpg",
                                             {"-f", "lavfi", "-i", "testsrc2=size=320x180",
                                              "-frames:v", "1", "-f", webp ? "webp" : "mjpeg"});
        return Typed("image/jpeg", bytes);
    }
    if (name == "fake.jpg")
        return Typed("image/jpeg", "<html><body>Sign in to see this picture</body></html>");
    if (name == "huge.jpg") {
        std::string bytes = "\xFF\xD8\xFF\xE0";
        bytes.resize(std::size_t{11} * 1024 * 1024, 'x');
        return Typed("image/jpeg", bytes);
    }
    if (name == "broken.jpg")
        return Typed("image/jpeg", "\xFF\xD8\xFF\xE0 no picture follows");
    Response missing = Typed("text/html", "<html><body>Not found</body></html>");
    missing.status = 404;
    missing.reason = "Not Found";
    return missing;
}

} // namespace clipvane::standin
