// Date and time functions, types and session settings on the embedded
// engine, as SQL Server answers them under the program's Spanish login
// (day-month-year, DATEFIRST 1, Spanish names). Dates come back typed, as
// the grid gets them ("2024-02-29T00:00:00.000").
//   DATEFROMPARTS ... TIMEFROMPARTS: learn.microsoft.com/sql/t-sql/functions/datefromparts-transact-sql,
//     .../datetimefromparts-transact-sql, .../datetime2fromparts-transact-sql,
//     .../smalldatetimefromparts-transact-sql, .../timefromparts-transact-sql
//   EOMONTH: .../functions/eomonth-transact-sql
//   DATEADD: .../functions/dateadd-transact-sql
//   DATEDIFF, DATEDIFF_BIG: .../functions/datediff-transact-sql, .../datediff-big-transact-sql
//   DATEPART, DATENAME: .../functions/datepart-transact-sql, .../datename-transact-sql
//   ISDATE: .../functions/isdate-transact-sql
//   DATETRUNC, DATE_BUCKET: .../functions/datetrunc-transact-sql, .../date-bucket-transact-sql
//   datetime, smalldatetime, datetime2, datetimeoffset: .../data-types/datetime-transact-sql,
//     .../smalldatetime-transact-sql, .../datetime2-transact-sql, .../datetimeoffset-transact-sql
//   SET DATEFORMAT, SET DATEFIRST, SET LANGUAGE: .../statements/set-dateformat-transact-sql,
//     .../set-datefirst-transact-sql, .../set-language-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

// One row with a column for each date type, so a case can show how a function treats datetime,
// date, smalldatetime and time without a cast. The values are picked for their edges: D is a leap
// day, H is half an hour from midnight, and F has milliseconds.
const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, F datetime COLLATE SQLDATE, D date, S smalldatetime, H time);
INSERT INTO T VALUES (1, '2024-01-31 10:15:30.123', '2024-02-29', '2024-05-09 08:00:00', '23:30:00');
)SQL";

// An answer joins columns with ",", writes NULL as "NULL" and a failure as "ERR" with its number.
// Types with up to three decimals come back typed, with a "T" and milliseconds, and a time of that
// kind sits on 1900-01-01. Those with more decimals, and datetimeoffset, come back as text with
// every digit.
struct Case {
    const char *sql;
    const char *answer;
};

// One database serves the whole list, in order, so a SET in one case still holds for the next
// ones. A list that changes a setting should do it last or allow for it. A wrong answer does not
// stop the loop, and the message shows its SQL.
void expectAnswers(std::initializer_list<Case> cases)
{
    enginecase::Db db(kFixture);
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
}

