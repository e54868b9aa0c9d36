#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/DateSession.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ado {

namespace {

// ------------------------------------------------------------- reading

struct Scan {
    const char *s;
    qsizetype n;
    qsizetype i = 0;

    bool end() const { return i >= n; }
    char peek(qsizetype k = 0) const { return i + k < n ? s[i + k] : '\0'; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    void blanks()
    {
        while (!end() && s[i] == ' ')
            ++i;
    }
    // Up to max digits; count says how many were read.
    int number(int &count, int max = 9)
    {
        int v = 0;
        count = 0;
        while (!end() && digit(s[i]) && count < max) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++count;
        }
        return v;
    }
};

int fullYear(int y, int digits) { return digits == 2 ? (y < 50 ? 2000 + y : 1900 + y) : y; }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m)
{
    static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : d[m - 1];
}

bool validDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysIn(y, m); }

// A month name (English or Spanish, whole or its first three letters or more).
int monthOf(Scan &sc)
{
    qsizetype start = sc.i;
    char w[16];
    int len = 0;
    while (!sc.end() && Scan::letter(sc.peek()) && len < 15) {
        char c = sc.peek();
        w[len++] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        ++sc.i;
    }
    if (len < 3 || (!sc.end() && Scan::letter(sc.peek()))) {
        sc.i = start;
        return 0;
    }
    static const char *const names[][12] = {
        {"january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
         "november", "december"},
        {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
         "noviembre", "diciembre"}};
    for (const auto &lang : names)
        for (int m = 0; m < 12; ++m)
            if (std::strlen(lang[m]) >= size_t(len) && std::strncmp(lang[m], w, size_t(len)) == 0)
                return m + 1;
    if (len == 3 && std::strncmp(w, "set", 3) == 0)
        return 9;  // setiembre
    sc.i = start;
    return 0;
}

bool readTime(Scan &sc, SqlDate &d)
{
    int c;
    int h = sc.number(c, 2);
    if (c == 0)
        return false;
    int mi = 0, s = 0, ms = 0;
    bool clock = false;
    if (sc.peek() == ':') {
        ++sc.i;
        mi = sc.number(c, 2);
        if (c == 0)
            return false;
        clock = true;
        if (sc.peek() == ':' && Scan::digit(sc.peek(1))) {
            ++sc.i;
            s = sc.number(c, 2);
            if (c == 0)
                return false;
            if ((sc.peek() == '.' || sc.peek() == ',') && Scan::digit(sc.peek(1))) {
                ++sc.i;
                int frac = sc.number(c, 3);
                for (int k = c; k < 3; ++k)
                    frac *= 10;
                while (Scan::digit(sc.peek()))
                    ++sc.i;  // finer digits than a millisecond
                ms = frac;
            } else if (sc.peek() == ':' && Scan::digit(sc.peek(1))) {
                ++sc.i;
                ms = sc.number(c, 3);  // hh:mm:ss:mmm counts milliseconds
            }
        }
    }
    sc.blanks();
    if (!sc.end() && (sc.peek() == 'A' || sc.peek() == 'a' || sc.peek() == 'P' || sc.peek() == 'p')
        && (sc.peek(1) == 'M' || sc.peek(1) == 'm')) {
        const bool pm = sc.peek() == 'P' || sc.peek() == 'p';
        sc.i += 2;
        if (h < 1 || h > 12)
            return false;
        h = pm ? (h == 12 ? 12 : h + 12) : (h == 12 ? 0 : h);
        clock = true;
    }
    if (!clock)
        return false;  // a bare number is no time
    if (h > 23 || mi > 59 || s > 59)
        return false;
    d.hour = h, d.minute = mi, d.second = s, d.msec = ms;
    return true;
}

