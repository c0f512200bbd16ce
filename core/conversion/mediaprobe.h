#pragma once

#include "core/conversion/mediaplan.h"
#include "platform/childprocess.h"
#include "platform/executor.h"
#include "platform/result.h"

#include <functional>
#include <memory>
#include <string>

namespace clipvane {

// Asks ffprobe what a media file holds, without waiting: the answer comes
// through the executor. One question at a time; a new one forgets the old.
class MediaProbe
{
public:
    // Fails when ffprobe cannot read the file (or cannot be run, or takes
    // far too long).
    using Answer = std::function<void(const Result<MediaStreams>& result)>;

    MediaProbe(Executor& executor, Answer answer);
    ~MediaProbe();
    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

    void start(const std::string& file);
    // The ffprobe to run ("ffprobe" on the PATH until told otherwise).
    void useProgram(std::string program) { m_program = std::move(program); }
    // The question is withdrawn; no answer comes.
    void stop();
    bool running() const { return m_process != nullptr; }

private:
    void finish(bool ranWell);
    void forget();

    Executor& m_executor;
    Answer m_answer;
    Lifeline m_lifeline;
    std::unique_ptr<platform::ChildProcess> m_process;
    std::string m_report;
    std::string m_program = "ffprobe";
    Timer m_limit;
};

} // namespace clipvane
