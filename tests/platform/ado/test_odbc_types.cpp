// Values the ODBC driver hands over as text, read as the column's type.
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Engine.h"
#include "platform/ado/OdbcTypes.h"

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
