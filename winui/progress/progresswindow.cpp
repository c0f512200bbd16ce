#include "winui/progress/progresswindow.h"

#include "core/job/jobcontroller.h"
#include "winui/common/controls.h"
#include "winui/common/gauge.h"

namespace clipvane::winui {

namespace {

constexpr const char* kCaption = "Devad Ivava ri VIV OroR...";

} // namespace

ProgressWindow::ProgressWindow()
{
    createFrame("TForm2", kCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                WS_EX_DLGMODALFRAME, 389, 163);
    HWND window = handle();
    // In the order the layout declares them.
    SizeToText(AddControl(window, L"STATIC", "Current Operation:", SS_NOPREFIX, 8, 32, 94, 13,
                          sLabel1, InterfaceFont()));
    AddGauge(window, sGauge1, 8, 48, 369, 17);
    // Its label comes after it in the layout: it is named for the reader.
    AddGauge(window, sGauge2, 8, 96, 369, 17, "Total Progress");
    SizeToText(AddControl(window, L"STATIC", "Total Progress:", SS_NOPREFIX, 8, 80, 75, 13, sLabel2,
                          InterfaceFont()));
    m_cancel.create(window, sSpeedButton1, "Cancel", 304, 128, 73, 25, nullptr,
                    SpeedButton::GlyphPlace::Left, false);
    AddControl(window, L"STATIC", "Video Title: <untitled>", SS_NOPREFIX | SS_CENTER, 8, 8, 369, 13,
               sLabel3, InterfaceFont());
    // Its system menu has Close alone (which is refused), as its title bar.
    HMENU system = ::GetSystemMenu(window, FALSE);
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
        ::DeleteMenu(system, item, MF_BYCOMMAND);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::setOperation(const std::string& text)
{
    HWND label = control(sLabel1);
    if (TextOf(label) == text)
        return;
    const RECT before = PlaceOf(label);
    SetText(label, text);
    SizeToText(label); // a long text widens the label to the right
    // Seen at once: where a longer text stood, and the label itself.
    ::RedrawWindow(handle(), &before, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ProgressWindow::setPlace(const std::string& place)
{
    const std::string caption = place.empty() ? kCaption : std::string(kCaption) + " - " + place;
    if (TextOf(handle()) != caption)
        SetText(handle(), caption);
}

void ProgressWindow::setTitle(const std::string& text)
{
    HWND label = control(sLabel3);
    if (TextOf(label) == text)
        return;
    SetText(label, text);
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ProgressWindow::setStepGauge(int value)
{
    SetGauge(control(sGauge1), value);
}

void ProgressWindow::setTotalGauge(int value)
{
    SetGauge(control(sGauge2), value);
}

void ProgressWindow::cancelJob()
{
    if (m_controller)
        m_controller->cancel();
}

void ProgressWindow::command(int id, int /*code*/, HWND /*control*/)
{
    // Escape and Enter close nothing here.
    if (id == sSpeedButton1)
        cancelJob();
}

} // namespace clipvane::winui
