#pragma once
// The values an expression column's SQL Server type holds. SQLite widens
// an int past 32 bits, a bigint to a float and a numeric past its digits
// without a word; SQL Server fails the statement with 8115 instead.
#include "platform/ado/Engine.h"

#include <QString>
#include <sqlite3.h>

namespace ado {

class ResultRange {
public:
    ResultRange() = default;
    // Only the integer, money and numeric types are bounded; others pass.
    explicit ResultRange(const ColumnInfo &type);

    bool bounded() const { return kind_ != None; }
    // Whether the value of column c of the current row fits (NULL fits).
    bool fits(sqlite3_stmt *st, int c) const;
    // SQL Server's error for the value of column c that does not fit: 220
    // with the value for smallint and tinyint, else 8115.
    long overflowNumber() const;
    QString overflowMessage(sqlite3_stmt *st, int c) const;

private:
    enum Kind { None, Integer, Exact };
    Kind kind_ = None;
    qint64 lo_ = 0, hi_ = 0;  // Integer: the range, both in
    double limit_ = 0;        // Exact: |value| below it, once rounded at factor_
    double factor_ = 1;       // Exact: 10 to the type's scale
    const char *name_ = "";
};

} // namespace ado
