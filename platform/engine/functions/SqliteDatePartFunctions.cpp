// SQL Server's functions of a date's parts on the embedded engine: DATEADD,
// DATEDIFF, DATEDIFF_BIG, DATEPART, DATENAME, YEAR, MONTH, DAY and GETDATE,
// under the login's date settings (DATEFIRST, LANGUAGE).
#include "platform/engine/functions/SqliteDateFunctions.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/functions/SqliteFunctionsInternal.h"
#include "platform/engine/rewrite/rules/DateSession.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ZoneOffset.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>

namespace ado {

namespace functiondetail {

// ------------------------------------------------------------ date helpers

std::optional<QDateTime> dateOfValue(sqlite3_value *v)
{
    // The type decides the reading, so a text of digits goes to the date parser and is not taken
    // as a count of days.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // A number is days since 1900-01-01, as SQL Server's datetime.
        double d = sqlite3_value_double(v);
        // Rounding down keeps the time of day positive before 1900: -0.25 splits into day -1 and
        // 0.75 of a day, 18:00 on 1899-12-31.
        double whole = std::floor(d);
        qint64 ms = qint64(std::llround((d - whole) * 86400000.0));
        return NaiveDateTime(QDate(1900, 1, 1), QTime(0, 0)).addDays(qint64(whole)).addMSecs(ms);
    }
    case SQLITE_TEXT: {
        const QString t = textOf(v);
        // The unchanged text comes first, and the offset is removed just for one that could not be
        // read. The offset itself is lost in the result, so callers that need it read the text
        // again with ZoneOffsetMinutes.
        if (auto d = ParseSqlDate(t))
            return d;
        return ParseSqlDate(WithoutZoneOffset(t));  // a datetimeoffset's text, or seven decimals
    }
    // NULL and blobs end here. Callers test for NULL beforehand, so for them an empty result means
    // a value that cannot be read as a date.
    default:
        return std::nullopt;
    }
}

} // namespace functiondetail

namespace {

// Includes parts that some functions refuse, such as TzOffset in DATEADD, so that the error can
// say the part is unsupported. Bad is kept for names that are not known at all.
enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, Microsecond,
                  Nanosecond, IsoWeek, TzOffset, Bad };

// Single letters need care: "y" is day of year, "w" is weekday and not week, "m" is month and "n"
// is minute.
Part partOf(const QString &name)
{
    const QString p = name.trimmed().toLower();
    if (p == "year" || p == "yy" || p == "yyyy") return Part::Year;
    if (p == "quarter" || p == "qq" || p == "q") return Part::Quarter;
    if (p == "month" || p == "mm" || p == "m") return Part::Month;
    if (p == "dayofyear" || p == "dy" || p == "y") return Part::DayOfYear;
    if (p == "day" || p == "dd" || p == "d") return Part::Day;
    if (p == "week" || p == "wk" || p == "ww") return Part::Week;
    if (p == "weekday" || p == "dw" || p == "w") return Part::Weekday;
    if (p == "hour" || p == "hh") return Part::Hour;
    if (p == "minute" || p == "mi" || p == "n") return Part::Minute;
    if (p == "second" || p == "ss" || p == "s") return Part::Second;
    if (p == "millisecond" || p == "ms") return Part::Millisecond;
    if (p == "microsecond" || p == "mcs") return Part::Microsecond;
    if (p == "nanosecond" || p == "ns") return Part::Nanosecond;
    if (p == "iso_week" || p == "isowk" || p == "isoww") return Part::IsoWeek;
    if (p == "tzoffset" || p == "tz") return Part::TzOffset;
    return Part::Bad;
}

// The weekday under the session's DATEFIRST (the Spanish login's 1: Monday is day 1).
int weekdayOf(const QDate &d) { return WeekdayUnder(d.dayOfWeek(), CurrentDateSession().dateFirst); }

