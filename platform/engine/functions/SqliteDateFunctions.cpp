/*
 * Gives a SQLite connection date functions in the manner of SQL Server's, and offers helpers that
 * read and write zone offsets and second fractions in text. RegisterDateFunctions binds names and
 * argument counts to callbacks, which SQLite then runs for the calls in a query. A typical
 * callback tests for NULL, reads its arguments as whole numbers or dates, checks their ranges and
 * sets one result: text, an integer, NULL or an error. Dates travel as QDateTime from dateArg to
 * the formatting step. Week starts and the language come from the current date session, asked for
 * during the call.
 */
#include "platform/engine/functions/SqliteDateFunctions.h"

#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/rewrite/rules/DateSession.h"
#include "platform/engine/rewrite/rules/ZoneOffset.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <sqlite3.h>

namespace ado {

namespace {

// The length comes from SQLite's byte count, so a NUL inside the text does not cut it short. A
// number is turned into its digits by sqlite3_value_text, which fnIsdate relies on.
QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void returnText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array dies when this function
    // returns, so a static marking would leave the result pointing at freed memory.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void returnError(sqlite3_context *ctx, const QString &msg)
{
    const QByteArray u = msg.toUtf8();
    // sqlite3_result_error copies the message itself, so no lifetime flag is needed here. It also
    // makes the running statement fail, so callers return straight after it.
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// Must run before intArgs, because sqlite3_value_double reads a NULL as 0 and the missing part
// would then pass for a real zero. The count may be smaller than the call's own, which leaves out
// a trailing precision argument.
bool dateAnyNull(int argc, sqlite3_value **argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return true;
    return false;
}

void cannotConstruct(sqlite3_context *ctx, const char *type)
{
    returnError(ctx, QStringLiteral("Cannot construct data type %1, some of the arguments have values which are not valid.")
                         .arg(QLatin1String(type)));
}

void badDate(sqlite3_context *ctx)
{
    returnError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

// A date argument: a number counts days from 1900-01-01, a text is read as
// the login reads it (an offset, finer decimals dropped).
std::optional<QDateTime> dateArg(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        // Floor, not truncation, keeps the remainder between 0 and 1 for days before 1900. For
        // -0.25 the whole part is -1 and the remainder 0.75, which gives 1899-12-31 18:00.
        const double whole = std::floor(d);
        // The remainder is rounded to the nearest millisecond. If it rounds up to a full 86400000,
        // addMSecs carries into the next day.
        return NaiveDateTime(QDate(1900, 1, 1), QTime(0, 0))
            .addDays(qint64(whole))
            .addMSecs(qint64(std::llround((d - whole) * 86400000.0)));
    }
    if (t != SQLITE_TEXT)
        return std::nullopt;
    const QString s = argText(v);
    // The text is tried as it stands first. The zone offset is taken off just when that fails, so
    // a plain date never goes through the second reading.
    if (auto d = ParseSqlDate(s))
        return d;
    return ParseSqlDate(WithoutZoneOffset(s));
}

// Reads n arguments as whole numbers, cutting decimals toward zero: 3.9 becomes 3 and -3.9 becomes
// -3. Text that is no number reads as 0, so it is the caller's range check that has to refuse it.
bool intArgs(sqlite3_value **argv, int n, qint64 *out)
{
    for (int k = 0; k < n; ++k) {
        const double d = sqlite3_value_double(argv[k]);
        // Written as a negated comparison so that a NaN fails too. The bound also keeps the cast
        // to qint64 within range, since casting a larger double is undefined.
        if (!(std::fabs(d) < 1e15))
            return false;
        out[k] = qint64(std::trunc(d));
    }
    return true;
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A count of 0 gives 1, so with precision 0 the one fraction that passes the callers' "less than
// tenTo" test is 0. Precision stops at 7, so the result stays at or below 10000000.
qint64 tenTo(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// A time with fractions/10^precision of a second, written with that many
// decimals as SQL Server writes a datetime2 or time of that precision.
QString clockText(const QTime &t, qint64 fractions, int precision)
{
    QString text = t.toString(QStringLiteral("HH:mm:ss"));
    // The fraction is padded on the left because it counts units of the last decimal: 5 at
    // precision 3 is ".005", not ".5". Callers have already checked that it has no more digits
    // than the precision.
    if (precision > 0)
        text += QLatin1Char('.') + QString::number(fractions).rightJustified(precision, QLatin1Char('0'));
    return text;
}

bool validTime(qint64 h, qint64 mi, qint64 s) { return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60; }

// DATEFROMPARTS(year, month, day)
void fnDateFromParts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (dateAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 p[3];
    // The calendar check knows month lengths and leap years, so 2024-02-29 passes and 2023-02-29
    // is refused. It runs after intArgs because p is not completely filled when that fails.
    if (!intArgs(argv, 3, p) || p[0] < 1 || p[0] > 9999 || !QDate::isValid(int(p[0]), int(p[1]), int(p[2])))
        return cannotConstruct(ctx, "date");
    returnText(ctx, dateText(QDate(int(p[0]), int(p[1]), int(p[2]))));
}

// DATETIMEFROMPARTS(year, month, day, hour, minute, seconds, milliseconds)
void fnDatetimeFromParts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (dateAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 p[7];
    if (!intArgs(argv, 7, p) || p[0] < 1753 || p[0] > 9999 || !QDate::isValid(int(p[0]), int(p[1]), int(p[2]))
        || !validTime(p[3], p[4], p[5]) || p[6] < 0 || p[6] > 999)
        return cannotConstruct(ctx, "datetime");
    // The milliseconds pass through RoundToDatetime before they are written, so the text may
    // differ from the parts given in its last decimals.
    const QDateTime r = RoundToDatetime(NaiveDateTime(QDate(int(p[0]), int(p[1]), int(p[2])),
                                                      QTime(int(p[3]), int(p[4]), int(p[5]), int(p[6]))));
    // Rounding up in the last moments of 31 December 9999 can carry into the next year. The first
    // year check saw the unrounded parts, so the result is tested again.
    if (r.date().year() > 9999)
        return cannotConstruct(ctx, "datetime");
    returnText(ctx, FormatSqlDate(r));
}

// The precision argument of DATETIME2FROMPARTS and TIMEFROMPARTS: a
// constant from 0 to 7.
bool precisionArg(sqlite3_context *ctx, sqlite3_value *v, int *out)
{
    const int t = sqlite3_value_type(v);
    const qint64 p = sqlite3_value_int64(v);
    // A NULL precision is an error and not a NULL result, because its type is not SQLITE_INTEGER.
    // A text such as "3" or a float such as 3.0 is refused for the same reason.
    if (t != SQLITE_INTEGER || p < 0 || p > 7) {
        returnError(ctx, QStringLiteral("Scale argument is not valid. Valid expressions for data type datetime2 scale "
                                        "argument are integer constants and integer constant expressions."));
        return false;
    }
    *out = int(p);
    return true;
}

// DATETIME2FROMPARTS(year, month, day, hour, minute, seconds, fractions, precision)
void fnDatetime2FromParts(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int precision = 0;
    // The precision is judged before the NULL test, so a wrong one fails the call even when a date
    // part is NULL. precisionArg has already set the error, so there is nothing to add on return.
    if (!precisionArg(ctx, argv[7], &precision))
        return;
    // Looks at the seven parts alone, as argv[7] has been dealt with above.
    if (dateAnyNull(7, argv))
        return sqlite3_result_null(ctx);
    qint64 p[7];
    // The fraction's limit follows the precision: at 3 it runs from 0 to 999, so 1000 is refused
    // instead of carrying into the seconds.
    if (!intArgs(argv, 7, p) || p[0] < 1 || p[0] > 9999 || !QDate::isValid(int(p[0]), int(p[1]), int(p[2]))
        || !validTime(p[3], p[4], p[5]) || p[6] < 0 || p[6] >= tenTo(precision))
        return cannotConstruct(ctx, "datetime2");
    // The fraction goes from the argument into the text without passing through QTime, which holds
    // milliseconds and would lose decimals four to seven.
    returnText(ctx, dateText(QDate(int(p[0]), int(p[1]), int(p[2]))) + QLatin1Char(' ')
                        + clockText(QTime(int(p[3]), int(p[4]), int(p[5])), p[6], precision));
}

// SMALLDATETIMEFROMPARTS(year, month, day, hour, minute)
void fnSmalldatetimeFromParts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (dateAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 p[5];
    if (!intArgs(argv, 5, p) || !QDate::isValid(int(p[0]), int(p[1]), int(p[2])) || !validTime(p[3], p[4], 0))
        return cannotConstruct(ctx, "smalldatetime");
    const QDate d{int(p[0]), int(p[1]), int(p[2])};
    // The type's range is narrower than the calendar's, so a real date can still fail here. Both
    // end days are allowed, at any minute of the day.
    if (d < QDate(1900, 1, 1) || d > QDate(2079, 6, 6))
        return cannotConstruct(ctx, "smalldatetime");
    returnText(ctx, FormatSqlDate(NaiveDateTime(d, QTime(int(p[3]), int(p[4])))));
}

// TIMEFROMPARTS(hour, minute, seconds, fractions, precision)
void fnTimeFromParts(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int precision = 0;
    if (!precisionArg(ctx, argv[4], &precision))
        return;
    // As in fnDatetime2FromParts, the precision in argv[4] comes first and the NULL test covers
    // the four parts before it.
    if (dateAnyNull(4, argv))
        return sqlite3_result_null(ctx);
    qint64 p[4];
    if (!intArgs(argv, 4, p) || !validTime(p[0], p[1], p[2]) || p[3] < 0 || p[3] >= tenTo(precision))
        return cannotConstruct(ctx, "time");
    returnText(ctx, clockText(QTime(int(p[0]), int(p[1]), int(p[2])), p[3], precision));
}

// EOMONTH(start_date [, month_to_add])
void fnEomonth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (dateAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const auto d = dateArg(argv[0]);
    if (!d)
        return badDate(ctx);
    qint64 months = 0;
    // A month count that intArgs refuses is replaced by one far beyond the calendar. The range
    // test below then reports the overflow, whichever sign the number had.
    if (argc > 1 && !intArgs(argv + 1, 1, &months))
        months = 1LL << 40;
    // Months are counted as one running number from year 0. For 2024-01-31 plus 1 it is 2024 * 12
    // + 0 + 1 = 24289, which splits back into year 2024 and remainder 1, February. The day plays
    // no part, so no short month can distort the sum.
    const qint64 index = qint64(d->date().year()) * 12 + (d->date().month() - 1) + months;
    // 12 is January of year 1 and 119999 is December of 9999. Refusing smaller values also keeps
    // the remainder below from being negative.
    if (index < 12 || index >= 10000 * 12)
        return returnError(ctx, QStringLiteral("Adding a value to a 'date' column caused an overflow."));
    const QDate first(int(index / 12), int(index % 12) + 1, 1);
    returnText(ctx, dateText(first.addDays(first.daysInMonth() - 1)));
}

// ISDATE(expression): 1 for a text that converts to a datetime under the
// login's order (1753 to 9999, at most three decimals of a second).
void fnIsdate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    // an integer is read as its digits (20240131), as SQL Server converts it to text
    if (t != SQLITE_TEXT && t != SQLITE_INTEGER)
        return sqlite3_result_int(ctx, 0);
    const QString s = argText(argv[0]);
    // Unlike dateArg, there is no second reading without the zone offset. A text that needs that
    // reading is answered with 0, although other functions here accept it.
    const auto d = HasFinerThanMilliseconds(s) ? std::nullopt : ParseSqlDate(s);
    sqlite3_result_int(ctx, d && d->date().year() >= 1753 ? 1 : 0);
}

void fnGetutcdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime u = QDateTime::currentDateTimeUtc();
    returnText(ctx, FormatSqlDate(NaiveDateTime(u.date(), u.time())));
}

// datetime2(7): the clock's milliseconds and four zeros
QString datetime2Text(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1String("0000");
}

void fnSysdatetime(sqlite3_context *ctx, int, sqlite3_value **)
{
    returnText(ctx, datetime2Text(QDateTime::currentDateTime()));
}

void fnSysutcdatetime(sqlite3_context *ctx, int, sqlite3_value **)
{
    returnText(ctx, datetime2Text(QDateTime::currentDateTimeUtc()));
}

// The order matters: fnDateBucket uses the enumerator's number as an index into unitMs. A unit
// added or moved here has to be matched there.
enum class Unit { Year, Quarter, Month, DayOfYear, Day, Week, IsoWeek, Hour, Minute, Second, Millisecond, Bad };

// Some short names are easy to mix up: "m" is month while "mi" and "n" are minute, and "y" is day
// of year, not year. Case and outer spaces do not count.
Unit unitOf(const QString &name)
{
    const QString p = name.trimmed().toLower();
    if (p == "year" || p == "yy" || p == "yyyy") return Unit::Year;
    if (p == "quarter" || p == "qq" || p == "q") return Unit::Quarter;
    if (p == "month" || p == "mm" || p == "m") return Unit::Month;
    if (p == "dayofyear" || p == "dy" || p == "y") return Unit::DayOfYear;
    if (p == "day" || p == "dd" || p == "d") return Unit::Day;
    if (p == "week" || p == "wk" || p == "ww") return Unit::Week;
    if (p == "iso_week" || p == "isowk" || p == "isoww") return Unit::IsoWeek;
    if (p == "hour" || p == "hh") return Unit::Hour;
    if (p == "minute" || p == "mi" || p == "n") return Unit::Minute;
    if (p == "second" || p == "ss" || p == "s") return Unit::Second;
    if (p == "millisecond" || p == "ms") return Unit::Millisecond;
    return Unit::Bad;
}

// The value's own form: a date stays a date, any other keeps the storage form.
void returnLike(sqlite3_context *ctx, sqlite3_value *source, const QDateTime &r)
{
    const QString s = argText(source).trimmed();
    // A date alone is recognised by its ten characters with a hyphen after the year, as in
    // "2024-01-31". The size is tested first so that at(4) is within the text.
    const bool dateOnly = sqlite3_value_type(source) == SQLITE_TEXT && s.size() == 10 && s.at(4) == QLatin1Char('-');
    returnText(ctx, dateOnly ? dateText(r.date()) : FormatSqlDate(r));
}

// DATETRUNC(datepart, date): the start of the part that holds the date.
// Weeks start on the session's DATEFIRST day, ISO weeks on Monday.
void fnDatetrunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Just the date is tested for NULL. A NULL datepart matches no unit name and ends in the error
    // below.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(argText(argv[0]));
    if (u == Unit::Bad)
        return returnError(ctx, QStringLiteral("'%1' is not a recognized datetrunc option.").arg(argText(argv[0])));
    const auto d = dateArg(argv[1]);
    if (!d)
        return badDate(ctx);
    const QDate x = d->date();
    const QTime t = d->time();
    QDateTime r;
    switch (u) {
    case Unit::Year: r = NaiveDateTime(QDate(x.year(), 1, 1), QTime(0, 0)); break;
    // Integer division drops the position within the quarter: for August, (8 - 1) / 3 * 3 + 1 is
    // 7, so the quarter starts in July.
    case Unit::Quarter: r = NaiveDateTime(QDate(x.year(), (x.month() - 1) / 3 * 3 + 1, 1), QTime(0, 0)); break;
    case Unit::Month: r = NaiveDateTime(QDate(x.year(), x.month(), 1), QTime(0, 0)); break;
    case Unit::DayOfYear:
    case Unit::Day: r = NaiveDateTime(x, QTime(0, 0)); break;
    case Unit::Week:
        // The weekday number starts at 1 on the session's first day, so day 1 stays where it is
        // and day 4 goes back three days.
        r = NaiveDateTime(x.addDays(1 - WeekdayUnder(x.dayOfWeek(), CurrentDateSession().dateFirst)), QTime(0, 0));
        break;
    case Unit::IsoWeek: r = NaiveDateTime(x.addDays(1 - x.dayOfWeek()), QTime(0, 0)); break;
    case Unit::Hour: r = NaiveDateTime(x, QTime(t.hour(), 0)); break;
    case Unit::Minute: r = NaiveDateTime(x, QTime(t.hour(), t.minute())); break;
    case Unit::Second: r = NaiveDateTime(x, QTime(t.hour(), t.minute(), t.second())); break;
    // QDateTime holds nothing finer than milliseconds, so there is nothing left to cut.
    case Unit::Millisecond: r = *d; break;
    case Unit::Bad: break;
    }
    returnLike(ctx, argv[1], r);
}

// Division that rounds down for negative numbers as well, for a positive b. With b = 12, -1 and
// -12 both give -1, where plain division turns -1 into 0 and would put dates just before the
// origin in the bucket after it.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// DATE_BUCKET(datepart, number, date [, origin]): the start of the bucket of
// `number` parts, counted from the origin (1900-01-01 00:00), that holds the date.
void fnDateBucket(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (dateAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const Unit u = unitOf(argText(argv[0]));
    // Day of year and ISO week are turned away here and must stay so, since their width in unitMs
    // is 0 and would be divided by.
    if (u == Unit::Bad || u == Unit::DayOfYear || u == Unit::IsoWeek)
        return returnError(ctx, QStringLiteral("'%1' is not a recognized date_bucket option.").arg(argText(argv[0])));
    qint64 n = 0;
    if (!intArgs(argv + 1, 1, &n) || n <= 0)
        return returnError(ctx, QStringLiteral("Invalid bucket width value passed to date_bucket function. Only positive "
                                               "values are allowed."));
    const auto d = dateArg(argv[2]);
    const auto origin = argc > 3 ? dateArg(argv[3]) : std::optional<QDateTime>(NaiveDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    if (!d || !origin)
        return badDate(ctx);
    QDateTime r;
    if (u == Unit::Year || u == Unit::Quarter || u == Unit::Month) {
        const qint64 per = u == Unit::Year ? 12 : u == Unit::Quarter ? 3 : 1;
        const qint64 width = n * per;
        // Counts calendar months and ignores the days, so the bucket found from it can start after
        // the date. The check after addMonths corrects that.
        const qint64 months = (d->date().year() - origin->date().year()) * 12LL + d->date().month() - origin->date().month();
        qint64 k = floorDiv(months, width);
        r = origin->addMonths(int(k * width));
        // With an origin on 15 January and one-month buckets, 10 March is two months on, but 15
        // March lies after it, so the bucket starts on 15 February. The start is counted from the
        // origin again because addMonths shortens the day in short months, and stepping back from
        // a shortened date would keep the wrong day.
        if (r > *d)
            r = origin->addMonths(int(--k * width));
    } else {
        static const qint64 unitMs[] = {0, 0, 0, 0, 86400000LL, 7 * 86400000LL, 0, 3600000LL, 60000LL, 1000LL, 1LL};
        const qint64 width = n * unitMs[int(u)];
        const qint64 since = origin->msecsTo(*d);
        // With 15-minute buckets, a date five minutes before the origin gives -300000 / 900000,
        // rounded down to -1, so its bucket starts 15 minutes before the origin.
        r = origin->addMSecs(floorDiv(since, width) * width);
    }
    returnLike(ctx, argv[2], r);
}

// @@DATEFIRST and @@LANGUAGE
void fnDatefirst(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, CurrentDateSession().dateFirst); }

void fnLanguage(sqlite3_context *ctx, int, sqlite3_value **) { returnText(ctx, CurrentDateSession().language); }

// SQLITE_DETERMINISTIC allows SQLite to compute a call with constant arguments once for a
// statement. A function that reads the clock has to pass false.
void registerDateFn(sqlite3 *db, const char *name, int argc, void (*fn)(sqlite3_context *, int, sqlite3_value **),
                bool deterministic = true)
{
    sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0), nullptr, fn,
                               nullptr, nullptr, nullptr);
}

} // namespace

