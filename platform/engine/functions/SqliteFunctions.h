#pragma once
// SQL Server behaviour that SQLite lacks, registered on every handle the
// embedded engine opens (and on any handle a tool opens on the same files).
//
// Collation "SQLSRV" (every text column of the embedded schema declares it):
//   - case-insensitive (a = A, also for accented letters: Á = á);
//   - accent-sensitive (á <> a), as the suite's default *_CI_AS collation;
//     a unique key may hold both 'CAFE' and 'CAFÉ';
//   - trailing blanks ignored ('AB' = 'AB   '), leading blanks significant
//     (right-aligned codes ' 12' and '12' differ);
//   - ordering by the base letters first and the accents second, so ORDER BY
//     puts 'árbol' right after 'arbol', among the a's.
//
// Collation "SQLDATE" (every datetime column declares it): both sides compared
// as instants whatever literal form each holds (rules/Dates.h); a text that
// is no date after every date.
//
// Functions (SQL Server names and argument order):
//   GETDATE(), LEN, CHARINDEX, SPACE, REPLICATE, STR, UPPER,
//   LOWER, DATEADD, DATEDIFF, DATEPART, YEAR, MONTH, DAY, NEWID, ROUND,
//   LIKE (case-insensitive, accent-sensitive, with SQL Server's [set] classes).
// Helpers the dialect rewriter emits (not written by the program):
//   QV_CONVERT('type', value [, style [, 'source type']])  CONVERT and CAST;
//                                        the source type of a money or decimal
//                                        column gives its text its decimals
//   QV_ADD(a, b)                         "+" whose operands may be text
//   QV_LEFT(s, n), QV_RIGHT(s, n)        LEFT and RIGHT (join keywords to SQLite)
//   QV_DIV(a, b [, decimals]), QV_MOD(a, b)  "/" and "%" (8134 on a zero divisor)
//   QV_FIT(text, n)                      a text written into a column of n characters
//   SUBSTRING(s, start, length)          SQL Server's count from a start before 1
// Helper of the schema's search views:
//   QV_LIKE_TEXT(text)                   the text as LIKE compares it (NFC, case folded)
//   QV_SEARCH_TEXT(text)                 that text with its control characters blanks
//
// Dates are stored as ISO text "YYYY-MM-DD HH:MM:SS" (".fff" appended when
// the milliseconds are not zero).
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

struct sqlite3;

namespace ado {

inline constexpr const char *kSqlServerCollation = "SQLSRV";

void RegisterSqliteFunctions(sqlite3 *db);

// x rounded half away from zero at the given decimals, read at 15
// significant digits (2.675 -> 2.68), as a money or decimal value is held.
double RoundToScale(double x, int decimals);
// Set by the engine while a statement that writes rows runs: a money or
// decimal value past a double's 15 digits then fails (8115) rather than
// being stored rounded; a query answers it exactly, as its text.
void SetWritingRows(bool on);
// The significant digits of the shortest text that reads back as x.
int ShortestDigits(double x);

// Text comparison as the SQLSRV collation does it (<0, 0, >0).
int CompareSqlText(QStringView a, QStringView b);

// The engine's dates are wall-clock times without a zone, as SQL Server's
// datetime: held as UTC so that no daylight-saving change moves them (a
// local 00:30 on the night the clocks skip that hour does not exist, and
// an added hour would cross the change). The program gets local times.
QDateTime NaiveDateTime(const QDate &date, const QTime &time);
// The same wall clock as a local time, or the naive one for a time the
// local clock skips.
QDateTime ProgramDateTime(const QDateTime &naive);

// Reads a date as SQL Server reads a text assigned to a datetime under
// day-month-year order (every form ReadSqlServerDate takes).
std::optional<QDateTime> ParseSqlDate(QStringView text);
// A datetime as SQL Server holds it: in steps of 1/300 s, so the
// milliseconds round to .000, .003 or .007 (.999 to the next second).
QDateTime RoundToDatetime(const QDateTime &dt);
// The storage form of a date, rounded as a datetime.
QString FormatSqlDate(const QDateTime &dt);
// A date in one of CONVERT's styles (0-14 and 100-114, 20-25, 120, 121,
// 126, 127). Unknown styles give the storage form.
QString FormatDateStyle(const QDateTime &dt, int style);
// Reads a text in the given CONVERT style (103 day first, 101 month first,
// 112 yyyymmdd, 120/121 ISO); style 0 accepts every form ParseSqlDate does.
std::optional<QDateTime> ParseDateStyle(QStringView text, int style);

} // namespace ado
