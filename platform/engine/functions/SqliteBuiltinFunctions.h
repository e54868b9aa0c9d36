#pragma once
// SQL Server's built-in string, logical and math functions that SQLite has
// not, or answers differently, registered beside the others
// (SqliteFunctions.h):
//   CHOOSE, CONCAT_WS, TRANSLATE, PATINDEX, SOUNDEX, DIFFERENCE, ASCII in
//   the varchar code page (1252), UNICODE, NCHAR, ISNUMERIC with
//   the money forms it takes ('$', ',', '.'), POWER/ABS keeping their
//   argument's type, SQRT/SQUARE/LOG/LOG10/EXP failing as SQL Server does
//   (3623), FORMAT of numbers (.NET formats, cultures es-ES and en-US),
//   STRING_AGG and the table-valued STRING_SPLIT.
// Helpers the dialect rewriter emits:
//   POWER(x, y, 'type'), ABS(x, 'type')    x's declared type
//   QV_FORMAT(value, format, [culture,] 'type')
//   QV_STRING_AGG(value, separator, key, descending, ...)  WITHIN GROUP
//   QV_STRING_SPLIT_ORDINAL(text, separator, 1)  with its ordinal column
//   QV_CHAR(n)                             CHAR in code page 1252
//   QV_CHARINDEX_CS, QV_REPLACE_CS         under a case-sensitive collation
#include <QDateTime>
#include <QString>

struct sqlite3;

namespace ado {

void RegisterBuiltinFunctions(sqlite3 *db);

// SQL Server's error for SQLite's "wrong number of arguments to function
// NAME()": 174 "The left function requires 2 argument(s)." (189 for
// CONCAT's range); false for a function this table does not know.
bool ArgumentCountError(const QString &sqliteMessage, long *native, QString *message);

// FORMAT(value, format, culture) of a number: SQL Server's (.NET's) text,
// or no value (NULL) for a format the value's type does not take.
// integer: the value is an integer type; scale: a decimal's (-1 for float).
struct FormatResult {
    bool null = false;
    bool badCulture = false;
    QString text;
};
FormatResult FormatNumber(double value, bool integer, int scale, const QString &format, const QString &culture);
// FORMAT of a date: the standard letters (d, D, t, T, f, F, g, G, s, u)
// and custom patterns (dd/MM/yyyy HH:mm, dddd, MMMM).
FormatResult FormatDate(const QDateTime &dt, const QString &format, const QString &culture);

} // namespace ado
