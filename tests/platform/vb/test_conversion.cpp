/*
 * Pins down the conversions that follow Visual Basic's rules: reading numbers and dates from text,
 * rounding half to even, writing values back as text, and the error raised for each bad input.
 * Cases sit in tables of input and expected result, and errorOf turns a thrown ErrorVB into its
 * number so that failures can be compared like values. Regional settings and the clock are shared
 * state that the conversions consult, so tests change the settings through a scoped object and
 * reset the clock after fixing it.
 */
#include "platform/vb/Clock.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"
#include "tests/support/ZonaHoraria.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vb;

namespace {

// Returns 0 when nothing is thrown, so a missing error shows up as a mismatch against the expected
// number. Only ErrorVB is caught; any other exception leaves the function and fails the test.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// Spanish-style settings: decimal comma, thousands point.
Regional commaDecimal()
{
    // Only the two separators change; the other settings keep their defaults.
    Regional r;
    r.decimal = QLatin1Char(',');
    r.thousands = QLatin1Char('.');
    return r;
}

} // namespace

// Reading stops at the first character that cannot continue the number, and blanks, tabs and line
// ends inside it are skipped: "1 2 3" is 123. An exponent without digits is dropped, so "1e+" is
// 1, and D works as E. Hexadecimal of up to four digits is a signed 16-bit value, which makes
// &HFFFF -1 while &H10000 is 65536.
TEST(Val, ReadsTheLeadingNumberWithAPoint)
{
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"", 0},           {"abc", 0},          {"  12", 12},          {"1 2 3", 123},
        {"-1.5e2x", -150}, {"+.5", 0.5},        {"1,5", 1},            {"12abc", 12},
        {"1e", 1},         {"1e+", 1},          {"2D3", 2000},         {"--1", 0},
        {"&HFF", 255},     {"&HFFFF", -1},      {"&H10000", 65536},    {"&O17", 15},
        {"0.1.2", 0.1},    {"\t7\n8", 78},      {"1.5E-3", 0.0015},    {"$5", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
    // Val ignores the regional separator.
    ScopedRegional es(commaDecimal());
    EXPECT_DOUBLE_EQ(Val("2.5"), 2.5);
    // The value is too large for a double, which is an error and not an infinity.
    EXPECT_EQ(errorOf([] { Val("1e999"); }), err::Overflow);
}

