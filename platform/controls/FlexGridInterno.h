#pragma once
// What the flex grid's own files share: its error source, the twips scale,
// the numeric test of the alignment and the walk over the cells a format
// property fills. Only the grid's files include it.
#include "platform/controls/FlexGrid.h"

#include "platform/vb/ErrorVB.h"

#include <QLocale>
#include <QString>
#include <algorithm>

namespace ctl {

namespace {

const char *const kSource = "FlexGrid";
constexpr int kDefaultColTwips = 960;
constexpr int kTwipsPerPixel = 15;

[[noreturn]] inline void fail(long number, const char *description)
{
    throw vb::ErrorVB(number, QString::fromLatin1(description), QString::fromLatin1(kSource));
}

inline int toPx(int twips) { return twips <= 0 ? 0 : std::max(1, (twips + kTwipsPerPixel / 2) / kTwipsPerPixel); }

inline bool looksNumeric(const QString &t)
{
    if (t.isEmpty())
        return false;
    bool ok = false;
    QLocale().toDouble(t, &ok);
    if (!ok)
        t.toDouble(&ok);
    return ok;
}

} // namespace

template <class F>
void FlexGrid::forEachFilled(F f)
{
    if (fillStyle_ == flexFillRepeat) {
        const Range g = fillRange();
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c)
                f(cell(r, c));
    } else {
        f(cell(row_, col_));
    }
    repaintGrid();
}

} // namespace ctl