// Week 1 starts on 1 January however short it is, and the number rises on each first day of the
// session's week. With Sunday first, 1 January 2024 is a Monday, so offset is 1: 6 January gives
// (5 + 1) / 7 + 1 = 1 and Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
int weekOf(const QDate &d)
{
    const QDate jan1(d.year(), 1, 1);
    int offset = weekdayOf(jan1) - 1;  // days of week 1 before Jan 1
    return (jan1.daysTo(d) + offset) / 7 + 1;
}

const QDate kEpoch(1900, 1, 1);  // a Monday

void badPart(sqlite3_context *ctx, const QString &fn, const QString &p)
{
    resultError(ctx, QStringLiteral("'%1' is not a recognized %2 option.").arg(p, fn));
}

// A text of a date's shape whose day, month or year no date has (31 April,
// 1752 for datetime) is out of range (242); any other text is no date (241).
bool outOfRange(const QString &text, int style)
{
    // The expressions are static so that they are built once. They test the shape alone, and the
    // numbers they capture are judged at the end.
    static const QRegularExpression ymd(QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T].*)?$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^\s*(\d{4})(\d{2})(\d{2})(?:\s.*)?$)"));
    static const QRegularExpression dmy(QStringLiteral(R"(^\s*(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})(?:\s.*)?$)"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch r = ymd.match(text);
    if (!r.hasMatch())
        r = compact.match(text);
    if (r.hasMatch()) {
        y = r.captured(1).toInt(), m = r.captured(2).toInt(), d = r.captured(3).toInt();
    } else if (r = dmy.match(text); r.hasMatch()) {
        // These styles put the month first and every other one the day. "04/13/2024" is a real
        // date under 101, but elsewhere it means month 13 and is out of range.
        const bool monthFirst = style == 1 || style == 101 || style == 10 || style == 110;
        y = r.captured(3).toInt();
        m = r.captured(monthFirst ? 1 : 2).toInt();
        d = r.captured(monthFirst ? 2 : 1).toInt();
    } else {
        return false;
    }
    return !QDate(y, m, d).isValid() || y < 1753;
}

} // namespace

namespace functiondetail {

// Chooses between two messages for a date that has already failed to parse. With an empty text
// there is no shape to examine, so the general message is used.
void badDate(sqlite3_context *ctx, const QString &text, int style)
{
    if (!text.isEmpty() && outOfRange(text, style))
        return resultError(ctx, QStringLiteral("The conversion of a varchar data type to a datetime data type resulted in "
                                               "an out-of-range value."));
    resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

} // namespace functiondetail

namespace {

void fnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, FormatSqlDate(QDateTime::currentDateTime()));
}

// Adds n of a part and returns an invalid QDateTime when months or years go too far, which callers
// must report as overflow. Parts finer than a millisecond, ISO weeks and offsets come back
// unchanged, so callers have to handle or refuse them first.
QDateTime addPart(const QDateTime &d, Part p, qint64 n)
{
    // Months and years past ten thousand years leave the range before they
    // could be narrowed to Qt's int.
    const qint64 meses = p == Part::Year ? n * 12 : p == Part::Quarter ? n * 3 : n;
    if ((p == Part::Year || p == Part::Quarter || p == Part::Month) && (meses > 120000 || meses < -120000))
        return QDateTime();
    switch (p) {
    case Part::Year: return d.addYears(int(n));
    case Part::Quarter: return d.addMonths(int(n * 3));
    // Qt shortens the day to fit the target month: 31 January 2024 plus one month is 29 February.
    // Years and quarters are fitted in the same way.
    case Part::Month: return d.addMonths(int(n));
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: return d.addDays(n);
    case Part::Week: return d.addDays(n * 7);
    case Part::Hour: return d.addSecs(n * 3600);
    case Part::Minute: return d.addSecs(n * 60);
    case Part::Second: return d.addSecs(n);
    case Part::Millisecond: return d.addMSecs(n);
    case Part::Microsecond:
    case Part::Nanosecond:
    case Part::IsoWeek:
    case Part::TzOffset:
    case Part::Bad: break;
    }
    return d;
}