TEST(EngineDateFunctions, ConstructorsBuildTheirTypeOrRefuseInvalidParts)
{
    // The fraction of DATETIME2FROMPARTS and TIMEFROMPARTS counts units of the given precision: 5
    // at precision 1, 50 at 2 and 500 at 3 are all half a second, 50 at precision 7 is .0000050,
    // and 50 at precision 1 does not fit. DATETIMEFROMPARTS takes milliseconds instead: 2 ms is
    // 0.6 of a 1/300 s step, which rounds to one step, shown as .003. A NULL part gives NULL, not
    // an error.
    expectAnswers({
        {"SELECT DATEFROMPARTS(2024, 2, 29)", "2024-02-29T00:00:00.000"},
        {"SELECT DATEFROMPARTS(2023, 2, 29)", "ERR 289"},
        {"SELECT DATEFROMPARTS(2024, 13, 1)", "ERR 289"},
        {"SELECT DATEFROMPARTS(1, 1, 1)", "0001-01-01T00:00:00.000"},  // date starts at year 1
        {"SELECT DATEFROMPARTS(2024, NULL, 1)", "NULL"},
        {"SELECT DATETIMEFROMPARTS(2010, 12, 31, 23, 59, 59, 0)", "2010-12-31T23:59:59.000"},
        {"SELECT DATETIMEFROMPARTS(2010, 12, 31, 23, 59, 59, 2)", "2010-12-31T23:59:59.003"},  // 1/300 s steps
        {"SELECT DATETIMEFROMPARTS(2010, 12, 31, 24, 0, 0, 0)", "ERR 289"},
        {"SELECT DATETIMEFROMPARTS(1752, 12, 31, 0, 0, 0, 0)", "ERR 289"},  // datetime starts in 1753
        {"SELECT DATETIMEFROMPARTS(2010, 12, 31, 23, 59, 59, NULL)", "NULL"},
        {"SELECT DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 5, 1)", "2011-08-15T14:23:44.500"},
        {"SELECT DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 50, 2)", "2011-08-15T14:23:44.500"},
        {"SELECT DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 500, 3)", "2011-08-15T14:23:44.500"},
        {"SELECT DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 50, 1)", "ERR 289"},  // fractions past the precision
        {"SELECT DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 1234567, 7), TIMEFROMPARTS(14, 23, 44, 50, 7)",
         "2011-08-15 14:23:44.1234567,14:23:44.0000050"},
        {"SELECT SMALLDATETIMEFROMPARTS(2010, 12, 31, 23, 59)", "2010-12-31T23:59:00.000"},
        {"SELECT SMALLDATETIMEFROMPARTS(2079, 6, 7, 0, 0)", "ERR 289"},
        {"SELECT TIMEFROMPARTS(23, 59, 59, 0, 0)", "1900-01-01T23:59:59.000"},
        {"SELECT TIMEFROMPARTS(14, 23, 44, 5, 1)", "1900-01-01T14:23:44.500"},
        {"SELECT TIMEFROMPARTS(14, 60, 0, 0, 0)", "ERR 289"},
        {"SELECT CONVERT(varchar(30), DATEFROMPARTS(2024, 2, 29))", "2024-02-29"},
    });
}

TEST(EngineDateFunctions, EomonthGivesTheLastDayWithItsMonthOffset)
{
    // The offset moves the month first and the last day is found afterwards, so 1 December 2011
    // plus one month gives 31 January 2012. The time of day is dropped, as F shows. A month past
    // year 9999 is an overflow, not a NULL.
    expectAnswers({
        {"SELECT EOMONTH('2024-02-10')", "2024-02-29T00:00:00.000"},
        {"SELECT EOMONTH('2023-02-10')", "2023-02-28T00:00:00.000"},
        {"SELECT EOMONTH('2011-12-01', 1)", "2012-01-31T00:00:00.000"},
        {"SELECT EOMONTH('2011-12-01', -1)", "2011-11-30T00:00:00.000"},
        {"SELECT EOMONTH(F) FROM T", "2024-01-31T00:00:00.000"},
        {"SELECT EOMONTH('15/04/2024')", "2024-04-30T00:00:00.000"},  // the login's day-first order
        {"SELECT EOMONTH('9999-12-01', 1)", "ERR 517"},
        {"SELECT EOMONTH(NULL)", "NULL"},
    });
}

