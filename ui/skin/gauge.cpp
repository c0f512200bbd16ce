/*
 * Draws a percent gauge as a black bar filling a white box with the percent centred across it, and
 * makes every gauge known to screen readers as a progress bar. A factory installed once, on the
 * first gauge, builds a value-interface object that reports the percent as both value and text,
 * and setProgress repaints and tells readers of each change.
 */
#include "ui/skin/gauge.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace clipvane {

namespace {

// What a screen reader hears of a gauge: a progress bar, named by its label
// (the label's buddy), whose value is the percent.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit GaugeAccessible(QWidget* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return gauge()->text();
        return QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return gauge()->progress(); }
    void setCurrentValue(const QVariant&) override {} // shown, never set by the reader
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const Gauge* gauge() const { return static_cast<const Gauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessibleFactory(const QString& className, QObject* object)
{
    // The class name carries its namespace; any other object gets nullptr, so other factories or
    // Qt's own answer serve it.
    if (className == QLatin1String("clipvane::Gauge") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

Gauge::Gauge(QWidget* parent) : QWidget(parent)
{
    // Once for the program: the factory serves every gauge.
    static const bool installed = [] {
        QAccessible::installFactory(GaugeAccessibleFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool Gauge::setProgress(int value)
{
    // Values are clamped to 0..100: -5 stores 0 and 130 stores 100; an unchanged value returns
    // false without repainting or notifying.
    value = std::clamp(value, 0, 100);
    if (value == m_progress)
        return false;
    m_progress = value;
    update();
    // The event is built only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, m_progress);
        QAccessible::updateAccessibility(&changed);
    }
    return true;
}

QString Gauge::text() const
{
    return QString::number(m_progress) + QLatin1Char('%');
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect();
    painter.fillRect(frame, Qt::white);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    const QRect inner = frame.adjusted(1, 1, -1, -1);
    // Example: 200 inner pixels at 37% fill 200*37/100 = 74 pixels, rounded down by integer
    // division.
    const int filled = inner.width() * m_progress / 100;
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    painter.fillRect(bar, Qt::black);

    // The text reads white on the bar and black beside it.
    painter.setFont(font());
    painter.setPen(Qt::black);
    // The text is drawn twice, each time clipped to one side of the bar's edge, so a digit cut by
    // the edge shows in both colours.
    painter.setClipRect(inner.adjusted(filled, 0, 0, 0));
    painter.drawText(inner, Qt::AlignCenter, text());
    painter.setPen(Qt::white);
    painter.setClipRect(bar);
    painter.drawText(inner, Qt::AlignCenter, text());
}

} // namespace clipvane
