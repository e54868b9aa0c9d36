// SQL Server's conversions and arithmetic on the embedded engine: CONVERT and
// CAST (QV_CONVERT), TRY_CONVERT, "+" (QV_ADD), "/" and "%" (QV_DIV, QV_MOD),
// money and decimal "+", "-", "*" and comparisons in decimal digits
// (QV_EXACT, QV_CMP), ROUND and STR, with the rounding of money and decimals
// they share.
#include "platform/engine/functions/SqliteDateFunctions.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/functions/SqliteFunctionsInternal.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ZoneOffset.h"

#include <QDateTime>
#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace ado {

namespace {

// A number from a text as SQL Server converts it (blanks around allowed).
std::optional<double> numberFromText(const QString &s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return 0.0;  // '' converts to 0
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// A text converted to money: a currency sign before the digits and
// thousands separators are allowed ('$1,234.56').
std::optional<double> moneyFromText(const QString &s)
{
    QString t = s.trimmed();
    QString sign;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        sign = t.left(1), t = t.mid(1).trimmed();
    static const QString kSigns = QStringLiteral("$\u00a3\u00a5\u20ac");
    if (!t.isEmpty() && kSigns.contains(t.at(0)))
        t = t.mid(1).trimmed();
    if (sign.isEmpty() && (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))))
        sign = t.left(1), t = t.mid(1);
    if (t.contains(QLatin1Char(',')) && !t.startsWith(QLatin1Char(',')))
        t.remove(QLatin1Char(','));
    if (t.isEmpty() && !sign.isEmpty())
        return std::nullopt;
    return numberFromText(sign + t);
}

// ------------------------------------------------ exact decimals

// A decimal number held exactly: its digits as a 128-bit integer (38 digits
// fit) and how many of them follow the point. Money and decimal values a
// double cannot hold at their scale (past 15 significant digits) are
// computed with it and answered as their text.
struct Exact {
    __int128 m = 0;
    int scale = 0;
};

__int128 pow10i(int e)
{
    __int128 p = 1;
    for (int k = 0; k < e; ++k)
        p *= 10;
    return p;
}

int digitCount(__int128 m)
{
    if (m < 0)
        m = -m;
    int n = 0;
    for (; m != 0; m /= 10)
        ++n;
    return n;
}

// Significant digits, the trailing zeros not counted: what a double must hold.
int significantDigits(__int128 m)
{
    if (m == 0)
        return 0;
    while (m % 10 == 0)
        m /= 10;
    return digitCount(m);
}

// [sign] digits [. digits], blanks around; no more than 38 digits.
std::optional<Exact> exactFromText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype k = 0;
    bool negative = false;
    if (k < t.size() && (t.at(k) == QLatin1Char('-') || t.at(k) == QLatin1Char('+')))
        negative = t.at(k++) == QLatin1Char('-');
    Exact e;
    int digits = 0;
    bool any = false, point = false;
    for (; k < t.size(); ++k) {
        const QChar c = t.at(k);
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        any = true;
        if (digits > 0 || c != QLatin1Char('0'))
            ++digits;
        if (digits > 38)
            return std::nullopt;
        e.m = e.m * 10 + (c.unicode() - '0');
        if (point)
            ++e.scale;
    }
    if (!any || e.scale > 38)
        return std::nullopt;
    if (negative)
        e.m = -e.m;
    return e;
}

// To the given scale, half away from zero; nothing when it passes 38 digits.
std::optional<Exact> exactAtScale(Exact e, int scale)
{
    if (e.scale > scale) {
        const __int128 p = pow10i(e.scale - scale);
        __int128 q = e.m / p, r = e.m % p;
        const __int128 a = r < 0 ? -r : r;
        if (a >= p - a)  // (2 * a would pass 128 bits when p is 10^38)
            q += e.m < 0 ? -1 : 1;
        return Exact{q, scale};
    }
    if (digitCount(e.m) + (scale - e.scale) > 38)
        return std::nullopt;
    return Exact{e.m * pow10i(scale - e.scale), scale};
}

QString exactText(const Exact &e)
{
    __int128 a = e.m < 0 ? -e.m : e.m;
    std::string digits;
    for (; a != 0; a /= 10)
        digits.insert(digits.begin(), char('0' + int(a % 10)));
    while (int(digits.size()) <= e.scale)
        digits.insert(digits.begin(), '0');
    if (e.scale > 0)
        digits.insert(digits.end() - e.scale, '.');
    if (e.m < 0)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

// The exact value of a text, or of an integer a double does not hold.
std::optional<Exact> exactOf(sqlite3_value *v, int vt)
{
    if (vt == SQLITE_TEXT)
        return exactFromText(textOf(v));
    if (vt == SQLITE_INTEGER) {
        const qint64 i = sqlite3_value_int64(v);
        if (i > (qint64(1) << 53) || i < -(qint64(1) << 53))
            return Exact{i, 0};
    }
    return std::nullopt;
}

bool beyondDouble(const Exact &e) { return significantDigits(e.m) > 15; }

// A value past a double's digits: its text, or a failure where a column
// would store it rounded.
void resultExact(sqlite3_context *ctx, const Exact &e, const QString &type)
{
    if (writingRows) {
        // not TRY_CONVERT's NULL either: the value converts, it cannot be stored
        const QByteArray m = QStringLiteral("Arithmetic overflow error converting expression to data type %1: the value "
                                            "%2 has more than the 15 significant digits this database stores exactly.")
                                 .arg(type, exactText(e))
                                 .toUtf8();
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    resultText(ctx, exactText(e));
}

// Powers of ten from 1e-22 to 1e22, exact where a double holds them.
double pow10(int e)
{
    static const std::array<double, 45> table = [] {
        std::array<double, 45> t{};
        for (int k = -22; k <= 22; ++k)
            t[size_t(k + 22)] = k >= 0 ? std::pow(10.0, k) : 1.0 / std::pow(10.0, -k);
        return t;
    }();
    return e >= -22 && e <= 22 ? table[size_t(e + 22)] : std::pow(10.0, e);
}

// The decimal a double stands for: its value read at 15 significant
// digits (money and decimals are held so), or its shortest form that reads
// back the same (a float), the trailing zeros dropped (0.1 is 1 at scale
// 1). Nothing for an infinity or a NaN.
std::optional<Exact> exactOfDouble(double x, bool shortest = false)
{
    if (!std::isfinite(x))
        return std::nullopt;
    if (x == 0)
        return Exact{};
    char buf[48];
    const auto r = shortest ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific)
                            : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    if (r.ec != std::errc())
        return std::nullopt;
    int digits = 0;
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    __int128 m = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            m = m * 10 + (*p - '0'), ++digits;
    int exponent = 0;
    if (p < r.ptr)
        std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    int scale = digits - 1 - exponent;
    while (scale > 0 && m % 10 == 0)
        m /= 10, --scale;
    if (scale < 0) {
        if (digitCount(m) - scale > 38)
            return std::nullopt;
        m *= pow10i(-scale);
        scale = 0;
    }
    if (scale > 38) {
        // below a unit of the 38th decimal
        if (scale - 38 > 15)
            return Exact{};
        const __int128 p10 = pow10i(scale - 38), q = m / p10, rest = m % p10;
        m = q + (rest >= p10 - rest ? 1 : 0);
        scale = 38;
    }
    return Exact{negative ? -m : m, scale};
}

// The double nearest an exact decimal.
double doubleOf(const Exact &e)
{
    if (digitCount(e.m) <= 15 && e.scale <= 22)
        return double(e.m) / pow10(e.scale);  // two exact operands: one rounding
    const QByteArray text = exactText(e).toLatin1();
    double d = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), d);
    return d;
}

