/*
 * Sets a window's font from an ordered list of families.
 */
#include "app/WindowFont.h"

#include <QFont>
#include <QWidget>

namespace WindowFont {

void Apply(QWidget &window)
{
    // Copied from the window, so its weight and style carry over.
    QFont face = window.font();
    face.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    face.setPixelSize(12);
    window.setFont(face);
}

}  // namespace WindowFont
