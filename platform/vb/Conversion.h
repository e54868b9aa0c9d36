#pragma once
// Conversion and number functions with the semantics the program relies on.
//
// Values are QVariants as everywhere in the program: Null is an invalid
// QVariant, Empty (an unassigned Variant) is Empty(); texts QString,
// integers qlonglong, money Moneda, dates QDateTime.
//
// Rounding: CInt, CLng, CCur and Round round half to even ("banker's"),
// on the number as written: a text's own digits, or the 15 significant
// digits a double shows (CStr's digits), so Round(2.675, 2) is 2.68 and
// CInt(2.5) is 2. Format rounds half away from zero, as VB's Format does.
//
// Errors: a text that is not a number (or date) raises 13 (type mismatch),
// Null raises 94 (invalid use of Null), a value out of the target's range
// raises 6 (overflow). Separators follow the regional settings (Regional.h);
// Val always reads ".".
#include "platform/vb/Moneda.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <concepts>
#include <type_traits>

namespace vb {

// The Empty value of an unassigned Variant.
struct EmptyValue {
    friend bool operator==(EmptyValue, EmptyValue) { return true; }
};

inline QVariant Null() { return QVariant(); }
QVariant Empty();
bool IsNull(const QVariant &v);
bool IsEmpty(const QVariant &v);
// The value, or ifNull when it is Null.
QVariant Nz(const QVariant &v, const QVariant &ifNull = QVariant(QString()));

namespace detail {
template <class T>
QVariant toVariant(const T &v)
{
    if constexpr (std::is_same_v<T, bool>)
        return QVariant(v);
    else if constexpr (std::is_integral_v<T>)
        return QVariant(qlonglong(v));
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(double(v));
    else if constexpr (std::is_same_v<T, Moneda>)
        return QVariant::fromValue(v);
    else if constexpr (std::is_convertible_v<const T &, QString>)
        return QVariant(QString(v));
    else
        return QVariant(v);
}
template <class T>
concept NotVariant = !std::is_same_v<std::remove_cvref_t<T>, QVariant>;
} // namespace detail

// Reads the leading number of a text: blanks, tabs and line feeds are
// skipped anywhere, "." is the decimal point, &H and &O prefixes read hex
// and octal; reading stops at the first other character; 0 when none.
double Val(const QString &text);

bool IsNumeric(const QVariant &v);
bool IsDate(const QVariant &v);

double CDbl(const QVariant &v);
int CInt(const QVariant &v);   // -32768 .. 32767
int CLng(const QVariant &v);   // 32-bit
Moneda CCur(const QVariant &v);
bool CBool(const QVariant &v);
QDateTime CDate(const QVariant &v);
// Text of a value: doubles with 15 significant digits ("1E+20" beyond),
// dates in the general date form, booleans "True"/"False".
QString CStr(const QVariant &v);
QString CStr(double v);

template <detail::NotVariant T> double CDbl(const T &v) { return CDbl(detail::toVariant(v)); }
template <detail::NotVariant T> int CInt(const T &v) { return CInt(detail::toVariant(v)); }
template <detail::NotVariant T> int CLng(const T &v) { return CLng(detail::toVariant(v)); }
template <detail::NotVariant T> Moneda CCur(const T &v) { return CCur(detail::toVariant(v)); }
template <detail::NotVariant T> bool CBool(const T &v) { return CBool(detail::toVariant(v)); }
template <detail::NotVariant T> QDateTime CDate(const T &v) { return CDate(detail::toVariant(v)); }
template <detail::NotVariant T> bool IsNumeric(const T &v) { return IsNumeric(detail::toVariant(v)); }
template <detail::NotVariant T> bool IsDate(const T &v) { return IsDate(detail::toVariant(v)); }
template <detail::NotVariant T>
    requires(!std::is_floating_point_v<T>)
QString CStr(const T &v)
{
    return CStr(detail::toVariant(v));
}

// Str: the number with "." and a leading blank when it is not negative.
QString Str(double v);

// Half to even, with digits after the point (error 5 when negative).
double Round(double v, int digits = 0);
Moneda Round(Moneda v, int digits = 0);
double Fix(double v); // towards zero
double Int(double v); // downwards
double Abs(double v);
int Sgn(double v);

// A date and time as the program holds it: the local time, or, for a time
// the local clock skips (the hour a daylight-saving change leaves out), the
// same wall clock held as UTC, so that such a date is a date all the same.
QDateTime WallClock(const QDate &date, const QTime &time);

// Dates as numbers: days since 30 December 1899, the time as the fraction.
double ToOADate(const QDateTime &dt);
QDateTime FromOADate(double d); // error 6 outside years 100 to 9999

// Reads a date text: day/month/year (or the regional order) with "/", "-"
// or ".", a two-digit or missing year, month names, ISO year-month-day with
// "T" or a blank before the time, and a time alone (on 30/12/1899).
bool ParseDateText(const QString &text, QDateTime &out);

} // namespace vb