std::optional<SqlDate> readDate(Scan &sc, DateOrder order)
{
    SqlDate d;
    sc.blanks();
    if (sc.end())
        return std::nullopt;
    // A time alone falls on 1900-01-01.
    {
        qsizetype k = sc.i;
        while (k < sc.n && Scan::digit(sc.s[k]))
            ++k;
        if (k > sc.i && k - sc.i <= 2 && k < sc.n
            && (sc.s[k] == ':' || ((sc.s[k] == ' ' || Scan::letter(sc.s[k])) && order != DateOrder::CompactOnly))) {
            Scan t = sc;
            SqlDate x;
            if (readTime(t, x)) {
                t.blanks();
                if (t.end()) {
                    sc = t;
                    return x;
                }
            }
        }
    }
    int y = 0, m = 0, day = 0;
    if (Scan::letter(sc.peek())) {
        if (order == DateOrder::CompactOnly)
            return std::nullopt;
        // Mon dd[,] yyyy
        m = monthOf(sc);
        if (m == 0)
            return std::nullopt;
        sc.blanks();
        int c;
        day = sc.number(c, 2);
        if (c == 0)
            return std::nullopt;
        if (sc.peek() == ',')
            ++sc.i;
        sc.blanks();
        int yc;
        y = sc.number(yc, 4);
        if (yc != 2 && yc != 4)
            return std::nullopt;
        y = fullYear(y, yc);
    } else {
        int c1;
        const qsizetype start = sc.i;
        int n1 = sc.number(c1, 8);
        const char sep = sc.peek();
        const bool fieldEnd = sc.end() || sep == ' ' || sep == 'T';
        if (c1 == 8 && fieldEnd) {
            y = n1 / 10000, m = (n1 / 100) % 100, day = n1 % 100;
        } else if (c1 == 6 && fieldEnd) {
            y = fullYear(n1 / 10000, 2), m = (n1 / 100) % 100, day = n1 % 100;
        } else if (order == DateOrder::CompactOnly) {
            return std::nullopt;
        } else if (c1 == 4 && fieldEnd && sep != 'T') {
            y = n1, m = 1, day = 1;
        } else if ((c1 == 4 || c1 == 1 || c1 == 2) && (sep == '-' || sep == '/' || sep == '.')) {
            ++sc.i;
            int c2;
            int n2 = sc.number(c2, 2);
            if (c2 == 0 || sc.peek() != sep)
                return std::nullopt;
            ++sc.i;
            int c3;
            int n3 = sc.number(c3, 4);
            if (c1 == 4) {
                if (c3 < 1 || c3 > 2)
                    return std::nullopt;
                y = n1, m = n2, day = n3;
            } else if (order == DateOrder::YearMonthDay) {
                if (c3 < 1 || c3 > 2)
                    return std::nullopt;
                y = fullYear(n1, c1), m = n2, day = n3;
            } else {
                if (c3 != 2 && c3 != 4)
                    return std::nullopt;
                y = fullYear(n3, c3);
                if (order == DateOrder::MonthDayYear)
                    m = n1, day = n2;
                else
                    day = n1, m = n2;
            }
        } else if ((c1 == 1 || c1 == 2) && sep == ' ') {
            // dd Mon yyyy
            sc.blanks();
            m = monthOf(sc);
            if (m == 0)
                return std::nullopt;
            day = n1;
            sc.blanks();
            if (sc.peek() == ',')
                ++sc.i, sc.blanks();
            int yc;
            y = sc.number(yc, 4);
            if (yc != 2 && yc != 4)
                return std::nullopt;
            y = fullYear(y, yc);
        } else {
            sc.i = start;
            return std::nullopt;
        }
    }
    if (!validDate(y, m, day))
        return std::nullopt;
    d.year = y, d.month = m, d.day = day;
    if (!sc.end()) {
        const bool iso = sc.peek() == 'T';
        if (sc.peek() != ' ' && !iso)
            return std::nullopt;
        ++sc.i;
        sc.blanks();
        if (!sc.end()) {
            if (!readTime(sc, d))
                return std::nullopt;
            if (iso && (sc.peek() == 'Z' || sc.peek() == 'z'))
                ++sc.i;
            sc.blanks();
        }
    }
    if (!sc.end())
        return std::nullopt;
    return d;
}

qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// "yyyy-mm-dd hh:mm:ss[.fff]" with digits where digits go: the storage form,
// whose byte order is the order of its instants.
// Eight bytes whose separator bytes (sepPos) hold sepVal and every other
// byte a digit.
constexpr bool wordShaped(std::uint64_t w, std::uint64_t sepPos, std::uint64_t sepVal)
{
    constexpr std::uint64_t zeros = 0x3030303030303030ULL, high = 0xF0F0F0F0F0F0F0F0ULL, six = 0x0606060606060606ULL;
    if ((w & sepPos) != sepVal)
        return false;
    const std::uint64_t x = (w & ~sepPos) | (zeros & sepPos);
    return (x & high) == zeros && ((x + six) & high) == zeros;
}

