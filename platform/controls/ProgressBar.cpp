/*
 * Puts checks in front of a Qt progress bar: a Min not below Max, or a Value outside them, raises
 * error 380 before anything changes.
 */
#include "platform/controls/ProgressBar.h"

#include "platform/vb/ErrorVB.h"

namespace ctl {

namespace {
[[noreturn]] void invalid()
{
    throw vb::ErrorVB(380, QStringLiteral("Invalid property value"), QStringLiteral("ProgressBar"));
}
} // namespace

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    // QProgressBar starts at -1, which lies outside the range set above.
    QProgressBar::setValue(0);
    setTextVisible(false);
}

void ProgressBar::setMin(int v)
{
    if (v >= maximum())
        invalid();
    setMinimum(v);
}

void ProgressBar::setMax(int v)
{
    if (v <= minimum())
        invalid();
    setMaximum(v);
}

void ProgressBar::setValue(int v)
{
    if (v < minimum() || v > maximum())
        invalid();
    QProgressBar::setValue(v);
}

} // namespace ctl
