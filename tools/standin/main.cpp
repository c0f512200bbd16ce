// The stand-in video service, run on its own so the program can be tried
// without the real service: clipvane-standin [--port N] [--hosts-ini PATH]
// [--log PATH] [--cache DIR]
#include "standin.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Only the signal handler sets this; it is volatile sig_atomic_t so that a write from the handler
// is one the main loop is sure to see.
volatile std::sig_atomic_t g_quit = 0;

void onSignal(int)
{
    g_quit = 1;
}

// Every command-line problem ends here: the accepted options go to standard error and main returns
// 2.
int usage()
{
    std::fprintf(
        stderr, "usage: clipvane-standin [--port N] [--hosts-ini PATH] [--log PATH] [--cache DIR]\n"
                "                        [--shared DIR] [--hls-rate BYTES-PER-SECOND] [--hls-clip "
                "SxWxH]\n"
                "                        [--certificate PEM --key PEM] (HTTPS)\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    clipvane::standin::Options options;
    // Stays 0 unless --port gives one, and it is checked to 0..65535 so that the 16-bit cast below
    // keeps its value.
    long port = 0;
    std::string hostsIni;
    // atoll gives 0 for text that is not a number, so a bad --hls-rate is not refused and passes
    // on as 0.
    long long rate = 0;
    int hlsSeconds = 8;
    std::string hlsSize = "640x360";
    // Every option takes a value, so a flag left last with nothing after it is refused before its
    // name is looked at; i then steps past the value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            // end must reach the string's end: for "80x" strtol stops at 'x', and the port is
            // refused.
            if (*end != '\0' || port < 0 || port > 65535)
                return usage();
        } else if (arg == "--hosts-ini") {
            hostsIni = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--cache") {
            options.cacheFolder = value;
        } else if (arg == "--shared") {
            options.sharedFolder = value;
        } else if (arg == "--certificate") { // HTTPS with this certificate (PEM) and --key
            options.certificateFile = value;
        } else if (arg == "--key") {
            options.keyFile = value;
        } else if (arg == "--hls-rate") {
            rate = std::atoll(value.c_str());
        } else if (arg == "--hls-clip") {
            // SECONDSxWIDTHxHEIGHT: the length and the larger size of the HLS clips.
            const auto x = value.find('x');
            if (x == std::string::npos)
                return usage();
            // For "8x640x360" the first x is at 1, giving 8 seconds and the size "640x360", which
            // must hold a second x; "0x640x360" or "ax640x360" gives 0 seconds and is refused.
            hlsSeconds = std::atoi(value.substr(0, x).c_str());
            hlsSize = value.substr(x + 1);
            if (hlsSeconds <= 0 || hlsSize.find('x') == std::string::npos)
                return usage();
        } else {
            return usage();
        }
    }

    clipvane::standin::Server server(options);
    server.setHlsRate(rate);
    server.setHlsClip(hlsSeconds, hlsSize);
    if (!server.start(static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "clipvane-standin: cannot listen on 127.0.0.1:%ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    // The hosts file is written only once the server listens; failing to write it ends the run
    // with status 1.
    if (!hostsIni.empty() && !server.writeHostsIni(hostsIni)) {
        std::fprintf(stderr, "clipvane-standin: cannot write %s\n", hostsIni.c_str());
        return 1;
    }
    // The scheme is https exactly when a certificate was given.
    std::printf("Listening on %s://%s\n", options.certificateFile.empty() ? "http" : "https",
                server.hostPort().c_str());
    for (const auto& clip : server.catalogue())
        std::printf("  %s  %s\n", server.pageAddress(clip).c_str(), clip.title.c_str());
    std::printf("Pages of today's web:\n");
    for (const char* page :
         {"/web/og.html", "/web/jsonld.html", "/web/video.html", "/web/embed.html", "/web/hls.html",
          "/web/dash.html", "/media/clip.mp4", "/hls/ts/master.m3u8", "/dash/list/manifest.mpd"})
        std::printf("  %s\n", server.address(page).c_str());
    std::printf("Pages whose players only their scripts build (played in a browser engine):\n");
    for (const char* page : {"/played/cloud.html", "/played/frame.html", "/played/app.html",
                             "/played/nothing.html", "/played/protected.html"})
        std::printf("  %s\n", server.address(page).c_str());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // pause returns after any caught signal, so g_quit is checked again each time; only SIGINT or
    // SIGTERM set it and lead to stop.
    while (!g_quit)
        ::pause();
    server.stop();
    return 0;
}
