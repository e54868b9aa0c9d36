/*
 * Converts variants between the runtime's types and reads and writes dates as text and as day
 * numbers. kindOf sorts a variant into a Kind, and most conversions then go through decOf, which
 * gives an exact decimal, so that rounding works on decimal digits rather than on binary
 * fractions. Dates travel through ToOADate and FromOADate, and text is read under the current
 * regional settings. Values that cannot be converted raise ErrorVB, while the Is... tests answer
 * false.
 */
#include "platform/vb/Conversion.h"

#include "platform/vb/Clock.h"
#include "platform/vb/Decimal.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Format.h"
#include "platform/vb/Regional.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace vb {

namespace {

// Null is an invalid QVariant; Empty is a valid one that holds an EmptyValue. The conversions
// raise an error for the first and treat the second as zero, an empty text or False.
enum class Kind { Null, Empty, Bool, Integer, Double, Money, Date, String, Other };

Kind kindOf(const QVariant &v)
{
    if (!v.isValid())
        return Kind::Null;
    const QMetaType t = v.metaType();
    // EmptyValue and Moneda get their type ids at run time, so they cannot be case labels and are
    // compared before the switch.
    if (t == QMetaType::fromType<EmptyValue>())
        return Kind::Empty;
    if (t == QMetaType::fromType<Moneda>())
        return Kind::Money;
    switch (t.id()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return Kind::Date;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return Kind::String;
    default:
        return Kind::Other;
    }
}

[[noreturn]] void typeMismatch()
{
    throw ErrorVB(err::TypeMismatch, QStringLiteral("Type mismatch"));
}
[[noreturn]] void invalidNull()
{
    throw ErrorVB(err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
}
[[noreturn]] void overflow()
{
    throw ErrorVB(err::Overflow, QStringLiteral("Overflow"));
}

QDateTime dateOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return WallClock(v.toDate(), QTime(0, 0));
    // A bare time is placed on 30/12/1899, day 0 of the day numbers, so its number is the fraction
    // of the day alone.
    case QMetaType::QTime:
        return WallClock(QDate(1899, 12, 30), v.toTime());
    default:
        return v.toDateTime();
    }
}

// The exact decimal a value stands for, for the rounding conversions.
detail::Dec decOf(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Null:
        // invalidNull does not return, so control never falls into the next case.
        invalidNull();
    case Kind::Empty:
        return {};
    case Kind::Bool:
        // True counts as -1, not 1.
        return detail::FromInteger(v.toBool() ? -1 : 0);
    case Kind::Integer:
        // toLongLong cannot hold an unsigned value above LLONG_MAX, so it is refused before the
        // call.
        if (v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > quint64(LLONG_MAX))
            overflow();
        return detail::FromInteger(v.toLongLong());
    case Kind::Double: {
        const double d = v.toDouble();
        // Infinity and NaN have no decimal digits to work with.
        if (!std::isfinite(d))
            overflow();
        return detail::FromDouble(d);
    }
    case Kind::Money: {
        // raw counts ten-thousandths: 1.5 is stored as 15000, and lowering the exponent by 4
        // brings it back to 1.5. The exponent is adjusted rather than set, which holds whatever
        // exponent FromInteger chose.
        detail::Dec d = detail::FromInteger(v.value<Moneda>().raw());
        d.exp -= 4;
        d.normalize();
        return d;
    }
    case Kind::Date:
        return detail::FromDouble(ToOADate(dateOf(v)));
    case Kind::String: {
        detail::Dec d;
        if (!detail::ParseLocaleNumber(v.toString(), CurrentRegional(), d))
            typeMismatch();
        return d;
    }
    case Kind::Other:
        break;
    }
    typeMismatch();
}

qint64 roundedInteger(const QVariant &v, qint64 lo, qint64 hi)
{
    qint64 r = 0;
    // The limits apply to the rounded value. For CInt, 32767.4 gives 32767, 32767.5 rounds to the
    // even 32768 and overflows, and -32768.5 rounds to -32768 and passes.
    if (!detail::ScaledRound(decOf(v), 0, detail::Tie::ToEven, r) || r < lo || r > hi)
        overflow();
    return r;
}

QString number15(double v, QChar decimal)
{
    // This also catches negative zero, which to_chars would write as "-0".
    if (v == 0.0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3. Exponent form
    // starts only at 1E+15 or below 0.0001, so 400000 stays written out.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    if (decimal != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimal);
    return s;
}

} // namespace

