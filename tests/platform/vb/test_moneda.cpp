/*
 * Checks vb::Moneda, an amount held as a 64-bit count of ten-thousandths, so that 1.2345 is raw
 * 12345. Sums are exact on that integer, while products, quotients and conversions round half to
 * even to the fourth place. Results outside the 64-bit range raise Overflow and do not wrap
 * around. Reading and writing text follow the current regional settings, so the expected texts
 * hold for the region in force at that point.
 */
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Moneda.h"
#include "platform/vb/Regional.h"

#include <gtest/gtest.h>

using vb::Moneda;

namespace {

// 0 means that nothing was thrown. The calls come in as functions because they have to run inside
// this try block.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// Reads by the current region and throws an ErrorVB on text that is no amount, so a bad literal
// ends the test.
Moneda m(const char *text)
{
    return Moneda::FromText(QString::fromLatin1(text));
}

} // namespace

TEST(Moneda, SumsAreExactWhereDoublesDrift)
{
    Moneda total;
    double drift = 0;
    for (int i = 0; i < 1000; ++i) {
        // Each conversion rounds 0.1 to exactly 1000 units, so the binary error is dropped before
        // it can add up: 1000 times 1000 units is 100.
        total += Moneda::FromDouble(0.1);
        drift += 0.1;
    }
    EXPECT_EQ(total, Moneda(100));
    EXPECT_NE(drift, 100.0);
    EXPECT_EQ(m("0.1") + m("0.2"), m("0.3"));
    EXPECT_EQ(m("10") - m("0.0001"), Moneda::FromRaw(99999));
}

