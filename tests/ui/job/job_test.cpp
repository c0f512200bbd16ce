/*
 * End-to-end tests of the download-and-convert job, driven through the fixture's windows against a
 * local test server. Each test sets up server routes, then starts a job on a page address. It then
 * checks the texts of the message boxes the job showed, the two progress gauges, the files in the
 * output folder, the URLs handed to the opener (m_opened) and which window is visible. run() is
 * used where only the end matters. start() plus WaitUntil polling is used where the test must act
 * mid-job, such as clicking Cancel or removing a folder. Tests that change the converter tool, the
 * environment or the settings file put them back and call remakeWindows() so later tests start
 * from the usual setup.
 */
#include "core/conversion/toolinstall.h"
#include "core/net/webfetch.h"
#include "support/aviprobe.h"
#include "support/jobfixture.h"
#include "support/withoutoverride.h"

#include <QCheckBox>
#include <QProcess>
#include <sys/stat.h>

namespace clipvane {
namespace {

using standin::Fault;
using standin::Response;
using test::JobTest;

TEST_F(JobTest, AClipBecomesAnAviInTheOutputFolderTwiceOver)
{
    // The whole success path: a single "Done." box, one AVI named after the page's title with an
    // upper-case extension, a stream profile that matches the AVI checks, and exactly one opened
    // URL pointing at that file.
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
    const std::string avi = m_out + "Harbour lights at dusk.AVI";
    test::ExpectTheAviProfile(test::ProbeStreams(avi));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(avi)));
    // Both gauges at 100 mark a finished job, and the title label keeps the clip's title after the
    // "title: " prefix.
    EXPECT_EQ(gauges(), std::make_pair(100, 100));
    EXPECT_EQ(progress().titleLabel()->text(), QStringLiteral("title: Harbour lights at dusk"));
    // A successful end clears the address field and swaps the progress window back for the main
    // window.
    EXPECT_TRUE(addressField()->text().isEmpty());
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(progress().isVisible());

