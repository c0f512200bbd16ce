/*
 * Creates every window of the program in a fixed order and hands the other four to the main
 * window; the firewall probe window takes the main window's executor, so the main window must be
 * built first.
 */
#include "winui/app/programwindows.h"

#include "winui/about/aboutbox.h"
#include "winui/firstrun/firstrunwindows.h"
#include "winui/mainwindow/mainwindow.h"
#include "winui/progress/progresswindow.h"

#include <commctrl.h>

namespace clipvane::winui {

ProgramWindows::ProgramWindows()
    : mainWindow(std::make_unique<MainWindow>()),
      progressWindow(std::make_unique<ProgressWindow>()),
      codecOfferWindow(std::make_unique<CodecOfferWindow>()),
      firewallProbeWindow(std::make_unique<FirewallProbeWindow>(mainWindow->executor())),
      aboutBox(std::make_unique<AboutBox>())
{
    mainWindow->attachWindows(progressWindow.get(), codecOfferWindow.get(),
                              firewallProbeWindow.get(), aboutBox.get());
}

ProgramWindows::~ProgramWindows()
{
    // Reverse order of creation, the main window last, since the others were handed to it.
    aboutBox.reset();
    firewallProbeWindow.reset();
    codecOfferWindow.reset();
    progressWindow.reset();
    mainWindow.reset();
}

void PrepareControls()
{
    INITCOMMONCONTROLSEX wanted{sizeof wanted, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&wanted);
}

} // namespace clipvane::winui
