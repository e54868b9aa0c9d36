// VB's Decimal values: reading, arithmetic, overflow, conversions.
#include "platform/vb/DecimalVB.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

#include <functional>

namespace {

// Malformed text fails the running test but does not stop it, and d comes back as FromText left
// it. A number too large for a Decimal takes another way out: FromText throws, which the overflow
// test relies on.
DecimalVB D(const char *text)
{
    DecimalVB d;
    EXPECT_TRUE(DecimalVB::FromText(QString::fromLatin1(text), d)) << text;
    return d;
}

const char *kMax = "79228162514264337593543950335"; // 2^96 - 1

// Returns 0 when f throws nothing, so a missing error shows up as a mismatch against the expected
// number. An exception of another type is not caught here and reaches the test framework.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

TEST(DecimalVB, TextReadAndWritten)
{
    // The 28th place is the last one kept. 5e-29 lies halfway between 0 and 1e-28 and goes to the
    // even 0, 1.5e-28 goes to 2e-28, and a tail of 51 instead of 5 is past the half, so it rounds
    // up. Negative zero loses its sign.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"1.50", "1.5"},
        {"-0.000", "0"},
        {"007", "7"},
        {".25", "0.25"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        // beyond 28 places: rounded, halves to even
        {"0.00000000000000000000000000005", "0"},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"1.00000000000000000000000000005", "1"},
        {"1.000000000000000000000000000051", "1.0000000000000000000000000001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(D(c.in).ToText(), QString::fromLatin1(c.out)) << c.in;
    // Malformed text is reported by the return value and not by an exception, so d is just a place
    // to write to here.
    DecimalVB d;
    EXPECT_FALSE(DecimalVB::FromText(QStringLiteral("1.2.3"), d));
    EXPECT_FALSE(DecimalVB::FromText(QStringLiteral("."), d));
    EXPECT_FALSE(DecimalVB::FromText(QStringLiteral("1e5"), d));
    EXPECT_EQ(D("-12.5").ToText(QLatin1Char(',')), QStringLiteral("-12,5"));
}

TEST(DecimalVB, ArithmeticIsExactWhileItFits)
{
    EXPECT_EQ((D("0.1") + D("0.2")).ToText(), "0.3");
    // The sum needs the digits 10^28 + 1, which still fit in 96 bits. Starting from 10 they would
    // be 10^29 + 1, too large, so one place has to go.
    EXPECT_EQ((D("1") + D("0.0000000000000000000000000001")).ToText(), "1.0000000000000000000000000001");
    // 29 digits do not fit after the point: the last one is rounded away.
    EXPECT_EQ((D("10") + D("0.0000000000000000000000000001")).ToText(), "10");
    // The exact product is 1512.5000 at the most; zeros at the end of the fraction are not
    // written.
    EXPECT_EQ((D("1250") * D("1.21")).ToText(), "1512.5");
    EXPECT_EQ((D("-3") * D("0.5")).ToText(), "-1.5");
    EXPECT_EQ((D("5") - D("7.25")).ToText(), "-2.25");
    // Products beyond 28 places round half to even.
    EXPECT_EQ((D("0.0000000000000000000000000003") * D("0.5")).ToText(), "0.0000000000000000000000000002");
    EXPECT_EQ((D("0.0000000000000000000000000001") * D("0.5")).ToText(), "0");
}

TEST(DecimalVB, DivisionKeepsAllDigitsThatFit)
{
    EXPECT_EQ((D("1") / D("3")).ToText(), "0.3333333333333333333333333333");
    // The quotient stops at 28 places and its last digit is rounded, here from 6 up to 7.
    EXPECT_EQ((D("2") / D("3")).ToText(), "0.6666666666666666666666666667");
    EXPECT_EQ((D("10") / D("3")).ToText(), "3.3333333333333333333333333333");
    // This quotient has 27 places and 29 digits in all. 3.33e28 is below 2^96, about 7.92e28, so
    // the 29th digit can be kept.
    EXPECT_EQ((D("100") / D("3")).ToText(), "33.333333333333333333333333333");
    EXPECT_EQ((D("1") / D("4")).ToText(), "0.25");
    EXPECT_EQ((D("-9") / D("0.03")).ToText(), "-300");
    EXPECT_EQ((D(kMax) / D("1")).ToText(), kMax);
    EXPECT_EQ(errorOf([] { D("1") / D("0"); }), vb::err::DivisionByZero);
    // Dividing by a half doubles the largest value, so a quotient can overflow as well as a
    // product.
    EXPECT_EQ(errorOf([] { D(kMax) / D("0.5"); }), vb::err::Overflow);
}

TEST(DecimalVB, OverflowBeyondNinetySixBits)
{
    EXPECT_EQ(errorOf([] { D(kMax) + D("1"); }), vb::err::Overflow);
    // The exact sum rounds up (to even) past the largest value.
    EXPECT_EQ(errorOf([] { D(kMax) + D("0.5"); }), vb::err::Overflow);
    // A fraction below the half rounds back down to the largest value, so no overflow is raised:
    // the range is checked on the rounded sum.
    EXPECT_EQ((D(kMax) + D("0.4")).ToText(), kMax);
    // 8e28 is just above the limit of about 7.92e28, although it has the same 29 digits.
    EXPECT_EQ(errorOf([] { D("10000000000000000000000000000") * D("8"); }), vb::err::Overflow);
    // The error comes from reading the text: FromText throws for a well-formed number out of range
    // instead of returning false.
    EXPECT_EQ(errorOf([] { D("79228162514264337593543950336"); }), vb::err::Overflow);
    EXPECT_EQ(errorOf([] { DecimalVB::FromDouble(1e29); }), vb::err::Overflow);
}

TEST(DecimalVB, ConversionsFromDoubleAndToLong)
{
    EXPECT_EQ(DecimalVB::FromDouble(0.1).ToText(), "0.1");
    // A double is taken over with 15 significant digits, so the binary noise behind them does not
    // reach the Decimal.
    EXPECT_EQ(DecimalVB::FromDouble(1.0 / 3).ToText(), "0.333333333333333");
    EXPECT_EQ(DecimalVB::FromDouble(1e20).ToText(), "100000000000000000000");
    EXPECT_EQ(DecimalVB::FromDouble(-1e-30).ToText(), "0");
    EXPECT_DOUBLE_EQ(D("1512.5").ToDouble(), 1512.5);

    // Rounding is half to even and comes before the range check. 2147483647.4 therefore still
    // fits, and -2147483648.5 goes to the even -2147483648, the lowest Long.
    struct Case {
        const char *in;
        qint32 out;
    } longs[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"2147483647.4", 2147483647},
                 {"-2147483648.5", -2147483647 - 1}};
    for (const Case &c : longs)
        EXPECT_EQ(D(c.in).ToLong(), c.out) << c.in;
    // The tie goes to the even neighbour 2147483648, one past the highest Long.
    EXPECT_EQ(errorOf([] { D("2147483647.5").ToLong(); }), vb::err::Overflow);
    EXPECT_EQ(errorOf([] { D("-2147483649").ToLong(); }), vb::err::Overflow);
}

TEST(DecimalVB, CompareAcrossScalesAndSigns)
{
    EXPECT_EQ(D("1.50").Compare(D("1.5")), 0);
    EXPECT_EQ(D("-2").Compare(D("1")), -1);
    EXPECT_EQ(D("-2").Compare(D("-3")), 1);
    EXPECT_EQ(D("0.0000000000000000000000000001").Compare(D("0")), 1);
    // Subtracting the two would need twice the largest value, so an order found through the
    // difference would raise Overflow.
    EXPECT_EQ(D(kMax).Compare(-D(kMax)), 1); // no overflow in the comparison
}

} // namespace