TEST(EngineDateFunctions, DateaddKeepsTheTypeOfItsDate)
{
    // Three failures are kept apart: 8115 when the number does not fit an int, 517 when it fits
    // but the resulting date leaves the type's range (S plus 100 years passes 2079), and 9810 when
    // the type has no such part. A bare text literal counts as a datetime, so 1 ms is 0.3 of a
    // step and vanishes, while 2 ms is 0.6 and becomes .003. For S, 30 seconds round up to 08:01
    // and 29 round down to 08:00.
    expectAnswers({
        // month end: the day is clamped to the month's last
        {"SELECT DATEADD(month, 1, '2024-01-31')", "2024-02-29T00:00:00.000"},
        {"SELECT DATEADD(month, 1, '2023-01-31')", "2023-02-28T00:00:00.000"},
        {"SELECT DATEADD(quarter, 1, '2024-01-31')", "2024-04-30T00:00:00.000"},
        {"SELECT DATEADD(dayofyear, 1, '2024-12-31')", "2025-01-01T00:00:00.000"},
        {"SELECT DATEADD(week, 2, '2024-01-01')", "2024-01-15T00:00:00.000"},
        {"SELECT DATEADD(weekday, 1, '2024-01-06')", "2024-01-07T00:00:00.000"},
        // a datetime counts 1/300 s
        {"SELECT DATEADD(millisecond, 1, '2024-01-01 00:00:00.000')", "2024-01-01T00:00:00.000"},
        {"SELECT DATEADD(millisecond, 2, '2024-01-01 00:00:00.000')", "2024-01-01T00:00:00.003"},
        {"SELECT DATEADD(year, 2147483647, '2024-01-01')", "ERR 517"},
        // the number is an int: one past it fails as its conversion does
        {"SELECT DATEADD(day, 2147483648, '2024-01-01')", "ERR 8115"},
        {"SELECT DATEADD(day, -2147483649, D) FROM T", "ERR 8115"},
        {"DECLARE @n bigint = 3000000000; SELECT DATEADD(second, @n, F) FROM T", "ERR 8115"},
        {"SELECT DATEADD(iso_week, 1, '2024-01-01')", "ERR 9810"},
        // a date has no clock; a smalldatetime rounds to its minute; a time goes round the clock
        {"SELECT DATEADD(day, 1, D) FROM T", "2024-03-01T00:00:00.000"},
        {"SELECT CONVERT(varchar(20), DATEADD(day, 1, D)) FROM T", "2024-03-01"},
        {"SELECT DATEADD(hour, 1, D) FROM T", "ERR 9810"},
        {"SELECT DATEADD(year, 1, CAST('2024-02-29' AS date))", "2025-02-28T00:00:00.000"},
        {"SELECT DATEADD(second, 30, S) FROM T", "2024-05-09T08:01:00.000"},
        {"SELECT DATEADD(second, 29, S) FROM T", "2024-05-09T08:00:00.000"},
        {"SELECT DATEADD(year, 100, S) FROM T", "ERR 517"},
        {"SELECT CONVERT(varchar(20), DATEADD(hour, 1, H)) FROM T", "00:30:00.0000000"},
        {"SELECT DATEADD(day, 1, H) FROM T", "ERR 9810"},
    });
}

TEST(EngineDateFunctions, DatediffCountsBoundariesAndDatediffBigPassesInt)
{
    // The answer is the number of boundaries crossed, not the time elapsed: one second over New
    // Year's Eve is already a year. Saturday 6 to Sunday 7 January crosses a week, Sunday to
    // Monday does not. In milliseconds, 31 days are 31 * 86,400,000 = 2,678,400,000, more than an
    // int holds, so DATEDIFF fails where DATEDIFF_BIG answers.
    expectAnswers({
        {"SELECT DATEDIFF(year, '2023-12-31 23:59:59', '2024-01-01')", "1"},
        {"SELECT DATEDIFF(quarter, '2005-12-31 23:59:59.997', '2006-01-01')", "1"},
        {"SELECT DATEDIFF(second, '2005-12-31 23:59:59.997', '2006-01-01')", "1"},
        // weeks are counted from Sunday whatever DATEFIRST says
        {"SELECT DATEDIFF(week, '2024-01-06', '2024-01-07')", "1"},
        {"SELECT DATEDIFF(week, '2024-01-07', '2024-01-08')", "0"},
        {"SELECT DATEDIFF(millisecond, '2024-01-01', '2024-02-01')", "ERR 535"},
        {"SELECT DATEDIFF_BIG(millisecond, '2024-01-01', '2024-02-01')", "2678400000"},
        {"SELECT DATEDIFF_BIG(millisecond, '0001-01-01', '9999-12-31 23:59:59.9999999')", "315537897599999"},
        {"SELECT DATEDIFF_BIG(nanosecond, '2024-01-01', '2024-01-02')", "86400000000000"},
        {"SELECT DATEDIFF_BIG(day, F, D) FROM T", "29"},
        {"SELECT DATEDIFF_BIG(nothing, F, D) FROM T", "ERR 155"},
    });
}