// Rounds down for negative a as well, and needs a positive b: -433 by 10000 is -1, not 0. That
// keeps the remainders computed from it between 0 and b - 1.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The part of a value's seconds below its milliseconds, in 100 ns units:
// a datetime2 or time text holds up to seven decimals, the engine's dates
// three.
qint64 belowMs(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return 0;
    // The last four of seven decimals are what a QDateTime cannot hold: ".1234567" is 1234567
    // ticks, of which 4567 remain. The negative codes for no decimals and for too many both become
    // 0.
    const int ticks = SecondTicksOfText(textOf(v));
    return ticks > 0 ? ticks % 10000 : 0;
}

// DATEADD's number is an int: a larger one fails before any date is made.
bool numberFitsInt(sqlite3_context *ctx, double n)
{
    // A NaN fails both comparisons and is reported as overflow. The error is already set when this
    // returns false, so the caller just returns.
    if (n >= -2147483648.0 && n <= 2147483647.0)
        return true;
    resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    return false;
}

// DATEADD of a date, time, smalldatetime or datetime2 (the type the
// rewriter found, a fourth argument): the type's parts, range and form.
void datetimeAddTyped(sqlite3_context *ctx, Part p, sqlite3_value **argv, const QString &typeText)
{
    // "datetime2(3)": the base and the decimals
    const QString full = typeText.trimmed().toLower();
    // Everything before the bracket is the base name, and a type without a bracket is kept whole.
    const QString type = full.section(QLatin1Char('('), 0, 0).trimmed();
    const QString &base = type;
    bool given = false;
    const int declared = full.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).trimmed().toInt(&given);
    // For "datetime2(3)" this is 3. Without a number, or with one outside 0 to 7, it is seven
    // decimals.
    const int digits = given && declared >= 0 && declared <= 7 ? declared : 7;
    const bool date = type == "date", time = type == "time";
    const bool clockPart = p == Part::Hour || p == Part::Minute || p == Part::Second || p == Part::Millisecond
                           || p == Part::Microsecond || p == Part::Nanosecond;
    // Which parts a type takes: a date none of the clock's, a time nothing but those, a
    // smalldatetime nothing below milliseconds. ISO week and offset are refused for all types,
    // which lets the code below leave them out.
    if ((date && clockPart) || (time && !clockPart) || p == Part::IsoWeek || p == Part::TzOffset
        || (type == "smalldatetime" && (p == Part::Microsecond || p == Part::Nanosecond)))
        return resultError(ctx, QStringLiteral("The datepart %1 is not supported by date function dateadd for data type %2.")
                                    .arg(textOf(argv[0]).trimmed().toLower(), type));
    // The date is read before the number is checked, so a call with both wrong reports the date.
    auto d = dateOfValue(argv[2]);
    if (!d)
        return badDate(ctx);
    const double n = std::trunc(sqlite3_value_double(argv[1]));
    if (!numberFitsInt(ctx, n))
        return;
    // time and datetime2 count 100 ns ticks past the engine's milliseconds,
    // and are written with their decimals (seven unless the type says)
    const bool fine = time || base == "datetime2";
    // The ticks under a millisecond travel beside the QDateTime, which would drop them, and are
    // joined to it again when the text is written. Other types start from 0.
    qint64 below = fine ? belowMs(argv[2]) : 0;
    // The cast cannot lose anything, as numberFitsInt has limited n to the int range and the
    // decimals were cut before that.
    const qint64 whole = qint64(n);
    // ticks added by the finer parts (nanoseconds round to 100 ns)
    const qint64 addTicks = p == Part::Microsecond ? whole * 10 : p == Part::Nanosecond ? floorDiv(whole + 50, 100) : 0;
    if (time) {
        // a time goes round the clock
        const qint64 unit = p == Part::Hour ? 36000000000LL : p == Part::Minute ? 600000000LL : p == Part::Second ? 10000000LL
                            : p == Part::Millisecond ? 10000LL : 0;
        const qint64 day = 864000000000LL;
        // Whole days are removed before multiplying: 25 hours becomes 25 % 24 = 1 hour. Without
        // it, the largest int of hours times 36000000000 ticks would overflow 64 bits.
        const qint64 add = (unit ? (whole % (day / unit)) * unit : addTicks % day);
        // The second "+ day" is for negative sums, since % keeps the sign in C++. Taking one hour
        // from 00:30 gives -18000000000 ticks, which becomes 846000000000, or 23:30.
        const qint64 ticks = ((qint64(d->time().msecsSinceStartOfDay()) * 10000 + below + add) % day + day) % day;
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(ticks / 10000));
        // The fraction is taken from the ticks and not from t, which has lost everything under a
        // millisecond. A day is a whole number of seconds, so the remainder is exactly the part
        // below the second.
        return resultText(ctx, t.toString(QStringLiteral("HH:mm:ss")) + FractionText(int(ticks % 10000000), digits));
    }
    QDateTime r;
    if (p == Part::Microsecond || p == Part::Nanosecond) {
        if (fine) {
            const qint64 ticks = below + addTicks;
            // Whole milliseconds move into the date and the rest stays in below. From ".1234567",
            // -500 microseconds gives 4567 - 5000 = -433 ticks: one millisecond is taken off and
            // 9567 ticks remain, so the text ends in ".1229567".
            r = d->addMSecs(floorDiv(ticks, 10000));
            below = ticks - floorDiv(ticks, 10000) * 10000;
        } else {
            // Without ticks to hold them, fractions of a millisecond are dropped toward zero: 1500
            // microseconds add 1 ms and 999 add nothing.
            r = d->addMSecs(qint64(std::trunc(n / (p == Part::Microsecond ? 1e3 : 1e6))));
        }
    } else if (std::fabs(n) < 1e15) {
        // Steps of a millisecond or more do not touch below, so the finer decimals come back
        // unchanged in the text.
        r = addPart(*d, p, qint64(n));
    }
    if (type == "smalldatetime" && r.isValid()) {
        const QTime t = r.time();
        // Rounds to the minute with the turn at 29.999 seconds: 10:15:29.998 becomes 10:15 and
        // 10:15:29.999 becomes 10:16. The carry can reach the next day.
        r = NaiveDateTime(r.date(), QTime(t.hour(), t.minute())).addSecs(t.second() * 1000 + t.msec() >= 29999 ? 60 : 0);
    }
    const bool small = type == "smalldatetime";
    // Comes after the rounding on purpose, as the last half minute of 2079-06-06 is carried to the
    // 7th and must fail. An invalid date from addPart is reported here too.
    if (!r.isValid() || r.date().year() < (small ? 1900 : 1) || r.date().year() > 9999
        || (small && r.date() > QDate(2079, 6, 6)))
        return resultError(ctx, QStringLiteral("Adding a value to a '%1' column caused an overflow.").arg(type));
    if (date)
        return resultText(ctx, r.date().toString(QStringLiteral("yyyy-MM-dd")));
    if (small)
        return resultText(ctx, FormatSqlDate(r));
    // Milliseconds and ticks are joined into seven decimals: 123 * 10000 + 4567 = 1234567.
    // FractionText then cuts them to the declared number.
    resultText(ctx, r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        + FractionText(int(r.time().msec() * 10000 + below), digits));
}

void fnDateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The optional fourth argument is not included, so a NULL type does not make the result NULL.
    // The call then follows the datetime path.
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    Part localPart = Part::Bad;
    const Part p = cachedArg(ctx, 0, localPart, [&] { return partOf(textOf(argv[0])); });
    if (p == Part::Bad)
        return badPart(ctx, "dateadd", textOf(argv[0]));
    if (argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT)
        return datetimeAddTyped(ctx, p, argv, textOf(argv[3]));
    // This path works in datetime, which has nothing finer than milliseconds here. The same two
    // small parts are accepted above when the type is a time or datetime2.
    if (p == Part::Microsecond || p == Part::Nanosecond || p == Part::IsoWeek || p == Part::TzOffset)
        return resultError(ctx, QStringLiteral("The datepart %1 is not supported by date function dateadd for data type "
                                               "datetime.")
                                    .arg(p == Part::Microsecond ? "microsecond" : p == Part::Nanosecond ? "nanosecond"
                                         : p == Part::IsoWeek ? "iso_week" : "tzoffset"));
    auto d = dateOfValue(argv[2]);
    if (!d)
        return badDate(ctx);
    // Ten thousand years hold fewer than 1e15 milliseconds: a larger number
    // overflows whatever the part, and stays clear of the integer range.
    const double n = std::trunc(sqlite3_value_double(argv[1]));
    // Has to come before addPart, whose multiplications assume a number of int size.
    if (!numberFitsInt(ctx, n))
        return;
    const QDateTime r = std::fabs(n) < 1e15 ? addPart(*d, p, qint64(n)) : QDateTime();
    // datetime starts in 1753
    if (!r.isValid() || r.date().year() < 1753 || r.date().year() > 9999)
        return resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    resultText(ctx, FormatSqlDate(r));
}