// x at the given decimals, half away from zero (or cut), read at its 15
// significant digits; for values whose units at that scale a double holds
// no longer (x * 10^decimals past 2^52), where multiplying would round.
std::optional<double> decimalRound(double x, int decimals, bool cut)
{
    const std::optional<Exact> e = exactOfDouble(x);
    if (!e || decimals < 0 || decimals > 38)
        return std::nullopt;
    if (e->scale <= decimals)
        return x;  // no digit past the scale
    if (cut)
        return doubleOf(Exact{e->m / pow10i(e->scale - decimals), decimals});
    const std::optional<Exact> r = exactAtScale(*e, decimals);
    return r ? std::optional<double>(doubleOf(*r)) : std::nullopt;
}

// x written with the given decimals, from its 15 significant digits (never
// the double's binary tail: 0.9 as decimal(22,22) is 0.9000000000000000000000).
std::optional<QString> decimalText(double x, int decimals, bool shortest = false)
{
    const std::optional<Exact> e = exactOfDouble(x, shortest);
    const std::optional<Exact> r = e && decimals >= 0 && decimals <= 38 ? exactAtScale(*e, decimals) : std::nullopt;
    if (!r)
        return std::nullopt;
    return exactText(*r);
}

// Half a unit of the 15th significant digit of v: how far a double may sit
// from the decimal value it was written as.
double halfUnit15(double v)
{
    const double mag = std::fabs(v);
    if (mag == 0 || !std::isfinite(mag))
        return 0;
    int e = 0;
    std::frexp(mag, &e);
    int d = int(std::floor((e - 1) * 0.30102999566398120));  // floor(log10(mag)), or one less
    if (pow10(d + 1) <= mag)
        ++d;
    return 0.5 * pow10(d - 14);
}

// Rounds half away from zero at the given number of decimals, reading the
// value at 15 significant digits so 2.675 rounds as written.
double roundHalfAway(double x, int decimals)
{
    const double scale = pow10(decimals);
    const double v = x * scale;
    if (std::fabs(v) >= 0x1p52 && decimals >= 0)
        if (const auto r = decimalRound(x, decimals, false))
            return *r;
    const double fl = std::floor(v);
    // 15 digits before the scale's unit leave no digit after it to round
    // (read so, every value would be a tie: 1e11 as money 100000000000.0001)
    const double half = halfUnit15(v);
    if (half >= 0.5)
        return std::round(v) / scale;
    if (std::fabs(v - fl - 0.5) <= half)
        return (v >= 0 ? fl + 1 : fl) / scale;
    return std::round(v) / scale;
}

// Truncates toward zero, reading the value at 15 significant digits.
double truncate15(double x, int decimals)
{
    const double scale = pow10(decimals);
    double v = x * scale;
    if (std::fabs(v) >= 0x1p52 && decimals >= 0)
        if (const auto c = decimalRound(x, decimals, true))
            return *c;
    const double r = std::round(v);
    const double half = halfUnit15(v);
    if (half >= 0.5)
        return std::trunc(v) / scale;
    if (std::fabs(v - r) <= half)
        v = r;
    return std::trunc(v) / scale;
}

void fnStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    double x = sqlite3_value_double(argv[0]);
    int len = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int dec = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (len <= 0 || len > 8000)
        return sqlite3_result_null(ctx);
    dec = std::clamp(dec, 0, 16);
    for (int d = dec; d >= 0; --d) {
        // (a float: its digits as written, all of them)
        const QString s = decimalText(x, d, true).value_or(QString::number(roundHalfAway(x, d), 'f', d));
        if (s.size() <= len)
            return resultText(ctx, s.rightJustified(len, QLatin1Char(' ')));
    }
    resultText(ctx, QString(len, QLatin1Char('*')));
}

// An operand of QV_EXACT as a decimal: an integer, a double read at its 15
// digits, or the text of an exact value.
std::optional<Exact> exactOperand(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Exact{sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT:
        return exactOfDouble(sqlite3_value_double(v));
    default:
        if (auto e = exactFromText(textOf(v)))
            return e;
        // money's own text forms ('$1,234.50')
        if (const auto d = moneyFromText(textOf(v)))
            return exactOfDouble(*d);
        return std::nullopt;
    }
}

// An operand of QV_DIV/QV_MOD as a number: an integer, a double, or a text
// that reads as one (a text that does not fails as SQL Server's conversion).
struct Operand {
    bool integer = true;
    qint64 i = 0;
    double d = 0;
};

