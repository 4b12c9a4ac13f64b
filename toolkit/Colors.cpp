#include "Colors.h"

#include <QGuiApplication>

#include <cmath>

namespace Hoverlux {

namespace {

// An explicit colour that reaches the first ratio against its background is
// kept: the stored colours (black, the link's blue, navy and red) were chosen
// for a light window and all reach it there. One that does not is moved until
// it reaches the second, the usual measure for body text.
constexpr double keptContrast = 3.0;
constexpr double wantedContrast = 4.5;

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [amount](int x, int y) { return int(std::lround(x + (y - x) * amount)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

} // namespace

QColor toQColor(TColor color, const QPalette &palette)
{
    if (!isSystemColor(color))
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));

    // A system colour is one colour whatever the state of the control that
    // paints with it: the palette's active group.
    switch (color & 0xFFu) {
    case 5: // window background: where text is entered
        return palette.color(QPalette::Active, QPalette::Base);
    case 7: // menu text
    case 8: // window text
        return palette.color(QPalette::Active, QPalette::WindowText);
    case 13: // selection
        return palette.color(QPalette::Active, QPalette::Highlight);
    case 14: // selected text
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 15: // button face
        return palette.color(QPalette::Active, QPalette::Button);
    case 16: // button shadow
        return palette.color(QPalette::Active, QPalette::Dark);
    case 17: // grey (disabled) text
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case 18: // button text
        return palette.color(QPalette::Active, QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Active, QPalette::Light);
    case 21: // dark 3D shadow
        return palette.color(QPalette::Active, QPalette::Shadow);
    case 22: // light 3D edge
        return palette.color(QPalette::Active, QPalette::Midlight);
    case 23: // tooltip text
        return palette.color(QPalette::Active, QPalette::ToolTipText);
    case 24: // tooltip background
        return palette.color(QPalette::Active, QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
}

QColor toQColor(TColor color)
{
    return toQColor(color, QGuiApplication::palette());
}

TColor fromQColor(const QColor &color)
{
    return rgbColor(color.red(), color.green(), color.blue());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &text, const QColor &background)
{
    if (contrastRatio(text, background) >= keptContrast)
        return text;
    // Towards whichever end stands further from the background; the smallest
    // step that reads keeps as much of the colour as possible.
    const QColor end = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    double low = 0;
    double high = 1;
    for (int i = 0; i < 16; ++i) {
        const double amount = (low + high) / 2;
        if (contrastRatio(mixed(text, end, amount), background) >= wantedContrast)
            high = amount;
        else
            low = amount;
    }
    return mixed(text, end, high);
}

QColor textColor(TColor color, const QPalette &palette, const QColor &background, bool backgroundFromPalette)
{
    const QColor painted = toQColor(color, palette);
    if (isSystemColor(color) || !backgroundFromPalette)
        return painted;
    return readableOn(painted, background);
}

} // namespace Hoverlux