// DATEDIFF answers an int, DATEDIFF_BIG a bigint.
template <bool Big>
void fnDatediff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    Part localPart = Part::Bad;
    const Part p = cachedArg(ctx, 0, localPart, [&] { return partOf(textOf(argv[0])); });
    const char *fn = Big ? "datediff_big" : "datediff";
    if (p == Part::Bad)
        return badPart(ctx, fn, textOf(argv[0]));
    if (p == Part::IsoWeek || p == Part::TzOffset)
        return resultError(ctx, QStringLiteral("The datepart %1 is not supported by date function %2 for data type datetime.")
                                    .arg(p == Part::IsoWeek ? "iso_week" : "tzoffset", fn));
    auto a = dateOfValue(argv[1]);
    auto b = dateOfValue(argv[2]);
    if (!a || !b)
        return badDate(ctx);
    // The parts below count boundaries crossed and not time elapsed: from 2023-12-31 23:59 to
    // 2024-01-01 00:00 is one year, one month and one day. The result is negative when the second
    // date is earlier.
    const QDate da = a->date(), db = b->date();
    qint64 days = da.daysTo(db);
    auto msOfDay = [](const QDateTime &x) { return qint64(x.time().msecsSinceStartOfDay()); };
    qint64 r = 0;
    switch (p) {
    case Part::Year: r = db.year() - da.year(); break;
    case Part::Quarter:
        // Numbers the quarters in one run, four to a year: November 2023 is 2023 * 4 + 3 = 8095
        // and February 2024 is 8096, a difference of 1.
        r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
        break;
    case Part::Month: r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month()); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = days; break;
    // The epoch is a Monday, so adding 1 makes Sundays the multiples of 7. Saturday 1900-01-06
    // gives 6 / 7 = 0 and the next day 7 / 7 = 1, one week apart. The session's DATEFIRST has no
    // effect here, unlike in weekOf.
    case Part::Week:
        // Sundays crossed, as SQL Server counts week boundaries.
        r = floorDiv(kEpoch.daysTo(db) + 1, 7) - floorDiv(kEpoch.daysTo(da) + 1, 7);
        break;
    case Part::Hour: r = days * 24 + b->time().hour() - a->time().hour(); break;
    case Part::Minute:
        r = days * 1440 + (b->time().hour() * 60 + b->time().minute()) - (a->time().hour() * 60 + a->time().minute());
        break;
    // Each side is cut to whole seconds before subtracting, so 10:00:00.999 to 10:00:01.000 counts
    // as 1 although a millisecond passed.
    case Part::Second: r = days * 86400 + msOfDay(*b) / 1000 - msOfDay(*a) / 1000; break;
    case Part::Millisecond: r = days * 86400000 + msOfDay(*b) - msOfDay(*a); break;
    case Part::Microsecond:
        // The decimals after the milliseconds are cut to whole microseconds on each side: 4567
        // ticks count as 456.
        r = (days * 86400000 + msOfDay(*b) - msOfDay(*a)) * 1000 + belowMs(argv[2]) / 10 - belowMs(argv[1]) / 10;
        break;
    case Part::Nanosecond: {
        // nanoseconds of ten thousand years pass a bigint
        const qint64 ms = days * 86400000 + msOfDay(*b) - msOfDay(*a);
        // Past roughly 292 years the nanoseconds do not fit 64 bits. The largest qint64 then
        // serves as a mark for overflow, whatever the sign, which the tests after the switch turn
        // into the error.
        if (ms > 9223372036854LL || ms < -9223372036854LL)
            r = std::numeric_limits<qint64>::max();
        else
            r = ms * 1000000 + (belowMs(argv[2]) - belowMs(argv[1])) * 100;
        break;
    }
    case Part::IsoWeek:
    case Part::TzOffset:
    case Part::Bad: break;
    }
    if (Big && r != std::numeric_limits<qint64>::max())
        return sqlite3_result_int64(ctx, r);
    // DATEDIFF_BIG arrives here just with the overflow mark. DATEDIFF also fails for any count
    // outside an int, which for seconds means a little over 68 years.
    if (Big || r > 2147483647LL || r < -2147483648LL)
        return resultError(ctx, QStringLiteral("The datediff function resulted in an overflow. The number of dateparts "
                                               "separating two date/time instances is too large. Try to use datediff "
                                               "with a less precise datepart."));
    sqlite3_result_int64(ctx, r);
}