    // The same clip again, with the open option off: a bracketed name, nothing opened.
    main().findChild<QWidget*>(QStringLiteral("sCheckBox1"))->setProperty("checked", false);
    // A second job on the same page does not overwrite the first file; the new one is saved beside
    // it with a "[1]" prefix, as the list below shows.
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(outputFiles(), (QStringList{QStringLiteral("Harbour lights at dusk.AVI"),
                                          QStringLiteral("[1]Harbour lights at dusk.AVI")}));
    // Still one: with the checkbox cleared, the second file is not handed to the opener.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(JobTest, ErrorEndsShowTheirMessageAtTheirGauges)
{
    // The stream route is built from the clip's stream id, so a case can override that one route
    // and leave the page, playlist and probe answering as usual.
    const standin::Clip& clip = *server().clipByVid("1001");
    const std::string stream = "/streams/" + clip.streamId + ".flv";
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::string address;
        std::string message; // the start of it
        // The two gauge values expected at the end; a first value of -1 means the gauges are not
        // checked for that case.
        std::pair<int, int> gauges;
    };
    // Served as the stream for the "no size" case: a body marked omitLength, so no length is sent
    // with it.
    Response noLength;
    noLength.body = "FLV";
    noLength.omitLength = true;
    Response notVideo;
    // An HTML page served as the stream: the download itself succeeds, so the job only fails once
    // the converter reads it.
    notVideo.body = "<html><body>This stream is not available in your region.</body></html>\r\n";
    Response noProbe;
    // A probe answer the job does not accept; combined with a page on port 1, the case ends with
    // the refused-connection message naming host and port.
    noProbe.body = "54321";
    // The gauge pairs show where each case stopped: link errors at 50/15, a refused page or an
    // unreadable playlist at 0/0, a stream without a size at 100/30.
    const Case cases[] = {
        {"probe fails and the page's port refuses",
         [&] { server().setRoute("/files/vidudoz/test.txt", noProbe); },
         "http://127.0.0.1:1/video/play?vid=1001&fr=cv",
         "Error: 127.0.0.1:1 refuses the connection. Please check the address.",
         {0, 0}},
        {"empty address", [] {}, "", JobController::kLinkError, {50, 15}},
        {"no marker on the page", [] {}, page("2008"), JobController::kLinkError, {50, 15}},
        {"no stream id", [] {}, page("2005"), JobController::kLinkError, {50, 15}},
        {"broken playlist", [] {}, page("2006"), "The playlist cannot be read (line ", {0, 0}},
        {"no size",
         [&] { server().setRoute(stream, noLength); },
         page("1001"),
         JobController::kDownloadError,
         {100, 30}},
        {"download cut short", [] {}, page("2003"), JobController::kDownloadError, {-1, -1}},
        {"not a video",
         [&] { server().setRoute(stream, notVideo); },
         page("1001"),
         JobController::kConvertError,
         {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first drops the previous case's routes, so an override made by one arrange
        // cannot leak into the next case.
        server().clearOverrides();
        c.arrange();
        const std::vector<std::string> shown = texts(run(c.address));
        ASSERT_EQ(shown.size(), 1u);
        // rfind with position 0 is a starts-with test. Only a match at index 0 passes, so messages
        // with a varying tail, such as the playlist's line number, still compare by their fixed
        // start.
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        if (c.gauges.first >= 0) {
            EXPECT_EQ(gauges(), c.gauges);
        }
        // Unlike a success, an error end leaves the address in the field so the user can correct
        // it and start again.
        EXPECT_EQ(addressField()->text().toStdString(), c.address)
            << "an error end keeps the address";
        EXPECT_TRUE(main().isVisible());
        EXPECT_FALSE(progress().isVisible());
        // Whatever the error, no file is left in the output folder and nothing is handed to the
        // opener.
        EXPECT_TRUE(outputFiles().isEmpty());
        EXPECT_TRUE(m_opened.empty());
    }
}

TEST_F(JobTest, AServicePageIsSavedWhenTheMakersHostIsGone)
{
    // The probe is asked first; the page answering is reachability enough.
    Response gone;
    // The probe path answers 404 for this test only.
    gone.status = 404;
    gone.reason = "Not Found";
    server().setRoute("/files/vidudoz/test.txt", gone);
    // The job still completes, because the page answering is taken as reachability even though the
    // probe failed.
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
    // The paths asked of the server, in order: probe, page, sequence, playlist, and the stream
    // path twice.
    std::vector<std::string> asked;
    for (const auto& request : server().requests())
        asked.push_back(request.path());
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/files/vidudoz/test.txt", "/video/play",
                                        "/ver/242/process/getSequence.php", "/makeplaylist.dll",
                                        "/streams/st-7340012.flv", "/streams/st-7340012.flv"}));
}

