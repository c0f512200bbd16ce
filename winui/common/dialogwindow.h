#pragma once

#include "winui/common/nativewindow.h"

namespace clipvane::winui {

// A window shown modally: its owner is disabled while it is up, and
// runModal returns once it has closed (hidden: every window lives as long as
// the program). Escape and the close box close it unless a window says
// otherwise.
class DialogWindow : public NativeWindow
{
public:
    void runModal(HWND owner);
    bool runningModal() const { return m_running; }
    void endModal();

protected:
    // Each time the window comes up (the focus is placed here).
    virtual void shown() {}
    void closeRequested() override { endModal(); }
    void command(int id, int code, HWND control) override;

private:
    bool m_running = false;
};

} // namespace clipvane::winui
