#pragma once

#include "core/firstrun/probeclient.h"
#include "platform/executor.h"
#include "ui/common/qtexecutor.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FirewallProbeWindow;
}

namespace clipvane {

// The first-run window (layout name TForm4) that lets the firewall ask about
// the program: "Start" sends one test request to the maker's host. The
// request runs on a thread of its own; the window answers meanwhile.
class FirewallProbeWindow : public QDialog
{
    Q_OBJECT
public:
    explicit FirewallProbeWindow(QWidget* parent = nullptr);
    ~FirewallProbeWindow() override;

    // "Start": one test request to the maker's host; its answer is said
    // once it has come.
    void sendProbe();
    bool probing() const { return m_probe.running(); }

    const FirewallProbeClient& probeClient() const { return m_probeClient; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void probeFinished(bool succeeded);

    std::unique_ptr<Ui::FirewallProbeWindow> ui;
    // The probe's client lives as long as the window, keeping its cookies.
    FirewallProbeClient m_probeClient;
    QtExecutor m_executor;
    BackgroundWork<bool> m_probe{m_executor};
};

} // namespace clipvane
