#include "platform/engine/run/ResultRange.h"

#include "platform/ado/AdoConstants.h"

#include <cmath>
#include <limits>

namespace ado {

namespace {

// f is 10 to the scale, worked out once per column
double roundHalfAwayAt(double x, double f)
{
    const double r = std::round(x * f) / f;
    return std::isfinite(r) ? r : x;
}

} // namespace

ResultRange::ResultRange(const ColumnInfo &type)
{
    switch (type.type) {
    case adUnsignedTinyInt:
        kind_ = Integer, lo_ = 0, hi_ = 255, name_ = "tinyint";
        break;
    case adSmallInt:
        kind_ = Integer, lo_ = -32768, hi_ = 32767, name_ = "smallint";
        break;
    case adInteger:
        kind_ = Integer, lo_ = -2147483648LL, hi_ = 2147483647LL, name_ = "int";
        break;
    case adBigInt:
        kind_ = Integer, lo_ = std::numeric_limits<qint64>::min(), hi_ = std::numeric_limits<qint64>::max();
        name_ = "bigint";
        break;
    case adCurrency:
        // smallmoney arithmetic is money already
        kind_ = Exact, limit_ = 922337203685477.5808, factor_ = 1e4, name_ = "money";
        break;
    case adNumeric:
    case adDecimal:
        // a fraction alone (ROUND(-0.5, 0) of a numeric(1,1)) is left to its function, as ROUND's own check does
        if (type.precision > 0 && type.precision <= 38 && type.numericScale >= 0 && type.numericScale < type.precision) {
            kind_ = Exact, factor_ = std::pow(10.0, type.numericScale), name_ = "numeric";
            limit_ = std::pow(10.0, type.precision - type.numericScale);
        }
        break;
    default:
        break;
    }
}

bool ResultRange::fits(sqlite3_stmt *st, int c) const
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, c);
        if (kind_ == Integer)
            return v >= lo_ && v <= hi_;
        return kind_ != Exact || std::fabs(double(v)) < limit_;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, c);
        if (kind_ == Integer)  // SQLite's integer that overflowed, or a value of no integer form
            // (a float at -2^63 is a bigint that overflowed: SQLite holds that one as an integer)
            return hi_ == std::numeric_limits<qint64>::max() ? d > -0x1p63 && d < 0x1p63
                                                             : d >= double(lo_) && d <= double(hi_);
        return kind_ != Exact || std::fabs(roundHalfAwayAt(d, factor_)) < limit_;
    }
    default:
        return true;
    }
}

long ResultRange::overflowNumber() const { return kind_ == Integer && hi_ <= 32767 ? 220 : 8115; }

QString ResultRange::overflowMessage(sqlite3_stmt *st, int c) const
{
    if (overflowNumber() == 220)
        return QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
            .arg(QLatin1String(name_))
            .arg(sqlite3_column_type(st, c) == SQLITE_INTEGER ? QString::number(sqlite3_column_int64(st, c))
                                                               : QString::number(sqlite3_column_double(st, c), 'f', 0));
    return QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(QLatin1String(name_));
}

} // namespace ado