// Gives no value for Bad alone. Callers refuse that part first and may therefore dereference the
// result without a test.
std::optional<qint64> partValue(const QDateTime &d, Part p)
{
    const QDate x = d.date();
    switch (p) {
    case Part::Year: return x.year();
    case Part::Quarter: return (x.month() - 1) / 3 + 1;
    case Part::Month: return x.month();
    case Part::DayOfYear: return x.dayOfYear();
    case Part::Day: return x.day();
    case Part::Week: return weekOf(x);
    case Part::Weekday: return weekdayOf(x);
    case Part::Hour: return d.time().hour();
    case Part::Minute: return d.time().minute();
    case Part::Second: return d.time().second();
    case Part::Millisecond: return d.time().msec();
    // Built from the milliseconds only, so .123 gives 123000. fnDatepart adds the finer decimals,
    // which it reads from the text.
    case Part::Microsecond: return d.time().msec() * 1000LL;
    case Part::Nanosecond: return d.time().msec() * 1000000LL;
    // The ISO number can belong to the neighbouring year: 1 January 2021 is in week 53.
    case Part::IsoWeek: return x.weekNumber();
    // A QDateTime from dateOfValue no longer has the text's offset, so 0 stands for a value
    // without one.
    case Part::TzOffset: return 0;
    case Part::Bad: break;
    }
    return std::nullopt;
}

