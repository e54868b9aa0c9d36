/*
 * Cuts a date and time text down to its local part in two steps, first the offset at the end, then
 * the surplus decimals.
 */
#include "platform/engine/rewrite/rules/ZoneOffset.h"

namespace ado {

QString WithoutZoneOffset(const QString &text)
{
    QString t = text.trimmed();
    bool changed = false;
    // the offset: Z, or +hh:mm / -hh:mm after the time
    if (t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z'))) {
        t.chop(1);
        changed = true;
    } else if (t.size() > 6 && t.at(t.size() - 3) == QLatin1Char(':') && t.at(t.size() - 4).isDigit()
               && t.at(t.size() - 5).isDigit()
               && (t.at(t.size() - 6) == QLatin1Char('+') || t.at(t.size() - 6) == QLatin1Char('-'))
               && (t.at(t.size() - 7).isDigit() || t.at(t.size() - 7).isSpace())
               && t.left(t.size() - 6).contains(QLatin1Char(':'))) {
        t.chop(6);
        changed = true;
    }
    // Drops the blank that stood before the offset, which would otherwise hide the decimals from
    // the test for the text's end.
    t = t.trimmed();
    // decimals past the third
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    // The colon before the dot keeps 08.05.2007 whole.
    if (dot > 0 && t.left(dot).contains(QLatin1Char(':'))) {
        qsizetype end = dot + 1;
        while (end < t.size() && t.at(end).isDigit())
            ++end;
        if (end == t.size() && end - dot - 1 > 3) {
            // .1234567 becomes .123, cut and not rounded.
            t.truncate(dot + 4);
            changed = true;
        }
    }
    return changed ? t : text;
}

} // namespace ado
