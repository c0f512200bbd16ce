// Pages that name no clip in their markup: their players are built by
// scripts that ask an API, sign the address and only then fetch it. Each
// signed address turns away a request that was not signed.
#include "standin.h"

#include <algorithm>
#include <chrono>

namespace clipvane::standin {

namespace {

Response Text(int status, const std::string& type, const std::string& body)
{
    Response r;
    r.status = status;
    r.reason = status == 200 ? "OK" : status == 302 ? "Found" : "Forbidden";
    r.headers = {{"Content-Type", type}};
    r.body = body;
    return r;
}

Response Refused()
{
    return Text(403, "text/plain", "unsigned\n");
}

Response Page(const std::string& head, const std::string& body)
{
    return Text(200, "text/html; charset=utf-8",
                "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n" +
                    head + "</head>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>\r\n");
}

long long Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The token the cloud player's API gives for an expiry; the player signs
// with it reversed.
std::string CloudToken(long long expires)
{
    return "k" + std::to_string(expires * 7 % 1000003);
}

// The framed player's signature of a name: what its script computes.
std::string FrameSignature(const std::string& name)
{
    unsigned long sum = 0;
    for (const char c : name)
        sum = sum * 31 + static_cast<unsigned char>(c);
    return "f" + std::to_string(sum % 1000003);
}

constexpr const char* kSessionCookie = "vsession=app2718";

} // namespace

Response Server::playedPage(const RecordedRequest& request)
{
    const std::string path = request.path();
    const std::string target = request.target();
    const std::string name = path.substr(8); // after "/played/"
    auto redirect = [this](const std::string& to) {
        Response r = Text(302, "text/plain", "moved\n");
        r.headers.emplace_back("Location", address(to));
        return r;
    };

    // A cloud-hosted player: its script asks the API, signs the playlist's
    // address and gives it to a <video> it makes.
    // The same player on a page whose API is slow to think: the engine's
    // step lasts long enough to be seen.
    if (name == "slowcloud.html")
        return Page("<title>Loading the player</title>\r\n"
                    "<script src=\"/played/cloudplayer.js\"></script>\r\n",
                    "<div id=\"player\"></div>\r\n<script>CloudPlayer.mount('player', "
                    "'c43');</script>");
    if (name == "cloud.html")
        return Page("<title>Loading the player</title>\r\n"
                    "<script src=\"/played/cloudplayer.js\"></script>\r\n",
                    "<div id=\"player\"></div>\r\n<script>CloudPlayer.mount('player', "
                    "'c42');</script>");
    if (name == "cloudplayer.js")
        return Text(
            200, "text/javascript",
            "var CloudPlayer = { mount: function (id, media) {\n"
            "  fetch('/played/api/v2/media/' + media, { headers: { 'X-Player': 'cloud' } })\n"
            "    .then(function (r) { return r.json(); })\n"
            "    .then(function (info) {\n"
            "      document.title = info.title;\n"
            "      var sig = info.token.split('').reverse().join('');\n"
            "      var v = document.createElement('video');\n"
            "      v.muted = true; v.autoplay = true;\n"
            "      v.src = '/played/signed/master.m3u8?exp=' + info.exp + '&sig=' + sig;\n"
            "      document.getElementById(id).appendChild(v);\n"
            "    });\n"
            "} };\n");
    if (name == "api/v2/media/c42" || name == "api/v2/media/c43") {
        if (request.header("X-Player").value_or("") != "cloud")
            return Refused();
        const long long expires = Now() + 3600;
        Response r = Text(200, "application/json",
                          "{\"title\":\"Cloud player clip\",\"exp\":" + std::to_string(expires) +
                              ",\"token\":\"" + CloudToken(expires) + "\"}");
        if (name.back() == '3') {
            r.plan.fault = Fault::Late;
            r.plan.pauseMs = 4000;
        }
        return r;
    }
    if (name == "signed/master.m3u8") {
        const std::string expires = QueryValue(target, "exp");
        long long at = 0;
        try {
            at = std::stoll(expires);
        } catch (...) {
            return Refused();
        }
        std::string token = CloudToken(at);
        std::reverse(token.begin(), token.end());
        if (at < Now() || QueryValue(target, "sig") != token)
            return Refused();
        return redirect("/hls/ts/master.m3u8");
    }

    // A player whose requests its worker makes: the API, then the signed
    // playlist, fetched off the page's own thread.
    if (name == "worker.html")
        return Page("<title>Loading</title>\r\n",
                    "<script>\nvar w = new Worker('/played/fetcher.js');\n"
                    "w.onmessage = function (e) { document.title = e.data; };\n</script>");
    if (name == "fetcher.js")
        return Text(200, "text/javascript",
                    "fetch('/played/api/v2/media/c42', { headers: { 'X-Player': 'cloud' } })\n"
                    "  .then(function (r) { return r.json(); })\n"
                    "  .then(function (info) {\n"
                    "    var sig = info.token.split('').reverse().join('');\n"
                    "    return fetch('/played/signed/master.m3u8?exp=' + info.exp + '&sig=' + "
                    "sig)\n"
                    "      .then(function () { postMessage('A worker\\'s stream'); });\n"
                    "  });\n");

    // A page whose player lives in a frame that builds its <video> with a
    // signed file address; the file wants the frame as Referer.
    if (name == "frame.html")
        return Page("<title>A framed player</title>\r\n",
                    "<h1>A framed player</h1>\r\n<iframe src=\"/played/framed.html\" "
                    "width=\"640\" height=\"360\"></iframe>");
    if (name == "framed.html")
        return Page("<title>Player</title>\r\n",
                    "<script>\n"
                    "(function () {\n"
                    "  var name = 'framed', sum = 0;\n"
                    "  for (var i = 0; i < name.length; i++) sum = (sum * 31 + "
                    "name.charCodeAt(i)) % 4294967296;\n"
                    "  var v = document.createElement('video');\n"
                    "  v.muted = true; v.preload = 'auto';\n"
                    "  v.src = '/played/signed.mp4?sig=f' + (sum % 1000003);\n"
                    "  document.body.appendChild(v);\n"
                    "})();\n"
                    "</script>");
    if (name == "signed.mp4") {
        if (QueryValue(target, "sig") != FrameSignature("framed") ||
            request.header("Referer").value_or("") != address("/played/framed.html"))
            return Refused();
        return redirect("/media/clip.mp4");
    }

    // A single-page app: it posts a query, is given a session cookie and a
    // manifest's address, and fetches the manifest as a player library does.
    if (name == "app.html")
        return Page("<title>App</title>\r\n",
                    "<div id=\"app\">Loading...</div>\r\n<script src=\"/played/app.js\"></script>");
    if (name == "app.js")
        return Text(200, "text/javascript",
                    "fetch('/played/graphql', { method: 'POST', headers: { 'Content-Type': "
                    "'application/json' },\n"
                    "  body: JSON.stringify({ query: '{ video(id: 7) { title manifest } }' }) })\n"
                    "  .then(function (r) { return r.json(); })\n"
                    "  .then(function (answer) {\n"
                    "    var video = answer.data.video;\n"
                    "    document.title = video.title;\n"
                    "    document.getElementById('app').textContent = video.title;\n"
                    "    return fetch(video.manifest);\n"
                    "  })\n"
                    "  .then(function (r) { return r.text(); });\n");
    if (name == "graphql") {
        if (request.requestLine.rfind("POST ", 0) != 0 ||
            request.header("Content-Type").value_or("").find("json") == std::string::npos)
            return Refused();
        Response r = Text(200, "application/json",
                          "{\"data\":{\"video\":{\"title\":\"A single-page app's film\","
                          "\"manifest\":\"/played/signed/manifest.mpd?token=t7\"}}}");
        r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "; Path=/; HttpOnly");
        return r;
    }
    if (name == "signed/manifest.mpd") {
        if (QueryValue(target, "token") != "t7" ||
            request.header("Cookie").value_or("").find(kSessionCookie) == std::string::npos)
            return Refused();
        return redirect("/dash/timeline/manifest.mpd");
    }

