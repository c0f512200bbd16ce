#pragma once

#include "platform/executor.h"
#include "platform/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clipvane::platform {

// A program run hidden as our child, what it prints delivered in chunks on
// the owner's thread through the executor, then its end. The child and all
// it starts are stopped together, and end when this program ends. Its
// standard input is empty: a question it asks gets no answer.
class ChildProcess
{
public:
    enum class Channel
    {
        Output, // standard output, and standard error when merged
        Errors, // standard error, when kept apart
        // What the child writes on its descriptor 4, when it was given the
        // message pipe.
        Messages,
    };
    struct Options
    {
        bool mergeErrors = false;
        // A second pair of pipes beside the standard ones: the child reads
        // what `sendMessages` writes on its descriptor 3 and writes on its
        // descriptor 4 what arrives as Channel::Messages (a browser's
        // debugging pipe). On Windows the descriptors are those of the
        // child's C runtime.
        bool messagePipe = false;
    };
    struct Events
    {
        std::function<void(Channel channel, std::string_view bytes)> output;
        // After the last output: the exit status, or 128 plus the signal
        // that ended it.
        std::function<void(int status)> ended;
    };

    // Starts `program` (looked up on the PATH when it names no folder) with
    // `arguments`; its standard error joins its output when `mergeErrors`.
    // Fails when the program cannot be started at all.
    [[nodiscard]] static Result<std::unique_ptr<ChildProcess>>
    start(Executor& executor, const std::string& program, const std::vector<std::string>& arguments,
          bool mergeErrors, Events events)
    {
        Options options;
        options.mergeErrors = mergeErrors;
        return start(executor, program, arguments, options, std::move(events));
    }
    [[nodiscard]] static Result<std::unique_ptr<ChildProcess>>
    start(Executor& executor, const std::string& program, const std::vector<std::string>& arguments,
          const Options& options, Events events);

    // Stops the child and all it started if they still run, and waits for
    // its output to end; nothing it posted runs after that. It may be
    // destroyed from inside its own `ended`.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child and everything it started, at once; `ended` follows
    // once the system has taken it back.
    void stop();
    // Writes `bytes` whole to the child's descriptor 3 (given the message
    // pipe); fails once the child no longer reads it.
    [[nodiscard]] Result<void> sendMessages(std::string_view bytes);
    // The child's descriptor 3 ends: a browser takes it as the sign to quit.
    void closeMessages();
    // The system's id of the child (the leader of its group).
    std::int64_t id() const;
    bool running() const;

    struct Body; // each system's own

private:
    explicit ChildProcess(std::unique_ptr<Body> body);
    std::unique_ptr<Body> m_body;
};

} // namespace clipvane::platform
