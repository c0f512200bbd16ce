#pragma once

#include <memory>

namespace clipvane::winui {

class AboutBox;
class CodecOfferWindow;
class FirewallProbeWindow;
class MainWindow;
class ProgressWindow;

// Every window of the program, made at start in the layout's order and kept
// until it ends; the main window goes last (it writes the settings).
struct ProgramWindows
{
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ProgressWindow> progressWindow;
    std::unique_ptr<CodecOfferWindow> codecOfferWindow;
    std::unique_ptr<FirewallProbeWindow> firewallProbeWindow;
    std::unique_ptr<AboutBox> aboutBox;
};

// Registers the common controls the windows use; once, before any window.
void PrepareControls();

} // namespace clipvane::winui