bool shapeOnly(const unsigned char *s, int n);

// The storage form of a valid instant (a shaped text that is no date, say
// month 13, must take the slow road like any other non-date).
bool storageShaped(const unsigned char *s, int n)
{
    if (!shapeOnly(s, n))
        return false;
    auto two = [&](int k) { return (s[k] - '0') * 10 + (s[k + 1] - '0'); };
    const int y = two(0) * 100 + two(2), m = two(5), d = two(8);
    return validDate(y, m, d) && two(11) <= 23 && two(14) <= 59 && two(17) <= 59;
}

bool shapeOnly(const unsigned char *s, int n)
{
    if (n != 19 && n != 23)
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        // Three overlapping words: "yyyy-mm-", "dd hh:mi", "hh:mi:ss".
        std::uint64_t w0, w1, w2;
        std::memcpy(&w0, s, 8);
        std::memcpy(&w1, s + 8, 8);
        std::memcpy(&w2, s + 11, 8);
        if (!wordShaped(w0, 0xFF0000FF00000000ULL, 0x2D00002D00000000ULL)
            || !wordShaped(w1, 0x0000FF0000FF0000ULL, 0x00003A0000200000ULL)
            || !wordShaped(w2, 0x0000FF0000FF0000ULL, 0x00003A00003A0000ULL))
            return false;
        if (n == 19)
            return true;
        return s[19] == '.' && s[20] >= '0' && s[20] <= '9' && s[21] >= '0' && s[21] <= '9' && s[22] >= '0'
               && s[22] <= '9';
    }
    static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int k = 0; k < n; ++k) {
        const char want = shape[k];
        if (want == 'd' ? (s[k] < '0' || s[k] > '9') : s[k] != (unsigned char)want)
            return false;
    }
    return true;
}

} // namespace

std::optional<SqlDate> ReadSqlServerDate(const char *s, qsizetype n, DateOrder order)
{
    if (order == DateOrder::Session)
        order = CurrentDateSession().order;
    Scan sc{s, n};
    return readDate(sc, order);
}

qint64 SqlDateKey(const SqlDate &d)
{
    return daysFromCivil(d.year, d.month, d.day) * 86400000LL
           + ((d.hour * 60LL + d.minute) * 60 + d.second) * 1000 + d.msec;
}

namespace {

// One second later; false past 9999-12-31 23:59:59.
bool nextSecond(SqlDate &d)
{
    if (++d.second < 60)
        return true;
    d.second = 0;
    if (++d.minute < 60)
        return true;
    d.minute = 0;
    if (++d.hour < 24)
        return true;
    d.hour = 0;
    if (++d.day <= daysIn(d.year, d.month))
        return true;
    d.day = 1;
    if (++d.month <= 12)
        return true;
    d.month = 1;
    return ++d.year <= 9999;
}

} // namespace

SqlDate RoundedToDatetime(SqlDate d)
{
    // 1/300 s steps: .000, .003, .007; .999 carries into the next second
    d.msec = ((d.msec * 3 + 5) / 10 * 10 + 1) / 3;
    if (d.msec < 1000)
        return d;
    const SqlDate before = d;
    d.msec = 0;
    if (nextSecond(d))
        return d;
    SqlDate last = before;
    last.msec = 997;  // the last step of 9999-12-31
    return last;
}

QString SqlDateStorageText(const SqlDate &in)
{
    const SqlDate d = RoundedToDatetime(in);
    char buf[32];
    int len = d.msec ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day,
                                     d.hour, d.minute, d.second, d.msec)
                     : std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                                     d.hour, d.minute, d.second);
    return QString::fromLatin1(buf, len);
}

int SecondTicksIn(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    const qsizetype dot = text.indexOf(QLatin1Char('.'), colon);
    if (dot < 0)
        return -1;
    int ticks = 0, digits = 0;
    for (qsizetype k = dot + 1; k < text.size() && text.at(k).isDigit(); ++k) {
        if (++digits > 7)
            return -2;
        ticks = ticks * 10 + text.at(k).digitValue();
    }
    for (; digits < 7; ++digits)
        ticks *= 10;
    return ticks;
}