bool operandOf(sqlite3_context *ctx, sqlite3_value *v, Operand &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.i = sqlite3_value_int64(v);
        out.d = double(out.i);
        return true;
    case SQLITE_FLOAT:
        out.integer = false;
        out.d = sqlite3_value_double(v);
        return true;
    default: {
        const QString t = textOf(v).trimmed();
        bool ok = false;
        out.i = t.toLongLong(&ok);
        if (ok) {
            out.d = double(out.i);
            return true;
        }
        out.integer = false;
        out.d = t.toDouble(&ok);
        if (!ok) {
            resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                 .arg(textOf(v)));
            return false;
        }
        return true;
    }
    }
}

void divideByZero(sqlite3_context *ctx) { resultError(ctx, QStringLiteral("Divide by zero error encountered.")); }

// a / b as SQL Server divides: integers give the integer quotient, a zero
// divisor fails the statement. A third argument says the quotient is no
// integer whatever SQLite holds: -1 exact, n >= 0 rounded to n decimals
// (money: 4).
void fnDiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    Operand a, b;
    if (!operandOf(ctx, argv[0], a) || !operandOf(ctx, argv[1], b))
        return;
    if (b.integer ? b.i == 0 : b.d == 0)
        return divideByZero(ctx);
    const int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : -2;
    if (a.integer && b.integer && decimals == -2) {
        if (b.i == -1 && a.i == std::numeric_limits<qint64>::min())
            return resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
        return sqlite3_result_int64(ctx, a.i / b.i);
    }
    if (decimals >= 0 && decimals <= 38) {
        // money and decimals: the quotient of their digits at the result's
        // scale (a double's would lose them past 15)
        const std::optional<Exact> x = exactOperand(argv[0]), y = exactOperand(argv[1]);
        if (x && y && y->m != 0) {
            __int128 num = x->m, den = y->m;
            const int shift = decimals + y->scale - x->scale;
            const bool fits = shift >= 0 ? digitCount(num) + shift <= 38 : digitCount(den) - shift <= 38;
            if (fits) {
                if (shift >= 0)
                    num *= pow10i(shift);
                else
                    den *= pow10i(-shift);
                __int128 q = num / den;
                const __int128 rest = num % den < 0 ? -(num % den) : num % den, d = den < 0 ? -den : den;
                if (rest >= d - rest)
                    q += (num < 0) != (den < 0) ? -1 : 1;
                const Exact r{q, decimals};
                if (beyondDouble(r))
                    return resultExact(ctx, r, QStringLiteral("numeric"));
                return sqlite3_result_double(ctx, doubleOf(r));
            }
        }
    }
    const double r = a.d / b.d;
    if (decimals >= 0)
        return sqlite3_result_double(ctx, roundHalfAway(r, decimals));
    sqlite3_result_double(ctx, r);
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    Operand a, b;
    if (!operandOf(ctx, argv[0], a) || !operandOf(ctx, argv[1], b))
        return;
    if (b.integer ? b.i == 0 : b.d == 0)
        return divideByZero(ctx);
    if (a.integer && b.integer)
        return sqlite3_result_int64(ctx, b.i == -1 ? 0 : a.i % b.i);
    sqlite3_result_double(ctx, std::fmod(a.d, b.d));
}

// ------------------------------------------------------- "+" and CONVERT

// A datetime value as the engine stores it (a text column holding another
// form converts as text, as on SQL Server).
bool isDateText(const QString &s)
{
    return s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') && ParseSqlDate(s).has_value();
}

// The decimals of the seconds of a date text as written ("1234567").
QString fractionDigits(const QString &s)
{
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    const qsizetype dot = colon < 0 ? -1 : s.indexOf(QLatin1Char('.'), colon);
    if (dot < 0)
        return QString();
    qsizetype end = dot + 1;
    while (end < s.size() && s.at(end).isDigit())
        ++end;
    return s.mid(dot + 1, end - dot - 1);
}

void conversionFailed(sqlite3_context *ctx, const QString &value, const QString &type)
{
    resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                         .arg(value, type));
}

// SQL Server's "+": text + text concatenates, otherwise the text converts
// to a number (or a date plus days).
void fnAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB;
    bool textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    if (textA && textB) {
        // Two texts of at most 8,000 characters join into at most 8,000;
        // a (max) operand (a longer value, or the third argument) has no limit.
        const QString a = textOf(argv[0]), b = textOf(argv[1]);
        if (argc < 3 && a.size() <= 8000 && b.size() <= 8000 && a.size() + b.size() > 8000)
            return resultText(ctx, (a + b).left(8000));
        return resultText(ctx, a + b);
    }
    if (textA || textB) {
        const QString text = textOf(argv[textA ? 0 : 1]);
        sqlite3_value *num = argv[textA ? 1 : 0];
        if (isDateText(text)) {
            double days = sqlite3_value_double(num);
            auto d = ParseSqlDate(text);
            return resultText(ctx, FormatSqlDate(d->addMSecs(qint64(std::llround(days * 86400000.0)))));
        }
        auto n = numberFromText(text);
        bool numIsInt = sqlite3_value_type(num) == SQLITE_INTEGER;
        if (!n || (numIsInt && *n != std::trunc(*n)))
            return conversionFailed(ctx, text, numIsInt ? "int" : "float");
        qint64 sum = 0;
        if (numIsInt && std::fabs(*n) < 0x1p63 && !__builtin_add_overflow(qint64(*n), sqlite3_value_int64(num), &sum))
            return sqlite3_result_int64(ctx, sum);
        return sqlite3_result_double(ctx, *n + sqlite3_value_double(num));
    }
    // past 64 bits a float, as SQLite's own "+" gives, never a wrapped integer
    qint64 sum = 0;
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER
        && !__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum))
        return sqlite3_result_int64(ctx, sum);
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
}

struct TypeSpec {
    enum Kind { Text, FixedText, LongText, Integer, Bit, Money, Decimal, Float, DateTime, SmallDateTime, Date, Time,
                Unknown };
    Kind kind = Unknown;
    QString name;
    int a = -1, b = -1;  // length or precision, scale
    bool max = false;
    double lo = 0, hi = 0;  // integer range
};