QVariant Empty()
{
    return QVariant::fromValue(EmptyValue{});
}

bool IsNull(const QVariant &v)
{
    // Only an invalid variant is Null. A variant holding a null QString is not, unlike with
    // QVariant::isNull.
    return !v.isValid();
}

bool IsEmpty(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<EmptyValue>();
}

QVariant Nz(const QVariant &v, const QVariant &ifNull)
{
    return v.isValid() ? v : ifNull;
}

double Val(const QString &text)
{
    const double d = detail::ToDouble(detail::ParseVal(text));
    // A number too large for a double arrives here as infinity and becomes the overflow error.
    if (!std::isfinite(d))
        overflow();
    return d;
}

bool IsNumeric(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Empty:
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
    case Kind::Money:
        return true;
    case Kind::String: {
        detail::Dec d;
        return detail::ParseLocaleNumber(v.toString(), CurrentRegional(), d);
    }
    // Dates land here too: CDbl converts them, yet they do not count as numeric. Null answers
    // false instead of raising an error.
    default:
        return false;
    }
}

bool IsDate(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Date:
        return dateOf(v).isValid();
    case Kind::String: {
        QDateTime dt;
        return ParseDateText(v.toString(), dt);
    }
    // Numbers are not dates for this test, although CDate accepts them as day numbers.
    default:
        return false;
    }
}

double CDbl(const QVariant &v)
{
    const Kind k = kindOf(v);
    // Doubles are returned as they are, including infinity and NaN, which decOf would refuse.
    if (k == Kind::Double)
        return v.toDouble();
    // The unsigned branch converts values above LLONG_MAX directly; decOf would raise overflow for
    // them.
    if (k == Kind::Integer)
        return v.metaType().id() == QMetaType::ULongLong ? double(v.toULongLong()) : double(v.toLongLong());
    if (k == Kind::Money)
        return v.value<Moneda>().toDouble();
    if (k == Kind::Date)
        return ToOADate(dateOf(v));
    // Null, Empty, Bool, text and unknown types reach this point; decOf raises the error for Null
    // and for unknown types.
    const double d = detail::ToDouble(decOf(v));
    if (!std::isfinite(d))
        overflow();
    return d;
}

int CInt(const QVariant &v)
{
    // The result is a C++ int, but the range is that of a 16-bit integer.
    return int(roundedInteger(v, -32768, 32767));
}

int CLng(const QVariant &v)
{
    return int(roundedInteger(v, -2147483648LL, 2147483647LL));
}

Moneda CCur(const QVariant &v)
{
    if (kindOf(v) == Kind::Money)
        return v.value<Moneda>();
    qint64 raw = 0;
    // Four decimals are kept, ties to even: 1.00005 is 10000.5 ten-thousandths and gives 1.0000,
    // while 1.00015 gives 1.0002.
    if (!detail::ScaledRound(decOf(v), 4, detail::Tie::ToEven, raw))
        overflow();
    return Moneda::FromRaw(raw);
}

bool CBool(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Null:
        invalidNull();
    case Kind::Empty:
        return false;
    case Kind::Bool:
        return v.toBool();
    case Kind::String: {
        const QString s = v.toString().trimmed();
        const Regional &r = CurrentRegional();
        // The words are tried before the number, in English, Spanish and the regional form, with
        // letter case ignored. Other text must read as a number: "0" is False, "2" is True, and
        // anything else raises a type mismatch.
        for (const QString &t : {QStringLiteral("True"), QStringLiteral("Verdadero"), r.trueText}) {
            if (s.compare(t, Qt::CaseInsensitive) == 0)
                return true;
        }
        for (const QString &f : {QStringLiteral("False"), QStringLiteral("Falso"), r.falseText}) {
            if (s.compare(f, Qt::CaseInsensitive) == 0)
                return false;
        }
        return !decOf(v).isZero();
    }
    default:
        return !decOf(v).isZero();
    }
}

QDateTime CDate(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Null:
        invalidNull();
    case Kind::Empty:
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    case Kind::Date: {
        QDateTime dt = dateOf(v);
        if (!dt.isValid())
            typeMismatch();
        return dt;
    }
    case Kind::String: {
        QDateTime dt;
        if (!ParseDateText(v.toString(), dt))
            typeMismatch();
        return dt;
    }
    case Kind::Other:
        typeMismatch();
    default:
        // Numbers are taken as days from 30/12/1899: 1.5 is 31/12/1899 at 12:00, and True, being
        // -1, is 29/12/1899.
        return FromOADate(CDbl(v));
    }
}

