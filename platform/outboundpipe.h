#pragma once

#include "platform/nativehandle.h"
#include "platform/result.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace clipvane::platform {

// A pipe that another program opens by its path, as it would open a file,
// and that this program fills: a stream handed to the converter while it
// is still being downloaded. One writer thread makes the waiting calls;
// any thread may interrupt them.
class OutboundPipe
{
public:
    OutboundPipe();
    ~OutboundPipe();
    OutboundPipe(const OutboundPipe&) = delete;
    OutboundPipe& operator=(const OutboundPipe&) = delete;

    // Makes the pipe. `folder` is this program's private work folder, where
    // a system that names pipes in the file system puts it; `name` tells a
    // job's pipes apart.
    Status create(const std::string& folder, const std::string& name);
    // What the reader opens.
    const std::string& path() const { return m_path; }

    // The writer's calls. Waits until the reader has opened the pipe.
    Status waitForReader();
    // Writes every byte, waiting while the reader is behind; fails once the
    // reader has gone or the pipe was interrupted.
    Status write(const char* data, std::size_t size);
    // Ends the stream: the reader reads to its end, then finds no more.
    void close();

    // Any thread: the writer's waits return, failed, now and from here on.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

private:
    struct Body; // each system's own
    Body* m_body;
    std::string m_path;
    std::atomic<bool> m_interrupted{false};
};

} // namespace clipvane::platform