// Trailing signs, parentheses and a currency sign are accepted, and group sizes are not checked:
// "$1,5" passes under the default settings. Null is not numeric but Empty is, since it converts to
// 0. A date is not numeric either.
TEST(IsNumeric, FollowsTheRegionalSeparators)
{
    struct Case {
        QVariant v;
        bool numeric;
    } cases[] = {
        {"12", true},      {" 12 ", true},     {"1.5", true},      {"1,000.25", true},
        {"-3", true},      {"3-", true},       {"(3)", true},      {"$1,5", true},
        {"1e5", true},     {"&HFF", true},     {"", false},        {" ", false},
        {"-", false},      {".", false},       {"1.2.3", false},   {"12a", false},
        {"1e", false},     {"(3", false},      {QVariant(), false}, {QDateTime::currentDateTime(), false},
        {7, true},         {2.5, true},        {true, true},       {Empty(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNumeric(c.v), c.numeric) << c.v.toString().toStdString();

    ScopedRegional es(commaDecimal());
    EXPECT_TRUE(IsNumeric("1,5"));
    EXPECT_TRUE(IsNumeric("1.234,5"));
    // With the comma as decimal separator, a second comma makes the text invalid.
    EXPECT_FALSE(IsNumeric("1,2,3"));
    EXPECT_DOUBLE_EQ(CDbl("1.234,5"), 1234.5);
}

TEST(Rounding, HalfToEvenInCIntCLngCCurAndRound)
{
    // The values stay within 16 bits, so CInt and CLng must agree on each. At the lower edge
    // -32768.5 is a tie that goes to the even -32768 and still fits.
    struct Case {
        double v;
        int cint;
    } ints[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const auto &c : ints) {
        EXPECT_EQ(CInt(c.v), c.cint) << c.v;
        EXPECT_EQ(CLng(c.v), c.cint) << c.v;
    }
    // Text keeps its own digits; booleans are -1 and 0.
    EXPECT_EQ(CInt("2.5"), 2);
    // Surrounding blanks are ignored, and the tie goes to the even 4.
    EXPECT_EQ(CInt(" 3.5 "), 4);
    EXPECT_EQ(CInt(true), -1);
    // Raw 25000 is 2.5, so money follows the same tie rule.
    EXPECT_EQ(CLng(Moneda::FromRaw(25000)), 2);

    // Ties are judged on the decimal digits and not on the binary value. 2.675 is stored slightly
    // below its written value, yet it counts as a tie and goes to the even 2.68, while 1.005 goes
    // to 1.00. A value as large as 1e20 has no decimals to round and comes back unchanged.
    struct RoundCase {
        double v;
        int digits;
        double r;
    } rounds[] = {{2.5, 0, 2},       {3.5, 0, 4},       {0.125, 2, 0.12},  {0.135, 2, 0.14},
                  {2.675, 2, 2.68},  {1.005, 2, 1.0},   {-2.5, 0, -2},     {1234.5678, 2, 1234.57},
                  {0.1 + 0.2, 1, 0.3}, {7, 2, 7},        {1e20, 2, 1e20}};
    for (const auto &c : rounds)
        EXPECT_DOUBLE_EQ(Round(c.v, c.digits), c.r) << c.v << " " << c.digits;
    EXPECT_EQ(Round(Moneda::FromRaw(12250), 2), Moneda::FromRaw(12200)); // 1.225 -> 1.22
    EXPECT_EQ(Round(Moneda::FromRaw(12350), 2), Moneda::FromRaw(12400)); // 1.235 -> 1.24
    // -1.5 lies between -1 and -2, and the even one is -2.
    EXPECT_EQ(Round(Moneda::FromRaw(-15000)), Moneda(-2));
    EXPECT_EQ(errorOf([] { Round(1.5, -1); }), err::InvalidProcedureCall);

    EXPECT_EQ(CCur(0.00005).raw(), 0);   // tie at the fifth decimal: to even
    // 1.5 ten-thousandths is a tie that goes to the even 2.
    EXPECT_EQ(CCur(0.00015).raw(), 2);
    // 12345.6 ten-thousandths is no tie, so it simply goes to the nearest.
    EXPECT_EQ(CCur("1.23456").raw(), 12346);
    // -12345.5 is a tie between -12345 and -12346, and the even one is taken.
    EXPECT_EQ(CCur(-1.23455).raw(), -12346);
}

TEST(Rounding, OverflowAndTypeMismatch)
{
    // Each conversion is wrapped in a function so that it runs inside errorOf and not while the
    // table is built. The range is checked after rounding: 32767.5 becomes 32768 and overflows,
    // and so does -32768.51, which becomes -32769. Unreadable or empty text is a type mismatch,
    // whereas Null has an error of its own.
    struct Case {
        std::function<void()> f;
        long number;
    } cases[] = {
        {[] { CInt(32767.5); }, err::Overflow},
        {[] { CInt(-32768.51); }, err::Overflow},
        {[] { CInt("40000"); }, err::Overflow},
        {[] { CLng(2147483647.5); }, err::Overflow},
        {[] { CLng(-2147483649.0); }, err::Overflow},
        {[] { CCur(1e15); }, err::Overflow},
        {[] { CCur(std::nan("")); }, err::Overflow},
        {[] { CInt("abc"); }, err::TypeMismatch},
        {[] { CDbl(""); }, err::TypeMismatch},
        {[] { CCur("1.2.3"); }, err::TypeMismatch},
        {[] { CInt(QVariant()); }, err::InvalidUseOfNull},
        {[] { CStr(QVariant()); }, err::InvalidUseOfNull},
        {[] { CDate("32/01/2023"); }, err::TypeMismatch},
        {[] { CDbl("1e400"); }, err::Overflow},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(errorOf(cases[i].f), cases[i].number) << "case " << i;
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // literal.
    EXPECT_EQ(CLng(-2147483648.0), -2147483647 - 1);
    // Empty converts to 0, where Null raises an error.
    EXPECT_EQ(CInt(Empty()), 0);
}

TEST(CStr, FifteenSignificantDigitsAndExponents)
{
    // Fifteen significant digits hide binary residue, so 0.1 + 0.2 is written "0.3". A whole
    // number of fifteen digits is still written plainly, while 1E+15 and above take an exponent.
    // On the small side 0.0001 is plain and 0.00001 is not. The exponent has a sign and at least
    // two digits.
    struct Case {
        double v;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-2.5e-7, "-2.5E-07"},
        {100, "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CStr(c.v), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(CStr(true), "True");
    EXPECT_EQ(CStr(false), "False");
    EXPECT_EQ(CStr(qlonglong(42)), "42");
    // Money drops the trailing zeros of its four decimals.
    EXPECT_EQ(CStr(Moneda::FromRaw(15000)), "1.5");
    EXPECT_EQ(CStr(Empty()), "");
    EXPECT_EQ(CStr(QDateTime(QDate(2023, 12, 31), QTime(10, 30, 5))), "31/12/2023 10:30:05");
    // At midnight the time is left out, so a pure date reads as a date.
    EXPECT_EQ(CStr(QDateTime(QDate(2023, 12, 31), QTime(0, 0))), "31/12/2023");

    // Str keeps a place for the sign: a blank for positive numbers, the minus for negative ones.
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(0.5), " 0.5");

    // The scope opens last because the cases above expect the default point. Under it CStr writes
    // the comma, but Str still writes a point, the form that Val reads under any settings.
    ScopedRegional es(commaDecimal());
    EXPECT_EQ(CStr(1512.5), "1512,5");
    EXPECT_EQ(Str(1512.5), " 1512.5");
    EXPECT_EQ(CStr(Moneda::FromRaw(-12345)), "-1,2345");
}

TEST(Dates, IsDateAndCDateReadDayMonthYearAndIso)
{
    // The clock is fixed because "25/12" has no year and takes the current one, here 2024.
    clock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    // The day comes first unless the text starts with a four-digit year, and "12/31/2023" is
    // refused instead of having its parts swapped. Two-digit years may fall in either century: 23
    // is 2023 but 45 is 1945. A time alone lands on 30 December 1899, the day with serial number
    // 0. Plain numbers such as "1.5" and "2023" are not dates.
    struct Case {
        const char *text;
        QDateTime expected; // invalid: not a date
    } cases[] = {
        {"31/12/2023", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"1/2/2023", QDateTime(QDate(2023, 2, 1), QTime(0, 0))},
        {"31-12-2023", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"31.12.2023", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"31/12/23", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"1/1/45", QDateTime(QDate(1945, 1, 1), QTime(0, 0))},
        {"25/12", QDateTime(QDate(2024, 12, 25), QTime(0, 0))},
        {"2023-12-31", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"2023-12-31T10:30:00", QDateTime(QDate(2023, 12, 31), QTime(10, 30))},
        {"2023-12-31 10:30:00.250", QDateTime(QDate(2023, 12, 31), QTime(10, 30, 0, 250))},
        {"31/12/2023 23:59:58", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))},
        {"31/12/2023 10:30 PM", QDateTime(QDate(2023, 12, 31), QTime(22, 30))},
        {"31-dic-2023", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"10:30", QDateTime(QDate(1899, 12, 30), QTime(10, 30))},
        {"12:00 am", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"31/02/2023", {}},
        {"32/01/2023", {}},
        {"12/31/2023", {}},
        {"1.5", {}},
        {"2023", {}},
        {"abc", {}},
        {"", {}},
        {"31/12/2023 25:00", {}},
        {"10:61", {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(IsDate(text), c.expected.isValid()) << c.text;
        // CDate raises a type mismatch for text that is no date, so it is called only where a date
        // is expected.
        if (c.expected.isValid()) {
            EXPECT_EQ(CDate(text), c.expected) << c.text;
        }
    }
    EXPECT_TRUE(IsDate(QDate(2023, 1, 1)));
    // A number is not a date for IsDate, even though CDate converts one from its serial number.
    EXPECT_FALSE(IsDate(45000));
    EXPECT_FALSE(IsDate(QVariant()));
    // Later tests would otherwise still see the fixed time.
    clock::Reset();
}

// The whole part counts days from 30 December 1899 and the fraction is the time of day, so noon
// adds 0.5.
TEST(Dates, SerialNumbers)
{
    EXPECT_DOUBLE_EQ(ToOADate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(ToOADate(QDateTime(QDate(2023, 12, 31), QTime(12, 0))), 45291.5);
    // Before day 0 the fraction still counts forward from midnight: -1.25 is day -1, 29 December,
    // plus a quarter of a day, 06:00. Treating it as a plain sum of days would give 18:00 on the
    // 28th.
    EXPECT_DOUBLE_EQ(ToOADate(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(FromOADate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(CDate(45291.5), QDateTime(QDate(2023, 12, 31), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(CDbl(QDate(2023, 12, 31)), 45291.0);
    // Three million days lead past the year 9999, the last one a date can hold.
    EXPECT_EQ(errorOf([] { FromOADate(3e6); }), err::Overflow);
}

// Under a zone whose clocks skip from midnight to one on a September
// Sunday (as in Chile), that day and its skipped hour are dates all the
// same: typed, converted, formatted and counted as on any other day.
TEST(Dates, TheHourTheClocksSkipIsADateAllTheSame)
{
    // put back however the test ends
    testenv::ZonaQueSaltaMedianoche zona;
    // The first three times fall in the skipped hour, and the last is the first moment the clocks
    // do show.
    const struct {
        const char *text;
        QTime time;
    } cases[] = {{"03/09/2023", QTime(0, 0)}, {"3/9/2023 00:30", QTime(0, 30)}, {"2023-09-03 00:59:59", QTime(0, 59, 59)},
                 {"03/09/2023 01:00", QTime(1, 0)}};
    for (const auto &c : cases) {
        EXPECT_TRUE(vb::IsDate(QString::fromLatin1(c.text))) << c.text;
        const QDateTime d = vb::CDate(QString::fromLatin1(c.text));
        EXPECT_TRUE(d.isValid()) << c.text;
        // Date and time are compared apart, because a local QDateTime built for the skipped hour
        // could not serve as the expected value.
        EXPECT_EQ(d.date(), QDate(2023, 9, 3)) << c.text;
        EXPECT_EQ(d.time(), c.time) << c.text;
        // 3 September 2023 is day 45172, and the time adds its share of the 86400000 milliseconds
        // in a day: 00:30 adds 1800000, about 0.0208. The missing hour is not subtracted.
        EXPECT_DOUBLE_EQ(vb::ToOADate(d), 45172.0 + c.time.msecsSinceStartOfDay() / 86400000.0) << c.text;
    }
    const QDateTime serial = vb::FromOADate(45172.0);
    EXPECT_TRUE(serial.isValid());
    EXPECT_EQ(serial.date(), QDate(2023, 9, 3));
    EXPECT_EQ(serial.time(), QTime(0, 0));
    EXPECT_EQ(vb::CDate(QVariant(QDate(2023, 9, 3))).time(), QTime(0, 0));
    // an ordinary day is a local time, as the clock gives it
    EXPECT_EQ(vb::CDate(QStringLiteral("02/09/2023 23:30")), QDateTime(QDate(2023, 9, 2), QTime(23, 30)));
}

TEST(Values, NullEmptyAndBooleans)
{
    // An invalid QVariant stands for Null, Empty is a separate value, and a null QString is still
    // text, so it is neither Null nor an error to convert.
    EXPECT_TRUE(IsNull(QVariant()));
    EXPECT_FALSE(IsNull(QString()));
    EXPECT_TRUE(IsEmpty(Empty()));
    EXPECT_FALSE(IsEmpty(QVariant()));
    // Without a second argument, Null is replaced by an empty text.
    EXPECT_EQ(Nz(QVariant()).toString(), "");
    EXPECT_EQ(Nz(QVariant(), 0).toInt(), 0);
    EXPECT_EQ(Nz(5).toInt(), 5);
    // Words are accepted in English and Spanish, and numeric text goes by its value: "0.0" is
    // false and "-1" is true.
    struct Case {
        QVariant v;
        bool b;
    } cases[] = {{"True", true}, {"falso", false}, {"Verdadero", true}, {"0", false},
                 {"-1", true},   {2.5, true},      {0, false},          {"0.0", false}};
    for (const auto &c : cases)
        EXPECT_EQ(CBool(c.v), c.b) << c.v.toString().toStdString();
    EXPECT_EQ(errorOf([] { CBool("quizas"); }), err::TypeMismatch);
    // Fix cuts towards zero and Int goes down to the next whole number, so they differ only for
    // negative fractions: -2.7 gives -2 and -3.
    EXPECT_DOUBLE_EQ(Fix(-2.7), -2);
    EXPECT_DOUBLE_EQ(Int(-2.7), -3);
    EXPECT_DOUBLE_EQ(Int(2.7), 2);
    EXPECT_EQ(Sgn(-0.1), -1);
    EXPECT_EQ(Sgn(0), 0);
    EXPECT_DOUBLE_EQ(Abs(-3.5), 3.5);
    // Whatever the machine's locale, its settings keep two distinct separators.
    const Regional sys = Regional::FromSystem();
    // With one character for both roles, a decimal could not be told from a group of thousands.
    EXPECT_NE(sys.decimal, sys.thousands);
    EXPECT_EQ(sys.monthNames.size(), 12);
}
