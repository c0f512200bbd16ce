#pragma once

#include "core/firstrun/probeclient.h"
#include "platform/executor.h"
#include "winui/common/dialogwindow.h"

namespace clipvane::winui {

// The codec-offer window (layout name TForm3), shown once: Done closes it
// and, with the first choice, opens the codec installer's address.
class CodecOfferWindow : public DialogWindow
{
public:
    enum Control
    {
        Button1 = IDOK, // Done
        Image1 = 100,
        Label1,
        RadioButton1,
        RadioButton2,
    };

    CodecOfferWindow();
    ~CodecOfferWindow() override;
    void finishOffer();
    HWND control(int id) const { return ::GetDlgItem(handle(), id); }

protected:
    void command(int id, int code, HWND control) override;
    void shown() override;
    void paint(HDC dc) override;

private:
    HBITMAP m_logo = nullptr;
};

// The firewall-probe window (layout name TForm4), shown once: Start sends
// the one test request (off the window thread) and says how it went.
class FirewallProbeWindow : public DialogWindow
{
public:
    enum Control
    {
        Button1 = IDOK, // Start
        Label1 = 100,
        Label2,
        Image1,
    };

    explicit FirewallProbeWindow(Executor& executor);
    ~FirewallProbeWindow() override;
    void sendProbe();
    HWND control(int id) const { return ::GetDlgItem(handle(), id); }

protected:
    void command(int id, int code, HWND control) override;
    void shown() override;
    void paint(HDC dc) override;

private:
    void probeFinished(bool succeeded);

    HBITMAP m_example = nullptr;
    FirewallProbeClient m_probeClient;
    BackgroundWork<bool> m_probe;
};

} // namespace clipvane::winui