TEST(Moneda, ProductsAndQuotientsRoundHalfToEven)
{
    // With raw values the product is a * b / 10000 and the quotient a * 10000 / b. For 1.2345
    // squared that is 152399025 / 10000 = 15239.9025, rounded to 15240. For 2 / 3 it is 6666.67,
    // rounded to 6667.
    struct Case {
        const char *a, *b, *product, *quotient;
    } cases[] = {
        {"1.5", "2", "3", "0.75"},
        {"0.0001", "0.5", "0", "0.0002"},      // 0.00005 -> 0 ; 0.0002 exact
        {"0.0003", "0.5", "0.0002", "0.0006"}, // 0.00015 -> 0.0002
        {"100", "3", "300", "33.3333"},
        {"2", "3", "6", "0.6667"},
        {"-2", "3", "-6", "-0.6667"},
        {"1.2345", "1.2345", "1.524", "1"},   // 1.52399025 -> 1.5240
        {"0.0005", "0.0001", "0", "5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(m(c.a) * m(c.b), m(c.product)) << c.a << " * " << c.b;
        EXPECT_EQ(m(c.a) / m(c.b), m(c.quotient)) << c.a << " / " << c.b;
    }
    // Multiplying by a double gives a double, so nothing is rounded to four places here.
    EXPECT_DOUBLE_EQ(m("100") * 1.21, 121.0);
}

TEST(Moneda, ConversionsAndText)
{
    // The ties are judged on the written decimals: 1.23455 is 12345.5 units and goes to the even
    // 12346, 1.23445 is 12344.5 and goes to 12344. Half a unit below zero becomes plain 0.
    struct Case {
        double v;
        qint64 raw;
    } cases[] = {{1.23455, 12346}, {1.23445, 12344}, {-0.00005, 0}, {2.00015, 20002}, {157.3, 1573000}};
    for (const auto &c : cases)
        EXPECT_EQ(Moneda::FromDouble(c.v).raw(), c.raw) << c.v;
    EXPECT_DOUBLE_EQ(m("157.3").toDouble(), 157.3);
    EXPECT_EQ(m("1234.5000").toString(), "1234.5");
    EXPECT_EQ(m("-0.0001").toString(), "-0.0001");
    EXPECT_EQ(Moneda(7).toString(), "7");
    // The currency sign and the thousands separators are accepted when reading, though toString
    // writes neither.
    EXPECT_EQ(m("$1,234.56").raw(), 12345600);
    EXPECT_TRUE(m("1.5") < m("1.5001"));
    EXPECT_TRUE(m("-1") < Moneda());
    EXPECT_EQ(vb::CCur(QVariant::fromValue(m("2.5"))), m("2.5"));
    EXPECT_DOUBLE_EQ(vb::CDbl(m("2.5")), 2.5);
    {
        // The block ends the foreign region together with the scope object; text read after it
        // would follow the default again.
        vb::Regional es;
        es.decimal = QLatin1Char(',');
        es.thousands = QLatin1Char('.');
        vb::ScopedRegional scope(es);
        EXPECT_EQ(m("1.234,5").raw(), 12345000);
        EXPECT_EQ(m("2,5").toString(), "2,5");
    }
}

TEST(Moneda, OverflowDivisionByZeroAndBadText)
{
    const Moneda max = Moneda::FromRaw(std::numeric_limits<qint64>::max());
    const Moneda min = Moneda::FromRaw(std::numeric_limits<qint64>::min());
    // The negative end reaches one unit further than the positive one, so even negating min
    // overflows. 1e15 fails because it needs 1e19 units, and 64 bits hold about 9.22e18.
    struct Case {
        std::function<void()> f;
        long number;
    } cases[] = {
        {[&] { (void)(max + Moneda::FromRaw(1)); }, vb::err::Overflow},
        {[&] { (void)(min - Moneda::FromRaw(1)); }, vb::err::Overflow},
        {[&] { (void)(-min); }, vb::err::Overflow},
        {[&] { (void)(max * Moneda(2)); }, vb::err::Overflow},
        {[&] { (void)(max / m("0.5")); }, vb::err::Overflow},
        {[] { (void)Moneda::FromDouble(1e15); }, vb::err::Overflow},
        {[] { (void)Moneda(1000000000000000LL); }, vb::err::Overflow},
        {[] { (void)(Moneda(1) / Moneda()); }, vb::err::DivisionByZero},
        {[] { (void)m("abc"); }, vb::err::TypeMismatch},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(errorOf(cases[i].f), cases[i].number) << "case " << i;
    // These 19 digits are more than a double can hold, so the text must be read without passing
    // through one.
    EXPECT_EQ(Moneda::FromText(QStringLiteral("922337203685477.5807")), max);
}

// Money's two ends read from text as every reader of a typed or stored
// amount reads them; one step past either end overflows.
TEST(Moneda, BothEndsReadFromText)
{
    const Moneda max = Moneda::FromRaw(std::numeric_limits<qint64>::max());
    const Moneda min = Moneda::FromRaw(std::numeric_limits<qint64>::min());
    // An error of 0 means that the expected value is compared; otherwise that value is not looked
    // at. Rounding comes before the range check: -...58085 is a tie that returns to the end value,
    // while -...58086 rounds to one unit beyond it.
    struct Case {
        const char *text;
        Moneda expected;
        long error;
    } cases[] = {
        {"922337203685477.5807", max, 0},
        {"-922337203685477.5808", min, 0},
        {"-922337203685477.58075", min, 0}, // half to even rounds up to the end
        {"922337203685477.5808", Moneda(), vb::err::Overflow},
        {"-922337203685477.5809", Moneda(), vb::err::Overflow},
        {"-922337203685477.58085", min, 0}, // the half to the even end stays in
        {"-922337203685477.58086", Moneda(), vb::err::Overflow},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        // Both ways of reading must agree at the ends. CCur would miss them if it turned the text
        // into a double first.
        const std::function<Moneda()> readers[] = {
            [&] { return Moneda::FromText(t); },
            [&] { return vb::CCur(QVariant(t)); },
        };
        for (const auto &read : readers) {
            if (c.error) {
                EXPECT_EQ(errorOf([&] { (void)read(); }), c.error) << c.text;
            } else {
                EXPECT_EQ(read(), c.expected) << c.text;
            }
        }
    }
    EXPECT_EQ(vb::CLng(QVariant(QStringLiteral("-2147483648"))), std::numeric_limits<int>::min());
}
