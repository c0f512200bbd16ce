#include "platform/outboundpipe.h"
#include "platform/windows/wide.h"

#include <cerrno>
#include <cstdint>
#include <windows.h>

namespace clipvane::platform {

// A named pipe of this process, one instance, local readers only. Every
// wait is overlapped beside an event that an interruption sets, so no call
// waits past one.
struct OutboundPipe::Body
{
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE io = nullptr;   // the overlapped call's own
    HANDLE wake = nullptr; // set by an interruption
};

namespace {

// Waits for an overlapped call on `pipe` to complete, or for `wake`; an
// interrupted call is cancelled and waited out, so `overlapped` is free after.
DWORD Complete(HANDLE pipe, HANDLE wake, OVERLAPPED& overlapped, DWORD& done)
{
    const HANDLE either[2] = {overlapped.hEvent, wake};
    if (::WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0)
        ::CancelIoEx(pipe, &overlapped);
    if (::GetOverlappedResult(pipe, &overlapped, &done, TRUE))
        return 0;
    return ::GetLastError();
}

Failure Broken(DWORD error)
{
    if (error == ERROR_OPERATION_ABORTED)
        return {"interrupted", EINTR};
    return {"The converter stopped reading the stream: " + windows::SystemText(error),
            windows::ErrorNumberOf(error)};
}

} // namespace

OutboundPipe::OutboundPipe() : m_body(new Body) {}

OutboundPipe::~OutboundPipe()
{
    close();
    if (m_body->io)
        ::CloseHandle(m_body->io);
    if (m_body->wake)
        ::CloseHandle(m_body->wake);
    delete m_body;
}

Status OutboundPipe::create(const std::string& /*folder*/, const std::string& name)
{
    // Pipes live in a name space of their own, not in a folder: this
    // process and this pipe make the name one of a kind.
    m_path = "\\\\.\\pipe\\clipvane-" + std::to_string(::GetCurrentProcessId()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" + name;
    m_body->io = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_body->wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_body->io || !m_body->wake)
        return windows::SystemFailure(::GetLastError());
    constexpr DWORD kBuffer = 1 << 20;
    m_body->pipe = ::CreateNamedPipeW(
        windows::Wide(m_path).c_str(),
        PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kBuffer, 0, 0, nullptr);
    if (m_body->pipe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return Failure{"Cannot create the pipe \"" + m_path + "\". " + windows::SystemText(error),
                       windows::ErrorNumberOf(error)};
    }
    return {};
}

Status OutboundPipe::waitForReader()
{
    if (interrupted() || m_body->pipe == INVALID_HANDLE_VALUE)
        return Failure{"interrupted", EINTR};
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_body->io;
    ::ResetEvent(m_body->io);
    if (::ConnectNamedPipe(m_body->pipe, &overlapped))
        return {};
    DWORD error = ::GetLastError();
    if (error == ERROR_PIPE_CONNECTED)
        return {};
    if (error == ERROR_IO_PENDING) {
        DWORD done = 0;
        error = Complete(m_body->pipe, m_body->wake, overlapped, done);
        if (error == 0)
            return interrupted() ? Status(Failure{"interrupted", EINTR}) : Status();
    }
    return Broken(error);
}

Status OutboundPipe::write(const char* data, std::size_t size)
{
    while (size > 0) {
        if (interrupted())
            return Failure{"interrupted", EINTR};
        const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_body->io;
        ::ResetEvent(m_body->io);
        DWORD done = 0;
        if (!::WriteFile(m_body->pipe, data, chunk, &done, &overlapped)) {
            DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING)
                return Broken(error);
            error = Complete(m_body->pipe, m_body->wake, overlapped, done);
            if (error != 0)
                return Broken(error);
        }
        data += done;
        size -= done;
    }
    return {};
}

void OutboundPipe::close()
{
    // Closed without a disconnect: what the reader has not read yet stays
    // for it to read.
    if (m_body->pipe != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_body->pipe);
    m_body->pipe = INVALID_HANDLE_VALUE;
}

void OutboundPipe::interrupt()
{
    if (m_interrupted.exchange(true))
        return;
    if (m_body->wake)
        ::SetEvent(m_body->wake);
}

} // namespace clipvane::platform
