/*
 * Builds the fixed-size progress window from its generated layout, passes the job's texts and
 * gauge values to the named layout widgets, and turns the Cancel button into a call on the job
 * controller given by setController. Requests to close are refused through mayClose, which always
 * answers false, and key presses are ignored, so the window goes away only when code hides it.
 */
#include "ui/progress/progresswindow.h"

#include "core/job/jobcontroller.h"
#include "ui/common/guard.h"
#include "ui/skin/gauge.h"
#include "ui/skin/skin.h"
#include "ui_progresswindow.h"

#include <QCloseEvent>

namespace clipvane {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::ProgressWindow>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(389, 163);
    // The layout's caption is kept before anything renames the window, so setPlace can always
    // rebuild the title from it.
    m_caption = windowTitle();
    SkinWindow(this);
    ui->sLabel1->adjustSize();
    ui->sLabel2->adjustSize();
    // A screen reader names each gauge by its label: the operation, the total.
    ui->sLabel1->setBuddy(ui->sGauge1);
    ui->sLabel2->setBuddy(ui->sGauge2);
    CentreOnScreen(this);
    connect(ui->sSpeedButton1, &QToolButton::clicked, this,
            [this] { Guarded([this] { cancelJob(); }); });
}

ProgressWindow::~ProgressWindow() = default;

QLabel* ProgressWindow::operationLabel() const
{
    return ui->sLabel1;
}
QLabel* ProgressWindow::titleLabel() const
{
    return ui->sLabel3;
}
Gauge* ProgressWindow::stepGauge() const
{
    return ui->sGauge1;
}
Gauge* ProgressWindow::totalGauge() const
{
    return ui->sGauge2;
}
QToolButton* ProgressWindow::cancelButton() const
{
    return ui->sSpeedButton1;
}

void ProgressWindow::setOperation(const QString& text)
{
    ui->sLabel1->setText(text);
    ui->sLabel1->adjustSize(); // a long text widens the label to the right
}

void ProgressWindow::setPlace(const QString& place)
{
    // Example: caption X and place "2 of 5" give "X - 2 of 5"; an empty place brings back X alone.
    setWindowTitle(place.isEmpty() ? m_caption : m_caption + QStringLiteral(" - ") + place);
}

void ProgressWindow::setTitle(const QString& text)
{
    ui->sLabel3->setText(text);
}

void ProgressWindow::setStepGauge(int value)
{
    ui->sGauge1->setProgress(value);
}

void ProgressWindow::setTotalGauge(int value)
{
    ui->sGauge2->setProgress(value);
}

bool ProgressWindow::mayClose()
{
    return false;
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    bool allowed = false;
    Guarded([&] { allowed = mayClose(); });
    if (!allowed)
        event->ignore();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes nothing here either.
    event->ignore();
}

void ProgressWindow::cancelJob()
{
    // With no controller set, Cancel does nothing.
    if (m_controller)
        m_controller->cancel();
}

} // namespace clipvane