void fnDatepart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    Part localPart = Part::Bad;
    const Part p = cachedArg(ctx, 0, localPart, [&] { return partOf(textOf(argv[0])); });
    if (p == Part::Bad)
        return badPart(ctx, "datepart", textOf(argv[0]));
    // The offset is read from the text itself because parsing the date removes it: a text ending
    // in "+05:30" gives 330. One without an offset goes on and gets 0, provided it can be read as
    // a date.
    if (p == Part::TzOffset && sqlite3_value_type(argv[1]) == SQLITE_TEXT)
        if (const auto z = ZoneOffsetMinutes(textOf(argv[1])))
            return sqlite3_result_int64(ctx, *z);
    auto d = dateOfValue(argv[1]);
    if (!d)
        return badDate(ctx);
    // the decimals past the milliseconds, which a datetime2 text holds
    const qint64 below = p == Part::Microsecond ? belowMs(argv[1]) / 10 : p == Part::Nanosecond ? belowMs(argv[1]) * 100 : 0;
    // Adds what the QDateTime lost. For ".1234567", nanoseconds are 123000000 + 4567 * 100 =
    // 123456700 and microseconds 123000 + 456 = 123456.
    sqlite3_result_int64(ctx, *partValue(*d, p) + below);
}

// DATENAME in the login's language (Spanish): months and weekdays by
// name, every other part as DATEPART's number.
void fnDatename(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    Part localPart = Part::Bad;
    const Part p = cachedArg(ctx, 0, localPart, [&] { return partOf(textOf(argv[0])); });
    if (p == Part::Bad)
        return badPart(ctx, "datename", textOf(argv[0]));
    auto d = dateOfValue(argv[1]);
    if (!d)
        return badDate(ctx);
    static const char *const months[2][12] = {
        {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
         "Noviembre", "Diciembre"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"}};
    // Monday comes first to match Qt's dayOfWeek, which runs from 1 for Monday to 7 for Sunday.
    // DATEFIRST changes a weekday's number but not its name, so it is not used here.
    static const char *const days[2][7] = {
        {"Lunes", "Martes", "Mi\u00e9rcoles", "Jueves", "Viernes", "S\u00e1bado", "Domingo"},
        {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}};
    // Selects the row in both tables, so their languages must stay in the same order, Spanish and
    // then English.
    const int lang = CurrentDateSession().english ? 1 : 0;
    if (p == Part::Month)
        return resultText(ctx, QString::fromUtf8(months[lang][d->date().month() - 1]));
    if (p == Part::Weekday)
        return resultText(ctx, QString::fromUtf8(days[lang][d->date().dayOfWeek() - 1]));
    if (p == Part::TzOffset) {
        const auto z = sqlite3_value_type(argv[1]) == SQLITE_TEXT ? ZoneOffsetMinutes(textOf(argv[1])) : std::nullopt;
        // A value with no offset in its text, or one that is no text, is named "+00:00".
        return resultText(ctx, ZoneOffsetText(z.value_or(0)));
    }
    resultText(ctx, QString::number(*partValue(*d, p)));
}

// The part is fixed when the template is instantiated, so there is no name to parse and no unknown
// part to refuse.
template <Part P>
void fnPartOf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    auto d = dateOfValue(argv[0]);
    if (!d)
        return badDate(ctx);
    sqlite3_result_int64(ctx, *partValue(*d, P));
}

} // namespace

namespace functiondetail {

// DATEADD is registered for both argument counts, and fnDateadd tells them apart by argc. GETDATE
// passes false because its result changes with the clock. The two DATEDIFF names share one
// template and differ in the range they can return.
void registerDatePartFunctions(sqlite3 *db)
{
    registerFn(db, "GETDATE", 0, fnGetdate, false);
    registerFn(db, "DATEADD", 3, fnDateadd);
    registerFn(db, "DATEADD", 4, fnDateadd);
    registerFn(db, "DATEDIFF", 3, fnDatediff<false>);
    registerFn(db, "DATEDIFF_BIG", 3, fnDatediff<true>);
    registerFn(db, "DATEPART", 2, fnDatepart);
    registerFn(db, "YEAR", 1, fnPartOf<Part::Year>);
    registerFn(db, "MONTH", 1, fnPartOf<Part::Month>);
    registerFn(db, "DAY", 1, fnPartOf<Part::Day>);
    registerFn(db, "DATENAME", 2, fnDatename);
}

} // namespace functiondetail

} // namespace ado
