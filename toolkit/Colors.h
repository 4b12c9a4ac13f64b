#pragma once

#include <QColor>
#include <QtGlobal>

// Colours as the components store them: an explicit colour holds red in the
// lowest byte, then green, then blue (0x00BBGGRR); a value with the top bit
// set names a system colour by its index.
using TColor = quint32;

namespace Hoverlux {

constexpr TColor systemColor(quint32 index) { return 0x80000000u | index; }
constexpr TColor rgbColor(int r, int g, int b)
{
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}

// Resolves a stored colour to what is painted, system colours through the
// application palette.
QColor toQColor(TColor color);
// The stored form of a painted colour (always an explicit colour).
TColor fromQColor(const QColor &color);

} // namespace Hoverlux

constexpr TColor clBlack = Hoverlux::rgbColor(0, 0, 0);
constexpr TColor clBlue = Hoverlux::rgbColor(0, 0, 255);
constexpr TColor clRed = Hoverlux::rgbColor(255, 0, 0);
constexpr TColor clNavy = Hoverlux::rgbColor(0, 0, 128);
constexpr TColor clWhite = Hoverlux::rgbColor(255, 255, 255);
constexpr TColor clWindow = Hoverlux::systemColor(5);
constexpr TColor clBtnFace = Hoverlux::systemColor(15);
constexpr TColor clBtnShadow = Hoverlux::systemColor(16);
constexpr TColor clBtnHighlight = Hoverlux::systemColor(20);
