#pragma once
// Date functions of SQL Server's that the embedded engine adds on its handle
// beside the others (SqliteFunctions.h), read under the login's settings
// (day-month-year order, weeks from Monday):
//   DATEFROMPARTS, DATETIMEFROMPARTS, DATETIME2FROMPARTS,
//   SMALLDATETIMEFROMPARTS, TIMEFROMPARTS   NULL for a NULL part, 289 for
//                                           parts that make no such value
//   EOMONTH(date [, months])                the month's last day (517 past 9999)
//   ISDATE(text)                            1 when the text is a datetime
//   GETUTCDATE(), SYSDATETIME(), SYSUTCDATETIME()
//   DATETRUNC(part, date), DATE_BUCKET(part, n, date [, origin])
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_value;

namespace ado {

void RegisterDateFunctions(sqlite3 *db);

// The offset in minutes of a text that ends in one ("... +05:10", "...Z");
// nothing when it has none.
std::optional<int> ZoneOffsetMinutes(const QString &text);
// "+hh:mm" of an offset in minutes.
QString ZoneOffsetText(int minutes);
// Whether a text's time has more than three decimals of a second, which
// datetime and smalldatetime do not take.
bool HasFinerThanMilliseconds(const QString &text);
// The decimals of the seconds in a date or time text in 100 ns units (seven
// digits: ".5" is 5000000); -1 when it has none, -2 when it has more than
// seven, which no date type takes.
int SecondTicksOfText(const QString &text);
// ".ddd" with the given number of digits of a fraction in 100 ns units
// (already rounded to them); empty for none.
QString FractionText(int ticks, int digits);

} // namespace ado
