/*
 * Does exact decimal arithmetic on numbers kept as a 96-bit whole mantissa, a count of decimal
 * places and a sign. Sums, differences and products widen the mantissas to BigNat, calculate there
 * without loss, and go through DecimalAccess::make, which rounds once, half to even, into 96 bits
 * and at most 28 places. Division searches for the largest scale that fits before it calls make.
 * Values too large raise the overflow error, and a zero result carries no sign.
 */
#include "platform/vb/DecimalVB.h"

#include "platform/vb/ErrorVB.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Unsigned integer wide enough for every intermediate value: a 96-bit
// mantissa times 10^56 (product scales), or times 10^60 (a long text).
struct BigNat {
    // 14 words of 32 bits, lowest word first, give 448 bits. mulSmall throws when a carry leaves
    // the top word, but add, mul and shl1 drop it, so their callers must keep operands small
    // enough.
    static constexpr int N = 14;
    std::array<quint32, N> w{};

    bool isZero() const
    {
        return std::all_of(w.begin(), w.end(), [](quint32 x) { return x == 0; });
    }
    // True up to 2^96 - 1, that is 79228162514264337593543950335, the largest mantissa a DecimalVB
    // stores.
    bool fits96() const
    {
        for (int i = 3; i < N; ++i)
            if (w[i] != 0)
                return false;
        return true;
    }
    int bitLength() const
    {
        for (int i = N - 1; i >= 0; --i)
            if (w[i] != 0)
                return i * 32 + (32 - __builtin_clz(w[i]));
        return 0;
    }
    bool bit(int i) const { return (w[i / 32] >> (i % 32)) & 1u; }
    void setBit(int i) { w[i / 32] |= (1u << (i % 32)); }

    void mulSmall(quint32 f)
    {
        quint64 carry = 0;
        for (int i = 0; i < N; ++i) {
            const quint64 t = quint64(w[i]) * f + carry;
            w[i] = quint32(t);
            carry = t >> 32;
        }
        if (carry != 0)
            throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    }
    void addSmall(quint32 a)
    {
        quint64 carry = a;
        for (int i = 0; i < N && carry != 0; ++i) {
            const quint64 t = quint64(w[i]) + carry;
            w[i] = quint32(t);
            carry = t >> 32;
        }
    }
    // Divides in place and returns the remainder. As rem stays below d, each partial quotient fits
    // 32 bits.
    quint32 divSmall(quint32 d)
    {
        quint64 rem = 0;
        for (int i = N - 1; i >= 0; --i) {
            const quint64 cur = (rem << 32) | w[i];
            w[i] = quint32(cur / d);
            rem = cur % d;
        }
        return quint32(rem);
    }
    void shl1()
    {
        // Goes from the top word down, so each word takes its neighbour's high bit before that
        // neighbour is shifted.
        for (int i = N - 1; i > 0; --i)
            w[i] = (w[i] << 1) | (w[i - 1] >> 31);
        w[0] <<= 1;
    }
};

