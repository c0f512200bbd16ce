/*
 * Starts a child program on Windows with its standard input on NUL, its output and errors on
 * pipes, and optionally a message pipe that the child's C runtime sees as descriptors 3 and 4.
 * start builds a quoted command line and creates the pipes. It passes only the child's ends
 * through an explicit handle list and starts the child suspended, so the child can be placed in a
 * kill-on-close job before it runs. It then starts one thread per pipe it reads. Each thread posts
 * every chunk to the executor through the lifeline's guard. The output thread, once its pipe ends,
 * joins the others, waits for the process and posts the exit code last, so ended follows all
 * output. stop ends the job, or only the process when no job could be made. The destructor stops
 * the child, joins every thread and closes every handle.
 */
#include "platform/childprocess.h"
#include "platform/windows/wide.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <windows.h>

namespace clipvane::platform {

namespace {

// What a stopped child ends with: as a program killed by SIGKILL reports
// on the other systems, so that callers read one status everywhere.
constexpr UINT kStoppedStatus = 128 + 9;

// One argument as the C runtime's parser reads it back (backslashes count
// only before a quote).
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    // An argument without spaces, tabs, newlines or quotes passes bare; an empty one still has to
    // be quoted so that it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    // Backslashes are counted, not written, until it is known what follows: one backslash before a
    // quote becomes three backslashes and the quote, while elsewhere backslashes are copied as
    // they are.
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The program's path: as given when it names a folder, else looked up on
// the PATH as Windows does, with ".exe" added.
std::wstring programPath(const std::string& program)
{
    std::wstring wide = windows::WidePath(program);
    // A slash, a backslash or a drive colon makes the name a path, which is used as given without
    // adding .exe.
    if (program.find_first_of("/\\:") != std::string::npos)
        return wide;
    wchar_t found[MAX_PATH * 4] = {};
    const DWORD length =
        ::SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH * 4, found, nullptr);
    // Zero means not found; a length at or above the buffer size is the size needed, so the path
    // did not fit.
    if (length == 0 || length >= MAX_PATH * 4)
        return {};
    return std::wstring(found, length);
}

void closeQuietly(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    handle = nullptr;
}

Failure cannotStart(const std::string& program, DWORD error)
{
    return {"Cannot start \"" + program + "\". " + windows::SystemText(error),
            windows::ErrorNumberOf(error)};
}

} // namespace

struct ChildProcess::Body
{
    Executor& executor;
    Events events;
    Lifeline lifeline;
    HANDLE process = nullptr;
    HANDLE job = nullptr; // everything the child starts, ended with it
    DWORD pid = 0;
    HANDLE output = nullptr; // read ends of the pipes
    HANDLE errors = nullptr;
    HANDLE messagesIn = nullptr;  // what the child writes on its descriptor 4
    HANDLE messagesOut = nullptr; // the child's descriptor 3, written by us
    std::thread reader;
    std::thread errorReader;
    std::thread messageReader;
    // Set by the reader thread once the exit code is taken; after that, stop does nothing and
    // running reports false.
    std::atomic<bool> reaped{false};

    Body(Executor& e, Events ev) : executor(e), events(std::move(ev)) {}

    void pump(HANDLE pipe, Channel channel)
    {
        // Each chunk is copied into its own string for the posted task, so the buffer can be
        // reused at once.
        std::string buffer(std::size_t{64} * 1024, '\0');
        for (;;) {
            DWORD n = 0;
            // The read fails or returns zero once the last holder of the pipe's write end has
            // closed it, which ends the pump.
            if (!::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) ||
                n == 0)
                return;
            executor.post(lifeline.guard([this, channel, bytes = buffer.substr(0, n)] {
                if (events.output)
                    events.output(channel, bytes);
            }));
        }
    }

    // The reader's thread: every byte of both pipes, then the end.
    void read()
    {
        pump(output, Channel::Output);
        // Joining here, before the exit is posted, makes every error and message chunk get posted
        // before ended.
        if (errorReader.joinable())
            errorReader.join();
        if (messageReader.joinable())
            messageReader.join();
        ::WaitForSingleObject(process, INFINITE);
        // 1 is what remains if GetExitCodeProcess fails.
        DWORD code = 1;
        ::GetExitCodeProcess(process, &code);
        reaped = true;
        executor.post(lifeline.guard([this, code] {
            // The handler is copied before the call, so it can replace or clear events.ended while
            // it runs.
            const auto ended = events.ended;
            if (ended)
                ended(static_cast<int>(code));
        }));
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Body> body) : m_body(std::move(body)) {}