std::optional<QString> SqlDateStorageText(SqlDate d, QStringView type, int ticks)
{
    const qsizetype open = type.indexOf(QLatin1Char('('));
    const QString base = (open < 0 ? type : type.left(open)).trimmed().toString().toLower();
    char buf[48];
    if (base == QLatin1String("date"))
        return QString::fromLatin1(buf, std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day));
    if (base == QLatin1String("smalldatetime")) {
        // 29.998 s and less round down, 29.999 up
        const bool up = d.second * 1000 + d.msec >= 29999;
        d.second = d.msec = 0;
        if (up) {
            d.second = 59;
            if (!nextSecond(d))
                return std::nullopt;
        }
        return SqlDateStorageText(d);
    }
    if (base != QLatin1String("time") && base != QLatin1String("datetime2"))
        return SqlDateStorageText(d);
    if (ticks == -2)
        return std::nullopt;  // more than seven decimals: no such value
    int digits = 7;
    if (open >= 0) {
        bool ok = false;
        digits = type.mid(open + 1).chopped(type.endsWith(QLatin1Char(')')) ? 1 : 0).trimmed().toInt(&ok);
        if (!ok || digits < 0 || digits > 7)
            return std::nullopt;
    }
    if (ticks < 0)
        ticks = d.msec * 10000;
    int step = 1;
    for (int k = digits; k < 7; ++k)
        step *= 10;
    ticks = (ticks + step / 2) / step * step;
    if (ticks >= 10000000) {
        ticks -= 10000000;
        if (!nextSecond(d) && base == QLatin1String("datetime2"))
            return std::nullopt;
    }
    QString out = base == QLatin1String("time")
                      ? QString::fromLatin1(buf, std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second))
                      : QString::fromLatin1(buf, std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year,
                                                               d.month, d.day, d.hour, d.minute, d.second));
    if (digits > 0)
        out += QLatin1Char('.') + QString::number(ticks / step).rightJustified(digits, QLatin1Char('0'));
    return out;
}