TEST_F(JobTest, AFailedMoveIsReportedAndTheConvertedFileKept)
{
    // The title as UTF-8 bytes; the expected file names below are built from it.
    const std::string title = "Caf\xC3\xA9 terrace_ morning rush_";
    // Where a converted file is kept when the move fails: the default temp folder with an
    // "unsaved-" prefix, and a "[1]" prefix for the second failure. Both are deleted first so
    // files left from an earlier run cannot change the numbering.
    const std::string kept = DefaultTempFolder() + "unsaved-" + title + ".AVI";
    const std::string keptAgain = DefaultTempFolder() + "[1]unsaved-" + title + ".AVI";
    platform::DeleteFile(kept);
    platform::DeleteFile(keptAgain);

    // A folder that is there at Start and gone by the move.
    const std::string gone =
        QFile::encodeName(test::NewFolder(QStringLiteral("gone"))).toStdString() + "/";
    // Each call makes the folder again, because the previous call removed it. It then points the
    // output at it, starts, removes it, and waits up to 60 s for the job to end before returning
    // the boxes.
    auto runIntoAFolderThatGoes = [&] {
        QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(gone)));
        main().setOutputFolder(gone);
        start(page("1002"));
        // Removed before the event loop runs again: the move needs it, so the
        // folder is gone by then however fast the short clip converts.
        QDir(QFile::decodeName(QByteArray::fromStdString(gone))).removeRecursively();
        EXPECT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 60000));
        return texts(MessageBoxRecorder::take());
    };
    std::vector<std::string> shown = runIntoAFolderThatGoes();
    ASSERT_EQ(shown.size(), 1u);
    const std::string target = gone + title + ".AVI";
    // The message names the intended target, the system's error text and the path the file is kept
    // at, in that order.
    EXPECT_EQ(shown[0], "Error: Cant move the video file to \"" + target +
                            "\": No such file or directory. It is kept as \"" + kept + "\".");
    EXPECT_TRUE(platform::FileExists(kept));
    // The kept file probes as MPEG-4 video, so it is the finished conversion, not a partial one.
    EXPECT_NE(test::ProbeStreams(kept).find("codec_name=mpeg4"), std::string::npos)
        << "a whole AVI";
    EXPECT_TRUE(m_opened.empty());

    // The same clip failing again is kept beside the first; and the next
    // job, which rewrites temp.avi, leaves both alone.
    shown = runIntoAFolderThatGoes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("It is kept as \"" + keptAgain + "\"."), std::string::npos) << shown[0];
    // A normal job back in the fixture's folder rewrites the shared temp file; both kept files
    // must outlive it.
    main().setOutputFolder(m_out);
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(platform::FileExists(kept));
    EXPECT_TRUE(platform::FileExists(keptAgain));
    // The kept files live in the shared temp folder, outside m_out, so this test removes them
    // itself.
    platform::DeleteFile(kept);
    platform::DeleteFile(keptAgain);
}

TEST_F(JobTest, ATempFolderWithAQuoteAndATabStillConverts)
{
    // The temp folder follows the cache folder, which a user may name so.
    const QString cache =
        test::NewFolder(QStringLiteral("cache")) + QStringLiteral("/o\"neil\tcache");
    ASSERT_TRUE(QDir().mkpath(cache));
    // The old value is saved so it can be restored. remakeWindows() is what makes the job read the
    // new cache location.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    remakeWindows();
    // The job's temp folder contains the odd name, so the run below really converts through it.
    EXPECT_NE(main().job().folders().temp.find("o\"neil\tcache/"), std::string::npos)
        << main().job().folders().temp;
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
    // Restored and remade so later tests get the usual temp folder.
    qputenv("XDG_CACHE_HOME", saved);
    remakeWindows();
}

TEST_F(JobTest, CancelDuringTheDownloadEndsWithNothingAdded)
{
    start(page("2001")); // a slow stream
    // Waiting for the downloading state and then for shown bytes above zero makes the Cancel land
    // mid-transfer rather than before it.
    ASSERT_TRUE(test::WaitUntil([this] { return main().job().current().downloading(); }, 30000));
    ASSERT_TRUE(test::WaitUntil(
        [this] {
            return main().job().downloadWorker() && main().job().downloadWorker()->bytesShown() > 0;
        },
        30000));
    EXPECT_TRUE(progress().isVisible());
    EXPECT_FALSE(main().isVisible());
    // While a job runs, neither window may close: close() returns false and the progress window
    // stays up.
    EXPECT_FALSE(main().mayClose()) << "no closing while a job runs";
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(progress().isVisible());
    EXPECT_FALSE(progress().close());
    QTest::mouseClick(progress().cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 30000));
    // Cancel ends with the same "Done." box and 100/100 gauges as a success, but with no file, no
    // opener call and the address cleared.
    EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"Done."}));
    EXPECT_EQ(gauges(), std::make_pair(100, 100));
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(addressField()->text().isEmpty());
    // The cancelled job never reached conversion.
    EXPECT_FALSE(main().job().current().converting());
}

