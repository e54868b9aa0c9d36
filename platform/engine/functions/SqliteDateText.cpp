/*
 * Turns date text into QDateTime values and back, for CONVERT's numbered styles and for the
 * storage form. Reading goes through ParseDateStyle, which picks a field order from the style,
 * hands the text to ReadSqlServerDate and builds the result in UTC, so no local clock change can
 * shift it. Writing goes through FormatDateStyle, which falls back to FormatSqlDate and its 1/300
 * s rounding for a style it does not list. ProgramDateTime is the step from such a UTC value to
 * local time.
 */
#include "platform/engine/functions/SqliteFunctions.h"

#include "platform/engine/rewrite/rules/Dates.h"

// Dates read from and written as text: the forms CONVERT's styles give and
// take, and the storage form in datetime's steps.
namespace ado {

namespace {

const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QDateTime NaiveDateTime(const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); }

QDateTime ProgramDateTime(const QDateTime &naive)
{
    // The clock reading stays and the zone changes: 10:00 UTC becomes 10:00 local. When Qt reports
    // that local time invalid, as it can for an hour skipped by daylight saving, the UTC value is
    // returned instead.
    const QDateTime local(naive.date(), naive.time());
    return local.isValid() ? local : naive;
}

std::optional<QDateTime> ParseSqlDate(QStringView text)
{
    return ParseDateStyle(text, 0);
}

std::optional<QDateTime> ParseDateStyle(QStringView text, int style)
{
    // style 0 reads as the session's SET DATEFORMAT does, the others in their own order
    DateOrder order = style == 0 ? DateOrder::Session : DateOrder::DayMonthYear;
    // These four put the month first; a style not tested here, such as 103 or 120, keeps
    // DayMonthYear.
    if (style == 1 || style == 101 || style == 10 || style == 110)
        order = DateOrder::MonthDayYear;
    else if (style == 12 || style == 112)
        order = DateOrder::CompactOnly;
    const QByteArray u = text.toUtf8();
    const auto d = ReadSqlServerDate(u.constData(), u.size(), order);
    if (!d)
        return std::nullopt;
    return NaiveDateTime(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, d->second, d->msec));
}

QDateTime RoundToDatetime(const QDateTime &dt)
{
    // datetime counts 1/300 s: a millisecond value rounds to .000, .003 or .007
    const int ms = dt.time().msec();
    // For 5 ms, (15 + 5) / 10 gives 2 ticks and (20 + 1) / 3 gives 7. For 999 ms, 300 ticks give
    // 1000, which carries into the next second.
    const int ticks = (ms * 3 + 5) / 10;
    const int rounded = (ticks * 10 + 1) / 3;
    if (rounded == ms)
        return dt;
    const QDateTime r = dt.addMSecs(rounded - ms);
    // At the last second of year 9999 that carry would leave datetime's range, so the value stays
    // at .997.
    return r.date().year() > 9999 ? dt.addMSecs(997 - ms) : r;
}

QString FormatSqlDate(const QDateTime &dt)
{
    const QDateTime r = RoundToDatetime(dt);
    // Tested after rounding, so 1 ms, which rounds to 0, is written without a fraction.
    if (r.time().msec() != 0)
        return r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Needs a valid date, since month() is 1 to 12 only then.
QString monthName(const QDate &d) { return QLatin1String(kMonths[d.month() - 1]); }

// "h:mi[:ss:mmm]AM" with the hour blank-padded to two places (styles 0, 9, 22).
QString clock12(const QTime &t, bool seconds, bool millis, const char *sep)
{
    const int hour = t.hour() % 12;
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05AM", 09:05 gives " 9:05AM".
    QString h = QString::number(hour == 0 ? 12 : hour).rightJustified(2, QLatin1Char(' ')) + t.toString(QStringLiteral(":mm"));
    if (seconds)
        h += t.toString(QStringLiteral(":ss"));
    if (millis)
        h += QLatin1Char(':') + t.toString(QStringLiteral("zzz"));
    return h + QLatin1String(sep) + (t.hour() < 12 ? "AM" : "PM");
}

} // namespace

// The listed styles write the milliseconds as dt holds them; the default branch alone rounds.
// Month names come from kMonths, so they stay English whatever the locale.
QString FormatDateStyle(const QDateTime &dt, int style)
{
    auto f = [&](const char *fmt) { return dt.toString(QString::fromLatin1(fmt)); };
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString day = QString::number(d.day()).rightJustified(2, QLatin1Char(' '));
    switch (style) {
    case 0:
    case 100: return QStringLiteral("%1 %2 %3 %4").arg(monthName(d), day).arg(d.year()).arg(clock12(t, false, false, ""));
    case 9:
    case 109: return QStringLiteral("%1 %2 %3 %4").arg(monthName(d), day).arg(d.year()).arg(clock12(t, true, true, ""));
    case 1: return f("MM/dd/yy");
    case 101: return f("MM/dd/yyyy");
    case 2: return f("yy.MM.dd");
    case 102: return f("yyyy.MM.dd");
    case 3: return f("dd/MM/yy");
    case 103: return f("dd/MM/yyyy");
    case 4: return f("dd.MM.yy");
    case 104: return f("dd.MM.yyyy");
    case 5: return f("dd-MM-yy");
    case 105: return f("dd-MM-yyyy");
    case 6: return f("dd ") + monthName(d) + f(" yy");
    case 106: return f("dd ") + monthName(d) + f(" yyyy");
    case 7: return monthName(d) + f(" dd, yy");
    case 107: return monthName(d) + f(" dd, yyyy");
    case 8:
    case 24:
    case 108: return f("HH:mm:ss");
    case 10: return f("MM-dd-yy");
    case 110: return f("MM-dd-yyyy");
    case 11: return f("yy/MM/dd");
    case 111: return f("yyyy/MM/dd");
    case 12: return f("yyMMdd");
    case 112: return f("yyyyMMdd");
    case 13:
    case 113: return f("dd ") + monthName(d) + f(" yyyy HH:mm:ss:zzz");
    case 14:
    case 114: return f("HH:mm:ss:zzz");
    case 22: return f("MM/dd/yy ") + clock12(t, true, false, " ");
    case 23: return f("yyyy-MM-dd");
    case 20:
    case 120: return f("yyyy-MM-dd HH:mm:ss");
    case 21:
    case 25:
    case 121: return f("yyyy-MM-dd HH:mm:ss.zzz");
    // ISO 8601: no fraction when the milliseconds are zero; 127's Z marks a
    // value with a time zone (a datetimeoffset, taken to UTC by the caller),
    // which a datetime is not
    case 126:
    case 127: return f(t.msec() ? "yyyy-MM-ddTHH:mm:ss.zzz" : "yyyy-MM-ddTHH:mm:ss");
    default: return FormatSqlDate(dt);
    }
}

} // namespace ado