TypeSpec parseType(const QString &t)
{
    TypeSpec s;
    QString x = t.trimmed().toLower();
    qsizetype open = x.indexOf(QLatin1Char('('));
    s.name = (open < 0 ? x : x.left(open)).trimmed();
    if (open >= 0) {
        QString args = x.mid(open + 1);
        args.chop(args.endsWith(QLatin1Char(')')) ? 1 : 0);
        const QStringList parts = args.split(QLatin1Char(','));
        if (!parts.isEmpty()) {
            if (parts[0].trimmed() == "max")
                s.max = true;
            else
                s.a = parts[0].trimmed().toInt();
        }
        if (parts.size() > 1)
            s.b = parts[1].trimmed().toInt();
    }
    const QString &n = s.name;
    if (n == "varchar" || n == "nvarchar" || n == "sysname")
        s.kind = s.max ? TypeSpec::LongText : TypeSpec::Text;
    else if (n == "char" || n == "nchar")
        s.kind = s.max ? TypeSpec::LongText : TypeSpec::FixedText;
    else if (n == "text" || n == "ntext")
        s.kind = TypeSpec::LongText;
    else if (n == "bit")
        s.kind = TypeSpec::Bit;
    else if (n == "int" || n == "integer" || n == "smallint" || n == "tinyint" || n == "bigint") {
        s.kind = TypeSpec::Integer;
        s.lo = n == "tinyint" ? 0.0 : n == "smallint" ? -32768.0 : n == "bigint" ? -0x1p63 : -0x1p31;
        s.hi = n == "tinyint" ? 256.0 : n == "smallint" ? 32768.0 : n == "bigint" ? 0x1p63 : 0x1p31;
        if (n == "integer")
            s.name = QStringLiteral("int");
    } else if (n == "money" || n == "smallmoney")
        s.kind = TypeSpec::Money;
    else if (n == "decimal" || n == "numeric" || n == "dec") {
        s.kind = TypeSpec::Decimal;
        if (s.a <= 0)
            s.a = 18;
        if (s.b < 0)
            s.b = 0;
    } else if (n == "float" || n == "real" || n == "double precision")
        s.kind = TypeSpec::Float;
    else if (n == "datetime" || n == "datetime2" || n == "datetimeoffset")
        s.kind = TypeSpec::DateTime;
    else if (n == "smalldatetime")
        s.kind = TypeSpec::SmallDateTime;
    else if (n == "date")
        s.kind = TypeSpec::Date;
    else if (n == "time")
        s.kind = TypeSpec::Time;
    return s;
}

const TypeSpec &typeArg(sqlite3_context *ctx, sqlite3_value **argv, int k, TypeSpec &local)
{
    return cachedArg(ctx, k, local, [&] { return parseType(textOf(argv[k])); });
}

// ROUND's fourth argument, the decimal type of its value: the result keeps
// that type's precision or fails.
bool fitsDecimal(sqlite3_context *ctx, int argc, sqlite3_value **argv, double r)
{
    if (argc < 4 || sqlite3_value_type(argv[3]) != SQLITE_TEXT)
        return true;
    TypeSpec local;
    const TypeSpec &type = typeArg(ctx, argv, 3, local);
    // (a fraction alone, numeric(1,1) as 0.5 is, rounds to 1 as before)
    if (type.kind != TypeSpec::Decimal || type.a <= type.b || std::fabs(r) < pow10(type.a - type.b))
        return true;
    resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type numeric."));
    return false;
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2)
        return resultError(ctx, QStringLiteral("The round function requires 2 to 3 arguments."));
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        qint64 x = sqlite3_value_int64(argv[0]);
        if (n >= 0)
            return sqlite3_result_int64(ctx, x);
        if (n < -18)
            return sqlite3_result_int64(ctx, 0);
        qint64 p = 1;
        for (int k = 0; k < -n; ++k)
            p *= 10;
        qint64 q = x / p, r = x % p;
        if (!truncate && 2 * (r < 0 ? -r : r) >= p)
            q += (x < 0 ? -1 : 1);
        if (!fitsDecimal(ctx, argc, argv, double(q * p)))
            return;
        return sqlite3_result_int64(ctx, q * p);
    }
    double x = sqlite3_value_double(argv[0]);
    const double r = truncate ? truncate15(x, n) : roundHalfAway(x, n);
    if (!fitsDecimal(ctx, argc, argv, r))
        return;
    sqlite3_result_double(ctx, r);
}

QString numberText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    return QString::number(sqlite3_value_double(v), 'g', 15);
}

QString groupedThousands(const QString &fixed)
{
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    const QString rest = dot < 0 ? QString() : fixed.mid(dot);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    for (qsizetype k = whole.size() - 3; k > 0; k -= 3)
        whole.insert(k, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

// A number as SQL Server writes it in text, when the source type is known:
// money with two decimals (style 1 adds thousands, style 2 four decimals),
// decimal with its scale.
QString exactNumberText(double d, const TypeSpec &source, int style)
{
    // from the value's decimal digits, never the double's binary tail
    if (source.kind == TypeSpec::Money) {
        if (style == 2)
            return decimalText(d, 4).value_or(QString::number(roundHalfAway(d, 4), 'f', 4));
        const QString two = decimalText(d, 2).value_or(QString::number(roundHalfAway(d, 2), 'f', 2));
        return style == 1 ? groupedThousands(two) : two;
    }
    return decimalText(d, source.b).value_or(QString::number(roundHalfAway(d, source.b), 'f', source.b));
}

// A float or real as CONVERT writes it in text: style 0 (and CAST) at
// most six significant digits, in scientific notation when shorter; 1 and
// 2 always scientific with 8 and 16 digits; 3 the 17 that read back
// exactly. The exponent takes three digits at least (1e-005).
QString floatText(double d, int style)
{
    char buf[64];  // (to_chars: no locale's decimal comma)
    const auto r = style == 1   ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 7)
                   : style == 2 ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 15)
                                : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, style == 3 ? 17 : 6);
    QString s = QString::fromLatin1(buf, r.ec == std::errc() ? qsizetype(r.ptr - buf) : 0);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0 && e + 2 < s.size()) {
        const qsizetype digits = s.size() - (e + 2);
        if (digits < 3)
            s.insert(e + 2, QString(3 - digits, QLatin1Char('0')));
    }
    return s;
}