int cmp(const BigNat &a, const BigNat &b)
{
    for (int i = BigNat::N - 1; i >= 0; --i) {
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

BigNat add(const BigNat &a, const BigNat &b)
{
    BigNat r;
    quint64 carry = 0;
    for (int i = 0; i < BigNat::N; ++i) {
        const quint64 t = quint64(a.w[i]) + b.w[i] + carry;
        r.w[i] = quint32(t);
        carry = t >> 32;
    }
    return r;
}

// a - b with a >= b.
BigNat sub(const BigNat &a, const BigNat &b)
{
    BigNat r;
    qint64 borrow = 0;
    for (int i = 0; i < BigNat::N; ++i) {
        qint64 t = qint64(a.w[i]) - b.w[i] - borrow;
        // A negative difference borrows 2^32 from the next word; with a >= b no borrow is left at
        // the end.
        borrow = t < 0 ? 1 : 0;
        if (t < 0)
            t += (qint64(1) << 32);
        r.w[i] = quint32(t);
    }
    return r;
}

BigNat mul(const BigNat &a, const BigNat &b)
{
    BigNat r;
    for (int i = 0; i < BigNat::N; ++i) {
        if (a.w[i] == 0)
            continue;
        quint64 carry = 0;
        for (int j = 0; i + j < BigNat::N; ++j) {
            // The largest possible sum here is exactly 2^64 - 1, so t cannot overflow.
            const quint64 t = quint64(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = quint32(t);
            carry = t >> 32;
        }
    }
    return r;
}

// Binary long division, one bit of a at a time. b must not be zero, and q and r must be other
// objects than a and b because they are cleared first.
void divmod(const BigNat &a, const BigNat &b, BigNat &q, BigNat &r)
{
    q = BigNat();
    r = BigNat();
    for (int i = a.bitLength() - 1; i >= 0; --i) {
        r.shl1();
        if (a.bit(i))
            r.w[0] |= 1u;
        // r was below b before the shift, so it is now below 2b and one subtraction is enough.
        if (cmp(r, b) >= 0) {
            r = sub(r, b);
            q.setBit(i);
        }
    }
}

BigNat pow10(int k)
{
    BigNat p;
    p.w[0] = 1;
    // 10^9 is the largest power of ten that fits 32 bits; 10^20 takes two of these steps and two
    // single tens.
    for (; k >= 9; k -= 9)
        p.mulSmall(1000000000u);
    for (; k > 0; --k)
        p.mulSmall(10u);
    return p;
}

[[noreturn]] void overflow()
{
    throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
}

// round(a / b), halves to the even neighbour.
BigNat divRound(const BigNat &a, const BigNat &b)
{
    BigNat q, r;
    divmod(a, b, q, r);
    // Comparing twice the remainder with b finds the half without a fraction: 25/10 leaves 5, a
    // tie, and stays at the even 2, while 35/10 goes to 4.
    BigNat twice = add(r, r);
    const int c = cmp(twice, b);
    if (c > 0 || (c == 0 && (q.w[0] & 1u)))
        q.addSmall(1);
    return q;
}

} // namespace

// Moves mantissas between DecimalVB and BigNat; make is where the limits of 96 bits and 28 places
// are enforced.
struct DecimalAccess {
    static BigNat mant(const DecimalVB &d)
    {
        BigNat b;
        b.w[0] = d.m_[0];
        b.w[1] = d.m_[1];
        b.w[2] = d.m_[2];
        return b;
    }

    // The value m / 10^scale rounded into a Decimal.
    static DecimalVB make(const BigNat &m, int scale, bool neg)
    {
        int k = std::max(0, scale - 28);
        const int excess = m.bitLength() - 96;
        // 0.30102 is just under log10(2), so this estimate never drops more digits than needed;
        // the loop adds one when it is short. 90 bits too many start at 27 digits.
        if (excess > 0)
            k = std::max(k, excess * 30102 / 100000);
        BigNat q = m;
        while (true) {
            // Only decimal places can be dropped; needing more than there are means the integer
            // part itself is too large.
            if (k > scale)
                overflow();
            // Divides the original m each time, so rounding happens once. In two steps 1.46 would
            // go to 1.5 and then 2 instead of 1.
            q = k == 0 ? m : divRound(m, pow10(k));
            if (q.fits96())
                break;
            ++k;
        }
        DecimalVB d;
        d.m_[0] = q.w[0];
        d.m_[1] = q.w[1];
        d.m_[2] = q.w[2];
        d.scale_ = scale - k;
        d.neg_ = neg && !d.IsZero();
        return d;
    }

    // Brings both mantissas to the larger scale first, which is exact: 1.5 - 0.25 becomes 150 - 25
    // at scale 2, giving 1.25.
    static DecimalVB addSigned(const DecimalVB &a, const DecimalVB &b, bool negateB)
    {
        const bool nb = negateB ? !b.neg_ : b.neg_;
        const int scale = std::max(a.scale_, b.scale_);
        BigNat ma = mant(a);
        BigNat mb = mant(b);
        if (a.scale_ < scale)
            ma = mul(ma, pow10(scale - a.scale_));
        if (b.scale_ < scale)
            mb = mul(mb, pow10(scale - b.scale_));
        if (a.neg_ == nb)
            return make(add(ma, mb), scale, a.neg_);
        // sub needs the larger magnitude first, and the result takes the sign of that operand.
        if (cmp(ma, mb) >= 0)
            return make(sub(ma, mb), scale, a.neg_);
        return make(sub(mb, ma), scale, nb);
    }
};

DecimalVB DecimalVB::FromInteger(qint64 v)
{
    const bool neg = v < 0;
    // Negated as unsigned, so the lowest qint64 has a magnitude too.
    const quint64 u = neg ? quint64(0) - quint64(v) : quint64(v);
    DecimalVB d;
    d.m_[0] = quint32(u);
    d.m_[1] = quint32(u >> 32);
    d.neg_ = neg && u != 0;
    return d;
}

DecimalVB DecimalVB::FromDouble(double x)
{
    if (!std::isfinite(x))
        overflow();
    if (x == 0)
        return DecimalVB();
    char buf[64];
    // Takes the 15 significant digits and not the full binary expansion, so 0.1 becomes exactly
    // 0.1. The loop below skips the decimal point.
    std::snprintf(buf, sizeof buf, "%.14e", x); // d.dddddddddddddde[+-]x
    const bool neg = buf[0] == '-';
    const char *p = buf + (neg ? 1 : 0);
    BigNat m;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            m.mulSmall(10);
            m.addSmall(quint32(*p - '0'));
        }
    }
    const int exp = std::atoi(p + 1);
    // The 15 digits are read as one whole number, so the value is m * 10^(exp - 14); 2.5 gives
    // 250000000000000 at scale 14.
    const int shift = exp - 14;
    if (shift >= 0) {
        // Limits the power before mul, which would silently lose words beyond its width.
        if (shift > 29)
            overflow();
        m = mul(m, pow10(shift));
        if (!m.fits96())
            overflow();
        return DecimalAccess::make(m, 0, neg);
    }
    return DecimalAccess::make(m, -shift, neg);
}

