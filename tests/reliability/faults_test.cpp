#include "core/conversion/toolinstall.h"
#include "core/net/internet.h"
#include "platform/files.h"
#include "support/aviprobe.h"
#include "support/filesizelimit.h"
#include "support/jobfixture.h"
#include "support/testcertificates.h"
#include "support/withoutoverride.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace clipvane {
namespace {

using standin::Fault;
using standin::Response;
using test::JobTest;

// Holds the job's conversion at its start: the adapter is started as a job
// starts it, but waits for the gate before it does anything, so a test can
// change the world between the two without racing the converter. The real
// adapter is put back at the end.
class HeldConverter
{
public:
    // Three paths: the tool the job launches, the name the real adapter is moved to, and a gate
    // file in a fresh folder whose presence lets the script go on.
    HeldConverter()
        : m_tool(ConverterToolFolder() + "nnn.exe"), m_real(ConverterToolFolder() + "nnn-held.exe"),
          m_gate(QFile::encodeName(test::NewFolder(QStringLiteral("gate"))).toStdString() + "/open")
    {
        // The real tool is moved aside first, because the script written in its place execs it by
        // that new name once the gate file appears. It checks for the file every 0.02 s and passes
        // on all its arguments.
        std::filesystem::rename(m_tool, m_real);
        test::WriteFile(QFile::decodeName(QByteArray::fromStdString(m_tool)),
                        "#!/bin/sh\nwhile [ ! -e '" + m_gate + "' ]; do sleep 0.02; done\nexec '" +
                            m_real + "' \"$@\"\n");
        // owner_all gives only the owner read, write and execute. Without execute, the job could
        // not launch the script.
        std::filesystem::permissions(m_tool, std::filesystem::perms::owner_all);
    }
    ~HeldConverter()
    {
        // Opening the gate first means a script still polling does not wait forever. The rename
        // then puts the real adapter back over the script.
        release();
        std::filesystem::rename(m_real, m_tool);
    }
    // Copying is disabled because two owners would each rename the same files back.
    HeldConverter(const HeldConverter&) = delete;
    HeldConverter& operator=(const HeldConverter&) = delete;

    // Writing an empty file creates the gate. A second call only rewrites it, so the destructor's
    // release after an explicit one is harmless.
    void release() { test::WriteFile(QFile::decodeName(QByteArray::fromStdString(m_gate)), ""); }

private:
    // Path the job launches; it holds the gating script while this object lives.
    std::string m_tool;
    // Where the real adapter waits until the destructor moves it back.
    std::string m_real;
    // The script runs the real adapter once a file exists at this path.
    std::string m_gate;
};

// Faults a job meets in the world: what the user sees, and (through the
// fixture) that nothing is left behind and the next job can start.
class FaultTest : public JobTest
{
protected:
    void TearDown() override
    {
        // Sets the stall time-out override back to 0 before the base teardown, so the short value
        // DownloadsThatBreakOff sets does not reach other tests.
        SetStallTimeoutForTests(0);
        JobTest::TearDown();
    }

    std::string streamPath(const char* vid)
    {
        // The vid must be one the server knows, because the clip pointer is used without a check.
        return "/streams/" + server().clipByVid(vid)->streamId + ".flv";
    }

    // One message, starting with `start`; the address field kept, the main
    // window back, the folder untouched.
    void expectErrorEnd(const std::vector<ShownBox>& boxes, const std::string& start)
    {
        // Exactly one box: a second message would mean the failure was reported twice or a success
        // followed it.
        ASSERT_EQ(boxes.size(), 1u);
        const std::string text = boxes[0].text.toStdString();
        // rfind(start, 0) only matches at position 0, so this is a prefix test. Some cases give
        // only the fixed start of a longer message.
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
        EXPECT_FALSE(addressField()->text().isEmpty());
        EXPECT_TRUE(main().isVisible());
        EXPECT_FALSE(progress().isVisible());
        // The output folder must stay as it was before the job.
        EXPECT_TRUE(outputFiles().isEmpty());
        EXPECT_TRUE(m_opened.empty());
    }

