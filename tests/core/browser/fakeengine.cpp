// A stand-in for a browser engine that speaks the debugging protocol over
// its descriptors 3 and 4 as Chromium does, and plays scripted "pages"
// instead of real ones: the page's name (the last part of the address it
// is sent to) chooses what it reports. It loads nothing from the network.
//   media      a document, a signed playlist (with Referer), a picture, a loaded page
//   redirect   a file asked for at one address and answered at another
//   keys       the page asks for protected playback
//   silent     a loaded page that asks for nothing
//   late       the page's document comes a second after it was asked for
//              (the blank page the target opened with says it loaded first)
//   popup      a pop-up opens; a file follows
//   crash      the engine dies at once
//   hang       the engine answers nothing more
// With CLIPVANE_FAKE_ENGINE_LOG set it writes there, a line each, its
// arguments and every method it is sent.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#define READ ::_read
#define WRITE ::_write
#else
#include <unistd.h>
#define READ ::read
#define WRITE ::write
#endif

namespace {

using Json = nlohmann::json;

std::FILE* g_log = nullptr;

void Log(const std::string& line)
{
    if (g_log) {
        std::fprintf(g_log, "%s\n", line.c_str());
        std::fflush(g_log);
    }
}

std::mutex g_sending; // a late page's events come from a thread of their own

void Send(const Json& message)
{
    const std::lock_guard lock(g_sending);
    std::string bytes = message.dump();
    bytes.push_back('\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = WRITE(4, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (n <= 0)
            std::exit(6);
        done += static_cast<std::size_t>(n);
    }
}

void Event(const std::string& method, Json params, const std::string& session = {})
{
    Json message = {{"method", method}, {"params", std::move(params)}};
    if (!session.empty())
        message["sessionId"] = session;
    Send(message);
}

const char* const kSession = "S1";
const char* const kTarget = "T1";

// What the named page does once it is navigated to.
void Play(const std::string& page, const std::string& address)
{
    const std::string host = "https://cdn.test";
    auto request = [](const std::string& id, const std::string& url, const std::string& type,
                      const std::string& referer) {
        Json headers = Json::object();
        if (!referer.empty())
            headers["Referer"] = referer;
        Event("Network.requestWillBeSent",
              {{"requestId", id},
               {"request", {{"url", url}, {"method", "GET"}, {"headers", headers}}},
               {"type", type},
               {"frameId", kTarget}},
              kSession);
    };
    auto response = [](const std::string& id, const std::string& url, const std::string& mime,
                       int status = 200) {
        Event("Network.responseReceived",
              {{"requestId", id},
               {"response", {{"url", url}, {"status", status}, {"mimeType", mime}}}},
              kSession);
        Event("Network.loadingFinished", {{"requestId", id}, {"encodedDataLength", 1000}},
              kSession);
    };

    request("d", address, "Document", "");
    response("d", address, "text/html");
    Event("Page.frameNavigated", {{"frame", {{"id", kTarget}, {"url", address}}}}, kSession);
    if (page == "media") {
        request("1", host + "/pic.jpg", "Image", address);
        response("1", host + "/pic.jpg", "image/jpeg");
        request("2", host + "/denied.mp4", "Media", address);
        response("2", host + "/denied.mp4", "text/html", 403);
        request("3", host + "/v/master.m3u8?sig=abc", "XHR", address);
        response("3", host + "/v/master.m3u8?sig=abc", "application/vnd.apple.mpegurl");
        request("4", host + "/v/seg1.ts?sig=abc", "XHR", address);
        response("4", host + "/v/seg1.ts?sig=abc", "video/mp2t");
    } else if (page == "redirect") {
        request("5", host + "/asked.mp4?token=1", "Media", address);
        Event("Network.requestWillBeSent",
              {{"requestId", "5"},
               {"request", {{"url", host + "/answered.mp4"}, {"headers", Json::object()}}},
               {"redirectResponse", {{"status", 302}}},
               {"type", "Media"}},
              kSession);
        response("5", host + "/answered.mp4", "video/mp4");
    } else if (page == "late") {
        request("7", host + "/late.mp4", "Media", address);
        response("7", host + "/late.mp4", "video/mp4");
    } else if (page == "keys") {
        Event("Runtime.bindingCalled", {{"name", "__clipvaneAskedForKeys"}, {"payload", "1"}},
              kSession);
    } else if (page == "popup") {
        Event("Target.targetCreated",
              {{"targetInfo", {{"targetId", "T2"}, {"type", "page"}, {"openerId", kTarget}}}});
        request("6", host + "/film.webm", "Media", address);
        response("6", host + "/film.webm", "video/webm");
    } else if (page == "crash") {
        std::exit(3);
    } else if (page == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    Event("Page.loadEventFired", {{"timestamp", 1.0}}, kSession);
}

void Answer(const Json& message)
{
    const std::string method = message.value("method", "");
    Log(method);
    Json result = Json::object();
    std::string navigatedTo;
    if (method == "Browser.getVersion") {
        result = {{"userAgent", "Mozilla/5.0 (Fake) HeadlessChrome/1.0 Safari/537.36"}};
    } else if (method == "Target.createTarget") {
        result = {{"targetId", kTarget}};
    } else if (method == "Target.attachToTarget") {
        result = {{"sessionId", kSession}};
    } else if (method == "Page.navigate") {
        navigatedTo = message["params"].value("url", "");
        result = {{"frameId", kTarget}};
    } else if (method == "Runtime.evaluate") {
        result = {{"result",
                   {{"type", "string"},
                    {"value", "<html><head><title>Shown by scripts</title></head><body>"
                              "<video src=\"/made/by/script.mp4\"></video></body></html>"}}}};
    } else if (method == "Storage.getCookies") {
        result = {{"cookies",
                   {{{"name", "visit"},
                     {"value", "v1"},
                     {"domain", ".cdn.test"},
                     {"path", "/"},
                     {"expires", -1},
                     {"httpOnly", true},
                     {"secure", false}}}}};
    }
    Json reply = {{"id", message.value("id", 0)}, {"result", result}};
    if (message.contains("sessionId"))
        reply["sessionId"] = message["sessionId"];
    Send(reply);
    const std::string page = navigatedTo.substr(navigatedTo.rfind('/') + 1);
    if (page == "late") {
        // The blank page says it loaded; the page itself is slow in
        // coming, and every question is answered meanwhile.
        Event("Page.loadEventFired", {{"timestamp", 0.5}}, kSession);
        std::thread([navigatedTo] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Play("late", navigatedTo);
        }).detach();
    } else if (!navigatedTo.empty()) {
        Play(page, navigatedTo);
    }
    if (method == "Browser.close")
        std::exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (const char* log = std::getenv("CLIPVANE_FAKE_ENGINE_LOG"))
        g_log = std::fopen(log, "a");
    for (int i = 1; i < argc; ++i)
        Log(std::string("argument ") + argv[i]);
    std::string incoming;
    char chunk[4096];
    for (;;) {
        const auto n = READ(3, chunk, sizeof chunk);
        if (n <= 0)
            return 0; // the pipe's end: as a browser, quit
        incoming.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end = incoming.find('\0'); end != std::string::npos;
             end = incoming.find('\0')) {
            const Json message = Json::parse(incoming.substr(0, end), nullptr, false);
            incoming.erase(0, end + 1);
            if (message.is_object())
                Answer(message);
        }
    }
}
