#pragma once
// VB colours: a long with red in the low byte, then green, then blue
// (BGR); with the high bit set the low byte is a system colour index.
#include <QtGlobal>

namespace vb {

constexpr long RGB(int red, int green, int blue)
{
    auto c = [](int v) { return long(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(red) | (c(green) << 8) | (c(blue) << 16);
}

// The 16 colours of QBColor (0 black .. 15 bright white); error 5 outside.
long QBColor(int index);

constexpr int RedOf(long color) { return int(color & 0xFF); }
constexpr int GreenOf(long color) { return int((color >> 8) & 0xFF); }
constexpr int BlueOf(long color) { return int((color >> 16) & 0xFF); }

// A 32-bit negative value (&H8000000F read as a signed Long) is the same colour.
constexpr bool IsSystemColor(long color) { return (quint32(color) & 0xFF000000u) == 0x80000000u; }
// A plain BGR colour, or a system colour the table knows.
bool IsValidColor(long color);

// The colour as 0xRRGGBB, system colours through the table of the
// standard Windows scheme; an invalid colour gives black.
quint32 ToRgb(long color);
// The VB colour of 0xRRGGBB.
constexpr long FromRgb(quint32 rgb)
{
    return RGB(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

} // namespace vb