    // And then a good job works at once.
    // The message of a failed move names where the converted clip was put
    // aside; it is there, and out of the next job's way (then removed).
    static bool keptAside(const std::string& message)
    {
        // The message ends with the path in double quotes. The path is taken from after this
        // marker up to the last quote in the message.
        const std::string marker = "It is kept as \"";
        const auto at = message.find(marker);
        if (at == std::string::npos)
            return false;
        const std::string path =
            message.substr(at + marker.size(), message.rfind('"') - at - marker.size());
        // It counts as kept only if it lies under the temp folder with the unsaved prefix and
        // still exists.
        const bool kept = path.rfind(DefaultTempFolder() + JobController::kUnsavedPrefix, 0) == 0 &&
                          platform::FileExists(path);
        // The file is deleted whether or not it passed the check, so the next job's temp folder
        // holds no leftover.
        platform::DeleteFile(path);
        return kept;
    }

    void expectReadyForTheNextJob()
    {
        // Clears the case's overrides first, so the good job meets the normal server.
        server().clearOverrides();
        const auto before = outputFiles().size();
        EXPECT_EQ(texts(run(page("1002"))), (std::vector<std::string>{"Done."}));
        // Exactly one new file shows the job wrote its output and the earlier fault left no stray
        // file.
        EXPECT_EQ(outputFiles().size(), before + 1);
    }
};

TEST_F(FaultTest, NetworkFailuresBeforeTheDownload)
{
    // Plain 404 that the cases below reuse as a template.
    Response notFound;
    notFound.status = 404;
    notFound.reason = "Not Found";
    notFound.body = "<html><body>Not Found</body></html>\r\n";
    // The copy keeps the 404 status and reason; only the body becomes a looser HTML page.
    Response brokenPage = notFound; // a typical error page is HTML, not XML
    brokenPage.body = "<!DOCTYPE html>\r\n<html><body><p>Not Found<br></body></html>\r\n";
    Response hugePage;
    // 100 MB of filler with a script-like line at the very end, so the job must read everything to
    // reach it.
    hugePage.body = std::string(100 * 1024 * 1024, 'x') + "\r\ny_up_eAutoStart('7340012');\r\n";
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<std::string()> address;
        std::string message;
    };
    Response toFtp;
    toFtp.status = 302;
    toFtp.reason = "Found";
    // A redirect whose target uses a scheme other than web addresses.
    toFtp.headers = {{"Location", "ftp://files.example/clip.flv"}};
    Response late;
    // The Late fault holds the answer back for pauseMs, here 4000.
    late.plan.fault = Fault::Late;
    late.plan.pauseMs = 4000;
    const test::TestCertificates& certificates = test::Certificates();
    standin::Options secureOptions;
    secureOptions.certificateFile = certificates.serverCert;
    secureOptions.keyFile = certificates.serverKey;
    // A server using the test certificates, so a plain HTTP request can be sent to a TLS port.
    standin::Server secure(secureOptions);
    ASSERT_TRUE(secure.start(0));
    // Makes the probe file answer 404. Cases that use it check the messages shown when the probe
    // fails.
    auto noProbe = [&] { server().setRoute("/files/vidudoz/test.txt", notFound); };
    const Case cases[] = {
        // Only when the page cannot be reached either is there a message of
        // its own: what failed, and where.
        {"maker and page refuse connections",
         [&] {
             // Port 1 on the loopback address is expected to refuse. The windows are remade so
             // they pick up the changed hosts.
             ServiceHosts hosts = CurrentHosts();
             hosts.maker = "127.0.0.1:1";
             SetCurrentHosts(hosts);
             remakeWindows();
         },
         [&] { return std::string("http://127.0.0.1:1/video/play?vid=1001&fr=cv"); },
         "Error: 127.0.0.1:1 refuses the connection. Please check the address."},
        {"probe answers an error page, page host does not resolve", noProbe,
         [] { return std::string("http://nothere.invalid/video/play?vid=1001&fr=cv"); },
         "Error: The host nothere.invalid cannot be found. Please check the address."},
        {"no probe, the page sends us on to ftp",
         [&] {
             noProbe();
             server().setRoute("/video/play?vid=1001&fr=cv", toFtp);
         },
         [&] { return page("1001"); },
         "Error: " + server().hostPort() +
             " sends the page on to an address that is not a web address (ftp)."},
        {"no probe, a secure port asked in plain HTTP", noProbe,
         [&] { return "http://" + secure.hostPort() + "/web/og.html"; },
         "Error: " + secure.hostPort() + " does not answer as a web server ("},
        // What a firewall does: nothing comes back in time.
        {"no probe, the page never answers in time",
         [&] {
             noProbe();
             // Shortens the document deadline so the 4000 ms pause of `late` outlasts it. The loop
             // resets it to 0 after each case.
             SetDocumentDeadlineForTests(1);
             server().setRoute("/video/play?vid=1001&fr=cv", late);
         },
         [&] { return page("1001"); }, JobController::kFirewallError},
        {"page host does not resolve", [] {},
         [] { return std::string("http://nothere.invalid/video/play?vid=1001&fr=cv"); },
         JobController::kLinkError},
        {"page is an error page", [] {},
         [&] { return server().address("/video/play?vid=9999&fr=cv"); }, JobController::kLinkError},
        {"page of 100 MB", [&] { server().setRoute("/video/play?vid=1001&fr=cv", hugePage); },
         [&] { return page("1001"); }, JobController::kLinkError},
        {"sequence is an error page", [] {}, [&] { return page("2005"); },
         JobController::kLinkError},
        {"playlist is an error page", [&] { server().setRoute("/makeplaylist.dll", brokenPage); },
         [&] { return page("1001"); }, "The playlist cannot be read (line "},
        {"stream size from an error page", [&] { server().setRoute(streamPath("1001"), notFound); },
         [&] { return page("1001"); }, JobController::kConvertError},
    };
    // Each case starts from cleared overrides and the hosts saved before it runs. A changed maker
    // host is restored and the windows remade, so the next case sees the normal setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceHosts hosts = CurrentHosts();
        server().clearOverrides();
        c.arrange();
        expectErrorEnd(run(c.address()), c.message);
        SetDocumentDeadlineForTests(0);
        if (CurrentHosts().maker != hosts.maker) {
            SetCurrentHosts(hosts);
            remakeWindows();
        }
    }
    // After all the network faults, one good job must still succeed.
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, LineBreaksInAStreamIdOrAddressNeverBecomeLinesOnTheWire)
{
    const standin::Clip& clip = *server().clipByVid("1001");
    Response sequence;
    // The stream id carries CR LF, a header-shaped text, a space and a tab. Any of them reaching a
    // request line could start a new header.
    sequence.body = "{\"streamid\":\"st-7340012\r\nX-Injected: sequence\r\n \tx\"}";
    Response playlist;
    // Inside XML attributes, &#13;&#10; and &#9; become real CR, LF and tab after parsing, so the
    // playlist's path and query hold line breaks too.
    playlist.body = "<?xml version=\"1.0\"?><PLAYLIST><STREAM URLPREFIX=\"http://\" SERVER=\"" +
                    server().hostPort() + "\" PATH=\"/streams/" + clip.streamId +
                    ".flv&#13;&#10;X-Injected: playlist&#13;&#10;\" "
                    "QUERYSTRING=\"a&#9;b c&#10;X-Injected: query\"/></PLAYLIST>";
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    };
    // The first case corrupts the stream id in the sequence answer. The second corrupts the stream
    // address in the playlist.
    const Case cases[] = {
        {"stream id", [&] { server().setRoute("/ver/242/process/getSequence.php", sequence); }},
        {"stream address", [&] { server().setRoute("/makeplaylist.dll", playlist); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearOverrides();
        // Clears recorded requests, so only this case's requests are checked below.
        server().clearRequests();
        c.arrange();
        const std::vector<ShownBox> boxes = run(page("1001"));
        ASSERT_EQ(boxes.size(), 1u);
        // The job is not required to fail in any particular way, only not to succeed.
        EXPECT_NE(boxes[0].text.toStdString(), "Done.");
        for (const standin::RecordedRequest& request : server().requests()) {
            // No recorded request may have an X-Injected header or CR, LF or tab in its request
            // line. Every header name must be one the client sends itself.
            EXPECT_EQ(request.count("X-Injected"), 0) << request.head;
            EXPECT_EQ(request.requestLine.find_first_of("\r\n\t"), std::string::npos)
                << request.head;
            // The request line and the client's own headers, nothing more.
            for (const std::string& line : request.headerLines) {
                // The header name is the part before the first colon. A line with no colon is
                // taken whole and so fails the check.
                const std::string name = line.substr(0, line.find(':'));
                EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept" ||
                            name == "Cookie")
                    << line;
            }
        }
    }
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, HostilePlaylistsNeverReadLocalFilesOrExplode)
{
    // A file with a known marker text. Neither the shown message nor any request the job sends may
    // contain it.
    const QString secret =
        test::NewFolder(QStringLiteral("secret")) + QStringLiteral("/secret.txt");
    test::WriteFile(secret, "TOPSECRET");
    Response xxe;
    // An external entity pointing at the secret file, used inside URLPREFIX. Expanding it would
    // put the file's text into the stream address.
    xxe.body =
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY s SYSTEM \"file://" +
        QFile::encodeName(secret).toStdString() +
        "\">]><p><STREAM URLPREFIX=\"http://&s;\" SERVER=\"x\" PATH=\"/y\" QUERYSTRING=\"\"/></p>";
    // Nested entities: a0 is 10 characters, and each level refers to the one before 10 times. a12
    // would therefore expand to 10 × 10^12 = 10^13 characters.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 12; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><p><STREAM URLPREFIX=\"&a12;\" SERVER=\"\" PATH=\"\" QUERYSTRING=\"\"/></p>";
    Response bombResponse;
    bombResponse.body = bomb;
    // Both playlists must end with the playlist error, not with a download or a hang.
    for (const Response& playlist : {xxe, bombResponse}) {
        server().clearOverrides();
        server().setRoute("/makeplaylist.dll", playlist);
        const std::vector<ShownBox> boxes = run(page("1001"));
        expectErrorEnd(boxes, "The playlist cannot be read (line ");
        ASSERT_FALSE(boxes.empty());
        EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("TOPSECRET")));
        for (const auto& request : server().requests())
            EXPECT_EQ(request.target().find("TOPSECRET"), std::string::npos);
    }
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, DownloadsThatBreakOff)
{
    // A 2 s stall time-out, which TearDown sets back to 0, so the stalled case ends quickly.
    SetStallTimeoutForTests(2);
    const std::string stream = streamPath("1001");
    const std::string bytes = server().streamBytes(*server().clipByVid("1001"));
    Response stalled;
    stalled.body = bytes;
    stalled.plan.fault = Fault::Stall;
    // Stalled sends 10000 bytes and then nothing. Cut closes the connection after 20000 bytes.
    stalled.plan.afterBytes = 10000;
    Response cut;
    cut.body = bytes;
    cut.plan.fault = Fault::Cut;
    cut.plan.afterBytes = 20000;
    Response longer; // announces more than it sends
    longer.body = bytes;
    // The announced length is 5000 bytes more than the body, so the body ends early.
    longer.contentLength = std::to_string(bytes.size() + 5000);
    struct Case
    {
        const char* name;
        Response response;
    };
    for (const Case& c :
         {Case{"stall longer than the time-out", stalled}, Case{"closed mid-stream", cut},
          Case{"Content-Length larger than the body", longer}}) {
        SCOPED_TRACE(c.name);
        server().clearOverrides();
        server().setRoute(stream, c.response);
        // Each break on its own: not taken up where the last one stopped.
        platform::DeleteFile(main().job().folders().download() + ".resume");
        expectErrorEnd(run(page("1001")), JobController::kDownloadError);
    }

    // Announcing less than it has: the client takes what was announced and
    // the job ends one way or the other, never hanging.
    Response shorter;
    shorter.body = bytes;
    // Announces 5000 bytes fewer than the body. Either ending is accepted, but the job must end
    // with one message.
    shorter.contentLength = std::to_string(bytes.size() - 5000);
    server().clearOverrides();
    server().setRoute(stream, shorter);
    const std::vector<ShownBox> boxes = run(page("1001"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text == QStringLiteral("Done.") ||
                boxes[0].text == QString::fromLatin1(JobController::kConvertError))
        << boxes[0].text.toStdString();
    expectReadyForTheNextJob();
}

// A stream is held to the length the job was told: a part of it is never
// saved as the whole, and bytes beyond it never grow the clip.
TEST_F(FaultTest, StreamsAreHeldToWhatTheyAnnounced)
{
    const std::string stream = streamPath("1001");
    const std::string bytes = server().streamBytes(*server().clipByVid("1001"));
    Response whole;
    whole.body = bytes;
    // PartOnPlain answers a request without a range with 206 and the first half.
    Response half = whole; // 206 and the first half to a plain request
    half.plan.fault = Fault::PartOnPlain;
    Response halfNoRanges = half;
    // The same half, but the server then refuses ranges, so the rest cannot be fetched.
    halfNoRanges.servesRanges = false;
    Response endless = whole; // no length, and no end after the clip
    endless.plan.fault = Fault::Endless;
    Response longer = whole; // more bytes than the length query was told
    longer.body = bytes + std::string(200000, 'x');
    longer.omitLength = true;
    struct Case
    {
        const char* name;
        // setRoutes hands these answers out in order. In {half, half, whole} the length query gets
        // half, the download gets the first half, and the request for the rest gets the whole
        // stream.
        std::vector<Response> answers; // the length query's, then the download's
        std::string ends;              // the message's start
    };
    // The stream's own answer is the authority on its bytes; the length
    // query's figure serves only a stream that says none.
    Response halfQuery; // the length query is told half
    // The length query is told half the size, but the download's own answer states the full size
    // and wins.
    halfQuery.body = bytes.substr(0, bytes.size() / 2);
    Response moreQuery = whole; // ... or more than there is
    moreQuery.contentLength = std::to_string(bytes.size() + 5000);
    Response trailing = whole; // bytes after its own length, on a connection it then closes
    trailing.body = bytes + std::string(5000, 'x');
    // The announced length matches the clip, and 5000 extra bytes follow. Only the announced
    // length may be kept.
    trailing.contentLength = std::to_string(bytes.size());
    const Case cases[] = {
        {"a part, the rest asked for", {half, half, whole}, "Done."},
        {"the length query told half", {halfQuery, whole}, "Done."},
        {"the length query told more", {moreQuery, whole}, "Done."},
        {"bytes past its own length are not taken", {whole, trailing}, "Done."},
        {"a part, and no rest to be had", {half, halfNoRanges}, JobController::kDownloadError},
        {"no length and no end after a length", {whole, endless}, "Done."},
        {"longer than the length it was told", {whole, longer}, "Done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearOverrides();
        server().setRoutes(stream, c.answers);
        const std::vector<ShownBox> boxes = run(page("1001"));
        ASSERT_EQ(boxes.size(), 1u);
        // A prefix test, so the error case only needs the start of kDownloadError.
        EXPECT_EQ(boxes[0].text.toStdString().rfind(c.ends, 0), 0u) << boxes[0].text.toStdString();
        if (c.ends == "Done.") {
            // The newest output file, checked for the full four-second length.
            const std::string avi = m_out + outputFiles().back().toStdString();
            // The whole clip, not a part of it: its four seconds.
            EXPECT_NE(test::ProbeStreams(avi, "format=duration").find("duration=4."),
                      std::string::npos)
                << test::ProbeStreams(avi, "format=duration");
            // The expected size must be the real stream length whatever the length query was told,
            // including half or 5000 more.
            EXPECT_EQ(main().job().current().expectedSize, static_cast<std::int64_t>(bytes.size()));
            // Removed, so outputFiles().back() in the next case and the count in
            // expectReadyForTheNextJob see only new files.
            QFile::remove(QString::fromStdString(avi));
        } else {
            EXPECT_TRUE(outputFiles().isEmpty());
        }
    }
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, SlowDripCancelledByTheUser)
{
    Response drip;
    drip.body = server().streamBytes(*server().clipByVid("1001"));
    drip.plan.fault = Fault::Slow;
    // 1024 bytes every 1000 ms. The clip would take far longer than any wait below.
    drip.plan.pieceBytes = 1024;
    drip.plan.pauseMs = 1000; // 1 KB/s
    server().setRoute(streamPath("1001"), drip);
    start(page("1001"));
    // Waits for the download stage and for the worker to exist, because the next wait reads the
    // worker.
    ASSERT_TRUE(test::WaitUntil(
        [this] { return main().job().current().downloading() && main().job().downloadWorker(); },
        30000));
    // At least one byte shown makes the cancel land in the middle of the download.
    ASSERT_TRUE(
        test::WaitUntil([this] { return main().job().downloadWorker()->bytesShown() > 0; }, 10000));
    QTest::mouseClick(progress().cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 10000))
        << "Cancel must not wait for the drip";
    // A cancel ends with "Done." and no file, not an error.
    EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(outputFiles().isEmpty());
    expectReadyForTheNextJob();
}

// A soft file-size limit stands in for a full disk: writes beyond it fail.
TEST_F(FaultTest, FullDiskDuringTheDownload)
{
    // The stream is made before the limit, because making it writes files larger than 32 KB.
    server().streamBytes(*server().clipByVid("1001")); // made before the limit, by ffmpeg
    {
        // The limit lasts only for this scope, and the good job below runs without it.
        test::FileSizeLimit full(32 * 1024);
        expectErrorEnd(run(page("1001")), JobController::kDownloadError);
    }
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, FullDiskDuringTheMoveKeepsTheConvertedFile)
{
    // Another file system than the temp folder's, so the move copies.
    const std::string shm = "/dev/shm/clipvane-test-" + std::to_string(::getpid()) + "/";
    // /dev/shm is on a different file system from the temp folder, so moving the converted clip
    // means a copy, and the copy hits the size limit.
    QDir().mkpath(QString::fromStdString(shm));
    main().setOutputFolder(shm);
    std::vector<ShownBox> boxes;
    {
        HeldConverter held;
        start(page("1001"));
        // The converter is started (with the disk as it was) and held.
        ASSERT_TRUE(test::WaitUntil(
            [this] { return main().job().current().stage == JobStage::StartingConversion; },
            60000));
        // The limit is set only after the held converter has started, so it applies to the writes
        // that come after. The move's copy is the one that fails.
        test::FileSizeLimit full(16 * 1024);
        held.release();
        ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 60000));
        boxes = MessageBoxRecorder::take();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString().rfind("Error: Cant move the video file to \"" + shm, 0),
              0u)
        << boxes[0].text.toStdString();
    // "File too large" is the system's text for a write past the file-size limit.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("File too large")));
    EXPECT_TRUE(keptAside(boxes[0].text.toStdString()));
    EXPECT_TRUE(QDir(QString::fromStdString(shm)).entryList(QDir::Files).isEmpty())
        << "no partial file is left";
    // Removes the scratch folder and points output back at m_out before the good job.
    QDir(QString::fromStdString(shm)).removeRecursively();
    main().setOutputFolder(m_out);
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, OutputFolderWithoutWritePermission)
{
    const QString locked = test::NewFolder(QStringLiteral("locked"));
    // Writable at Start; locked while the clip converts.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    main().setOutputFolder(QFile::encodeName(locked).toStdString() + "/");
    std::vector<ShownBox> boxes;
    {
        test::WithoutOverride asAnyUser;
        HeldConverter held;
        start(page("1001"));
        ASSERT_TRUE(test::WaitUntil(
            [this] { return main().job().current().stage == JobStage::StartingConversion; },
            60000));
        // Owner write is removed while the converter is held, so the final move into the folder is
        // refused.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther);
        held.release();
        ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 60000));
        boxes = MessageBoxRecorder::take();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Error: Cant move the video file to \"") + locked))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Permission denied")));
    EXPECT_TRUE(keptAside(boxes[0].text.toStdString()));
    // Output goes back to m_out, because the good job could not write into the locked folder.
    main().setOutputFolder(m_out);
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, ConverterKilledMidRun)
{
    start(page("1004"));
    ASSERT_TRUE(test::WaitUntil([this] { return main().job().current().converting(); }, 60000));
    ::kill(-main().job().converter()->processId(), SIGKILL);
    ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 10000));
    // The message is read after the job is no longer busy, because the error box comes only at the
    // end.
    expectErrorEnd(MessageBoxRecorder::take(), JobController::kConvertError);
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, ConvertersThatFallSilentAreGivenUp)
{
    // Before it has said how long the clip is, and after: silent either way.
    const struct
    {
        const char* name;
        std::string script;
    } cases[] = {
        {"at once", "#!/bin/sh\nexec sleep 600\n"},
        {"after its duration",
         "#!/bin/sh\nprintf 'Input #0, flv, from x:\\n  Duration: 00:00:04.0, start: 0.0, "
         "bitrate: N/A\\n'\nprintf 'frame=1 time=1.0 bitrate=1    \\r'\nexec sleep 600\n"},
    };
    const std::string tool = ConverterToolFolder() + "nnn.exe";
    const QString toolPath = QFile::decodeName(QByteArray::fromStdString(tool));
    // A short silence limit of 1500 so both silent scripts are given up quickly. It goes back to
    // 60000 below.
    main().job().converter()->setSilenceLimit(1500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file is removed before writing, so the new script replaces the tool completely.
        QFile::remove(toolPath);
        test::WriteFile(toolPath, c.script);
        QFile::setPermissions(toolPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        expectErrorEnd(run(page("1001")), JobController::kConvertError);
    }
    QFile::remove(toolPath);
    // The real tool is reinstalled, because the scripts overwrote it.
    EXPECT_TRUE(InstallConverterTool().ok());
    main().job().converter()->setSilenceLimit(60000);
    expectReadyForTheNextJob();
}

TEST_F(FaultTest, PlaylistsThatWouldCostTooMuchAreRefusedAndUtf16OnesRead)
{
    const standin::Clip& clip = *server().clipByVid("1001");
    const std::string stream = "<STREAM URLPREFIX=\"http://\" SERVER=\"" + server().hostPort() +
                               "\" PATH=\"/streams/" + clip.streamId +
                               ".flv\" QUERYSTRING=\"sig=" + clip.clipId + "\"";
    Response wide;
    // One entity of 50000 characters used 4000 times would make a single attribute of 200,000,000
    // characters.
    wide.body =
        "<!DOCTYPE l [<!ENTITY w \"" + std::string(50000, 'w') + "\">]><l>" + stream + " NOTE=\"";
    for (int i = 0; i < 4000; ++i)
        wide.body += "&w;";
    wide.body += "\"/></l>";
    Response crowded;
    crowded.body = "<l>" + stream;
    // 200000 empty attributes on one element.
    for (int i = 0; i < 200000; ++i)
        crowded.body += " a" + std::to_string(i) + "=\"\"";
    crowded.body += "/></l>";
    for (const Response& playlist : {wide, crowded}) {
        server().clearOverrides();
        server().setRoute("/makeplaylist.dll", playlist);
        expectErrorEnd(run(page("1001")), "The playlist cannot be read (line ");
    }

    Response utf16;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><l>" + stream + "/></l>";
    // FF FE is the UTF-16 little-endian byte order mark. Each ASCII character followed by a zero
    // byte is that character in UTF-16LE.
    utf16.body = "\xFF\xFE";
    for (const char ch : text)
        utf16.body += std::string{ch, '\0'};
    server().clearOverrides();
    server().setRoute("/makeplaylist.dll", utf16);
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    // The output file name comes from the clip's title, which shows the UTF-16 playlist was read
    // fully.
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
}

} // namespace
} // namespace clipvane