// Accepts an optional sign, ASCII digits and one "."; anything else returns false and leaves out
// untouched. A value too large throws instead.
bool DecimalVB::FromText(const QString &text, DecimalVB &out)
{
    const QString t = text.trimmed();
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        neg = t[i] == QLatin1Char('-');
        ++i;
    }
    BigNat m;
    int digits = 0;     // significant digits taken
    int scale = 0;
    int seen = 0;       // digits of any kind
    bool point = false;
    bool sticky = false; // a non-zero digit beyond the ones taken
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        ++seen;
        const quint32 dg = quint32(c.unicode() - '0');
        if (!point) {
            // Leading zeros take no room in the mantissa but were counted in seen, so "0" is still
            // a number.
            if (digits == 0 && dg == 0)
                continue;
            if (++digits > 30)
                overflow();
            m.mulSmall(10);
            m.addSmall(dg);
        } else if (digits + scale < 60) {
            // After the first significant digit each decimal raises both digits and scale, so
            // "1.333..." stops at 30 places, more than the 28 make can keep.
            m.mulSmall(10);
            m.addSmall(dg);
            ++scale;
            if (digits > 0 || dg != 0)
                ++digits;
        } else if (dg != 0) {
            sticky = true;
        }
    }
    if (seen == 0)
        return false;
    // When the kept digits end exactly on a half, the added 1 lifts them above it, and make rounds
    // up instead of to even.
    if (sticky) { // a 61st digit that only breaks a tie
        m.mulSmall(10);
        m.addSmall(1);
        ++scale;
    }
    out = DecimalAccess::make(m, scale, neg);
    return true;
}

QString DecimalVB::ToText(QChar decimalSeparator) const
{
    BigNat m = DecimalAccess::mant(*this);
    QByteArray digits;
    // divSmall gives the lowest digit first, hence the prepending; it uses up m, which is a copy.
    while (!m.isZero())
        digits.prepend(char('0' + m.divSmall(10)));
    if (digits.isEmpty())
        return QStringLiteral("0");
    // Guarantees a digit before the separator: mantissa 5 at scale 3 becomes "0005" and is written
    // 0.005.
    while (digits.size() <= scale_)
        digits.prepend('0');
    QByteArray intPart = digits.left(digits.size() - scale_);
    QByteArray frac = digits.mid(digits.size() - scale_);
    // Trailing zeros of the scale are not shown: 1.50 is written 1.5, and 2.00 is written 2
    // without a separator.
    while (!frac.isEmpty() && frac.endsWith('0'))
        frac.chop(1);
    QString s = QString::fromLatin1(intPart);
    if (!frac.isEmpty())
        s += decimalSeparator + QString::fromLatin1(frac);
    if (neg_)
        s.prepend(QLatin1Char('-'));
    return s;
}

double DecimalVB::ToDouble() const
{
    // Goes through the decimal text, so mantissa and power of ten are not rounded to doubles
    // separately.
    return std::strtod(ToText(QLatin1Char('.')).toLatin1().constData(), nullptr);
}