TEST(EngineDateFunctions, DatepartAndDatenameOfIsoWeeksAndOffsets)
{
    // 1 January 2024 is a Monday, so Sunday the 7th still falls in week 1 and is weekday 7. ISO
    // weeks may belong to the neighbouring year: 30 December 2024 is in week 1 of 2025, and 3
    // January 2021 in week 53 of 2020. DATEPART gives an offset in signed minutes, 5 * 60 + 10 =
    // 310, and DATENAME writes it as "+05:10". The number 0 is read as day zero, 1900-01-01.
    expectAnswers({
        {"SELECT DATEPART(week, '2024-01-07'), DATEPART(week, '2024-01-08')", "1,2"},  // weeks from Monday
        {"SELECT DATEPART(weekday, '2024-01-07')", "7"},
        {"SELECT DATEPART(iso_week, '2024-12-30'), DATEPART(isowk, '2021-01-03'), DATEPART(isoww, '2021-01-04')", "1,53,1"},
        {"SELECT DATENAME(iso_week, '2024-12-30')", "1"},
        {"SELECT DATEPART(tzoffset, '2007-05-10 00:00:01.1234567 +05:10')", "310"},
        {"SELECT DATEPART(tz, '2007-05-10 00:00:01 -03:30')", "-210"},
        {"SELECT DATENAME(tzoffset, '2007-05-10 00:00:01.1234567 +05:10')", "+05:10"},
        {"SELECT DATEPART(year, '2007-04-30T01:01:01.1234567 -07:00')", "2007"},
        {"SELECT DAY('2015-04-30 01:01:01.1234567'), MONTH('2015-04-30'), YEAR('2015-04-30')", "30,4,2015"},
        {"SELECT YEAR(0), MONTH(0), DAY(0)", "1900,1,1"},
    });
}

TEST(EngineDateFunctions, IsdateReadsTextAsTheLoginDoes)
{
    // The yardstick is datetime, so a day in 1752 or a fourth decimal gives 0 although datetime2
    // would take both. NULL gives 0 rather than NULL. Integers are read by their digits: 20240131
    // as a full date, 2024 as a year. The SET goes last because it would turn the day-first
    // answers round.
    expectAnswers({
        {"SELECT ISDATE('2024-02-29'), ISDATE('2023-02-29'), ISDATE('abc'), ISDATE(NULL)", "1,0,0,0"},
        {"SELECT ISDATE('13/01/2024'), ISDATE('01/13/2024')", "1,0"},
        {"SELECT ISDATE('1752-12-31'), ISDATE('2024-01-01T10:00:00')", "0,1"},
        {"SELECT ISDATE('2024-01-01 10:00:00.123'), ISDATE('2024-01-01 10:00:00.1234')", "1,0"},
        {"SELECT ISDATE(F) FROM T", "1"},
        {"SELECT ISDATE(20240131), ISDATE(2024)", "1,1"},
        {"SET DATEFORMAT mdy SELECT ISDATE('13/01/2024'), ISDATE('01/13/2024')", "0,1"},
    });
}

TEST(EngineDateFunctions, ClockFunctionsAndTruncation)
{
    // The clock moves, so its functions are checked against each other with some slack instead of
    // against fixed answers. Without a given origin, buckets are counted from 1900-01-01, a
    // Monday: April 2020 is month 1443 from there, and pairs of months start at even numbers, so
    // its bucket opens in March. With the origin on 29 April, the 30th is the second day of the
    // first two-day bucket.
    expectAnswers({
        {"SELECT CASE WHEN CAST(GETDATE() AS date) = CAST(SYSDATETIME() AS date) THEN 1 ELSE 0 END", "1"},
        {"SELECT CASE WHEN DATEDIFF(hour, GETUTCDATE(), GETDATE()) BETWEEN -14 AND 14 THEN 1 ELSE 0 END", "1"},
        {"SELECT CASE WHEN ABS(DATEDIFF(minute, SYSUTCDATETIME(), GETUTCDATE())) <= 1 THEN 1 ELSE 0 END", "1"},
        {"SELECT DATETRUNC(month, '2024-05-09 10:00')", "2024-05-01T00:00:00.000"},
        {"SELECT DATETRUNC(quarter, F), DATETRUNC(hour, F) FROM T", "2024-01-01T00:00:00.000,2024-01-31T10:00:00.000"},
        {"SELECT DATETRUNC(month, D) FROM T", "2024-02-01T00:00:00.000"},
        {"SELECT DATETRUNC(week, '2024-05-12')", "2024-05-06T00:00:00.000"},  // Sunday: the week began on Monday
        {"SELECT DATE_BUCKET(week, 1, CAST('2020-04-30 00:00:00' AS datetime))", "2020-04-27T00:00:00.000"},
        {"SELECT DATE_BUCKET(month, 2, CAST('2020-04-30 21:21:21' AS datetime))", "2020-03-01T00:00:00.000"},
        {"SELECT DATE_BUCKET(day, 2, CAST('2020-04-30 21:21:21' AS datetime), CAST('2020-04-29' AS datetime))",
         "2020-04-29T00:00:00.000"},
    });
}

