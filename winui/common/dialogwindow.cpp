#include "winui/common/dialogwindow.h"

#include "winui/common/controls.h"

namespace clipvane::winui {

void DialogWindow::runModal(HWND owner)
{
    if (m_running)
        return;
    m_running = true;
    if (owner)
        ::EnableWindow(owner, FALSE);
    CentreOnScreen(handle());
    show();
    shown();
    // The loop goes on dispatching everything (the job's timers and posted
    // calls too) until this window closes; a quit on the way is passed on.
    while (m_running) {
        int exitCode = 0;
        if (!PumpMessage(exitCode)) {
            ::PostQuitMessage(exitCode);
            m_running = false;
        }
    }
    if (owner)
        ::EnableWindow(owner, TRUE);
    hide();
    if (owner && ::IsWindowVisible(owner))
        ::SetActiveWindow(owner);
}

void DialogWindow::endModal()
{
    m_running = false;
}

void DialogWindow::command(int id, int /*code*/, HWND /*control*/)
{
    if (id == IDCANCEL)
        endModal();
}

} // namespace clipvane::winui