ChildProcess::~ChildProcess()
{
    // The child has to be ended before the joins, or the reader could wait for it forever.
    stop();
    if (m_body->reader.joinable())
        m_body->reader.join();
    if (m_body->errorReader.joinable())
        m_body->errorReader.join();
    if (m_body->messageReader.joinable())
        m_body->messageReader.join();
    closeQuietly(m_body->output);
    closeQuietly(m_body->errors);
    closeQuietly(m_body->messagesIn);
    closeQuietly(m_body->messagesOut);
    closeQuietly(m_body->process);
    closeQuietly(m_body->job);
}

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(Executor& executor,
                                                          const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const Options& options, Events events)
{
    const bool mergeErrors = options.mergeErrors;
    const std::wstring path = programPath(program);
    // The program is checked before anything is created, so a missing program fails as
    // file-not-found with no handles to undo.
    if (path.empty() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return cannotStart(program, ERROR_FILE_NOT_FOUND);
    std::wstring line;
    // The command line starts with the program as given, not with the path that was found.
    appendQuoted(line, windows::Wide(program));
    for (const std::string& a : arguments) {
        line += L' ';
        appendQuoted(line, windows::Wide(a));
    }

    // Every handle made with this starts out inheritable; the parent's ends are made
    // non-inheritable below.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    // The message pipe: the child reads toChildRead as its descriptor 3 and
    // writes fromChildWrite as its descriptor 4.
    HANDLE toChildRead = nullptr, toChildWrite = nullptr;
    HANDLE fromChildRead = nullptr, fromChildWrite = nullptr;
    // NUL as standard input gives the child an empty input instead of this process's own.
    HANDLE nullInput = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    auto closeAll = [&] {
        for (HANDLE* h : {&outRead, &outWrite, &errRead, &errWrite, &nullInput, &toChildRead,
                          &toChildWrite, &fromChildRead, &fromChildWrite})
            closeQuietly(*h);
    };
    // Pipes are made only as needed: no error pipe when errors merge into output, and the two
    // message pipes only on request; on any failure, everything made so far is closed.
    if (!::CreatePipe(&outRead, &outWrite, &inheritable, 0) ||
        (!mergeErrors && !::CreatePipe(&errRead, &errWrite, &inheritable, 0)) ||
        (options.messagePipe &&
         (!::CreatePipe(&toChildRead, &toChildWrite, &inheritable, 0) ||
          !::CreatePipe(&fromChildRead, &fromChildWrite, &inheritable, 0)))) {
        const DWORD error = ::GetLastError();
        closeAll();
        return cannotStart(program, error);
    }
    // Our ends stay ours: the child must not hold them open.
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    if (errRead)
        ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    if (toChildWrite)
        ::SetHandleInformation(toChildWrite, HANDLE_FLAG_INHERIT, 0);
    if (fromChildRead)
        ::SetHandleInformation(fromChildRead, HANDLE_FLAG_INHERIT, 0);

    // Only these handles pass to the child, whatever another thread has open.
    HANDLE passed[5] = {nullInput, outWrite};
    DWORD passedCount = 2;
    if (!mergeErrors)
        passed[passedCount++] = errWrite;
    if (options.messagePipe) {
        passed[passedCount++] = toChildRead;
        passed[passedCount++] = fromChildWrite;
    }
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::string attributeBytes(attributeSize, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    // If the list cannot be built, the child still starts, but without
    // EXTENDED_STARTUPINFO_PRESENT, so every inheritable handle of this process passes to it.
    const bool listed =
        ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed,
                                    passedCount * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullInput;
    startup.StartupInfo.hStdOutput = outWrite;
    // With mergeErrors, standard output and errors share one pipe, so both arrive on the output
    // channel.
    startup.StartupInfo.hStdError = mergeErrors ? outWrite : errWrite;
    if (listed)
        startup.lpAttributeList = attributes;
    // The C runtime's inherited descriptors, in the block its start-up code
    // reads: their count, a flag byte each, then a handle each. 0 to 2 are
    // left to the standard handles above.
    std::string descriptors;
    if (options.messagePipe) {
        constexpr int kCount = 5;
        constexpr unsigned char kOpenPipe = 0x01 | 0x08; // FOPEN | FPIPE
        // The layout is an int of 5, five flag bytes, then five handles; in a 64-bit process that
        // is 4 + 5 + 40 = 49 bytes.
        descriptors.assign(sizeof(int) + kCount + kCount * sizeof(HANDLE), '\0');
        char* at = descriptors.data();
        std::memcpy(at, &kCount, sizeof(int));
        at += sizeof(int);
        const unsigned char flags[kCount] = {0, 0, 0, kOpenPipe, kOpenPipe};
        std::memcpy(at, flags, kCount);
        at += kCount;
        const HANDLE handles[kCount] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                                        INVALID_HANDLE_VALUE, toChildRead, fromChildWrite};
        std::memcpy(at, handles, sizeof handles);
        startup.StartupInfo.cbReserved2 = static_cast<WORD>(descriptors.size());
        startup.StartupInfo.lpReserved2 = reinterpret_cast<LPBYTE>(descriptors.data());
    }

    PROCESS_INFORMATION info{};
    // Suspended, so the job takes the child before it can start any children of its own.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started = ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                          nullptr, nullptr, &startup.StartupInfo, &info);
    // Read at once, before the calls below can overwrite the last error.
    const DWORD startError = ::GetLastError();
    if (listed)
        ::DeleteProcThreadAttributeList(attributes);
    // The child's ends are closed here whether or not it started; while this process still held
    // them, reads on our ends would never see the end of the pipe.
    closeQuietly(outWrite);
    closeQuietly(errWrite);
    closeQuietly(nullInput);
    closeQuietly(toChildRead);
    closeQuietly(fromChildWrite);
    if (!started) {
        closeAll();
        return cannotStart(program, startError);
    }

    // Kept in a job that ends with its last handle: the converter and what
    // it starts never outlive us, however we end.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        // If the job cannot be set up or cannot take the child, it is dropped, and stop then ends
        // only the process.
        if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits) ||
            !::AssignProcessToJobObject(job, info.hProcess))
            closeQuietly(job);
    }
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);

    auto body = std::make_unique<Body>(executor, std::move(events));
    body->process = info.hProcess;
    body->pid = info.dwProcessId;
    body->job = job;
    body->output = outRead;
    body->errors = errRead;
    body->messagesIn = fromChildRead;
    body->messagesOut = toChildWrite;
    Body* b = body.get();
    // The threads start only after every handle is in the body, since they read those fields; the
    // output thread starts last because it joins the other two.
    if (errRead)
        body->errorReader = std::thread([b] { b->pump(b->errors, Channel::Errors); });
    if (fromChildRead)
        body->messageReader = std::thread([b] { b->pump(b->messagesIn, Channel::Messages); });
    body->reader = std::thread([b] { b->read(); });
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(body)));
}

