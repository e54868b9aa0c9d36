// Values the ODBC driver hands over as text, read as the column's type.
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Engine.h"
#include "platform/ado/odbc/OdbcTypes.h"
#include "tests/support/ZonaHoraria.h"

#include <QDateTime>
#include <gtest/gtest.h>


TEST(OdbcValueFromText, IntegerColumnsKeepWholeNumbersAndNeverWrap)
{
    using ado::odbc::ValueFromText;
    EXPECT_EQ(ValueFromText(QStringLiteral("9007199254740993"), ado::adBigInt).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(ValueFromText(QStringLiteral(" 12.0 "), ado::adInteger).toLongLong(), 12);
    EXPECT_EQ(ValueFromText(QStringLiteral("1e3"), ado::adInteger).toLongLong(), 1000);
    // Past the 64-bit range the value stays a number instead of wrapping.
    const QVariant huge = ValueFromText(QStringLiteral("1e30"), ado::adBigInt);
    EXPECT_EQ(huge.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(huge.toDouble(), 1e30);
}

// Dates as the server writes them, read as the server's wall clock; under
// a zone whose clocks skip from midnight to one on a September Sunday (as
// in Chile) that night's values are dates too, not texts.
TEST(OdbcValueFromText, DatesAreTheServersWallClock)
{
    using ado::odbc::ValueFromText;
    testenv::ZonaQueSaltaMedianoche zona;
    const struct {
        const char *text;
        QDate date;
        QTime time;
    } cases[] = {
        {"2023-05-01 10:30:00", {2023, 5, 1}, {10, 30}},
        {"2023-05-01 10:30:00.123", {2023, 5, 1}, {10, 30, 0, 123}},
        {"2023-05-01T23:59:59.9999999", {2023, 5, 1}, {23, 59, 59, 999}}, // never the next day
        {"2023-05-01", {2023, 5, 1}, {0, 0}},
        {"2023-09-03 00:00:00.000", {2023, 9, 3}, {0, 0}},
        {"2023-09-03 00:30:00", {2023, 9, 3}, {0, 30}},
        {"2023-09-03", {2023, 9, 3}, {0, 0}},
    };
    for (const auto &c : cases) {
        const QVariant v = ValueFromText(QString::fromLatin1(c.text), ado::adDBTimeStamp);
        ASSERT_EQ(v.typeId(), QMetaType::QDateTime) << c.text;
        EXPECT_EQ(v.toDateTime().date(), c.date) << c.text;
        EXPECT_EQ(v.toDateTime().time(), c.time) << c.text;
    }
    EXPECT_EQ(ValueFromText(QStringLiteral("2023-05-01 10:30:00"), ado::adDBTimeStamp).toDateTime(),
              QDateTime(QDate(2023, 5, 1), QTime(10, 30)));
    EXPECT_EQ(ValueFromText(QStringLiteral("no es fecha"), ado::adDBTimeStamp).toString(), QStringLiteral("no es fecha"));
}