    // Scripts that build a page with no film at all.
    if (name == "nothing.html")
        return Page("<title>Just scripts</title>\r\n",
                    "<div id=\"news\"></div>\r\n<script>\n"
                    "fetch('/played/api/v2/media/none').then(function (r) { return r.json(); })\n"
                    "  .then(function (info) { document.getElementById('news').textContent = "
                    "info.text; });\n</script>");
    if (name == "api/v2/media/none")
        return Text(200, "application/json", "{\"text\":\"Nothing to watch today.\"}");

    // A player that asks for protected playback before anything else.
    if (name == "protected.html")
        return Page("<title>A protected film</title>\r\n",
                    "<video id=\"v\"></video>\r\n<script>\n"
                    "navigator.requestMediaKeySystemAccess('com.widevine.alpha', [{\n"
                    "  initDataTypes: ['cenc'],\n"
                    "  videoCapabilities: [{ contentType: 'video/mp4; codecs=\"avc1.42E01E\"' "
                    "}] }])\n"
                    "  .then(function () {}, function () {});\n</script>");

    // A player whose stream is live.
    if (name == "live.html")
        return Page("<title>On air</title>\r\n",
                    "<script>\nvar v = document.createElement('video');\n"
                    "v.src = '/hls/live/index.m3u8';\ndocument.body.appendChild(v);\n</script>");
    return Text(404, "text/plain", "not found\n");
}

} // namespace clipvane::standin
