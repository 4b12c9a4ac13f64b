#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace Hoverlux {

QColor toQColor(TColor color)
{
    if ((color & 0x80000000u) == 0)
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));

    const QPalette palette = QGuiApplication::palette();
    switch (color & 0xFFu) {
    case 5: // window background
        return palette.color(QPalette::Base);
    case 15: // button face
        return palette.color(QPalette::Button);
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    default:
        return palette.color(QPalette::WindowText);
    }
}

TColor fromQColor(const QColor &color)
{
    return rgbColor(color.red(), color.green(), color.blue());
}

} // namespace Hoverlux