int CompareSqlDates(const unsigned char *a, int na, const unsigned char *b, int nb,
                    int (*textCompare)(const unsigned char *, int, const unsigned char *, int))
{
    if (storageShaped(a, na) && storageShaped(b, nb)) {
        int c = std::memcmp(a, b, 19);
        if (c == 0) {
            const char *fa = na == 23 ? reinterpret_cast<const char *>(a) + 20 : "000";
            const char *fb = nb == 23 ? reinterpret_cast<const char *>(b) + 20 : "000";
            c = std::memcmp(fa, fb, 3);
        }
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    auto key = [](const unsigned char *s, int n) -> std::optional<qint64> {
        if (auto d = ReadSqlServerDate(reinterpret_cast<const char *>(s), n))
            return SqlDateKey(*d);
        return std::nullopt;
    };
    const auto ka = key(a, na), kb = key(b, nb);
    if (ka && kb)
        return *ka < *kb ? -1 : (*ka > *kb ? 1 : 0);
    if (ka || kb)
        return ka ? -1 : 1;  // dates first
    return textCompare(a, na, b, nb);
}

namespace dialect {

namespace {

class Rule {
public:
    Rule(Seq &stmt, const TableShapes &shapes) : stmt_(stmt), shapes_(shapes) {}

    void run()
    {
        writes(stmt_);
        walk(stmt_);
    }

private:
    // A column of a date or time type: datetime, smalldatetime, datetime2, date, time.
    static bool holdsDate(const ColumnShape *c)
    {
        return c && (c->isDate || (c->type.startsWith(QLatin1String("time")) && !c->type.startsWith(QLatin1String("timestamp"))));
    }

    bool isDateColumnRef(const Seq &s, int from, int to) const { return holdsDate(tables().columnAt(s, from, to)); }

    // The declared type of the date column between from and to ("" for a
    // date-valued call, taken as a datetime).
    QString typeBeside(const Seq &s, int from, int to) const
    {
        const ColumnShape *c = tables().columnAt(s, from, to);
        return holdsDate(c) ? c->type : QString();
    }

    void convertBeside(Node &lit, const Seq &s, int from, int to) const
    {
        const QString type = typeBeside(s, from, to);
        convert(lit, type.isEmpty() ? callType(s, from, to) : type);
    }

    // The target of CONVERT(type, ...) or CAST(... AS type) between from and to, or "".
    static QString callType(const Seq &s, int from, int to)
    {
        const int fn = nextSig(s, from - 1), g = fn < 0 ? -1 : nextSig(s, fn);
        if (fn < 0 || g < 0 || g > to || s[g].group != Node::Paren || (nextSig(s, g) >= 0 && nextSig(s, g) <= to))
            return {};
        const Seq &args = s[g].kids;
        QString type;
        if (s[fn].isWord(QLatin1StringView("CONVERT"))) {
            size_t comma = 0;
            while (comma < args.size() && !args[comma].is(T::Comma))
                ++comma;
            type = render(args, 0, comma);
        } else if (s[fn].isWord(QLatin1StringView("CAST"))) {
            for (int k = int(args.size()) - 1; k >= 0 && type.isEmpty(); --k)
                if (args[k].isWord(QLatin1StringView("AS")))
                    type = render(args, size_t(k) + 1);
        }
        type = type.simplified().remove(QLatin1Char(' ')).toLower();
        return isDateType(type) ? type : QString();
    }

    static bool isDateType(const QString &type)
    {
        const QString t = type.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toLower();
        return t == "datetime" || t == "smalldatetime" || t == "datetime2" || t == "date" || t == "time";
    }

    // CONVERT(datetime, ...), CAST(... AS datetime), DATEADD(...), GETDATE().
    static bool isDateCall(const Seq &s, int from, int to)
    {
        std::vector<int> sig;
        for (int k = from; k <= to; ++k)
            if (s[k].significant())
                sig.push_back(k);
        if (sig.size() == 1)
            return s[sig[0]].isWord(QLatin1StringView("CURRENT_TIMESTAMP"));
        if (sig.size() != 2 || !s[sig[0]].is(T::Word) || s[sig[1]].group != Node::Paren)
            return false;
        const QString fn = s[sig[0]].tok.text.toUpper();
        const Seq &args = s[sig[1]].kids;
        if (fn == "GETDATE" || fn == "DATEADD" || fn == "GETUTCDATE" || fn == "SYSDATETIME")
            return true;
        if (fn == "CONVERT") {
            size_t comma = 0;
            while (comma < args.size() && !args[comma].is(T::Comma))
                ++comma;
            return comma < args.size() && isDateType(render(args, 0, comma));
        }
        if (fn == "CAST") {
            for (int k = int(args.size()) - 1; k >= 0; --k)
                if (args[k].isWord(QLatin1StringView("AS")))
                    return isDateType(render(args, size_t(k) + 1));
        }
        return false;
    }

    bool isDateOperand(const Seq &s, int from, int to) const
    {
        return from >= 0 && from <= to && (isDateColumnRef(s, from, to) || isDateCall(s, from, to));
    }

    // The literal alone between from and to, or -1.
    static int loneString(const Seq &s, int from, int to)
    {
        int found = -1;
        for (int k = from; k <= to; ++k) {
            if (!s[k].significant())
                continue;
            if (found >= 0 || !s[k].is(T::String))
                return -1;
            found = k;
        }
        return found;
    }

    static void convert(Node &lit, const QString &type = QString()) { DateLiteralAs(lit, type); }

    void walk(Seq &s)
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        for (int i = 0; i < int(s.size()); ++i) {
            if (isComparison(s[i])) {
                const int lEnd = prevSig(s, i), rStart = nextSig(s, i);
                if (lEnd < 0 || rStart < 0)
                    continue;
                const int lStart = operandStart(s, lEnd), rEnd = operandEnd(s, rStart);
                const int ll = loneString(s, lStart, lEnd), rl = loneString(s, rStart, rEnd);
                if (rl >= 0 && isDateOperand(s, lStart, lEnd))
                    convertBeside(s[rl], s, lStart, lEnd);
                else if (ll >= 0 && isDateOperand(s, rStart, rEnd))
                    convertBeside(s[ll], s, rStart, rEnd);
            } else if (s[i].isWord(QLatin1StringView("BETWEEN")) || s[i].isWord(QLatin1StringView("IN"))) {
                int lEnd = prevSig(s, i);
                if (isWordAt(s, lEnd, QLatin1StringView("NOT")))
                    lEnd = prevSig(s, lEnd);
                if (lEnd < 0 || !isDateOperand(s, operandStart(s, lEnd), lEnd))
                    continue;
                const QString type = typeBeside(s, operandStart(s, lEnd), lEnd);
                if (s[i].isWord(QLatin1StringView("IN"))) {
                    const int g = nextSig(s, i);
                    if (g < 0 || s[g].group != Node::Paren || isWordAt(s[g].kids, firstSig(s[g].kids), QLatin1StringView("SELECT")))
                        continue;
                    Seq &items = s[g].kids;
                    int from = 0;
                    for (int k = 0; k <= int(items.size()); ++k)
                        if (k == int(items.size()) || items[k].is(T::Comma)) {
                            const int l = loneString(items, from, k - 1);
                            if (l >= 0)
                                convert(items[l], type);
                            from = k + 1;
                        }
                } else {
                    const int a = nextSig(s, i);
                    int andAt = a;
                    while (andAt >= 0 && !s[andAt].isWord(QLatin1StringView("AND")))
                        andAt = nextSig(s, andAt);
                    if (a < 0 || andAt < 0)
                        continue;
                    const int la = loneString(s, a, andAt - 1);
                    const int b = nextSig(s, andAt);
                    const int lb = b < 0 ? -1 : loneString(s, b, operandEnd(s, b));
                    if (la >= 0)
                        convert(s[la], type);
                    if (lb >= 0)
                        convert(s[lb], type);
                }
            }
        }
    }

    // INSERT INTO T [(cols)] VALUES (...)[, (...)] and UPDATE T SET c = v.
    // ALTER TABLE T ADD c type ... DEFAULT 'x' and ADD [CONSTRAINT n]
    // DEFAULT 'x' FOR c: the default as c's type holds it, as CREATE
    // TABLE's are.
    void alterDefaults(Seq &s, int first)
    {
        const int tableAt = nextSig(s, nextSig(s, first));
        QString table;
        if (tableAt < 0 || StatementTables::readTableRef(s, tableAt, &table, nullptr) <= tableAt || table.isEmpty())
            return;
        for (int k = tableAt; k >= 0; k = nextSig(s, k)) {
            if (!s[k].isWord(QLatin1StringView("DEFAULT")))
                continue;
            int v = nextSig(s, k);
            Node *lit = v >= 0 ? &s[v] : nullptr;
            while (lit && lit->group == Node::Paren) {
                const int f = firstSig(lit->kids);
                lit = f >= 0 && nextSig(lit->kids, f) < 0 ? &lit->kids[f] : nullptr;
            }
            if (!lit || !lit->is(T::String))
                continue;
            QString type;
            const int forAt = nextSig(s, v);
            if (isWordAt(s, forAt, QLatin1StringView("FOR"))) {
                const int col = nextSig(s, forAt);
                const ColumnShape *c = col < 0 ? nullptr : StatementTables::columnIn(shapes_, table, s[col].tok.nameText());
                type = holdsDate(c) ? c->type : QString();
            } else {
                // the column this DEFAULT ends: "ADD c type" or ", c type" before it
                int start = prevSig(s, k);
                while (start > tableAt && !s[start].is(T::Comma) && !s[start].isWord(QLatin1StringView("ADD")))
                    start = prevSig(s, start);
                const int name = nextSig(s, start), t = name < 0 ? -1 : nextSig(s, name);
                if (t < 0 || t >= k || !isNamePart(s[t]) || s[name].isWord(QLatin1StringView("CONSTRAINT")))
                    continue;
                type = s[t].tok.nameText().toLower();
                const int size = nextSig(s, t);
                if (size >= 0 && size < k && s[size].group == Node::Paren)
                    type += render(s, size_t(size), size_t(size) + 1).remove(QLatin1Char(' '));
                if (!isDateType(type) && type.section(QLatin1Char('('), 0, 0) != QLatin1String("time"))
                    type.clear();
            }
            if (!type.isEmpty())
                convert(*lit, type);
        }
    }

    void writes(Seq &s)
    {
        int first = firstSig(s);
        if (isWordAt(s, first, QLatin1StringView("ALTER")) && isWordAt(s, nextSig(s, first), QLatin1StringView("TABLE"))) {
            alterDefaults(s, first);
            return;
        }
        if (isWordAt(s, first, QLatin1StringView("INSERT"))) {
            int t = nextSig(s, first);
            if (isWordAt(s, t, QLatin1StringView("INTO")))
                t = nextSig(s, t);
            QString table;
            int after = StatementTables::readTableRef(s, t, &table, nullptr);
            if (table.isEmpty())
                return;
            std::vector<const ColumnShape *> dates; // null where the column is no date
            // The target's own columns: the statement's other tables are read
            // only once a date is there to convert.
            if (after >= 0 && s[after].group == Node::Paren) {
                for (const Node &c : s[after].kids)
                    if (isNamePart(c)) {
                        const ColumnShape *col = StatementTables::columnIn(shapes_, table, c.tok.nameText());
                        dates.push_back(holdsDate(col) ? col : nullptr);
                    }
                after = nextSig(s, after);
            } else if (const auto *cols = shapes_ ? shapes_(table) : nullptr) {
                for (const ColumnShape &c : *cols)
                    dates.push_back(holdsDate(&c) ? &c : nullptr);
            }
            if (std::all_of(dates.begin(), dates.end(), [](const ColumnShape *c) { return c == nullptr; }))
                return;
            tables();  // read before any literal changes, as every other road reads them
            if (isWordAt(s, after, QLatin1StringView("VALUES"))) {
                for (int g = nextSig(s, after); g >= 0; g = nextSig(s, g)) {
                    if (s[g].is(T::Comma))
                        continue;
                    if (s[g].group != Node::Paren)
                        break;
                    convertItems(s[g].kids, 0, int(s[g].kids.size()), dates);
                }
            } else if (isWordAt(s, after, QLatin1StringView("SELECT"))) {
                int end = after;
                while (end < int(s.size()) && !s[end].isWord(QLatin1StringView("FROM")))
                    ++end;
                convertItems(s, nextSig(s, after), end, dates);
            }
            return;
        }
        if (isWordAt(s, first, QLatin1StringView("UPDATE"))) {
            int k = nextSig(s, first);
            while (k >= 0 && !s[k].isWord(QLatin1StringView("SET")))
                k = nextSig(s, k);
            if (k < 0)
                return;
            int from = k + 1;
            for (int j = from; j <= int(s.size()); ++j) {
                const bool stop = j == int(s.size()) || s[j].isWord(QLatin1StringView("WHERE"))
                                  || s[j].isWord(QLatin1StringView("FROM"));
                if (stop || s[j].is(T::Comma)) {
                    setItem(s, from, j - 1);
                    from = j + 1;
                }
                if (stop)
                    break;
            }
        }
    }

    void convertItems(Seq &s, int from, int to, const std::vector<const ColumnShape *> &dates)
    {
        size_t pos = 0;
        int start = from;
        for (int k = from; k <= to; ++k) {
            if (k == to || s[k].is(T::Comma)) {
                if (pos < dates.size() && dates[pos]) {
                    const int l = loneString(s, start, k - 1);
                    if (l >= 0)
                        convert(s[l], dates[pos]->type);
                }
                ++pos;
                start = k + 1;
            }
        }
    }

    void setItem(Seq &s, int from, int to)
    {
        int eq = from;
        while (eq <= to && !s[eq].isOp(QLatin1StringView("=")))
            ++eq;
        if (eq > to)
            return;
        const int l = loneString(s, eq + 1, to);
        if (l >= 0 && isDateColumnRef(s, from, eq - 1))
            convert(s[l], typeBeside(s, from, eq - 1));
    }

    // Read the first time a column's type is asked for.
    const StatementTables &tables() const
    {
        if (!tables_)
            tables_.emplace(stmt_, shapes_);
        return *tables_;
    }

    Seq &stmt_;
    const TableShapes &shapes_;
    mutable std::optional<StatementTables> tables_;
};


} // namespace

void DateLiteralAs(Node &lit, const QString &type)
{
    const QString v = lit.tok.stringValue();
    const QByteArray u = v.toUtf8();
    auto d = ReadSqlServerDate(u.constData(), u.size());
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    if (d && (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")) && d->year < 1753)
        d.reset();
    if (!d && v.trimmed().isEmpty())
        d = SqlDate();  // '' is 1900-01-01 at midnight
    if (d)
        if (const std::optional<QString> text = SqlDateStorageText(*d, type, SecondTicksIn(v))) {
            lit.tok.text = QuoteSqlString(*text);
            return;
        }
    lit.tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)")
                            .arg(QuoteSqlString(type.isEmpty() ? QStringLiteral("datetime") : type), QuoteSqlString(v))};
}

namespace {

bool holdsString(const Seq &s)
{
    for (const Node &n : s)
        if (n.is(T::String) || (!n.leaf() && holdsString(n.kids)))
            return true;
    return false;
}

} // namespace

void DateLiteralRule(Seq &statement, const TableShapes &shapes)
{
    if (!holdsString(statement))
        return;
    Rule(statement, shapes).run();
}

} // namespace dialect
} // namespace ado