QString CStr(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Null:
        invalidNull();
    case Kind::Empty:
        return QString();
    case Kind::Bool:
        return v.toBool() ? CurrentRegional().trueText : CurrentRegional().falseText;
    case Kind::Integer:
        return v.toString();
    case Kind::Double:
        // The argument must be a plain double so that the double overload is chosen; passing the
        // variant again would call this function without end.
        return CStr(v.toDouble());
    case Kind::Money:
        return v.value<Moneda>().toString();
    case Kind::Date:
        return GeneralDate(dateOf(v));
    case Kind::String:
    case Kind::Other:
        break;
    }
    return v.toString();
}

QString CStr(double v)
{
    return number15(v, CurrentRegional().decimal);
}

QString Str(double v)
{
    const QString s = number15(v, QLatin1Char('.'));
    // The blank stands where a minus sign would be: 1.5 gives " 1.5" and -1.5 gives "-1.5". The
    // separator is "." under any settings.
    return v < 0 ? s : QLatin1Char(' ') + s;
}

double Round(double v, int digits)
{
    if (digits < 0)
        throw ErrorVB(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    if (!std::isfinite(v))
        return v;
    const detail::Dec d = detail::FromDouble(v);
    // -exp is the number of decimals. A value with no more than the requested ones, such as 1.25
    // at two digits, comes back untouched; 0.125 at two digits is a tie and gives 0.12.
    if (-d.exp <= digits)
        return v;
    return detail::ToDouble(detail::RoundTo(d, digits, detail::Tie::ToEven));
}

Moneda Round(Moneda v, int digits)
{
    if (digits < 0)
        throw ErrorVB(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    // Money has only four decimals, so there is nothing to round.
    if (digits >= 4)
        return v;
    detail::Dec d = detail::FromInteger(v.raw());
    d.exp -= 4;
    d.normalize();
    qint64 raw = 0;
    // RoundTo cuts to the requested digits and ScaledRound returns to ten-thousandths: 1.2350 at
    // two digits becomes 1.24, and 1.2250 becomes 1.22.
    detail::ScaledRound(detail::RoundTo(d, digits, detail::Tie::ToEven), 4, detail::Tie::ToEven, raw);
    return Moneda::FromRaw(raw);
}

double Fix(double v)
{
    return std::trunc(v);
}

double Int(double v)
{
    // Rounds down, where Fix cuts towards zero: -2.5 gives -3 here and -2 there.
    return std::floor(v);
}

double Abs(double v)
{
    return std::fabs(v);
}

int Sgn(double v)
{
    return (v > 0) - (v < 0);
}

namespace {
const QDate kOaBase(1899, 12, 30);
constexpr qint64 kDayMs = 86400000;
} // namespace

QDateTime WallClock(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time);
    // Local time can lack an hour that a daylight-saving change skips. The same date and time are
    // then held as UTC, so that their fields read back unchanged. An invalid date or time stays
    // invalid.
    return local.isValid() || !date.isValid() || !time.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

double ToOADate(const QDateTime &dt)
{
    const double days = double(kOaBase.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / double(kDayMs);
    // The fraction always counts forward within its day, so before day 0 it is subtracted:
    // 29/12/1899 at 06:00 is day -1 and gives -1.25.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime FromOADate(double d)
{
    // The finite test is needed because NaN compares false with both limits and would reach the
    // integer cast. The limits span the years 100 to 9999, as in ParseDateText.
    if (!std::isfinite(d) || d < -657434.0 || d >= 2958466.0)
        overflow();
    qint64 days = qint64(std::trunc(d));
    // The sign belongs to the day alone: -1.25 splits into day -1 and a quarter of a day, 06:00.
    qint64 ms = std::llround(std::fabs(d - double(days)) * kDayMs);
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 gives 86400000 ms and
    // becomes day 2 at 00:00.
    if (ms >= kDayMs) {
        ms -= kDayMs;
        days += d < 0 ? -1 : 1;
    }
    return WallClock(kOaBase.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

namespace {

int monthFromName(const QString &name)
{
    static const char *const english[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    static const char *const spanish[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                          "jul", "ago", "sep", "oct", "nov", "dic"};
    const QString n = name.toLower();
    if (n.size() < 3)
        return 0;
    const Regional &r = CurrentRegional();
    // Exact regional names are tried for all twelve months before the prefixes, so the settings
    // win over the built-in lists.
    for (int i = 0; i < 12; ++i) {
        if (i < r.monthNames.size() && n == r.monthNames.at(i).toLower())
            return i + 1;
        if (i < r.monthAbbrevs.size() && n == r.monthAbbrevs.at(i).toLower())
            return i + 1;
    }
    for (int i = 0; i < 12; ++i) {
        // Three letters are enough, so "enero", "sept" and "december" give 1, 9 and 12. A result
        // of 0 later makes the date invalid.
        if (n.startsWith(QLatin1String(english[i])) || n.startsWith(QLatin1String(spanish[i])))
            return i + 1;
    }
    return 0;
}

int fullYear(const QString &y)
{
    int v = y.toInt();
    // Short years pivot at 30: "29" is 2029 and "30" is 1930. The number of digits decides, so
    // "0029" stays 29 and is refused by the caller.
    if (y.size() <= 2)
        v += v < 30 ? 2000 : 1900;
    return v;
}

bool parseTime(const QString &t, QTime &out)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?\\s*"
                       "(am|pm|a|p|a\\.\\s?m\\.|p\\.\\s?m\\.)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(t);
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The digits are a decimal fraction, so padding goes on the right: ".5" is 500 ms, not 5.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    const QString ampm = m.captured(5).toLower();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        const bool pm = ampm.startsWith(QLatin1Char('p'));
        // The remainder turns 12 into 0 first, so 12 am is 0, 12 pm is 12 and 3 pm is 15.
        h = (h % 12) + (pm ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    out = QTime(h, mi, s, ms);
    return out.isValid();
}

bool dayFirst()
{
    const QString f = CurrentRegional().shortDate.toLower();
    const qsizetype d = f.indexOf(QLatin1Char('d'));
    const qsizetype m = f.indexOf(QLatin1Char('m'));
    // The order of "d" and "m" in the short date pattern decides; a pattern without either one
    // counts as day first.
    return d < 0 || m < 0 || d < m;
}

} // namespace

bool ParseDateText(const QString &text, QDateTime &out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    QTime time(0, 0);
    // A time alone is tried first and lands on day 0. When it does not match, time keeps its
    // midnight value for dates that carry no time. out is written only on success.
    if (parseTime(s, time)) {
        out = WallClock(kOaBase, time);
        return true;
    }
    // Year first (ISO and the like).
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:(?:T|\\s+)(.+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Day and month (in the regional order), optional year; "." only with a year.
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2}|[^\\W\\d_]{3,})([-/.\\s])(\\d{1,2}|[^\\W\\d_]{3,})(?:\\2(\\d{4}|\\d{1,2}))?"
                       "(?:\\s+(.+))?$"));
    int y = 0, mo = 0, d = 0;
    QString timePart;
    // The pattern needs the same separator twice, so "2024-03-05" matches and "2024-03/05" does
    // not.
    if (const auto m = iso.match(s); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
        timePart = m.captured(5);
    } else if (const auto m2 = dmy.match(s); m2.hasMatch()) {
        const QString sep = m2.captured(2);
        // Without a year, "1.5" or "1 5" could just as well be a number, so a dot or a blank is
        // not enough to make a date.
        if (m2.captured(4).isEmpty() && (sep == QLatin1String(".") || sep.trimmed().isEmpty()))
            return false;
        QString a = m2.captured(1), b = m2.captured(3);
        const bool aName = !a.at(0).isDigit(), bName = !b.at(0).isDigit();
        if (aName && bName)
            return false;
        if (aName) {
            mo = monthFromName(a);
            d = b.toInt();
        } else if (bName) {
            d = a.toInt();
            mo = monthFromName(b);
        } else if (dayFirst()) {
            d = a.toInt();
            mo = b.toInt();
        } else {
            mo = a.toInt();
            d = b.toInt();
        }
        // A missing year is taken from the program's clock, so a fixed or shifted clock changes
        // the result.
        y = m2.captured(4).isEmpty() ? Date().year() : fullYear(m2.captured(4));
        timePart = m2.captured(5);
    } else {
        return false;
    }
    if (y < 100 || y > 9999)
        return false;
    // QDate rejects month 0 from an unknown name and days such as 31/02. Day and month are not
    // swapped to rescue a date: with day first, "3/13/2024" has month 13 and fails.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    if (!timePart.isEmpty() && !parseTime(timePart.trimmed(), time))
        return false;
    out = WallClock(date, time);
    return true;
}

} // namespace vb
