#include "platform/interruptions.h"

#include <atomic>
#include <windows.h>

namespace clipvane::platform {

namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_interrupts{0};

// Runs on a thread Windows starts for it. Returning TRUE keeps the program
// going; for the console's close Windows ends us once this returns, so it
// gives the job its time to clean up first.
BOOL WINAPI noteEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The second one ends the program at once, as on the other systems.
        if (g_interrupts.fetch_add(1) > 0)
            return FALSE;
        g_pending.store(static_cast<int>(Interruption::Interrupt));
        return TRUE;
    case CTRL_CLOSE_EVENT:
        g_pending.store(static_cast<int>(Interruption::HangUp));
        ::Sleep(4000);
        return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_pending.store(static_cast<int>(Interruption::Terminate));
        ::Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void CatchInterruptions()
{
    // A program started with Ctrl+C ignored would inherit that; it is ours now.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(noteEvent, TRUE);
}

Interruption TakeInterruption()
{
    return static_cast<Interruption>(g_pending.exchange(0));
}

} // namespace clipvane::platform