TEST(EngineDateFunctions, TextToDateTypesAsSqlServerConvertsIt)
{
    // The same impossible day fails with 241 as a date and 242 as a datetime. Rounding to 1/300 s
    // explains the .998 pair: 998 ms are 299.4 steps, which become 299 and show as .997, while 999
    // ms are 299.7 and become a full second. Rounding may carry all the way up, as .996 at two
    // decimals does into the new year.
    expectAnswers({
        {"SELECT CAST('2024-02-30' AS date)", "ERR 241"},
        {"SELECT CAST('2024-02-30' AS datetime)", "ERR 242"},
        {"SELECT CAST('1752-12-31' AS datetime)", "ERR 242"},
        {"SELECT CAST('0001-01-01' AS date)", "0001-01-01T00:00:00.000"},
        // datetime and smalldatetime take three decimals at most
        {"SELECT CAST('2024-01-31 10:15:30.9999' AS datetime)", "ERR 241"},
        {"SELECT CAST('2024-01-31 10:15:30.1234' AS smalldatetime)", "ERR 241"},
        {"SELECT CAST('2024-01-31 10:15:30.1234567' AS datetime2)", "2024-01-31 10:15:30.1234567"},
        {"SELECT CAST('2024-01-31 10:15:30.998' AS datetime), CAST('2024-01-31 10:15:30.999' AS datetime)",
         "2024-01-31T10:15:30.997,2024-01-31T10:15:31.000"},
        // smalldatetime ends on 2079-06-06
        {"SELECT CAST('2079-06-06 23:59' AS smalldatetime)", "2079-06-06T23:59:00.000"},
        {"SELECT CAST('2080-01-01' AS smalldatetime)", "ERR 242"},
        {"SELECT CAST('1899-12-31' AS smalldatetime)", "ERR 242"},
        // datetime2(n) rounds to its decimals
        {"SELECT CAST('2024-01-31 10:15:30.5' AS datetime2(0))", "2024-01-31T10:15:31.000"},
        {"SELECT CAST('2024-01-31 10:15:30.46' AS datetime2(1))", "2024-01-31T10:15:30.500"},
        {"SELECT CAST('2024-12-31 23:59:59.996' AS datetime2(2))", "2025-01-01T00:00:00.000"},
        // datetimeoffset keeps its offset
        {"SELECT CAST('2024-01-31 10:15:30.123 +01:00' AS datetimeoffset)", "2024-01-31 10:15:30.1230000 +01:00"},
        {"SELECT CAST('2024-01-31 10:15:30' AS datetimeoffset)", "2024-01-31 10:15:30.0000000 +00:00"},
        {"SELECT CONVERT(datetime, '31.01.2024', 104), CONVERT(datetime, '31 Jan 2024', 106)",
         "2024-01-31T00:00:00.000,2024-01-31T00:00:00.000"},
        {"SELECT CONVERT(datetime, '01/31/2024', 103)", "ERR 242"},
    });
}

