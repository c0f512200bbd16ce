#pragma once

#include "winui/common/dialogwindow.h"

namespace clipvane::winui {

// The About box (layout name TAboutForm): the product, its version and two
// links, slightly see-through.
class AboutBox : public DialogWindow
{
public:
    enum Control
    {
        Label1 = 100, // the name
        Label2,       // the version
        Bevel1,
        Label5, // the copyright
        Label3, // the web link
        Label4, // the mail link
        Button3 = IDOK,
    };

    AboutBox();
    ~AboutBox() override;

    void openWebSite();
    void writeMail();
    HWND control(int id) const { return ::GetDlgItem(handle(), id); }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void command(int id, int code, HWND control) override;
    void shown() override;

private:
    HFONT m_linkFont = nullptr;
};

} // namespace clipvane::winui
