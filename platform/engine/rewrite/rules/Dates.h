#pragma once
// Dates on the embedded engine, as SQL Server reads them with the
// connection's day-month-year order:
//   - the literal forms a datetime takes: d/m/y, d-m-y, d.m.y (two- or
//     four-digit year, 00-49 -> 20xx), yyyy-mm-dd and yyyy/mm/dd, yyyymmdd,
//     yymmdd, yyyy alone, 'dd Mon yyyy' and 'Mon dd yyyy' (English or Spanish
//     month names), ISO 'yyyy-mm-ddThh:mm:ss[.fff]', a time alone (on
//     1900-01-01); times hh[:mm[:ss[.fff|:fff]]] with an optional AM/PM;
//   - the SQLDATE collation of datetime columns: both sides compared as
//     instants whatever form each was written in, text that is no date after
//     every date (among itself as SQLSRV text);
//   - the rewrite of a literal the statement puts against a datetime column
//     (its INSERT column, its SET target, a comparison, BETWEEN or IN partner,
//     or a date-valued CONVERT/CAST/DATEADD/GETDATE) to the storage form;
//     '' becomes 1900-01-01 as on SQL Server, a text that is no date raises
//     SQL Server's conversion error when the statement runs. Text columns
//     keep every literal byte for byte.
#include "platform/engine/rewrite/rules/Columns.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace ado {

inline constexpr const char *kSqlDateCollation = "SQLDATE";

struct SqlDate {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// Session: the order SET DATEFORMAT gave the connection (DateSession.h).
enum class DateOrder { DayMonthYear, MonthDayYear, CompactOnly, YearMonthDay, Session };

// A text (UTF-8 bytes) read as a date; nothing when it is none.
std::optional<SqlDate> ReadSqlServerDate(const char *s, qsizetype n, DateOrder order = DateOrder::Session);
// Milliseconds from 0001-01-01: the order of instants.
qint64 SqlDateKey(const SqlDate &d);
// The date in datetime's steps of 1/300 s (milliseconds .000, .003, .007).
SqlDate RoundedToDatetime(SqlDate d);
// "yyyy-mm-dd hh:mm:ss" with ".fff" when the milliseconds are not zero,
// rounded as a datetime.
QString SqlDateStorageText(const SqlDate &d);
// The text a value of a date or time column's type is stored as, as CAST
// to that type gives it: "date" yyyy-mm-dd, "time(n)" hh:mm:ss with n
// decimals (seven unless given), "datetime2(n)" the date and that time,
// "smalldatetime" to the minute, anything else a datetime. ticks: the
// value's decimals of a second in 100 ns units as the text held them
// (SecondTicksIn), -1 to take its milliseconds. Nothing when the type
// holds no such value (past 9999-12-31, more than seven decimals).
std::optional<QString> SqlDateStorageText(SqlDate d, QStringView type, int ticks);
// The decimals of the seconds in a date or time text in 100 ns units
// (".5" is 5000000); -1 when it has none, -2 past seven digits.
int SecondTicksIn(QStringView text);

// The SQLDATE comparison; textCompare orders the texts that are no date.
int CompareSqlDates(const unsigned char *a, int na, const unsigned char *b, int nb,
                    int (*textCompare)(const unsigned char *, int, const unsigned char *, int));

namespace dialect {

// Rewrites, in one statement's tree, the literals put against datetime
// columns or date-valued calls to the storage form.
void DateLiteralRule(Seq &statement, const TableShapes &shapes);

// A text literal as a value of a date or time type stores it (type: the
// declared type, "" a datetime), as CAST to that type gives it. A datetime
// or smalldatetime has no date before 1753, and a text that is no date of
// the type becomes its conversion, which refuses it when the statement
// runs (241, 242).
void DateLiteralAs(Node &lit, const QString &type);

} // namespace dialect
} // namespace ado
