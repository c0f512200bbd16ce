/*
 * Builds the About box as a layered, slightly see-through window and lays out its labels, etched
 * line, two link labels and OK button in layout units. The links get an underlined copy of the
 * interface font, which the box owns and frees, plus blue text through WM_CTLCOLORSTATIC and a
 * hand cursor through WM_SETCURSOR. SS_NOTIFY makes their clicks reach command as STN_CLICKED,
 * opening the product page or a mail to support; OK ends the modal run, and it takes the focus
 * when the box is shown.
 */
#include "winui/about/aboutbox.h"

#include "core/source/servicehosts.h"
#include "winui/common/controls.h"

namespace clipvane::winui {

AboutBox::AboutBox()
{
    createFrame("TAboutForm", "About", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_LAYERED, 393, 289);
    // A layered window stays unseen until its attributes are set; alpha 240 of 255 makes the whole
    // box slightly transparent.
    HWND box = handle();
    ::SetLayeredWindowAttributes(box, 0, 240, LWA_ALPHA);
    LOGFONTW link{};
    ::GetObjectW(InterfaceFont(), sizeof link, &link);
    link.lfUnderline = TRUE;
    // Copied from the interface font so only the underline differs; the destructor frees it.
    m_linkFont = ::CreateFontIndirectW(&link);

    const ServiceHosts& hosts = CurrentHosts();
    SizeToText(AddControl(box, L"STATIC", "Clipvane", SS_NOPREFIX, 8, 8, 80, 19, Label1,
                          InterfaceFont(true, 16)));
    SizeToText(AddControl(box, L"STATIC", "Version: 1.0", SS_NOPREFIX, 8, 32, 62, 13, Label2,
                          InterfaceFont()));
    // The etched line sizes itself as it likes; it keeps the layout's size.
    ::SetWindowPos(AddControl(box, L"STATIC", "", SS_ETCHEDHORZ, 8, 48, 377, 2, Bevel1, nullptr),
                   nullptr, 0, 0, scaled(377), scaled(2),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SizeToText(AddControl(box, L"STATIC", "Copyright (c) 2026 Tolrand. All rights reserved.",
                          SS_NOPREFIX, 8, 56, 330, 13, Label5, InterfaceFont()));
    // SizeToText fits each label's width to its text, so a link's clickable area ends where its
    // text does.
    SizeToText(AddControl(box, L"STATIC", "http://" + hosts.maker + "/", SS_NOPREFIX | SS_NOTIFY, 8,
                          80, 150, 13, Label3, m_linkFont));
    SizeToText(AddControl(box, L"STATIC", hosts.support, SS_NOPREFIX | SS_NOTIFY, 8, 104, 150, 13,
                          Label4, m_linkFont));
    AddControl(box, L"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 264, 256, 121, 25, Button3,
               InterfaceFont(true));
}

AboutBox::~AboutBox()
{
    if (m_linkFont)
        ::DeleteObject(m_linkFont);
}

LRESULT AboutBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLORSTATIC) {
        // For WM_CTLCOLORSTATIC the control's window comes in lParam, while for WM_SETCURSOR below
        // it comes in wParam.
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == Label3 || id == Label4) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(0, 0, 255));
            // A transparent text background with the box's own brush keeps the links on the box's
            // colour.
            return reinterpret_cast<LRESULT>(backgroundBrush());
        }
    }
    if (message == WM_SETCURSOR) {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        if (id == Label3 || id == Label4) {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))); // IDC_HAND
            return TRUE;
        }
    }
    return DialogWindow::handleMessage(message, wParam, lParam);
}

void AboutBox::command(int id, int code, HWND control)
{
    switch (id) {
    case Label3:
        if (code == STN_CLICKED)
            openWebSite();
        break;
    case Label4:
        if (code == STN_CLICKED)
            writeMail();
        break;
    case Button3:
        endModal();
        break;
    default:
        DialogWindow::command(id, code, control);
        break;
    }
}

void AboutBox::shown()
{
    ::SetFocus(control(Button3));
}

// The label shows the web site; the link opens the product's own page.
void AboutBox::openWebSite()
{
    OpenWebAddress(ProductPageAddress(CurrentHosts()));
}

void AboutBox::writeMail()
{
    OpenMailTo(CurrentHosts().support);
}

} // namespace clipvane::winui