// Whether the bytes are ASCII and two-byte UTF-8 sequences alone (the
// accented Latin letters): such a text comes back from a QString as the
// same bytes, one character for each sequence.
bool plainLatinUtf8(const unsigned char *s, int n)
{
    int i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80)
            ++i;
        else if (s[i] >= 0xC2 && s[i] <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80)
            i += 2;
        else
            return false;
    }
    return true;
}

// CONVERT to a varchar of a text that already fits (no date style to
// apply), of an integer or of money: the result is the text itself or the digits,
// made without a QString on the way. False leaves the value to the full
// conversion.
bool convertsAsIs(sqlite3_context *ctx, sqlite3_value *v, int vt, const TypeSpec &type, bool noStyle, bool exact,
                  const TypeSpec &source, int style)
{
    const int len = type.kind == TypeSpec::LongText ? -1 : (type.a > 0 ? type.a : 30);
    if (vt == SQLITE_TEXT && noStyle) {
        const int bytes = sqlite3_value_bytes(v);
        // a byte count within the length holds no more characters than that
        if ((len >= 0 && bytes > len) || !plainLatinUtf8(sqlite3_value_text(v), bytes))
            return false;
        sqlite3_result_value(ctx, v);
        return true;
    }
    if ((vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) && exact && source.kind == TypeSpec::Money && style != 1 && style != 2) {
        // two decimals of a value already rounded to them: no tie is left
        // to round either way, so any exact printing gives the same digits
        const double r = roundHalfAway(sqlite3_value_double(v), 2);
        // (past 10^13 a double's cents are no longer all exact)
        if (!std::isfinite(r) || std::fabs(r) < 0.005 || std::fabs(r) >= 1e13)
            return false;
        char digits[400];
        const auto e = std::to_chars(digits, digits + sizeof digits, r, std::chars_format::fixed, 2);
        const int n = int(e.ptr - digits);
        if (e.ec != std::errc() || (len >= 0 && n > len))
            return false;
        sqlite3_result_text(ctx, digits, n, SQLITE_TRANSIENT);
        return true;
    }
    if (vt == SQLITE_INTEGER && !exact) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(v));
        const int n = int(r.ptr - digits);
        if (len >= 0 && n > len)
            return false;
        sqlite3_result_text(ctx, digits, n, SQLITE_TRANSIENT);
        return true;
    }
    return false;
}

void fnConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[1];
    int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    TypeSpec local;
    const TypeSpec &type = typeArg(ctx, argv, 0, local);
    int style = (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) ? sqlite3_value_int(argv[2]) : -1;
    const QString &n = type.name;

    switch (type.kind) {
    case TypeSpec::Text:
    case TypeSpec::FixedText:
    case TypeSpec::LongText: {
        TypeSpec localSource;
        const TypeSpec *source = nullptr;
        if (argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT)
            source = &typeArg(ctx, argv, 3, localSource);
        const bool exact = source && (source->kind == TypeSpec::Money || source->kind == TypeSpec::Decimal);
        const bool fromDate = source && (source->kind == TypeSpec::DateTime || source->kind == TypeSpec::SmallDateTime);
        const bool fromFloat = source && source->kind == TypeSpec::Float && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER);
        // money or a decimal past a double's digits is its exact text
        std::optional<QString> exactValue;
        if (exact && vt == SQLITE_TEXT) {
            if (const auto e = exactFromText(textOf(v))) {
                const int digits = source->kind == TypeSpec::Money ? (style == 2 ? 4 : 2) : source->b;
                if (const auto r = exactAtScale(*e, digits))
                    exactValue = source->kind == TypeSpec::Money && style == 1 ? groupedThousands(exactText(*r))
                                                                               : exactText(*r);
            }
        }
        if (fromFloat)
            exactValue = floatText(sqlite3_value_double(v), style);
        if (!exactValue && type.kind != TypeSpec::FixedText
            && convertsAsIs(ctx, v, vt, type, style < 0 && !fromDate, exact, source ? *source : localSource, style))
            return;
        QString s;
        if (exactValue) {
            s = *exactValue;
        } else if (vt == SQLITE_TEXT) {
            s = textOf(v);
            // a datetime becomes text in style 0 unless another is given
            const int st = style < 0 && fromDate ? 0 : style;
            if (st == 127 && ZoneOffsetMinutes(s)) {
                // a datetimeoffset in UTC, marked Z
                if (auto d = ParseSqlDate(WithoutZoneOffset(s)))
                    s = FormatDateStyle(d->addSecs(-60 * *ZoneOffsetMinutes(s)), 127) + QLatin1Char('Z');
            } else if (st >= 0) {
                const QString digits = fractionDigits(s);
                if (auto d = ParseSqlDate(s)) {
                    // a datetime2's decimals past the milliseconds are its own
                    if (digits.size() > 3 && (st == 21 || st == 25 || st == 121))
                        s = d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) + digits;
                    else if (digits.size() > 3 && (st == 126 || st == 127) && digits.toLongLong() != 0)
                        s = d->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + digits;
                    else
                        s = FormatDateStyle(*d, st);
                }
            }
        } else if (exact) {
            s = exactNumberText(sqlite3_value_double(v), *source, style);
        } else {
            s = numberText(v);
        }
        int len = type.kind == TypeSpec::LongText ? -1 : (type.a > 0 ? type.a : 30);
        if (len > 0 && s.size() > len) {
            // A number too long for the text: an integer gives '*' in char
            // and varchar; anything else fails.
            const bool wide = n.startsWith(QLatin1Char('n'));
            if (vt == SQLITE_INTEGER && !exact && !wide)
                s = QStringLiteral("*");
            else if ((vt == SQLITE_INTEGER && !exact) || (vt == SQLITE_FLOAT && source) || exact)
                return resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                            .arg(vt == SQLITE_INTEGER ? "expression" : "numeric", n));
            else
                s.truncate(len);
        }
        if (type.kind == TypeSpec::FixedText && len > 0 && s.size() < len)
            s = s.leftJustified(len, QLatin1Char(' '));
        return resultText(ctx, s);
    }
    case TypeSpec::Integer:
    case TypeSpec::Bit: {
        const bool bit = type.kind == TypeSpec::Bit;
        qint64 r = 0;
        if (vt == SQLITE_INTEGER) {
            r = sqlite3_value_int64(v);
            // an int past a smaller integer type's range: 220, with the value
            // (a decimal or money holding a whole number is no int: 8115)
            TypeSpec localSource;
            const TypeSpec::Kind sourceKind = argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT
                                                  ? typeArg(ctx, argv, 3, localSource).kind
                                                  : TypeSpec::Integer;
            const bool exactSource = sourceKind == TypeSpec::Decimal || sourceKind == TypeSpec::Money;
            if (!bit && !exactSource && (n == "smallint" || n == "tinyint") && (double(r) < type.lo || double(r) >= type.hi)
                && r >= -2147483648LL && r <= 2147483647LL)
                return resultError(ctx, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(n).arg(r));
            if (!bit && n != "bigint" && (double(r) < type.lo || double(r) >= type.hi))
                return resultError(
                    ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(n));
        } else if (vt == SQLITE_FLOAT) {
            // money rounds to a whole number, any other number is cut
            TypeSpec localSource;
            const bool money = argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT
                               && typeArg(ctx, argv, 3, localSource).kind == TypeSpec::Money;
            const double d = money ? roundHalfAway(sqlite3_value_double(v), 0) : std::trunc(sqlite3_value_double(v));
            if (bit) {
                r = d != 0;
            } else {
                // Checked as a double: a value past the type's range has no integer form.
                if (!(d >= type.lo && d < type.hi))
                    return resultError(
                        ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(n));
                r = qint64(d);
            }
        } else {
            const QString s = textOf(v).trimmed();
            bool ok = s.isEmpty();
            if (!ok)
                r = s.toLongLong(&ok);
            TypeSpec localSource;
            const TypeSpec::Kind sourceKind = argc > 3 && sqlite3_value_type(argv[3]) == SQLITE_TEXT
                                                  ? typeArg(ctx, argv, 3, localSource).kind
                                                  : TypeSpec::Unknown;
            if (!ok && !bit && (sourceKind == TypeSpec::Money || sourceKind == TypeSpec::Decimal)) {
                // the exact text of money (rounded) or a decimal (cut)
                if (const auto e = exactFromText(s)) {
                    const auto whole = sourceKind == TypeSpec::Money ? exactAtScale(*e, 0)
                                                                     : std::optional<Exact>(Exact{e->m / pow10i(e->scale), 0});
                    if (!whole || whole->m < __int128(type.lo) || whole->m >= __int128(type.hi))
                        return resultError(
                            ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(n));
                    return sqlite3_result_int64(ctx, qint64(whole->m));
                }
            }
            if (!ok && !bit && sourceKind == TypeSpec::Unknown) {
                // a whole number past every integer's range (a numeric constant
                // past bigint comes as its digits): an overflow, not a text
                // that is no number
                qsizetype k = s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+')) ? 1 : 0;
                const qsizetype first = k;
                while (k < s.size() && s.at(k).unicode() >= '0' && s.at(k).unicode() <= '9')
                    ++k;
                if (k == s.size() && k > first)
                    return resultError(
                        ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(n));
            }
            if (!ok && bit) {
                if (s.compare("true", Qt::CaseInsensitive) == 0)
                    r = 1, ok = true;
                else if (s.compare("false", Qt::CaseInsensitive) == 0)
                    r = 0, ok = true;
            }
            if (!ok)
                return conversionFailed(ctx, textOf(v), n);
            if (!bit && n != "bigint" && (double(r) < type.lo || double(r) >= type.hi))
                return resultError(ctx, QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column.")
                                            .arg(textOf(v), n));
        }
        if (bit)
            r = r != 0;
        return sqlite3_result_int64(ctx, r);
    }
    case TypeSpec::Money:
    case TypeSpec::Decimal:
    case TypeSpec::Float: {
        if (type.kind != TypeSpec::Float) {
            // past a double's 15 digits the value is taken exactly
            const int scale = type.kind == TypeSpec::Money ? 4 : type.b;
            const std::optional<Exact> e = exactOf(v, vt);
            const std::optional<Exact> r = e ? exactAtScale(*e, scale) : std::nullopt;
            if (r && (beyondDouble(*e) || beyondDouble(*r))) {
                const bool fits = type.kind == TypeSpec::Money
                                      ? (n == "smallmoney" ? r->m >= -2147483648LL && r->m <= 2147483647LL
                                                           : r->m >= std::numeric_limits<qint64>::min()
                                                                 && r->m <= std::numeric_limits<qint64>::max())
                                      : digitCount(r->m) <= type.a;
                if (!fits)
                    return resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                                .arg(vt == SQLITE_TEXT ? "varchar" : "expression",
                                                     type.kind == TypeSpec::Money ? n : QStringLiteral("numeric")));
                if (beyondDouble(*r))
                    return resultExact(ctx, *r, type.kind == TypeSpec::Money ? n : QStringLiteral("numeric"));
                // rounded to its scale it is a double's again (past 64
                // bits no integer: 10^21 is a double's, written whole)
                if (scale == 0 && r->m >= std::numeric_limits<qint64>::min() && r->m <= std::numeric_limits<qint64>::max())
                    return sqlite3_result_int64(ctx, qint64(r->m));
                if (scale == 0)
                    return resultExact(ctx, *r, type.kind == TypeSpec::Money ? n : QStringLiteral("numeric"));
                return sqlite3_result_double(ctx, doubleOf(*r));
            }
        }
        double d;
        if (vt == SQLITE_TEXT) {
            auto x = type.kind == TypeSpec::Money ? moneyFromText(textOf(v)) : numberFromText(textOf(v));
            // '' is 0 as a money or a float, no number as a decimal
            if (type.kind == TypeSpec::Decimal && textOf(v).trimmed().isEmpty())
                x.reset();
            if (!x)
                return resultError(ctx, QStringLiteral("Error converting data type varchar to %1.")
                                            .arg(type.kind == TypeSpec::Decimal ? QStringLiteral("numeric") : n));
            d = *x;
        } else {
            d = sqlite3_value_double(v);
        }
        if (type.kind == TypeSpec::Money) {
            const double r = roundHalfAway(d, 4);
            const double limit = n == "smallmoney" ? 214748.3648 : 922337203685477.5808;
            if (!(r >= -limit && r < limit))
                return resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                            .arg(vt == SQLITE_TEXT ? "varchar" : "expression", n));
            return sqlite3_result_double(ctx, r);
        }
        if (type.kind == TypeSpec::Decimal) {
            const int p = type.a, sc = type.b;
            if (vt == SQLITE_INTEGER && sc == 0) {
                const qint64 i = sqlite3_value_int64(v);
                if (p < 19 && (i >= qint64(pow10(p)) || i <= -qint64(pow10(p))))
                    return resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type numeric."));
                return sqlite3_result_int64(ctx, i);
            }
            double r = roundHalfAway(d, sc);
            if (!(std::fabs(r) < pow10(p - sc)))
                return resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to data type numeric.")
                                            .arg(vt == SQLITE_TEXT ? "varchar" : vt == SQLITE_FLOAT ? "numeric" : "expression"));
            if (sc == 0 && std::fabs(r) < 0x1p63)
                return sqlite3_result_int64(ctx, qint64(r));
            return sqlite3_result_double(ctx, r);
        }
        return sqlite3_result_double(ctx, d);
    }
    case TypeSpec::DateTime:
    case TypeSpec::SmallDateTime:
    case TypeSpec::Date:
    case TypeSpec::Time: {
        std::optional<QDateTime> d;
        const bool offset = n == "datetimeoffset";
        const bool takesOffset = type.kind == TypeSpec::Date || type.kind == TypeSpec::Time || n == "datetime2" || offset;
        // datetime and smalldatetime read no more than three decimals of a second
        if (vt == SQLITE_TEXT && !takesOffset && HasFinerThanMilliseconds(textOf(v)))
            return badDate(ctx);
        if (vt == SQLITE_TEXT)
            d = ParseDateStyle(takesOffset ? WithoutZoneOffset(textOf(v)) : textOf(v), style < 0 ? 0 : style);
        else
            d = dateOfValue(v);
        if (!d)
            return vt == SQLITE_TEXT && n == "datetime" ? badDate(ctx, textOf(v), style) : badDate(ctx);
        if (vt == SQLITE_TEXT && n == "datetime" && d->date().year() < 1753)
            return badDate(ctx, textOf(v), style);
        // smalldatetime holds 1900-01-01 to 2079-06-06 23:59
        if (type.kind == TypeSpec::SmallDateTime
            && (d->date().year() < 1900 || *d >= NaiveDateTime(QDate(2079, 6, 6), QTime(23, 59, 29, 999))))
            return resultError(ctx, QStringLiteral("The conversion of a %1 data type to a smalldatetime data type resulted "
                                                   "in an out-of-range value.")
                                        .arg(vt == SQLITE_TEXT ? "varchar" : "datetime"));
        if (type.kind == TypeSpec::Date)
            return resultText(ctx, d->date().toString(QStringLiteral("yyyy-MM-dd")));
        QDateTime x = *d;
        if (type.kind == TypeSpec::Time || n == "datetime2" || offset) {
            // These keep their declared decimals, seven unless given, read from
            // the text itself: the engine's dates hold milliseconds only.
            const int digits = type.a >= 0 && type.a <= 7 ? type.a : 7;
            int ticks = vt == SQLITE_TEXT ? SecondTicksOfText(textOf(v)) : -1;
            if (ticks == -2)
                return badDate(ctx);
            if (ticks < 0)
                ticks = x.time().msec() * 10000;
            x = x.addMSecs(-x.time().msec());
            int step = 1;
            for (int k = digits; k < 7; ++k)
                step *= 10;
            ticks = (ticks + step / 2) / step * step;
            if (ticks >= 10000000) {
                x = x.addSecs(1);
                ticks -= 10000000;
            }
            const QString fraction = FractionText(ticks, digits);
            if (type.kind == TypeSpec::Time)
                return resultText(ctx, x.time().toString(QStringLiteral("HH:mm:ss")) + fraction);
            QString text = x.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + fraction;
            if (offset) {
                const auto z = vt == SQLITE_TEXT ? ZoneOffsetMinutes(textOf(v)) : std::nullopt;
                text += QLatin1Char(' ') + ZoneOffsetText(z.value_or(0));
            }
            return resultText(ctx, text);
        }
        if (type.kind == TypeSpec::SmallDateTime)
            x = NaiveDateTime(x.date(), QTime(x.time().hour(), x.time().minute()))
                    .addSecs(x.time().second() * 1000 + x.time().msec() >= 29999 ? 60 : 0);
        return resultText(ctx, FormatSqlDate(x));
    }
    case TypeSpec::Unknown:
        break;
    }
    resultError(ctx, QStringLiteral("Type %1 is not a defined system type.").arg(n));
}