TEST_F(JobTest, TheWindowsAnswerWhileThePageIsAwaitedAndCancelEndsTheJobThere)
{
    // A page that would answer only after a minute: the window's thread
    // never waits for it, and Cancel abandons the request in flight.
    Response late = Response{};
    late.body = "<html><title>Too late</title></html>";
    late.plan.fault = Fault::Late;
    late.plan.pauseMs = 60000;
    server().setRoute("/video/play?vid=1001&fr=cv", late);
    // start() returns while the page is still awaited: the job is busy and the progress window is
    // already shown.
    start(page("1001"));
    EXPECT_TRUE(main().job().busy());
    EXPECT_TRUE(progress().isVisible());
    EXPECT_FALSE(main().isVisible());
    ASSERT_TRUE(test::WaitUntil(
        [this] {
            return progress().operationLabel()->text() == QStringLiteral("Getting information...");
        },
        10000))
        << "the probe's answer is shown while the page is awaited";
    // With no page yet, the title is "<untitled>" and both gauges stay at 0.
    EXPECT_EQ(progress().titleLabel()->text(), QStringLiteral("Video Title: <untitled>"));
    EXPECT_EQ(gauges(), std::make_pair(0, 0));
    EXPECT_TRUE(main().job().busy());

    // The wait below is 10 s, far under the page's 60 s pause, so the job must end without the
    // page's answer.
    QTest::mouseClick(progress().cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 10000))
        << "Cancel must not wait for the page";
    EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"Done."}));
    // The recorded outcome tells a cancel apart from a success, though both show "Done.".
    EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::Cancelled);
    EXPECT_EQ(gauges(), std::make_pair(100, 100));
    EXPECT_TRUE(addressField()->text().isEmpty());
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(m_opened.empty());

    // With the late route cleared, a new job must start and finish at once, not be held up by the
    // abandoned request.
    server().clearOverrides();
    EXPECT_EQ(texts(run(page("1002"))), (std::vector<std::string>{"Done."}))
        << "the next job starts at once";
}

TEST_F(JobTest, CancelDuringTheConversionStopsTheConverter)
{
    // Both an AVI and an MP4 conversion are cancelled in turn. Each ends with nothing saved, and
    // the format is set back to AVI afterwards.
    for (const OutputFormat format : {OutputFormat::Avi, OutputFormat::Mp4}) {
        SCOPED_TRACE(FormatWord(format));
        main().setOutputFormat(format);
        start(page("1004")); // four minutes of clip: the conversion takes a while
        ASSERT_TRUE(test::WaitUntil([this] { return main().job().current().converting(); }, 60000));
        // The four-minute clip reports 240 seconds, which shows the duration was read before
        // conversion began.
        EXPECT_EQ(main().job().current().durationSeconds, 240);
        // The converter's process id is used as a process group id for pgrep -g below, so it must
        // be positive.
        const auto group = main().job().converter()->processId();
        ASSERT_GT(group, 0);
        QTest::mouseClick(progress().cancelButton(), Qt::LeftButton);
        // Checked right after the click, before the event loop runs, so the stop happens within
        // the Cancel handler itself.
        EXPECT_TRUE(main().job().converter()->finished()) << "the converter is stopped at once";
        ASSERT_TRUE(test::WaitUntil([this] { return !main().job().busy(); }, 5000));
        EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"Done."}));
        EXPECT_TRUE(outputFiles().isEmpty());
        EXPECT_TRUE(m_opened.empty());
        EXPECT_TRUE(addressField()->text().isEmpty());
        // pgrep -g lists every process still in the converter's group.
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-g"), QString::number(group)});
        pgrep.waitForFinished(5000);
        // Zombies of the killed group may wait for their reaper; none may run on.
        const QString left = QString::fromLatin1(pgrep.readAllStandardOutput()).trimmed();
        for (const QString& pid : left.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
            // A pid whose stat file cannot be opened has already gone and is skipped.
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray text = stat.readAll();
                // The state letter follows the parenthesised command name. lastIndexOf keeps names
                // that contain ')' working, and +2 skips ") ". For "123 (ffmpeg) Z ...", close is
                // 11 and mid(13, 1) is "Z".
                const auto close = text.lastIndexOf(')');
                EXPECT_EQ(text.mid(close + 2, 1), QByteArray("Z"))
                    << "process " << pid.toStdString() << " still runs";
            }
        }
    }
    // Later tests expect AVI output.
    main().setOutputFormat(OutputFormat::Avi);
}

