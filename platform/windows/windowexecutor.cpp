/*
 * Runs posted calls and timers on the thread that owns a hidden message-only window, with the
 * window procedure as the bridge. post may be called from any thread: it queues the call under
 * m_mutex, then wakes the owner with a single kRunPosted message. Timers are Windows timers whose
 * ids are the executor's own. executorProcedure finds the executor through the window's user data
 * and hands kRunPosted to runPosted and WM_TIMER to runTimer. The constructor registers the window
 * class once per process, and the destructor kills every timer and clears the user data before
 * destroying the window.
 */
#include "platform/windows/windowexecutor.h"

#include <windows.h>

namespace clipvane::platform::windows {

namespace {

// WM_APP and the values above it are free for an application's own messages.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr wchar_t kClassName[] = L"ClipvaneExecutor";

LRESULT CALLBACK executorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message that arrives before the constructor stores this, or after the destructor clears
    // it, finds null and goes to DefWindowProcW.
    auto* self = reinterpret_cast<WindowExecutor*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kRunPosted) {
        self->runPosted();
        return 0;
    }
    if (self && message == WM_TIMER) {
        // For WM_TIMER, wParam carries the id that was given to SetTimer.
        self->runTimer(static_cast<Executor::TimerId>(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void registerClass()
{
    // A function-local static registers the class when the first executor is made; later executors
    // skip the registration.
    static const bool registered = [] {
        WNDCLASSEXW kind{};
        kind.cbSize = sizeof kind;
        kind.lpfnWndProc = executorProcedure;
        kind.hInstance = ::GetModuleHandleW(nullptr);
        kind.lpszClassName = kClassName;
        return ::RegisterClassExW(&kind) != 0;
    }();
    (void)registered;
}

} // namespace

WindowExecutor::WindowExecutor()
{
    registerClass();
    // HWND_MESSAGE makes a message-only window: it is never shown and only receives messages,
    // which arrive on the creating thread's queue.
    HWND window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
}

WindowExecutor::~WindowExecutor()
{
    HWND window = static_cast<HWND>(m_window);
    // Timers still pending are killed, so that no WM_TIMER reaches a destroyed object.
    for (const auto& [id, entry] : m_timers)
        ::KillTimer(window, static_cast<UINT_PTR>(id));
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
}

void WindowExecutor::post(Call call)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(call));
        // Only the post that finds no wake pending sends a message; later posts ride on that
        // message until runPosted clears the flag. Example: three posts in a row send one message.
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (wake)
        ::PostMessageW(static_cast<HWND>(m_window), kRunPosted, 0, 0);
}

void WindowExecutor::runPosted()
{
    std::deque<Call> calls;
    {
        const std::lock_guard lock(m_mutex);
        // The queue is taken whole under the lock and run outside it. A call that posts again
        // therefore does not deadlock, and what it posts runs on the next wake, not in this pass.
        calls.swap(m_posted);
        m_wakePending = false;
    }
    for (Call& call : calls)
        call();
}

Executor::TimerId WindowExecutor::startTimer(int milliseconds, bool repeating, Call call)
{
    // Ids start at 1 and only grow, so a stopped id is never handed out again.
    const TimerId id = ++m_lastId;
    // The entry is stored before SetTimer is called, and a delay of 0 or less is raised to 1 ms.
    m_timers[id] = {repeating, std::move(call)};
    ::SetTimer(static_cast<HWND>(m_window), static_cast<UINT_PTR>(id),
               static_cast<UINT>(milliseconds > 0 ? milliseconds : 1), nullptr);
    return id;
}

void WindowExecutor::stopTimer(TimerId id)
{
    // Only a known id is killed, so stopping a timer twice, or stopping a one-shot timer that has
    // already fired, does nothing.
    if (m_timers.erase(id) > 0)
        ::KillTimer(static_cast<HWND>(m_window), static_cast<UINT_PTR>(id));
}

void WindowExecutor::runTimer(TimerId id)
{
    const auto found = m_timers.find(id);
    // A WM_TIMER already queued for a stopped timer finds no entry and is ignored.
    if (found == m_timers.end())
        return;
    if (found->second.repeating) {
        // A copy: the call may stop its own timer.
        const Call call = found->second.call;
        call();
        return;
    }
    // A one-shot timer is removed and killed before its call runs, since a Windows timer otherwise
    // repeats; the call is moved out first so it survives the erase.
    const Call call = std::move(found->second.call);
    m_timers.erase(found);
    ::KillTimer(static_cast<HWND>(m_window), static_cast<UINT_PTR>(id));
    call();
}

} // namespace clipvane::platform::windows
