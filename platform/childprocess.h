#pragma once

#include "platform/executor.h"
#include "platform/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
          bool mergeErrors, Events events);

    // Stops the child and all it started if they still run, and waits for
    // its output to end; nothing it posted runs after that. It may be
    // destroyed from inside its own `ended`.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child and everything it started, at once; `ended` follows
    // once the system has taken it back.
    void stop();
    // The system's id of the child (the leader of its group).
    std::int64_t id() const;
    bool running() const;

    struct Body; // each system's own

private:
    explicit ChildProcess(std::unique_ptr<Body> body);
    std::unique_ptr<Body> m_body;
};

} // namespace clipvane::platform
