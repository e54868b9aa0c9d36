/*
 * Implements money arithmetic on a 64-bit count of ten-thousandths. Sums, products and quotients
 * are worked out in 128 bits and narrowed by one range check, so an overflow raises an error
 * instead of wrapping. Doubles and texts pass through the decimal helpers, which round them to the
 * same scale.
 */
#include "platform/vb/Moneda.h"

#include "platform/vb/Decimal.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"

#include <cmath>
#include <limits>

namespace vb {

namespace {

using i128 = __int128;

qint64 fit(i128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw ErrorVB(err::Overflow, QStringLiteral("Overflow"));
    return qint64(v);
}

// num / den rounded half to even.
i128 divideHalfEven(i128 num, i128 den)
{
    // Division truncates towards zero and the remainder takes the sign of num: -35 / 10 gives q =
    // -3, r = -5; the tie with an odd q moves it to -4, while -25 / 10 stays at -2.
    i128 q = num / den;
    i128 r = num % den;
    if (r == 0)
        return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    const i128 absDen = den < 0 ? -den : den;
    // The sign comes from the operands because q may be 0: -7 / 10 must still go to -1.
    const bool negative = (num < 0) != (den < 0);
    if (twice > absDen || (twice == absDen && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return q;
}

} // namespace

void Moneda::overflow()
{
    throw ErrorVB(err::Overflow, QStringLiteral("Overflow"));
}

Moneda Moneda::FromDouble(double value)
{
    qint64 raw = 0;
    if (!std::isfinite(value) || !detail::ScaledRound(detail::FromDouble(value), 4, detail::Tie::ToEven, raw))
        overflow();
    return FromRaw(raw);
}

Moneda Moneda::FromText(const QString &text)
{
    detail::Dec d;
    if (!detail::ParseLocaleNumber(text, CurrentRegional(), d))
        throw ErrorVB(err::TypeMismatch, QStringLiteral("Type mismatch"));
    qint64 raw = 0;
    if (!detail::ScaledRound(d, 4, detail::Tie::ToEven, raw))
        overflow();
    return FromRaw(raw);
}

QString Moneda::toString() const
{
    const bool neg = raw_ < 0;
    // Negating in unsigned arithmetic also works for the lowest qint64, which has no positive
    // counterpart.
    const quint64 mag = neg ? 0ULL - quint64(raw_) : quint64(raw_);
    QString s = QString::number(mag / Scale);
    quint64 frac = mag % Scale;
    if (frac != 0) {
        // Padding keeps the leading zeros: raw 10500 leaves 500, which becomes "0500", then "05",
        // giving "1.05".
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += CurrentRegional().decimal + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

Moneda Moneda::operator-() const
{
    return FromRaw(fit(-i128(raw_)));
}

Moneda &Moneda::operator+=(Moneda o)
{
    raw_ = fit(i128(raw_) + o.raw_);
    return *this;
}

Moneda &Moneda::operator-=(Moneda o)
{
    raw_ = fit(i128(raw_) - o.raw_);
    return *this;
}

Moneda &Moneda::operator*=(Moneda o)
{
    // The raw product carries the scale twice, so one is divided out: 1.5 * 1.5 is 225000000 /
    // 10000 = 22500, or 2.25.
    raw_ = fit(divideHalfEven(i128(raw_) * o.raw_, Scale));
    return *this;
}

Moneda &Moneda::operator/=(Moneda o)
{
    if (o.raw_ == 0)
        throw ErrorVB(err::DivisionByZero, QStringLiteral("Division by zero"));
    raw_ = fit(divideHalfEven(i128(raw_) * Scale, o.raw_));
    return *this;
}

} // namespace vb
