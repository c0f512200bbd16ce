#include "platform/singleinstance.h"
#include "winui/app/programwindows.h"
#include "winui/common/nativewindow.h"
#include "winui/mainwindow/mainwindow.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    // A second start ends silently and leaves the running instance alone.
    clipvane::platform::SingleInstance instance("clipvane");
    if (!instance.acquired())
        return 0;

    clipvane::winui::PrepareControls();
    auto windows = std::make_unique<clipvane::winui::ProgramWindows>();
    ::ShowWindow(windows->mainWindow->handle(), show == SW_SHOWMINNOACTIVE ? show : SW_SHOWNORMAL);
    int result = 0;
    while (clipvane::winui::PumpMessage(result)) {
    }

    // The guard goes before the windows: the settings are written after it.
    instance.release();
    windows.reset();
    return result;
}
