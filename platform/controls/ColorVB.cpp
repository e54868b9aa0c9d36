/*
 * Converts a 32-bit colour value to a QColor, either from its three colour bytes or, when the top
 * bit is set, through the application's palette.
 */
#include "platform/controls/ColorVB.h"

#include <QGuiApplication>
#include <QPalette>

namespace ctl {

// 0x8000000F has the top bit and index 15, so it gives the palette's Button colour. The palette is
// fetched on each call, so a later change of palette shows at the next conversion. Unlisted
// indexes give the Window colour.
QColor ColorFromVB(OLE_COLOR value)
{
    if (value & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (value & 0xFF) {
        case 0: case 15: return pal.color(QPalette::Button);       // scroll bar, button face
        case 1: case 12: case 16: return pal.color(QPalette::Dark); // desktop, workspace, shadow
        case 2: case 13: return pal.color(QPalette::Highlight);    // caption, selection
        case 9: case 14: return pal.color(QPalette::HighlightedText);
        case 4: return pal.color(QPalette::Window);                // menu
        case 5: return pal.color(QPalette::Base);                  // window
        case 6: case 21: return pal.color(QPalette::Shadow);
        case 7: return pal.color(QPalette::WindowText);
        case 8: return pal.color(QPalette::Text);
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 20: return pal.color(QPalette::Light);
        case 22: return pal.color(QPalette::Midlight);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::Window);
        }
    }
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace ctl
