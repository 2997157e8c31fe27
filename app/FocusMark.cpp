#include "app/FocusMark.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace FocusMark {

void Paint(QWidget &widget)
{
    if (!widget.hasFocus())
        return;
    QPainter painter(&widget);
    // Two pixels wide at every scale: seen beside the picture's own edges at 100 % and 200 %.
    constexpr int Width = 2;
    painter.setPen(QPen(widget.palette().color(QPalette::Highlight), Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(widget.rect()).adjusted(Width / 2.0, Width / 2.0, -Width / 2.0, -Width / 2.0));
}

}  // namespace FocusMark
