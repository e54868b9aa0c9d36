#pragma once
// VB's Format function.
//
// Number patterns: "0" digit or zero, "#" digit or nothing, "." the regional
// decimal separator (kept even with no digits after it: Format(25, "#.") is
// "25."), "," thousands grouping (or, right before the point, scaling by
// 1000), "%" percent, "E+00"/"E-00" exponents, up to three sections
// "positive;negative;zero", "\x" and "text" literals; rounding half away
// from zero. Date patterns: d dd ddd dddd ddddd dddddd, w ww, m mm mmm
// mmmm (m/mm after an hour or before seconds are minutes), q, y yy yyyy,
// h hh, n nn, s ss, ttttt, c, AM/PM am/pm A/P a/p AMPM; "/" and ":" are the
// regional separators; letters in any case ("DD/MM"). Text patterns: "@",
// "&", "<", ">", "!". Named formats: General Number, Currency, Fixed,
// Standard, Percent, Scientific, Yes/No, True/False, On/Off, General Date,
// Long Date, Medium Date, Short Date, Long Time, Medium Time, Short Time.
//
// A text value is formatted as the number or date it reads as; a text that
// is neither comes back unchanged. Null gives an empty text.
#include "platform/vb/Conversion.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vb {

QString Format(const QVariant &value, const QString &pattern = QString());

template <detail::NotVariant T>
QString Format(const T &value, const QString &pattern = QString())
{
    return Format(detail::toVariant(value), pattern);
}

// The general date form of CStr: short date and long time, the date alone
// at midnight, the time alone on 30/12/1899.
QString GeneralDate(const QDateTime &dt);

} // namespace vb
