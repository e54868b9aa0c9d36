#pragma once
// Colours as the program writes them: a 32-bit value holding red in the low
// byte, then green, then blue (&H00BBGGRR), or a system colour
// (&H800000nn, nn the index of the colour in the desktop's scheme).
#include <QColor>
#include <QtGlobal>

namespace ctl {

using OLE_COLOR = quint32;

constexpr OLE_COLOR RGB(int r, int g, int b)
{
    return OLE_COLOR(r & 0xFF) | (OLE_COLOR(g & 0xFF) << 8) | (OLE_COLOR(b & 0xFF) << 16);
}

// System colours the grid uses by default.
namespace vbcolor {
constexpr OLE_COLOR ButtonFace = 0x8000000F;
constexpr OLE_COLOR ButtonText = 0x80000012;
constexpr OLE_COLOR Window = 0x80000005;
constexpr OLE_COLOR WindowText = 0x80000008;
constexpr OLE_COLOR Highlight = 0x8000000D;
constexpr OLE_COLOR HighlightText = 0x8000000E;
constexpr OLE_COLOR AppWorkspace = 0x8000000C;
} // namespace vbcolor

// The colour to paint for a value: system colours come from the
// application's palette, so a style sheet or skin changes them too.
QColor ColorFromVB(OLE_COLOR value);

} // namespace ctl
