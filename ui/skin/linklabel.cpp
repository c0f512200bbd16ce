/*
 * A plain-text label styled as a link, underlined blue with a hand cursor, that emits clicked only
 * when the left button is released still inside it, so pressing and dragging off does nothing.
 */
#include "ui/skin/linklabel.h"

#include <QMouseEvent>

namespace clipvane {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace clipvane