TEST_F(JobTest, ADurationOfNAStillConvertsWithGaugesAtZeroAndSixty)
{
    // A converter of the user's own in the tool folder, which is never
    // replaced: it cannot tell the duration, then writes its output.
    const std::string tool = ConverterToolFolder() + "nnn.exe";
    const QString toolPath = QFile::decodeName(QByteArray::fromStdString(tool));
    QFile::remove(toolPath);
    // The script prints "Duration: N/A". The loop leaves its last argument, the output path, in
    // $last. It then prints one progress line ending in \r and sleeps 1.5 s so the gauges can be
    // sampled, and finally writes the output file.
    test::WriteFile(
        toolPath, "#!/bin/sh\n"
                  "printf 'Input #0, flv, from x:\\n  Duration: N/A, start: 0.0, bitrate: N/A\\n'\n"
                  "for last; do :; done\n"
                  "printf 'frame=1 time=1.0 bitrate=1    \\r'; sleep 1.5; echo RIFF > \"$last\"\n");
    // Owner read, write and execute, so the job can run the script.
    QFile::setPermissions(toolPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<std::pair<int, int>> seen;
    start(page("1001"));
    // Every poll taken while converting records the gauges. The wait's own result is not asserted;
    // the checks below tell whether the job ended well.
    test::WaitUntil(
        [&] {
            if (main().job().current().converting())
                seen.push_back(gauges());
            return !main().job().busy();
        },
        60000);
    // The script is removed and the real converter installed again so later tests convert
    // normally.
    QFile::remove(toolPath);
    EXPECT_TRUE(InstallConverterTool().ok());

    EXPECT_EQ(texts(MessageBoxRecorder::take()), (std::vector<std::string>{"Done."}));
    // An N/A duration is kept as 0 seconds.
    EXPECT_EQ(main().job().current().durationSeconds, 0);
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("Harbour lights at dusk.AVI")});
    ASSERT_FALSE(seen.empty());
    // With no duration to scale against, the gauges last seen while converting are 0 and 60.
    EXPECT_EQ(seen.back(), std::make_pair(0, 60));
}