// Drops decimals past `scale`, half away from zero (more than 38 of them
// at once too).
Exact roundedTo(Exact e, int scale)
{
    while (e.scale - scale > 38) {
        e.m /= pow10i(38);
        e.scale -= 38;
    }
    return e.scale > scale ? *exactAtScale(e, scale) : e;
}

// QV_EXACT(a, op, b, type): a + b, a - b or a * b of money and decimals in
// decimal digits, rounded to the result's type as SQL Server computes it.
// Within a double's 15 digits the answer is that double; a sum past them is
// its exact text (a write of one fails); a product past them is refused,
// as a product computed by SQLite in doubles always was.
void fnExact(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    TypeSpec local;
    const TypeSpec &type = typeArg(ctx, argv, 3, local);
    const bool money = type.kind == TypeSpec::Money;
    const QString typeName = money ? type.name : QStringLiteral("numeric");
    const auto overflow = [&] {
        resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(typeName));
    };
    const std::optional<Exact> a = exactOperand(argv[0]), b = exactOperand(argv[2]);
    if (!a || !b)
        return resultError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(typeName));
    const char op = sqlite3_value_bytes(argv[1]) > 0 ? char(sqlite3_value_text(argv[1])[0]) : '+';
    // (no overflow builtins on 128 bits: clang's need a runtime libgcc lacks)
    constexpr __int128 kMax = ~(__int128(1) << 127);
    const auto magnitude = [](__int128 v) { return v < 0 ? -v : v; };
    Exact r;
    if (op == '*') {
        if (a->m != 0 && magnitude(b->m) > kMax / magnitude(a->m))
            return overflow();
        r.m = a->m * b->m;
        r.scale = a->scale + b->scale;
    } else {
        const int scale = std::max(a->scale, b->scale);
        Exact x = *a, y = *b;
        if (digitCount(x.m) + scale - x.scale > 38 || digitCount(y.m) + scale - y.scale > 38)
            return overflow();
        x.m *= pow10i(scale - x.scale);
        y.m *= pow10i(scale - y.scale);
        if (op == '-')
            y.m = -y.m;  // (38 digits at most: no edge of the range)
        if ((x.m > 0 && y.m > 0 && x.m > kMax - y.m) || (x.m < 0 && y.m < 0 && x.m < -kMax - y.m))
            return overflow();
        r.m = x.m + y.m;
        r.scale = scale;
    }
    const int scale = money ? 4 : type.kind == TypeSpec::Decimal ? type.b : r.scale;
    r = roundedTo(r, scale);
    const bool fits = money ? (type.name == "smallmoney" ? r.m >= -2147483648LL && r.m <= 2147483647LL
                                                         : r.m >= std::numeric_limits<qint64>::min()
                                                               && r.m <= std::numeric_limits<qint64>::max())
                            : digitCount(r.m) - r.scale <= (type.kind == TypeSpec::Decimal ? type.a - type.b : 38 - r.scale)
                                  && digitCount(r.m) <= 38;
    if (!fits)
        return overflow();
    if (!beyondDouble(r)) {
        if (r.scale == 0 && !money)
            return sqlite3_result_int64(ctx, qint64(r.m));
        return sqlite3_result_double(ctx, doubleOf(r));
    }
    if (op == '*')
        return resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1: the "
                                               "product %2 has more than the 15 significant digits this database "
                                               "computes exactly.")
                                    .arg(typeName, exactText(r)));
    resultExact(ctx, r, typeName);
}

