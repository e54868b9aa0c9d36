// The arithmetic of the formula evaluator: what a price field turns into.
#include "articles/cFormulas.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Case {
    const char *in;
    const char *out;
};

long errorOf(cFormulas &f, const QString &text)
{
    try {
        f.Calcular(text);
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

TEST(FormulasCalcular, PrecedenceAndOperators)
{
    const Case cases[] = {
        {"1250*1.21", "1512.5"},
        {"(800+95)*2", "1790"},
        {"1+2*3+4", "11"},
        {"2^2+3*4", "16"},
        {"5+(1+2)*3", "14"},
        {"8/2/2", "2"},
        {"6/2*3", "9"},
        {"10-4-3", "3"},
        {"2^3^2", "512"},  // ^ groups from the right
        {"-2^2", "4"},     // the sign belongs to the number
        {"2^-1", "0.5"},
        {"2*-3+1", "-5"},
        {"4/-2+1", "-1"},
        {"--5", "5"},
        {"+5", "5"},
        {"3/(4+5)", "0.3333333333333333333333333333"},
        {"2^(1+1)*3", "12"},
        {"200%15", "30"},
        {"100+200%15", "130"},
        {"7\\2", "3"},
        {"-7\\2", "-3"},
        {"7.5\\2", "4"},   // operands rounded to integers, halves to even
        {"2.5\\1", "2"},
        {"2^0.5", "1.4142135623731"},
        {"10^20", "1E+20"},
        {"10^20+1", "100000000000000000001"},
        {"0.1+0.2", "0.3"},
        {"2/3", "0.6666666666666666666666666667"},
        {"(2+3", "5"},     // a missing ")" is supplied
        {"((2+3)*2", "10"},
        {"", ""},
        {"   ", ""},
        {"()", ""},
        {"-0", "0"},
    };
    cFormulas f;
    for (const Case &c : cases)
        EXPECT_EQ(f.Calcular(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(FormulasCalcular, NumbersAsTheyAreTyped)
{
    const Case cases[] = {
        {"12", "12"},
        {" 007 ", "7"},
        {"-5", "-5"},
        {"10 + 5", "15"},           // blanks around and inside numbers
        {"1 000 + 1", "1001"},
        {"1,5+1", "2.5"},           // the only separator is the decimal one
        {",5*2", "1"},
        {"12,5", "12.5"},
        {"1,234.5+0", "1234.5"},    // both: the comma groups thousands
        {"1,234,567+0", "1234567"},  // groups of three are thousands
        {"2E+03*1", "2000"},
        {"25e-02+0", "0.25"},
        {"3.5E+02", "350"},
        {"1E-30+0", "0"},
        // Each typed number keeps 15 significant digits.
        {"123456789012345678", "123456789012346000"},
        {"3.1415926535897932384626433832795*1", "3.14159265358979"},
    };
    cFormulas f;
    for (const Case &c : cases)
        EXPECT_EQ(f.Calcular(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// A text that is no expression comes back as typed, so the field reports
// it instead of taking it for a price of 0.
TEST(FormulasCalcular, TextThatIsNoExpressionComesBackUnchanged)
{
    const char *cases[] = {"abc*2", "x12", "12abc", "2)*(3", "5+", "*3", "1.2.3+1",
                           "2(3)", "1E5", "1E+", "$12", "12%%3", "(1+2))"};
    cFormulas f;
    for (const char *c : cases)
        EXPECT_EQ(f.Calcular(QString::fromLatin1(c)), QString::fromLatin1(c)) << c;
    EXPECT_EQ(f.Calcular(QStringLiteral("  abc  ")), QStringLiteral("abc"));
}

TEST(FormulasCalcular, QuotedLabelsStay)
{
    const Case cases[] = {
        {"\"Total\"5+3", "\"Total\"8"},
        {"\"abc\"", "\"abc\""},
        {"\"abc", "\"abc"},
        {"\"a\"1+1\"b\"2*3", "\"a\"2\"b\"6"},
    };
    cFormulas f;
    for (const Case &c : cases)
        EXPECT_EQ(f.Calcular(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(FormulasCalcular, RunTimeErrorsReachTheCaller)
{
    struct ErrCase {
        const char *in;
        long number;
    } cases[] = {
        {"1E+28*8", vb::err::Overflow},
        {"1E+300", vb::err::Overflow},
        {"1E+400+1", vb::err::Overflow},
        {"10^400", vb::err::Overflow},
        {"99999999999\\1", vb::err::Overflow},
        {"(-8)^0.5", vb::err::InvalidProcedureCall},
        {"0^-1", vb::err::InvalidProcedureCall},
        // A division by zero is refused, never a price of 0.
        {"10/0", vb::err::DivisionByZero},
        {"100/(5-5)", vb::err::DivisionByZero},
        {"7\\0", vb::err::DivisionByZero},
        {"7\\0.4", vb::err::DivisionByZero},   // a divisor that rounds to 0
    };
    cFormulas f;
    for (const ErrCase &c : cases)
        EXPECT_EQ(errorOf(f, QString::fromLatin1(c.in)), c.number) << c.in;
    // The largest Decimal still computes.
    EXPECT_EQ(f.Calcular(QStringLiteral("1E+28*7")), QStringLiteral("70000000000000000000000000000"));
    // An overflowing part of a text that is no expression raises nothing.
    EXPECT_EQ(f.Calcular(QStringLiteral("1E+300*abc")), QStringLiteral("1E+300*abc"));
}

TEST(FormulasCalcular, CommaAsRegionalDecimalSeparator)
{
    vb::Regional r;
    r.decimal = QLatin1Char(',');
    r.thousands = QLatin1Char('.');
    vb::ScopedRegional scope(r);
    const Case cases[] = {
        {"1250*1,21", "1512,5"},
        {"1.5+1", "2,5"},           // the point is the only separator: decimal
        {"1.234,5+0", "1234,5"},
        {"1/4", "0,25"},
        {"2^0.5", "1,4142135623731"},
    };
    cFormulas f;
    for (const Case &c : cases)
        EXPECT_EQ(f.Calcular(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// A number the settings' rule reads otherwise than its grouping says is no
// number: it comes back as typed, and the price box refuses it.
TEST(FormulasCalcular, NumbersTheSettingsReadOtherwiseAreRefused)
{
    struct Regla {
        char decimal, miles;
        Case cases[7];
    } reglas[] = {
        {'.', ',', {{"1.234,5", "1.234,5"}, {"1.234,5*2", "1.234,5*2"}, {"1.2.3", "1.2.3"}, {"1,23,456+0", "1,23,456+0"},
                    {"1234,56,7+0", "1234,56,7+0"}, {"12,34.5+0", "12,34.5+0"}, {"1,234.5*2", "2469"}}},
        {',', '.', {{"1.234,5+0", "1234,5"}, {"1.234.567+0", "1234567"}, {"1,234.5", "1,234.5"}, {"1,2,3", "1,2,3"},
                    {"1.23.456+0", "1.23.456+0"}, {"1,5+1", "2,5"}, {"1.5+1", "2,5"}}},
    };
    for (const Regla &r : reglas) {
        vb::Regional reg;
        reg.decimal = QLatin1Char(r.decimal);
        reg.thousands = QLatin1Char(r.miles);
        vb::ScopedRegional scope(reg);
        cFormulas f;
        for (const Case &c : r.cases)
            EXPECT_EQ(f.Calcular(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in << " decimal " << r.decimal;
    }
}

// Whatever is typed, the evaluation ends and the stack holds.
TEST(FormulasCalcular, LongAndDeepTextsEnd)
{
    cFormulas f;
    EXPECT_EQ(f.Calcular(QStringLiteral("1+").repeated(100000) + QLatin1Char('1')), QStringLiteral("100001"));
    EXPECT_EQ(f.Calcular(QStringLiteral("-").repeated(100001) + QLatin1Char('5')), QStringLiteral("-5"));
    EXPECT_EQ(f.Calcular(QStringLiteral("1^").repeated(100000) + QLatin1Char('2')), QStringLiteral("1"));
    EXPECT_EQ(f.Calcular(QString(100, QLatin1Char('(')) + QLatin1Char('7')), QStringLiteral("7"));
    const QString deep = QString(100000, QLatin1Char('(')) + QLatin1Char('1');
    EXPECT_EQ(f.Calcular(deep), deep);
    const QString closers = QStringLiteral("2)").repeated(50000);
    EXPECT_EQ(f.Calcular(closers), closers);
    const QString labels = QStringLiteral("\"a\"1").repeated(20000);
    EXPECT_EQ(f.Calcular(labels), labels);
}

// A built-in function's result marker does not leak into the next text.
TEST(FormulasCalcular, FunctionResultMarkerEndsWithItsEvaluation)
{
    cFormulas f;
    EXPECT_EQ(f.Formula(QStringLiteral("Int(2.7)")), QStringLiteral("2"));
    EXPECT_EQ(f.Calcular(QStringLiteral("1+2")), QStringLiteral("3"));
    EXPECT_EQ(f.Calcular(QStringLiteral("0101")), QStringLiteral("101"));
}

} // namespace