TEST_F(JobTest, WithoutAConverterNoJobStarts)
{
    // A folder where the converter belongs: installing it fails at start.
    const QString toolPath =
        QFile::decodeName(QByteArray::fromStdString(ConverterToolFolder() + "nnn.exe"));
    QFile::remove(toolPath);
    // A directory where the converter file belongs, so the install cannot create that file.
    ASSERT_TRUE(QDir().mkpath(toolPath));
    // Remaking the windows starts the install again.
    remakeWindows();
    // Said once the install, off the window's thread, has failed.
    std::vector<ShownBox> atStart;
    // Boxes are gathered across polls until at least one appears, for up to 10 s.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            for (ShownBox& box : MessageBoxRecorder::take())
                atStart.push_back(std::move(box));
            return !atStart.empty();
        },
        10000));
    ASSERT_EQ(atStart.size(), 1u);
    // Exactly one box, with the Stop icon, whose text starts with the file-creation failure.
    EXPECT_EQ(atStart[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(atStart[0].text.startsWith(QStringLiteral("Cannot create file \"")))
        << atStart[0].text.toStdString();

    // Without a converter, start() refuses at once: no job runs, the one message is kNoConverter,
    // and no request reaches the server.
    start(page("1001"));
    EXPECT_FALSE(main().job().busy());
    EXPECT_EQ(texts(MessageBoxRecorder::take()),
              (std::vector<std::string>{JobController::kNoConverter}));
    EXPECT_EQ(main().job().lastEnd().outcome, JobOutcome::NoConverter);
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(server().requests().empty()) << "nothing is asked of the service";

    // The blocking directory is removed and the converter installed again for later tests.
    QDir().rmdir(toolPath);
    EXPECT_TRUE(InstallConverterTool().ok());
}

TEST_F(JobTest, StreamsThatRedirectAreSaved)
{
    // Once, as the stand-in's own clip does.
    EXPECT_EQ(texts(run(page("2012"))), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(outputFiles().contains(QStringLiteral("Stream that moved.AVI")))
        << outputFiles().join(QLatin1Char(',')).toStdString();

    // Twice, the second time to another port, as a content network does.
    standin::Server edge;
    ASSERT_TRUE(edge.start(0));
    const standin::Clip& clip = *server().clipByVid("1002");
    Response stream;
    stream.body = server().streamBytes(clip);
    edge.setRoute("/edge/clip.flv", stream);
    Response second;
    // The chain is main stream route → 301 → edge /hop → 307 → edge /edge/clip.flv, so the job
    // must follow two redirects across servers.
    second.status = 307;
    second.headers = {{"Location", edge.address("/edge/clip.flv")}};
    edge.setRoute("/hop", second);
    Response first;
    first.status = 301;
    first.headers = {{"Location", edge.address("/hop")}};
    server().setRoute("/streams/" + clip.streamId + ".flv", first);
    EXPECT_EQ(texts(run(page("1002"))), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(
        outputFiles().contains(QString::fromUtf8("Caf\xC3\xA9 terrace_ morning rush_.AVI")));
}

TEST_F(JobTest, APageThatDripsEndsTheJobWithinTheDeadline)
{
    // A short document deadline for this one run, set back to 0 right after.
    SetDocumentDeadlineForTests(2);
    const std::vector<std::string> shown = texts(run(page("2011")));
    SetDocumentDeadlineForTests(0);
    // A page that drips past the deadline ends as a link error, not a hang.
    EXPECT_EQ(shown, (std::vector<std::string>{JobController::kLinkError}));
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(JobTest, ALatin1TitleIsSavedAndOpenedByItsOwnBytes)
{
    // Checked so the saved file is handed to the opener.
    main().findChild<QCheckBox*>(QStringLiteral("sCheckBox1"))->setChecked(true);
    EXPECT_EQ(texts(run(page("1006"))), (std::vector<std::string>{"Done."}));
    // The expected path holds the title's Latin-1 bytes unchanged, not a UTF-8 re-encoding.
    const std::string saved = m_out + "Caf\xE9 au lait \xE0 Paris.AVI";
    EXPECT_TRUE(platform::FileExists(saved)) << "the file is named by the title's own bytes";
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].scheme(), QStringLiteral("file"));
    // The opener's URL path, percent-decoded back to raw bytes, must equal the saved path byte for
    // byte.
    EXPECT_EQ(QByteArray::fromPercentEncoding(m_opened[0].path(QUrl::FullyEncoded).toLatin1())
                  .toStdString(),
              saved)
        << "the opener is handed the file that exists";
    // Shown as well as it can be: the bytes that are no UTF-8 as replacement
    // characters.
    EXPECT_EQ(progress().titleLabel()->text(),
              QString::fromUtf8("title: Caf\xE9 au lait \xE0 Paris"));
}

TEST_F(JobTest, AFolderOfThreeHundredCharactersIsUsedAndKeptWhole)
{
    std::string deep = m_out;
    // 41-character segments are appended until the path reaches 300 characters. For example, a
    // 60-character m_out needs six segments, giving 306.
    while (deep.size() < 300)
        deep += std::string(40, 'd') + "/";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(deep))));
    // Through the settings file, as a user's saved folder comes.
    const QString setTxt =
        QFile::decodeName(QByteArray::fromStdString(platform::SettingsFolder())) +
        QStringLiteral("/set.txt");
    // The settings file holds the folder on its first line, then two lines of 100, each ended by
    // CR LF.
    test::WriteFile(setTxt, deep + "\r\n100\r\n100\r\n");
    // The deferred startup reads set.txt, so the long folder becomes the output folder.
    main().runDeferredStartup();
    EXPECT_EQ(main().outputFolder(), deep);
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(platform::FileExists(deep + "Harbour lights at dusk.AVI"));
    // Destroying the windows writes the settings back. The first line must still be the whole
    // folder, not a shortened one.
    m_windows.reset(); // written back at the end
    EXPECT_EQ(test::ReadFile(setTxt).substr(0, deep.size() + 2), deep + "\r\n");
    remakeWindows();
}