void ChildProcess::stop()
{
    if (!m_body->process || m_body->reaped)
        return;
    if (m_body->job)
        ::TerminateJobObject(m_body->job, kStoppedStatus);
    else
        ::TerminateProcess(m_body->process, kStoppedStatus);
}

Result<void> ChildProcess::sendMessages(std::string_view bytes)
{
    std::size_t done = 0;
    // WriteFile may take only part of the bytes, so the loop goes on from where it stopped; with
    // no pipe open the loop does not run, and the failure below is returned even for an empty
    // write.
    while (m_body->messagesOut && done < bytes.size()) {
        DWORD n = 0;
        if (!::WriteFile(m_body->messagesOut, bytes.data() + done,
                         static_cast<DWORD>(bytes.size() - done), &n, nullptr) ||
            n == 0) {
            const DWORD error = ::GetLastError();
            return Failure{"The child no longer reads its messages. " + windows::SystemText(error),
                           windows::ErrorNumberOf(error)};
        }
        done += n;
    }
    if (!m_body->messagesOut)
        return Failure{"The child's message pipe is closed.", EPIPE};
    return {};
}

void ChildProcess::closeMessages()
{
    // Closing our write end gives the child end of file on its descriptor 3.
    closeQuietly(m_body->messagesOut);
}

std::int64_t ChildProcess::id() const
{
    return m_body->pid;
}

bool ChildProcess::running() const
{
    // Stays true until the reader thread has taken the exit code, which can be a little after the
    // child actually ended.
    return !m_body->reaped;
}

} // namespace clipvane::platform
