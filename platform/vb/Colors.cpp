#include "platform/vb/Colors.h"

#include "platform/vb/ErrorVB.h"

#include <QString>

namespace vb {

namespace {

// The standard Windows scheme, indexed by the system colour number.
constexpr quint32 kSystem[] = {
    0xC8C8C8, // 0 scroll bars
    0x000000, // 1 desktop
    0x99B4D1, // 2 active title bar
    0xBFCDDB, // 3 inactive title bar
    0xF0F0F0, // 4 menu bar
    0xFFFFFF, // 5 window background
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 title bar text
    0xB4B4B4, // 10 active border
    0xF4F7FC, // 11 inactive border
    0xABABAB, // 12 application workspace
    0x0078D7, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 3D highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 tooltip text
    0xFFFFE1, // 24 tooltip background
};
constexpr long kSystemCount = sizeof kSystem / sizeof kSystem[0];

constexpr quint32 kQB[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                             0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

} // namespace

long QBColor(int index)
{
    if (index < 0 || index > 15)
        throw ErrorVB(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    return FromRgb(kQB[index]);
}

bool IsValidColor(long color)
{
    const quint32 c = quint32(color);
    if (IsSystemColor(color))
        return (c & 0x00FFFF00u) == 0 && long(c & 0xFF) < kSystemCount;
    return color >= 0 && color <= 0xFFFFFF;
}

quint32 ToRgb(long color)
{
    if (!IsValidColor(color))
        return 0;
    if (IsSystemColor(color))
        return kSystem[color & 0xFF];
    return (quint32(RedOf(color)) << 16) | (quint32(GreenOf(color)) << 8) | quint32(BlueOf(color));
}

} // namespace vb