TEST_F(JobTest, StartSaysWhenTheOutputFolderCannotTakeTheClip)
{
    // A path under a regular file, so it cannot be a folder.
    const QString file = test::NewFolder(QStringLiteral("notafolder")) + QStringLiteral("/clips");
    test::WriteFile(file, "a file");
    const QString locked = test::NewFolder(QStringLiteral("locked"));
    // Read and execute only, so the folder exists but cannot be written.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const struct
    {
        const char* name;
        std::string folder;
        std::string says;
    } cases[] = {
        {"missing", "/nonexistent/clips/", "does not exist"},
        {"a file", QFile::encodeName(file).toStdString() + "/", "is a file, not a folder"},
        {"not writable", QFile::encodeName(locked).toStdString() + "/", "cannot be written to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case so the empty-requests check applies to this case alone.
        server().clearRequests();
        main().setOutputFolder(c.folder);
        test::WithoutOverride asAnyUser;
        start(page("1001"));
        EXPECT_FALSE(main().job().busy()) << "nothing started";
        // The message quotes the folder as set and adds a reason. A file asks for "a folder"; the
        // other cases ask for "another one".
        EXPECT_EQ(texts(MessageBoxRecorder::take()),
                  (std::vector<std::string>{"The output folder \"" + c.folder + "\" " + c.says +
                                            (c.says == "is a file, not a folder"
                                                 ? ". Please choose a folder."
                                                 : ". Please choose another one.")}));
        EXPECT_TRUE(server().requests().empty());
        EXPECT_TRUE(main().isVisible());
    }
    // Back to the fixture's folder for later tests.
    main().setOutputFolder(m_out);
}

TEST_F(JobTest, AFolderNamedInLatin1IsKeptByteForByte)
{
    const std::string folder = m_out + "clips \xE0 voir/";
    // A folder whose name holds a Latin-1 byte, made with the raw bytes.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const QString setTxt =
        QFile::decodeName(QByteArray::fromStdString(platform::SettingsFolder())) +
        QStringLiteral("/set.txt");
    test::WriteFile(setTxt, folder + "\r\n100\r\n100\r\n");
    main().runDeferredStartup();
    // The output folder keeps the same bytes, even where the address field could not show them.
    EXPECT_EQ(main().outputFolder(), folder) << "the bytes, not what the field can show";
    EXPECT_EQ(texts(run(page("1001"))), (std::vector<std::string>{"Done."}));
    EXPECT_TRUE(platform::FileExists(folder + "Harbour lights at dusk.AVI"));
    m_windows.reset(); // written back at the end
    // After the windows are destroyed, the settings file's first line keeps the same bytes.
    EXPECT_EQ(test::ReadFile(setTxt).substr(0, folder.size() + 2), folder + "\r\n");
    remakeWindows();
}

} // namespace
} // namespace clipvane