// time(n), datetime2(n) and datetimeoffset(n) keep n decimals of a second
// (7 unless given), rounded, written out in full as SQL Server's text of
// them (time, datetime2, datetimeoffset pages); DATEDIFF and DATEPART of
// microsecond and nanosecond count those decimals (datediff, datepart pages).
TEST(EngineDateFunctions, FinerTypesKeepTheirDecimals)
{
    // Types round when they cut decimals, but DATEPART and DATEDIFF cut without rounding: .1234567
    // is 123456 microseconds, and .1234561 to .1234579 crosses one microsecond boundary though 1.8
    // pass. DATEADD works in steps of 100 ns, so 150 ns are 1.5 steps and add two (...567 to
    // ...569), while 49 ns add none. Eight decimals are refused, not rounded. A time wraps at
    // midnight and keeps its decimals.
    expectAnswers({
        {"SELECT CAST('00:00:45.123' AS time(3))", "1900-01-01T00:00:45.123"},
        {"SELECT CAST('00:00:45.123' AS time)", "00:00:45.1230000"},
        {"SELECT CAST('00:00:45.5' AS time(0))", "1900-01-01T00:00:46.000"},
        {"SELECT CAST('23:59:59.99999995' AS time)", "ERR 241"},  // eight decimals
        {"SELECT CAST('2024-01-31 10:15:30.1234567' AS datetime2(5))", "2024-01-31 10:15:30.12346"},
        {"SELECT CAST('2024-01-31 10:15:30' AS datetime2)", "2024-01-31 10:15:30.0000000"},
        {"SELECT CAST('2024-12-31 23:59:59.99999996' AS datetime2)", "ERR 241"},
        {"SELECT CAST('2024-12-31 23:59:59.9999999' AS datetime2(6))", "2025-01-01 00:00:00.000000"},
        {"SELECT CAST(F AS datetime2) FROM T", "2024-01-31 10:15:30.1230000"},
        {"SELECT CAST(CAST('2024-01-31 10:15:30.1234567' AS datetime2) AS datetime2(3))", "2024-01-31T10:15:30.123"},
        {"SELECT CAST('2024-01-31 10:15:30.1234567 -03:00' AS datetimeoffset(4))", "2024-01-31 10:15:30.1235 -03:00"},
        {"SELECT DATEDIFF(microsecond, CAST('2024-01-31 10:15:30.1234561' AS datetime2), "
         "CAST('2024-01-31 10:15:30.1234579' AS datetime2))",
         "1"},
        {"SELECT DATEDIFF(microsecond, CAST('2024-01-31 10:15:30.9999999' AS datetime2), "
         "CAST('2024-01-31 10:15:31' AS datetime2))",
         "1"},
        {"SELECT DATEDIFF(nanosecond, CAST('2024-01-31 10:15:30.1234567' AS datetime2), "
         "CAST('2024-01-31 10:15:30.1244568' AS datetime2))",
         "1000100"},
        {"SELECT DATEDIFF(microsecond, F, '2024-01-31 10:15:30.126') FROM T", "3000"},
        // DATEADD keeps them: microseconds and nanoseconds (to the nearest 100 ns) count
        {"SELECT DATEADD(microsecond, 1, CAST('2024-01-31 10:15:30.1234567' AS datetime2))", "2024-01-31 10:15:30.1234577"},
        {"SELECT DATEADD(nanosecond, 150, CAST('2024-01-31 10:15:30.1234567' AS datetime2))", "2024-01-31 10:15:30.1234569"},
        {"SELECT DATEADD(nanosecond, 49, CAST('2024-01-31 10:15:30.1234567' AS datetime2))", "2024-01-31 10:15:30.1234567"},
        {"SELECT DATEADD(microsecond, -1, CAST('2024-01-01' AS datetime2))", "2023-12-31 23:59:59.9999990"},
        {"SELECT DATEADD(second, 1, CAST('23:59:59.1234567' AS time))", "00:00:00.1234567"},
        {"SELECT DATEADD(day, 1, CAST('2024-01-31 10:15:30.12' AS datetime2(2)))", "2024-02-01T10:15:30.120"},
        // written as text in a style with decimals, all of them
        {"SELECT CONVERT(varchar(30), CAST('2024-01-31 10:15:30.1234567' AS datetime2), 121), "
         "CONVERT(varchar(30), CAST('2024-01-31 10:15:30.0000012' AS datetime2), 126)",
         "2024-01-31 10:15:30.1234567,2024-01-31T10:15:30.0000012"},
        {"SELECT CONVERT(varchar(30), CAST('2024-01-31 10:15:30.1234567' AS datetime2), 103)", "31/01/2024"},
        {"SELECT DATEPART(microsecond, CAST('2024-01-31 10:15:30.1234567' AS datetime2)), "
         "DATEPART(nanosecond, CAST('2024-01-31 10:15:30.1234567' AS time))",
         "123456,123456700"},
    });
}