std::optional<int> ZoneOffsetMinutes(const QString &text)
{
    const QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('Z')) || t.endsWith(QLatin1Char('z')))
        return 0;
    const qsizetype n = t.size();
    // Checks the shape from the end: sign, two digits, colon, two digits. At least one character
    // must come before the sign, so a bare "+05:30" of six characters has no offset.
    if (n < 7 || t.at(n - 3) != QLatin1Char(':') || (t.at(n - 6) != QLatin1Char('+') && t.at(n - 6) != QLatin1Char('-')))
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = t.mid(n - 5, 2).toInt(&okH), m = t.mid(n - 2, 2).toInt(&okM);
    if (!okH || !okM || h > 14 || m > 59)
        return std::nullopt;
    const int minutes = h * 60 + m;
    // The sign covers hours and minutes together: "-05:30" is -(5 * 60 + 30) = -330.
    return t.at(n - 6) == QLatin1Char('-') ? -minutes : minutes;
}

QString ZoneOffsetText(int minutes)
{
    // The digits are taken from the absolute value, since / and % on -330 would give each number
    // its own minus. Here it becomes "-05:30".
    const int a = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

bool HasFinerThanMilliseconds(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // The search starts at the first colon so that the dots of a date such as "31.01.2024" are not
    // taken for decimals. Digits are counted as written, so ".1230" has four and counts as finer.
    for (qsizetype k = colon; k < text.size(); ++k) {
        if (text.at(k) != QLatin1Char('.'))
            continue;
        qsizetype e = k + 1;
        while (e < text.size() && text.at(e).isDigit())
            ++e;
        if (e - k - 1 > 3)
            return true;
        k = e - 1;
    }
    return false;
}

int SecondTicksOfText(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    for (qsizetype k = colon; k < text.size(); ++k) {
        if (text.at(k) != QLatin1Char('.'))
            continue;
        qsizetype e = k + 1;
        int ticks = 0, digits = 0;
        while (e < text.size() && text.at(e).isDigit()) {
            // Stopping at the eighth digit also keeps ticks at or below 9999999, well inside an
            // int.
            if (++digits > 7)
                return -2;
            ticks = ticks * 10 + text.at(e).digitValue();
            ++e;
        }
        // Missing digits are filled with zeros to reach 100 ns units: ".12" is read as 12 and
        // multiplied five times to 1200000. A dot with no digit after it gives 0, not -1.
        for (; digits < 7; ++digits)
            ticks *= 10;
        return ticks;
    }
    return -1;
}

QString FractionText(int ticks, int digits)
{
    if (digits <= 0)
        return QString();
    // The step is the number of ticks in the last decimal kept. For three digits it is 10000, so
    // 1234567 becomes 123 and the rest is cut, not rounded.
    int step = 1;
    for (int k = digits; k < 7; ++k)
        step *= 10;
    return QLatin1Char('.') + QString::number(ticks / step).rightJustified(digits, QLatin1Char('0'));
}

// SQLite chooses a callback by name and argument count and refuses other counts itself, so the
// callbacks index argv without checking it. Functions with an optional last argument are therefore
// registered once for each count.
void RegisterDateFunctions(sqlite3 *db)
{
    registerDateFn(db, "DATEFROMPARTS", 3, fnDateFromParts);
    registerDateFn(db, "DATETIMEFROMPARTS", 7, fnDatetimeFromParts);
    registerDateFn(db, "DATETIME2FROMPARTS", 8, fnDatetime2FromParts);
    registerDateFn(db, "SMALLDATETIMEFROMPARTS", 5, fnSmalldatetimeFromParts);
    registerDateFn(db, "TIMEFROMPARTS", 5, fnTimeFromParts);
    registerDateFn(db, "EOMONTH", 1, fnEomonth);
    registerDateFn(db, "EOMONTH", 2, fnEomonth);
    registerDateFn(db, "ISDATE", 1, fnIsdate);
    registerDateFn(db, "GETUTCDATE", 0, fnGetutcdate, false);
    registerDateFn(db, "SYSDATETIME", 0, fnSysdatetime, false);
    registerDateFn(db, "SYSUTCDATETIME", 0, fnSysutcdatetime, false);
    registerDateFn(db, "DATETRUNC", 2, fnDatetrunc);
    registerDateFn(db, "DATE_BUCKET", 3, fnDateBucket);
    registerDateFn(db, "DATE_BUCKET", 4, fnDateBucket);
    registerDateFn(db, "QV_DATEFIRST", 0, fnDatefirst, false);
    registerDateFn(db, "QV_LANGUAGE", 0, fnLanguage, false);
}

} // namespace ado
