/*
 * Checks vb::Format against tables of value, pattern and expected text, covering numbers, dates,
 * plain text and named formats. The type of the value matters as much as the pattern: a date, a
 * double and a string take the same pattern differently, and text that cannot be read as asked
 * comes back unchanged. Separators come from the current regional settings, which some tests
 * replace for the rest of their scope.
 */
#include "platform/vb/Format.h"
#include "platform/vb/Regional.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

struct Case {
    QVariant value;
    const char *pattern;
    const char *expected;
};

// The failure message shows value and pattern, since the reported line is the same for the whole
// table.
void check(const std::initializer_list<Case> &cases)
{
    for (const auto &c : cases) {
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with \"" << c.pattern << "\"";
    }
}

// A Sunday, day 365 of its year and in the fourth quarter. Hour, minute and second have one digit
// each, so missing zeros would show.
const QDateTime kWhen(QDate(2023, 12, 31), QTime(9, 5, 7));

} // namespace

TEST(Format, NumberPatternsOfTheProgram)
{
    // A 0 forces a digit and a # shows one just when it is there: 0 with ### gives an empty text.
    // The point stays even with no digit behind it, so 25 with #.# gives "25.". Digits before the
    // point are not cut off, as 123 with 00 shows.
    check({
        {25.5, "#.#", "25.5"},
        {25.0, "#.#", "25."},
        {0.5, "#.#", ".5"},
        {0.0, "###", ""},
        {7.0, "###", "7"},
        {45.6, "###", "46"},
        {1234.5, "0.00", "1234.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0.0, "#,##0.00", "0.00"},
        {5.0, "0", "5"},
        {5.0, "00", "05"},
        {123.0, "00", "123"},
        {42.0, "000000", "000042"},
        {7.0, "000", "007"},
        {1234.5, "############0.", "1235."},
        {1234.5, "###,###,###,###0.", "1,235."},
        {1234.567, "############0.00", "1234.57"},
        {3.0, "########0.00", "3.00"},
        {2.5, "########0.0", "2.5"},
    });
}

TEST(Format, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    // 2.675 and 1.005 are stored in binary slightly below the written value, so rounding the raw
    // double would give 2.67 and 1.00. The rounding must work on the decimal digits. A negative
    // value that rounds to zero loses its sign.
    check({
        {0.5, "0", "1"},
        {1.5, "0", "2"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {2.675, "0.00", "2.68"},
        {1.005, "0.00", "1.01"},
        {0.125, "0.00", "0.13"},
        {-0.001, "0.00", "0.00"},
        {9.999, "0.00", "10.00"},
    });
    // The raw value stands for 1.2345. Format rounds this tie away from zero to 1.235, whereas
    // Moneda's own arithmetic rounds half to even.
    EXPECT_EQ(Format(Moneda::FromRaw(12345), "0.000"), "1.235");
    EXPECT_EQ(Format(QStringLiteral("1234.5"), "#,##0.00"), "1,234.50");
}

TEST(Format, SectionsLiteralsPercentScientific)
{
    // The second section serves negative numbers and replaces the minus sign, the third serves
    // zero. A comma after the last digit divides by 1000: 1234567 becomes 1234.567 and then 1,235.
    // In scientific form 99999 rounds to 10.0E+4 and must be shifted to 1.0E+5.
    check({
        {-5.0, "0;(0)", "(5)"},
        {5.0, "0;(0)", "5"},
        {0.0, "0;(0);\"cero\"", "cero"},
        {-3.0, "$#,##0.00", "-$3.00"},
        {0.256, "0.0%", "25.6%"},
        {1234.5, "0.00E+00", "1.23E+03"},
        {0.000123, "0.0E-00", "1.2E-04"},
        {99999.0, "0.0E+0", "1.0E+5"},
        {5551234.0, "000-0000", "555-1234"},
        {5.0, "\"Total: \"0", "Total: 5"},
        {1234567.0, "#,##0,", "1,235"},
        {true, "0", "-1"},
    });
}

TEST(Format, DatePatterns)
{
    // The letter m means minutes after an hour or before seconds, and the month elsewhere, so
    // "dd/mm/yy hh:mm" uses both meanings. The number 45291.5 is a date serial: the whole part
    // counts days from 30 December 1899 and .5 is noon. With an empty pattern a pure date shows no
    // time and a pure time no date.
    check({
        {kWhen, "dd/mm/yyyy", "31/12/2023"},
        {kWhen, "yyyy/mm/dd", "2023/12/31"},
        {kWhen, "hh:mm:ss", "09:05:07"},
        {kWhen, "DD/MM", "31/12"},
        {kWhen, "yyyymmdd", "20231231"},
        {kWhen, "dd/mm/yy hh:mm", "31/12/23 09:05"},
        {kWhen, "d/m/yy", "31/12/23"},
        {kWhen, "h:nn AM/PM", "9:05 AM"},
        {QDateTime(QDate(2023, 1, 2), QTime(15, 0)), "hh:mm am/pm", "03:00 pm"},
        {QDateTime(QDate(2023, 1, 2), QTime(0, 30)), "h:mm A/P", "12:30 A"},
        {kWhen, "mm:ss", "05:07"},
        {kWhen, "dddd d \"de\" mmmm", "domingo 31 de diciembre"},
        {kWhen, "ddd mmm", "dom dic"},
        {kWhen, "q", "4"},
        {kWhen, "y", "365"},
        {kWhen, "w", "1"},
        {QDate(2023, 12, 31), "", "31/12/2023"},
        {kWhen, "", "31/12/2023 09:05:07"},
        {QTime(9, 5, 7), "", "09:05:07"},
        {kWhen, "Short Date", "31/12/2023"},
        {kWhen, "Long Time", "09:05:07"},
        {kWhen, "General Date", "31/12/2023 09:05:07"},
        {QStringLiteral("31/12/2023"), "yyyy/mm/dd", "2023/12/31"},
        {45291.5, "dd/mm/yyyy hh:nn", "31/12/2023 12:00"},
        {QStringLiteral("no date"), "dd/mm/yyyy", "no date"},
    });
    // Slash and colon in a pattern stand for the regional separators and are not copied as they
    // are.
    Regional r;
    r.dateSeparator = QLatin1Char('-');
    r.timeSeparator = QLatin1Char('.');
    ScopedRegional other(r);
    EXPECT_EQ(Format(kWhen, "dd/mm/yy hh:mm"), "31-12-23 09.05");
}

TEST(Format, TextValuesAndNamedFormats)
{
    // An @ takes one character or a space and is filled from the right; a leading ! fills from the
    // left. Text that is no number passes through a numeric pattern untouched, and an empty
    // variant gives an empty text.
    check({
        {QVariant(), "0.00", ""},
        {QStringLiteral("abc"), "", "abc"},
        {QStringLiteral("abc"), "0.00", "abc"},
        {QStringLiteral("abc"), ">", "ABC"},
        {QStringLiteral("12"), "@@@@", "  12"},
        {QStringLiteral("12"), "!@@@@", "12  "},
        {QStringLiteral("5551234"), "@@@-@@@@", "555-1234"},
        {1234.5, "Standard", "1,234.50"},
        {1234.5, "Fixed", "1234.50"},
        {1234.5, "Currency", "$1,234.50"},
        {0.5, "Percent", "50.00%"},
        {1234.5, "General Number", "1234.5"},
        {0, "Yes/No", "No"},
        {3, "On/Off", "On"},
        {1234.5, "", "1234.5"},
    });
    // The pattern keeps its point and comma in any region; the output changes. Text values are
    // read by the regional rules too, so "1.234,5" is 1234.5.
    Regional es;
    es.decimal = QLatin1Char(',');
    es.thousands = QLatin1Char('.');
    ScopedRegional scope(es);
    EXPECT_EQ(Format(25.5, "#.#"), "25,5");
    EXPECT_EQ(Format(1234.5, "#,##0.00"), "1.234,50");
    EXPECT_EQ(Format(QStringLiteral("1.234,5"), "0.00"), "1234,50");
}
