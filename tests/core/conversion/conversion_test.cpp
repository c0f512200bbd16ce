#include "core/conversion/commandline.h"
#include "core/conversion/consoleoutput.h"
#include "core/conversion/converterrunner.h"
#include "core/conversion/toolinstall.h"
#include "core/job/jobstartup.h"
#include "platform/files.h"
#include "support/aviprobe.h"
#include "support/coreenv.h"
#include "support/standinfixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace clipvane {
namespace {

// A real conversion: a generated FLV through the installed adapter and the
// system's ffmpeg, read back the way the job reads it.
class ConversionTest : public test::StandinTest
{
protected:
    void SetUp() override
    {
        test::StandinTest::SetUp();
        EXPECT_TRUE(InstallConverterTool().ok());
        m_temp = test::ScratchFolder("conversion") + "/";
        ConverterRunner::Events events;
        events.failedToStart = [](const std::string& message) { FAIL() << message; };
        events.ended = [this] { m_ended = true; };
        m_converter.setEvents(events);
    }

    std::string path(const char* name) const { return m_temp + name; }

    // Runs the job's way, reading the time as a tick does until the end.
    std::vector<std::int32_t> convert()
    {
        m_converter.start(ConverterCommandLine(ConverterToolFolder(), m_temp));
        std::vector<std::int32_t> times;
        EXPECT_TRUE(test::RunUntil(
            [&] {
                // The closing summary hides the time, and the job ends there.
                if (m_converter.finished() ||
                    m_converter.output().find("muxing overhead") != std::string::npos)
                    return m_converter.finished();
                if (m_converter.isDescribed())
                    times.push_back(m_converter.timeSeconds());
                return false;
            },
            60000));
        return times;
    }

    // The adapter's whole console output, read to its end (the runner stops
    // reading once the process has gone).
    std::string runAdapter(int* exitCode = nullptr)
    {
        return test::RunProgram(
            SplitCommandLine(ConverterCommandLine(ConverterToolFolder(), m_temp)), exitCode);
    }

    static std::string probe(const std::string& file)
    {
        return test::ProbeStreams(
            file, "stream=codec_type,codec_name,codec_tag_string,width,height,channels,sample_rate:"
                  "format=format_name");
    }

    std::string m_temp;
    ConverterRunner m_converter{test::CoreLoop()};
    bool m_ended = false;
};

TEST_F(ConversionTest, FlvBecomesTheAviOfTheProfile)
{
    const standin::Clip& clip = *server().clipByVid("1001");
    test::WriteBytes(path("temp.flv"), server().streamBytes(clip));

    // What the adapter says, read to its end: a short clip converts faster
    // than the runner reads, so the dialect is checked on the whole text.
    const std::string said = runAdapter();
    EXPECT_EQ(DurationToSeconds(DurationText(said)), clip.seconds) << said;
    EXPECT_NE(said.find("    \r"), std::string::npos) << said;

    const std::string streams = probe(path("temp.avi"));
    EXPECT_NE(streams.find(
                  "codec_name=mpeg4|codec_type=video|codec_tag_string=divx|width=320|height=240"),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=mp3|codec_type=audio|codec_tag_string=U[0][0][0]|sample_"
                           "rate=44100|channels=1"),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("format_name=avi"), std::string::npos) << streams;

    // The same conversion the job's way, through the runner.
    ASSERT_TRUE(std::filesystem::remove(path("temp.avi")));
    const std::vector<std::int32_t> times = convert();
    EXPECT_TRUE(m_converter.finished());
    EXPECT_EQ(m_converter.exitCode(), 0) << m_converter.output();
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]) << "times must not go back";
    EXPECT_EQ(probe(path("temp.avi")), streams);
}

// A download cut short still names the whole clip's length in its header;
// ffmpeg converts what is there and ends with 0. That is no whole video.
TEST_F(ConversionTest, AClipCutShortIsNoConversion)
{
    const standin::Clip& clip = *server().clipByVid("1001");
    const std::string whole = server().streamBytes(clip);
    test::WriteBytes(path("temp.flv"), whole.substr(0, whole.size() / 5));

    int exitCode = 0;
    const std::string said = runAdapter(&exitCode);
    EXPECT_NE(exitCode, 0) << said;
    EXPECT_NE(said.find("nnn.exe: the output lasts "), std::string::npos) << said;
}

TEST_F(ConversionTest, ExistingOutputIsNotOverwritten)
{
    test::WriteBytes(path("temp.flv"), server().streamBytes(*server().clipByVid("1002")));
    test::WriteBytes(path("temp.avi"), "keep me");
    convert();
    EXPECT_TRUE(m_converter.finished());
    EXPECT_EQ(test::ReadBytes(path("temp.avi")), "keep me");

    const std::string said = runAdapter();
    EXPECT_NE(said.find("File '" + path("temp.avi") +
                        "' already exists. Overwrite ? [y/N] Not overwriting - exiting\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(test::ReadBytes(path("temp.avi")), "keep me");
}

TEST_F(ConversionTest, InputThatIsNoVideoIsAnUnknownFormat)
{
    test::WriteBytes(path("temp.flv"), "<html>this is an error page, not a video</html>\r\n");
    const std::string said = runAdapter();
    EXPECT_NE(said.find(path("temp.flv") + ": Unknown format\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Duration: "), std::string::npos) << said;

    convert();
    EXPECT_TRUE(m_converter.finished());
    EXPECT_EQ(DurationToSeconds(m_converter.duration()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("temp.avi")));
}

TEST_F(ConversionTest, StoppingTheAdapterStopsItsFfmpeg)
{
    const standin::Clip& clip = *server().clipByVid("1003");
    test::WriteBytes(path("temp.flv"), server().streamBytes(clip));
    m_converter.start(ConverterCommandLine(ConverterToolFolder(), m_temp));
    ASSERT_TRUE(test::RunUntil([&] { return m_converter.isDescribed(); }, 60000));
    const auto group = m_converter.processId();
    m_converter.stop();
    EXPECT_TRUE(test::RunUntil([&] { return m_ended; }, 5000)) << "the stopped converter is reaped";
    bool ffmpegLeft = true;
    for (int i = 0; i < 100 && ffmpegLeft; ++i) {
        ffmpegLeft = !test::RunProgram({"pgrep", "-g", std::to_string(group)}).empty();
        if (ffmpegLeft)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(ffmpegLeft);
}

} // namespace
} // namespace clipvane