qint32 DecimalVB::ToLong() const
{
    const DecimalVB r = DecimalAccess::make(DecimalAccess::mant(*this), scale_, neg_);
    BigNat q = DecimalAccess::mant(r);
    // Rounds half to even before the range is tested: 2147483647.4 is accepted, while 2147483647.5
    // rounds up and overflows.
    if (r.scale_ > 0)
        q = divRound(q, pow10(r.scale_));
    if (!q.fits96() || q.w[1] != 0 || q.w[2] != 0)
        overflow();
    const quint32 u = q.w[0];
    if (neg_) {
        // The negative side reaches one further, so -2147483648.5, which rounds to the even
        // -2147483648, still fits.
        if (u > 0x80000000u)
            overflow();
        return qint32(-qint64(u));
    }
    if (u > 0x7fffffffu)
        overflow();
    return qint32(u);
}

int DecimalVB::Compare(const DecimalVB &other) const
{
    const bool na = IsNegative();
    const bool nb = other.IsNegative();
    // The sign alone decides here, so a zero must never have neg_ set; make, FromInteger and the
    // unary minus see to that.
    if (na != nb)
        return na ? -1 : 1;
    const int scale = std::max(scale_, other.scale_);
    BigNat ma = DecimalAccess::mant(*this);
    BigNat mb = DecimalAccess::mant(other);
    // On a common scale 1.5 and 1.50 have the same mantissa and compare equal.
    if (scale_ < scale)
        ma = mul(ma, pow10(scale - scale_));
    if (other.scale_ < scale)
        mb = mul(mb, pow10(scale - other.scale_));
    const int c = cmp(ma, mb);
    // Of two negative numbers the one with the larger magnitude is the smaller.
    return na ? -c : c;
}

DecimalVB DecimalVB::operator-() const
{
    DecimalVB d = *this;
    d.neg_ = !neg_ && !IsZero();
    return d;
}

DecimalVB operator+(const DecimalVB &a, const DecimalVB &b)
{
    return DecimalAccess::addSigned(a, b, false);
}

DecimalVB operator-(const DecimalVB &a, const DecimalVB &b)
{
    return DecimalAccess::addSigned(a, b, true);
}

DecimalVB operator*(const DecimalVB &a, const DecimalVB &b)
{
    // The product has at most 192 bits and is exact: 1.5 * 0.25 is 15 * 25 = 375 at scale 3, or
    // 0.375.
    return DecimalAccess::make(mul(DecimalAccess::mant(a), DecimalAccess::mant(b)),
                               a.scale_ + b.scale_, a.neg_ != b.neg_);
}

DecimalVB operator/(const DecimalVB &a, const DecimalVB &b)
{
    if (b.IsZero())
        throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
    const bool neg = a.neg_ != b.neg_;
    if (a.IsZero())
        return DecimalVB();
    const BigNat ma = DecimalAccess::mant(a);
    const BigNat mb = DecimalAccess::mant(b);
    // The quotient at scale s is round(ma * 10^(s + b.scale - a.scale) / mb);
    // the largest s up to 28 whose quotient fits 96 bits is kept.
    int s = 28;
    while (true) {
        // Not even the whole-number quotient fits 96 bits.
        if (s < 0)
            overflow();
        const int e = s + b.scale_ - a.scale_;
        const BigNat num = e >= 0 ? mul(ma, pow10(e)) : ma;
        // A negative exponent moves to the divisor, so no digit of the dividend is cut before the
        // single rounding.
        const BigNat den = e >= 0 ? mb : mul(mb, pow10(-e));
        BigNat q = divRound(num, den);
        if (q.fits96()) {
            // Exact quotients keep no trailing zeros.
            while (s > 0 && !q.isZero()) {
                // Tested on a copy because divSmall overwrites its number. 1/8 starts as 1.25 *
                // 10^27 at scale 28 and ends as 125 at scale 3.
                BigNat t = q;
                if (t.divSmall(10) != 0)
                    break;
                q = t;
                --s;
            }
            return DecimalAccess::make(q, s, neg);
        }
        const int excess = q.bitLength() - 96;
        // Lowers the scale by at least one so the search always advances. 100/3 is 3 bits too long
        // at scale 28, estimates 0, and fits at 27.
        s -= std::max(1, excess * 30102 / 100000);
    }
}
