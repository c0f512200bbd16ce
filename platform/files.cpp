#include "platform/files.h"

// The buffering is the same everywhere; each system writes through.
namespace clipvane::platform {

Status ExclusiveFile::write(const char* data, std::size_t size)
{
    constexpr std::size_t kBuffer = std::size_t{64} * 1024;
    if (m_buffer.empty() && size >= kBuffer)
        return writeThrough(data, size); // large enough already: no copy
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBuffer)
        return flush();
    return {};
}

Status ExclusiveFile::flush()
{
    Status written = writeThrough(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

} // namespace clipvane::platform
