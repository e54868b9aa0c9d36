#pragma once
// Exact decimal numbers inside the runtime: what a text says, or what a
// double shows in 15 significant digits (as CStr writes it). Rounding is
// done on these digits, so 2.675 rounds as the decimal 2.675 and not as the
// binary number just below it.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vb {
struct Regional;

namespace detail {

// value = (neg ? -1 : 1) * digits * 10^exp; digits holds '0'..'9' without
// leading or trailing zeros (empty for zero).
struct Dec {
    bool neg = false;
    QByteArray digits;
    int exp = 0;

    bool isZero() const { return digits.isEmpty(); }
    void normalize();
};

Dec FromDouble(double x);
Dec FromInteger(qlonglong v);
double ToDouble(const Dec &d); // +-inf when out of range

enum class Tie { ToEven, AwayFromZero };
// round(d * 10^decimals) as an integer; false when it does not fit 64 bits.
bool ScaledRound(const Dec &d, int decimals, Tie tie, qint64 &out);
// d rounded to the given decimals, still exact.
Dec RoundTo(const Dec &d, int decimals, Tie tie);
// Integer digits and fraction digits (padded to `decimals`) of a value
// already rounded to at most `decimals` places; no sign.
void Split(const Dec &d, int decimals, QByteArray &intDigits, QByteArray &fracDigits);

// A number written the way CDbl reads it under the regional settings:
// blanks around, a sign (leading, trailing or parentheses), the currency
// symbol, thousands separators in the integer part, the decimal separator,
// an exponent (E or D), or &H / &O integers.
bool ParseLocaleNumber(const QString &text, const Regional &r, Dec &out);
// Val's reading: blanks anywhere skipped, "." decimal point, &H / &O,
// stops at the first character that cannot continue the number.
Dec ParseVal(const QString &text);

} // namespace detail
} // namespace vb
