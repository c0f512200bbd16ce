#pragma once

#include "winui/common/nativewindow.h"
#include "winui/common/speedbutton.h"

#include <string>

namespace clipvane {
class JobController;
}

namespace clipvane::winui {

// The progress window (layout name TForm2): the clip's title, the current
// operation, the step and total gauges and Cancel. Only the job writes it;
// the user cannot close it.
class ProgressWindow : public NativeWindow
{
public:
    enum Control
    {
        sLabel1 = 100, // the current operation
        sGauge1,       // the step
        sGauge2,       // the whole job
        sLabel2,       // "Total Progress:"
        sSpeedButton1, // Cancel
        sLabel3,       // the title
    };

    ProgressWindow();
    ~ProgressWindow() override;

    void setController(JobController* controller) { m_controller = controller; }

    void setOperation(const std::string& text);
    void setTitle(const std::string& text);
    // Which job of a list this is ("2 of 5"), after the window's caption;
    // empty: a single job.
    void setPlace(const std::string& place);
    void setStepGauge(int value);
    void setTotalGauge(int value);
    void cancelJob();

    HWND control(int id) const { return ::GetDlgItem(handle(), id); }
    SpeedButton& cancelButton() { return m_cancel; }

protected:
    void command(int id, int code, HWND control) override;
    // Refused in every state: the job goes on.
    void closeRequested() override {}

private:
    SpeedButton m_cancel;
    JobController* m_controller = nullptr;
};

} // namespace clipvane::winui
