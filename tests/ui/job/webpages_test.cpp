/*
 * Runs whole jobs through the main window against a local test server that serves web pages, then
 * checks the message each job shows, the files left in the output folder and the paths the server
 * was asked for. WebPagesTest only adds helpers over the server's recorded requests; a test that
 * counts or filters those paths clears the record just before its run. The cases cover videos
 * named by page markup, browser-like request headers, subtitles and cover pictures, pages with no
 * film, and HTTPS checked against a test certificate authority, which TearDown sets back after
 * every test.
 */
#include "core/net/internet.h"
#include "support/aviprobe.h"
#include "support/jobfixture.h"
#include "support/testcertificates.h"

#include <algorithm>

namespace clipvane {
namespace {

using test::JobTest;

// Pages of today's web from the stand-in, each naming its video one way,
// saved through the windows as a service clip is.
class WebPagesTest : public JobTest
{
protected:
    void TearDown() override
    {
        // Runs on every teardown, whether or not the test set an authority, so the one the HTTPS
        // test installs cannot make a later test trust its server.
        SetCertificateAuthorityForTests({});
        JobTest::TearDown();
    }

    // The paths the stand-in served, in order.
    std::vector<std::string> served(const standin::Server& from)
    {
        std::vector<std::string> paths;
        // One entry per recorded request, in order and with repeats kept, so a path can be counted
        // as well as looked up.
        for (const auto& request : from.requests())
            paths.push_back(request.path());
        return paths;
    }
    static bool has(const std::vector<std::string>& paths, const std::string& path)
    {
        // Exact whole-string match; "/media/clip.mp4" does not match "/media/clip.mp4?x".
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
};

TEST_F(WebPagesTest, EachKindOfPageIsSavedUnderItsTitle)
{
    const struct
    {
        const char* page;
        std::string file;   // saved as
        // The only path under /media/ the case may fetch; for /web/cookie.html it is
        // /web/guarded.mp4, so any /media/ fetch at all fails that case.
        std::string stream; // the path downloaded
    } cases[] = {
        {"/web/og.html", "Open Graph clip & friends.AVI", "/media/clip.mp4"},
        {"/web/twitter.html", "A card with blanks.AVI", "/media/clip.mp4"},
        {"/web/jsonld.html", "JSON-LD clip.AVI", "/media/clip.webm"},
        {"/web/video.html", "Video element \xE2\x80\x93 a test.AVI", "/media/clip.mp4"},
        {"/web/base.html", "Under a base.AVI", "/media/clip.ts"},
        {"/web/lazy.html", "Lazy.AVI", "/media/clip-vp8.webm"},
        {"/web/embed.html", "An embedded player.AVI", "/media/clip.mp4"},
        {"/web/latin1.html", "Caf\xC3\xA9 cr\xC3\xA8me & more.AVI", "/media/clip.mp4"},
        {"/web/turnaway.html", "Browsers only.AVI", "/media/clip.mp4"},
        {"/web/cookie.html", "With a cookie.AVI", "/web/guarded.mp4"},
        {"/web/jw.html", "A player set up in a script.AVI", "/media/clip.mp4"},
        {"/web/state.html", "A page of state.AVI", "/media/clip.webm"},
        {"/media/clip.mp4", "clip.AVI", "/media/clip.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Without this, the previous case's /media/ fetch would still be recorded and fail the
        // check below.
        server().clearRequests();
        EXPECT_EQ(texts(run(server().address(c.page))), (std::vector<std::string>{"Done."}));
        EXPECT_EQ(outputFiles(), QStringList{QString::fromStdString(c.file)});
        const std::vector<std::string> paths = served(server());
        EXPECT_TRUE(has(paths, c.stream)) << c.stream;
        // rfind(…, 0) == 0 is a starts-with test: every path is either the case's stream or lies
        // outside /media/. For /web/jsonld.html a fetch of /media/clip.mp4 would fail here, since
        // only /media/clip.webm is allowed.
        for (const std::string& path : paths)
            EXPECT_TRUE(path == c.stream || path.rfind("/media/", 0) != 0)
                << "another medium was fetched: " << path;
        test::ExpectTheAviProfile(test::ProbeStreams(m_out + c.file));
        // Removed so the next case's outputFiles() holds its one file and nothing else.
        QFile::remove(QString::fromStdString(m_out + c.file));
    }
}

TEST_F(WebPagesTest, RequestsLookLikeABrowsersAndTheServicesStayAsTheyWere)
{
    EXPECT_EQ(texts(run(server().address("/web/cookie.html"))),
              (std::vector<std::string>{"Done."}));
    const auto requests = server().requests();
    // Checked before requests[1] and back() are read, so a short record fails here instead of
    // indexing past the end.
    ASSERT_GE(requests.size(), 3u);
    // The page first, asked as the service asks (with the cookies the
    // process holds, as it always did): nothing else to tell them apart.
    const std::string& page = requests[1].head;
    // Position 0 means the head begins with exactly this request line, then Host, then User-Agent,
    // in that order.
    EXPECT_EQ(page.rfind("GET /web/cookie.html HTTP/1.1\r\nHost: " + server().hostPort() +
                             "\r\nUser-Agent: Mozilla\r\n",
                         0),
              0u)
        << page;
    EXPECT_TRUE(page.ends_with("Accept: */*\r\n\r\n")) << page;
    // Three header lines (Host, User-Agent, Accept) plus one for each Cookie line, so the page
    // request carries nothing else.
    EXPECT_EQ(requests[1].headerLines.size(), 3u + requests[1].count("Cookie")) << page;
    // The media as a browser asks for it: the page's cookie, the page as Referer.
    const standin::RecordedRequest& media = requests.back();
    EXPECT_EQ(media.path(), "/web/guarded.mp4");
    // value_or("") turns a missing User-Agent into a failed find instead of reading an empty
    // optional.
    EXPECT_NE(media.header("User-Agent").value_or("").find("Chrome/"), std::string::npos);
    EXPECT_TRUE(media.header("Accept-Language"));
    EXPECT_EQ(media.header("Cookie"), std::optional<std::string>("visit=v123"));
    EXPECT_EQ(media.header("Referer"), server().address("/web/cookie.html"));
}

TEST_F(WebPagesTest, ThePagesSubtitlesAreSavedBesideTheAvi)
{
    EXPECT_EQ(texts(run(server().address("/subs/page.html"))), (std::vector<std::string>{"Done."}));
    // The page's default; no other language was asked for.
    EXPECT_EQ(outputFiles(), (QStringList{QStringLiteral("A film with subtitles.AVI"),
                                          QStringLiteral("A film with subtitles.en.srt")}));
    // m_out ends with a separator, as the plain concatenations of m_out and a file name elsewhere
    // in these tests rely on.
    QFile srt(QString::fromStdString(m_out) + QStringLiteral("A film with subtitles.en.srt"));
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    // CRLF line endings and a blank line after each numbered cue; the '&' is written as a bare
    // character and the two-line cue keeps its break.
    EXPECT_EQ(srt.readAll().toStdString(),
              "1\r\n00:00:00,500 --> 00:00:02,000\r\nHello, world\r\n\r\n"
              "2\r\n00:00:02,500 --> 00:00:04,000\r\nSecond & last\r\nline two\r\n\r\n");
}

TEST_F(WebPagesTest, ThePagesPictureIsTheCoverAndWhatIsLeftOutIsSaid)
{
    // Only EXPECT checks follow, so the format is always set back to AVI at the end of the test.
    main().setOutputFormat(OutputFormat::Mp4);
    EXPECT_EQ(texts(run(server().address("/subs/cover.html"))),
              (std::vector<std::string>{"Done."}));
    const std::string probed =
        test::ProbeStreams(m_out + "A film with a cover.mp4",
                           "stream=codec_name:stream_disposition=attached_pic:format_tags=date");
    // The picture must come out as an MJPEG stream marked as an attached picture, not as a second
    // video stream.
    EXPECT_NE(probed.find("codec_name=mjpeg|disposition:attached_pic=1"), std::string::npos)
        << probed;
    EXPECT_NE(probed.find("date=2024-03-05"), std::string::npos) << probed;
    // The message that ends the job tells what was left out.
    EXPECT_EQ(texts(run(server().address("/subs/fake-picture.html"))),
              (std::vector<std::string>{"Done.\n\nThe page's picture is left out: what the address "
                                        "holds is no JPEG, PNG or WebP picture."}));
    // The film is still saved when its picture is refused; only the picture is dropped.
    EXPECT_TRUE(outputFiles().contains(QStringLiteral("A film with a fake picture.mp4")));
    main().setOutputFormat(OutputFormat::Avi);
}

TEST_F(WebPagesTest, PagesWithoutAFilmEndWithTheLinkError)
{
    for (const char* page : {"/web/article.html", "/web/self.html", "/web/htmlmedia.html",
                             "/web/refused.html", "/web/missing.html"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(texts(run(server().address(page))),
                  (std::vector<std::string>{JobController::kLinkError}));
        EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::NoVideoLink);
        EXPECT_TRUE(outputFiles().isEmpty());
    }
    // A page that embeds itself is read once and asked for once more at
    // most; the browser engine loads it once more, and never inside itself.
    server().clearRequests();
    (void)run(server().address("/web/self.html"));
    const std::vector<std::string> paths = served(server());
    EXPECT_LE(std::count(paths.begin(), paths.end(), "/web/self.html"), 3);
}

TEST_F(WebPagesTest, HttpsIsVerifiedAgainstTheTrustedAuthorities)
{
    const test::TestCertificates& certificates = test::Certificates();
    ASSERT_FALSE(certificates.authority.empty()) << "openssl could not make the certificates";
    standin::Options trusted;
    trusted.certificateFile = certificates.serverCert;
    trusted.keyFile = certificates.serverKey;
    standin::Server secure(trusted);
    ASSERT_TRUE(secure.start(0));
    standin::Options unknown;
    unknown.certificateFile = certificates.strangerCert;
    unknown.keyFile = certificates.strangerKey;
    standin::Server stranger(unknown);
    ASSERT_TRUE(stranger.start(0));

    // Without the test's authority nothing here is trusted; with it, the
    // server it signed is, and the self-signed one still is not.
    const std::vector<std::string> untrusted = texts(run(secure.address("/web/og.html")));
    // The job ends with one message box and no other.
    ASSERT_EQ(untrusted.size(), 1u);
    // libcurl's own words in the brackets.
    EXPECT_EQ(
        untrusted[0].rfind(
            "Error: The secure connection to 127.0.0.1 cannot be trusted (SSL certificate", 0),
        0u)
        << untrusted[0];
    EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::CertificateRefused);
    // From here on the server signed by this authority is accepted, while the other certificate
    // still is not.
    SetCertificateAuthorityForTests(certificates.authority);
    for (const char* page : {"/web/og.html", "/web/cookie.html", "/media/clip.mp4"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(texts(run(secure.address(page))), (std::vector<std::string>{"Done."}));
    }
    // Files are not removed between the three runs, so all three are still there.
    EXPECT_EQ(outputFiles().size(), 3);
    const std::vector<ShownBox> refused = run(stranger.address("/web/og.html"));
    ASSERT_EQ(refused.size(), 1u);
    // Only the start is fixed; whatever reason follows the bracket is accepted.
    EXPECT_TRUE(refused[0].text.startsWith(
        QStringLiteral("Error: The secure connection to 127.0.0.1 cannot be trusted (")))
        << refused[0].text.toStdString();
    // The refusal comes before any HTTP request, so the server never records one.
    EXPECT_TRUE(stranger.requests().empty()) << "nothing is asked of a server not trusted";
}

} // namespace
} // namespace clipvane
