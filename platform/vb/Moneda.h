#pragma once
// Money (VB's Currency): a 64-bit count of ten-thousandths, so sums and
// differences are exact. A double becomes money rounded to 4 decimals half
// to even (on the 15 significant digits the double shows); products and
// quotients of money are rounded the same way, exactly. A result outside
// +-922,337,203,685,477.5807 raises error 6; a division by zero error 11.
#include <QString>
#include <QtGlobal>
#include <compare>
#include <concepts>

namespace vb {

class Moneda {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Moneda() = default;
    // Whole amounts convert implicitly and exactly.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Moneda(T units) : raw_(checkedUnits(static_cast<long double>(units)))
    {
    }

    static Moneda FromDouble(double value);
    static constexpr Moneda FromRaw(qint64 tenThousandths)
    {
        Moneda m;
        m.raw_ = tenThousandths;
        return m;
    }
    // A text under the regional settings (as CCur reads it); error 13 when
    // it is not a number.
    static Moneda FromText(const QString &text);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const { return double(raw_) / double(Scale); }
    // CStr's text: up to four decimals, no trailing zeros, the regional
    // decimal separator.
    QString toString() const;

    Moneda operator-() const;
    Moneda &operator+=(Moneda o);
    Moneda &operator-=(Moneda o);
    Moneda &operator*=(Moneda o);
    Moneda &operator/=(Moneda o);

    friend Moneda operator+(Moneda a, Moneda b) { return a += b; }
    friend Moneda operator-(Moneda a, Moneda b) { return a -= b; }
    friend Moneda operator*(Moneda a, Moneda b) { return a *= b; }
    friend Moneda operator/(Moneda a, Moneda b) { return a /= b; }
    // Money with a double gives a double, as in VB.
    friend double operator*(Moneda a, double b) { return a.toDouble() * b; }
    friend double operator*(double a, Moneda b) { return a * b.toDouble(); }
    friend double operator/(Moneda a, double b) { return a.toDouble() / b; }

    friend constexpr bool operator==(Moneda a, Moneda b) = default;
    friend constexpr std::strong_ordering operator<=>(Moneda a, Moneda b) = default;

private:
    static constexpr qint64 checkedUnits(long double units)
    {
        if (units > 922337203685477.0L || units < -922337203685477.0L)
            overflow();
        return static_cast<qint64>(units) * Scale;
    }
    [[noreturn]] static void overflow();

    qint64 raw_ = 0;
};

} // namespace vb