TEST(EngineDateFunctions, SessionSettingsChangeOrderFirstDayAndNames)
{
    enginecase::Db db(kFixture);
    // The order of this list is part of the test, since each SET lasts until another replaces it.
    // The count compares F with '01/30/2024' while mdy is still on; under dmy that literal would
    // have month 30. With DATEFIRST 7 the week opens on Sunday, so 6 and 7 January fall in weeks 1
    // and 2, and the week of Saturday 11 May starts on the 5th.
    const Case cases[] = {
        {"SELECT @@DATEFIRST, @@LANGUAGE", "1,Espa\xc3\xb1ol"},
        {"SELECT CAST('01/02/2024' AS datetime)", "2024-02-01T00:00:00.000"},
        // the order applies to the literals of the rest of the batch, and stays
        {"SET DATEFORMAT mdy SELECT CAST('01/02/2024' AS datetime)", "2024-01-02T00:00:00.000"},
        {"SELECT COUNT(*) FROM T WHERE F > '01/30/2024'", "1"},
        {"SELECT CAST('2024-02-01' AS datetime)", "2024-02-01T00:00:00.000"},  // ISO reads the same
        {"SET DATEFORMAT ymd SELECT CAST('24/02/01' AS datetime)", "2024-02-01T00:00:00.000"},
        {"SET DATEFORMAT dmy SELECT CAST('01/02/2024' AS datetime)", "2024-02-01T00:00:00.000"},
        {"SET DATEFORMAT xyz", "ERR 2741"},
        // DATEFIRST moves the weekday and the week, not DATEDIFF's weeks
        {"SET DATEFIRST 7 SELECT DATEPART(dw, '2024-01-07'), DATEPART(dw, '2024-01-08'), @@DATEFIRST", "1,2,7"},
        {"SELECT DATEPART(week, '2024-01-06'), DATEPART(week, '2024-01-07')", "1,2"},
        {"SELECT DATEDIFF(week, '2024-01-06', '2024-01-07')", "1"},
        {"SELECT DATETRUNC(week, '2024-05-11')", "2024-05-05T00:00:00.000"},
        {"SET DATEFIRST 8", "ERR 2731"},
        {"SET DATEFIRST 1 SELECT DATEPART(dw, '2024-01-07')", "7"},
        // a language brings its names, order and first day
        {"SET LANGUAGE us_english SELECT DATENAME(month, '2024-01-07'), DATENAME(weekday, '2024-01-07'), @@DATEFIRST",
         "January,Sunday,7"},
        {"SELECT CAST('01/02/2024' AS datetime)", "2024-01-02T00:00:00.000"},
        {"SET LANGUAGE Spanish SELECT DATENAME(month, '2024-01-07'), @@DATEFIRST", "Enero,1"},
        {"SELECT CAST('01/02/2024' AS datetime)", "2024-02-01T00:00:00.000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
    // a new connection starts with the login's settings
    db.q("SET LANGUAGE us_english");
    // The session is left in us_english on purpose: only a reset on reconnecting can bring back
    // "Enero" and first day 1, as the old settings would answer "January,7".
    db.reopen(db.params());
    EXPECT_EQ(db.answer("SELECT DATENAME(month, '2024-01-07'), @@DATEFIRST").toStdString(), "Enero,1");
}

} // namespace
