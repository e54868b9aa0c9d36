#pragma once
// VB colours as QColor, for the widget layers (needs Qt Gui in the target
// that includes it; platform/vb itself links Qt Core only).
#include "platform/vb/Colors.h"

#include <QColor>

namespace vb {

inline QColor ToQColor(long color)
{
    return QColor::fromRgb(ToRgb(color));
}

inline long FromQColor(const QColor &c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace vb
