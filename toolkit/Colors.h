#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

// Colours as the components store them: an explicit colour holds red in the
// lowest byte, then green, then blue (0x00BBGGRR); a value with the top bit
// set names a system colour by its index.
using TColor = quint32;

namespace Hoverlux {

constexpr TColor systemColor(quint32 index)
{
    return 0x80000000u | index;
}
constexpr TColor rgbColor(int r, int g, int b)
{
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}
constexpr bool isSystemColor(TColor color)
{
    return (color & 0x80000000u) != 0;
}

// Resolves a stored colour to what is painted: a system colour through the
// role of the palette that stands for it (the button face is Button, its
// shadow Dark, its highlight Light, the window colour Base, window text
// WindowText), in the palette's active group; an explicit colour as it is.
QColor toQColor(TColor color, const QPalette &palette);
// The same through the application palette.
QColor toQColor(TColor color);
// The stored form of a painted colour (always an explicit colour).
TColor fromQColor(const QColor &color);

// The contrast ratio of two colours, from 1 (alike) to 21 (black on white),
// by their relative luminance.
double contrastRatio(const QColor &first, const QColor &second);

// A text colour that can be read on background: the colour itself when it
// stands out enough, otherwise the same hue moved towards white on a dark
// background or towards black on a light one, just far enough.
QColor readableOn(const QColor &text, const QColor &background);

// The colour a label paints its text in: a system colour follows the
// palette; an explicit one is kept, made readable where the background comes
// from the palette (backgroundFromPalette), since only then can the desktop's
// colours make it vanish.
QColor textColor(TColor color, const QPalette &palette, const QColor &background, bool backgroundFromPalette);

} // namespace Hoverlux

// "No colour of its own": the control's default look.
constexpr TColor clDefault = 0x20000000u;
constexpr TColor clBlack = Hoverlux::rgbColor(0, 0, 0);
constexpr TColor clBlue = Hoverlux::rgbColor(0, 0, 255);
constexpr TColor clRed = Hoverlux::rgbColor(255, 0, 0);
constexpr TColor clNavy = Hoverlux::rgbColor(0, 0, 128);
constexpr TColor clWhite = Hoverlux::rgbColor(255, 255, 255);
constexpr TColor clWindow = Hoverlux::systemColor(5);
constexpr TColor clWindowText = Hoverlux::systemColor(8);
constexpr TColor clBtnFace = Hoverlux::systemColor(15);
constexpr TColor clBtnShadow = Hoverlux::systemColor(16);
constexpr TColor clBtnText = Hoverlux::systemColor(18);
constexpr TColor clBtnHighlight = Hoverlux::systemColor(20);
