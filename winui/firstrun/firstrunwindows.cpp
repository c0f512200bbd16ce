/*
 * Builds two dialogs on DialogWindow. CodecOfferWindow offers two choices, and Done opens the
 * codec installer's address when the first is checked. FirewallProbeWindow sends one test request
 * through a BackgroundWork and reports how it went. Each builds its frame and controls in its
 * constructor, gives Button1 (IDOK, the default push button) the focus when shown, and draws a
 * bitmap that it owns and deletes in its destructor.
 */
#include "winui/firstrun/firstrunwindows.h"

#include "core/source/servicehosts.h"
#include "winui/common/controls.h"

namespace clipvane::winui {

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// WS_EX_CONTROLPARENT lets dialog-style Tab navigation reach controls inside child windows of the
// frame.
constexpr DWORD kDialogExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

} // namespace

CodecOfferWindow::CodecOfferWindow()
{
    createFrame("TForm3", "Clipvane Installation", kDialogStyle, kDialogExtendedStyle, 385, 211);
    HWND window = handle();
    m_logo = LoadPicture(L"CODECLOGO");
    // Created in the tab order: Done, then the two choices.
    AddControl(window, L"BUTTON", "Done", WS_TABSTOP | BS_DEFPUSHBUTTON, 288, 168, 75, 25, Button1,
               InterfaceFont(true));
    AddControl(window, L"STATIC",
               "Clipvane requires that the DivX video codec be installed in order to work.",
               SS_NOPREFIX, 16, 64, 337, 33, Label1, InterfaceFont(true));
    // WS_GROUP starts the radio group at this button, so the arrow keys move between the two
    // choices; the install choice is checked below.
    HWND install = AddControl(window, L"BUTTON", "Install DivX video codec now",
                              WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 16, 112, 345, 17,
                              RadioButton1, InterfaceFont());
    AddControl(window, L"BUTTON", "DivX video codec is already installed on my computer",
               BS_AUTORADIOBUTTON, 16, 136, 345, 17, RadioButton2, InterfaceFont());
    ::SendMessageW(install, BM_SETCHECK, BST_CHECKED, 0);
}

CodecOfferWindow::~CodecOfferWindow()
{
    // Deleted only when LoadPicture gave a bitmap.
    if (m_logo)
        ::DeleteObject(m_logo);
}

void CodecOfferWindow::command(int id, int code, HWND control)
{
    if (id == Button1)
        finishOffer();
    else
        DialogWindow::command(id, code, control);
}

void CodecOfferWindow::shown()
{
    ::SetFocus(control(Button1));
}

void CodecOfferWindow::paint(HDC dc)
{
    DrawPicture(dc, m_logo, scaled(8), scaled(8), false, dpi());
}

void CodecOfferWindow::finishOffer()
{
    endModal();
    // Done always ends the modal run; the address is opened only when the first choice is checked.
    if (::SendMessageW(control(RadioButton1), BM_GETCHECK, 0, 0) == BST_CHECKED)
        OpenWebAddress(CodecInstallerAddress(CurrentHosts()));
}

FirewallProbeWindow::FirewallProbeWindow(Executor& executor) : m_probe(executor)
{
    createFrame("TForm4", "Windows Firewall Settings", kDialogStyle, kDialogExtendedStyle, 544,
                464);
    HWND window = handle();
    m_example = LoadPicture(L"FIREWALL");
    AddControl(window, L"STATIC",
               "Clipvane requires that the Windows Firewall be allowed in order to work.",
               SS_NOPREFIX, 8, 8, 543, 13, Label1, InterfaceFont(true));
    AddControl(window, L"BUTTON", "Start", WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 32, 75, 25, Button1,
               InterfaceFont(true));
    SizeToText(AddControl(window, L"STATIC", "Example:", SS_NOPREFIX, 256, 112, 43, 13, Label2,
                          InterfaceFont()));
}

FirewallProbeWindow::~FirewallProbeWindow()
{
    // The probe's callbacks capture `this`, so the client is stopped while a probe is still
    // running before the window goes.
    if (m_probe.running())
        m_probeClient.stop();
    if (m_example)
        ::DeleteObject(m_example);
}

void FirewallProbeWindow::command(int id, int code, HWND control)
{
    if (id == Button1)
        sendProbe();
    else
        DialogWindow::command(id, code, control);
}

void FirewallProbeWindow::shown()
{
    ::SetFocus(control(Button1));
}

void FirewallProbeWindow::paint(HDC dc)
{
    DrawPicture(dc, m_example, scaled(56), scaled(136), false, dpi());
}

void FirewallProbeWindow::sendProbe()
{
    if (m_probe.running())
        return; // one probe at a time: its cookies are the next one's
    ::EnableWindow(control(Button1), FALSE);
    // The host is copied into the lambda by value, so the worker does not read CurrentHosts
    // itself.
    const std::string host = CurrentHosts().maker;
    // The first function runs on the executor, away from the window thread; the second is handed
    // its result, and Guarded keeps anything thrown in probeFinished from escaping.
    m_probe.start([this, host] { return m_probeClient.probe(host, "/files/vidudoz/test.txt"); },
                  [this](bool& succeeded) { Guarded([&] { probeFinished(succeeded); }); });
}

void FirewallProbeWindow::probeFinished(bool succeeded)
{
    ::EnableWindow(control(Button1), TRUE);
    ::SetFocus(control(Button1)); // where disabling it had taken the focus from
    // Closed meanwhile: nobody waits for the answer any more.
    if (!runningModal())
        return;
    // Only success ends the modal run; after an error the window stays, so Start can be tried
    // again.
    if (succeeded) {
        ShowMessage("Done! :)");
        endModal();
    } else {
        ShowMessage("Error. :(");
    }
}

} // namespace clipvane::winui