// QV_CMP(a, b): -1, 0 or 1 as money or decimal a is below, equal to or
// above b, by their digits (an exact text among them); NULL beside a NULL.
void fnCompare(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::optional<Exact> a = exactOperand(argv[0]), b = exactOperand(argv[1]);
    if (!a || !b)
        return resultError(ctx, QStringLiteral("Error converting data type varchar to numeric."));
    // one scale: the digits past 38 of the finer one decide only a tie
    const int scale = std::max(a->scale, b->scale);
    int tie = 0;
    for (Exact *e : {&*a, &*b}) {
        const int shift = scale - e->scale;
        if (digitCount(e->m) + shift <= 38) {
            e->m *= pow10i(shift);
            e->scale = scale;
        }
    }
    if (a->scale != b->scale) {
        // a value too long to take the other's scale: compare at the coarser one
        const int coarse = std::min(a->scale, b->scale);
        for (Exact *e : {&*a, &*b})
            if (e->scale > coarse) {
                const __int128 p = pow10i(e->scale - coarse), rest = e->m % p;
                e->m /= p;
                e->scale = coarse;
                if (rest != 0)
                    tie = (rest > 0) == (e == &*a) ? 1 : -1;  // what the dropped digits add
            }
    }
    const int c = a->m < b->m ? -1 : a->m > b->m ? 1 : tie;
    sqlite3_result_int(ctx, c);
}

// TRY_CONVERT and TRY_CAST: a value that does not convert is NULL; a type
// that is none still fails.
void fnTryConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    TypeSpec local;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && typeArg(ctx, argv, 0, local).kind == TypeSpec::Unknown)
        return fnConvert(ctx, argc, argv);
    tryingConversion = true;
    fnConvert(ctx, argc, argv);
    tryingConversion = false;
}

} // namespace

double RoundToScale(double x, int decimals) { return roundHalfAway(x, decimals); }

void SetWritingRows(bool on) { writingRows = on; }

int ShortestDigits(double x)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    int digits = 0, zeros = 0;
    bool started = false;
    for (const char *p = buf; p < r.ptr && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        if (*p == '0') {
            if (started)
                ++zeros;
            continue;
        }
        started = true;
        digits += zeros + 1;
        zeros = 0;
    }
    return digits;
}

namespace functiondetail {

void registerConvertFunctions(sqlite3 *db)
{
    for (int n = 1; n <= 3; ++n)
        registerFn(db, "STR", n, fnStr);
    for (int n = 1; n <= 4; ++n)
        registerFn(db, "ROUND", n, fnRound);
    registerFn(db, "QV_EXACT", 4, fnExact);
    registerFn(db, "QV_CMP", 2, fnCompare);
    registerFn(db, "QV_ADD", 2, fnAdd);
    registerFn(db, "QV_ADD", 3, fnAdd);
    registerFn(db, "QV_DIV", 2, fnDiv);
    registerFn(db, "QV_DIV", 3, fnDiv);
    registerFn(db, "QV_MOD", 2, fnMod);
    registerFn(db, "QV_CONVERT", 2, fnConvert);
    registerFn(db, "QV_CONVERT", 3, fnConvert);
    registerFn(db, "QV_CONVERT", 4, fnConvert);
    for (int n = 2; n <= 4; ++n)
        registerFn(db, "QV_TRY_CONVERT", n, fnTryConvert);
}

} // namespace functiondetail

} // namespace ado
