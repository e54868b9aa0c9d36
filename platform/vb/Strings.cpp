/*
 * Implements VB's string functions on QString. Positions are 1-based as in VB and are shifted by
 * one at each Qt call, with 0 meaning not found. Bad arguments raise an error through one helper,
 * before Qt can give negative numbers a meaning of its own. The compare argument is turned into
 * Qt's case sensitivity in one place, and the character functions go through a Windows-1252 table.
 */
#include "platform/vb/Strings.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorVB.h"

namespace vb {

namespace {

[[noreturn]] void invalidCall()
{
    throw ErrorVB(err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
}

Qt::CaseSensitivity cs(int compare)
{
    return compare == vbTextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// 0x80..0x9F of Windows-1252 (0 where the code page has no character).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// Strips only the space character; tabs and line breaks stay.
QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

QString LTrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Left(const QString &s, qsizetype length)
{
    // Qt's left() would return the whole string for a negative length, so it is refused first. A
    // length beyond the end simply gives the whole text.
    if (length < 0)
        invalidCall();
    return s.left(length);
}

QString Right(const QString &s, qsizetype length)
{
    if (length < 0)
        invalidCall();
    return s.right(length);
}

QString Mid(const QString &s, qsizetype start)
{
    if (start < 1)
        invalidCall();
    return start > s.size() ? QString() : s.mid(start - 1);
}

QString Mid(const QString &s, qsizetype start, qsizetype length)
{
    if (start < 1 || length < 0)
        invalidCall();
    return start > s.size() ? QString() : s.mid(start - 1, length);
}

// Overwrites in place and never changes the length of s. Unlike Mid, a start past the end is an
// error.
void MidAssign(QString &s, qsizetype start, qsizetype length, const QString &replacement)
{
    if (start < 1 || start > s.size() || length < 0)
        invalidCall();
    // The shortest of the three limits wins: "abcdef" from 5 with length 4 and "xyz" gives min(4,
    // 3, 2) = 2, so the result is "abcdxy".
    const qsizetype n = std::min({length, replacement.size(), s.size() - (start - 1)});
    for (qsizetype i = 0; i < n; ++i)
        s[start - 1 + i] = replacement.at(i);
}

qsizetype Len(const QString &s)
{
    return s.size();
}

QString UCase(const QString &s)
{
    return s.toUpper();
}

QString LCase(const QString &s)
{
    return s.toLower();
}

QString Space(qsizetype n)
{
    if (n < 0)
        invalidCall();
    return QString(n, QLatin1Char(' '));
}

QString String(qsizetype n, QChar c)
{
    if (n < 0)
        invalidCall();
    return QString(n, c);
}

QString String(qsizetype n, const QString &firstOf)
{
    if (firstOf.isEmpty())
        invalidCall();
    return String(n, firstOf.at(0));
}

QString String(qsizetype n, int charCode)
{
    // The code wraps at 256, so 321 gives "A" (65). A negative remainder stays negative and makes
    // Chr raise the error.
    return String(n, Chr(charCode % 256));
}

QString StrReverse(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = s.size(); i-- > 0;)
        r += s.at(i);
    return r;
}

qsizetype InStr(const QString &s, const QString &find, int compare)
{
    return InStr(1, s, find, compare);
}

qsizetype InStr(qsizetype start, const QString &s, const QString &find, int compare)
{
    if (start < 1)
        invalidCall();
    // The order of the tests matters: an empty text gives 0 even when the sought text is empty
    // too, while an empty search in a non-empty text gives start.
    if (s.isEmpty())
        return 0;
    if (find.isEmpty())
        return start <= s.size() ? start : 0;
    if (start > s.size())
        return 0;
    const qsizetype at = s.indexOf(find, start - 1, cs(compare));
    return at < 0 ? 0 : at + 1;
}

qsizetype InStrRev(const QString &s, const QString &find, qsizetype start, int compare)
{
    if (start == 0 || start < -1)
        invalidCall();
    if (s.isEmpty())
        return 0;
    if (start == -1)
        start = s.size();
    if (find.isEmpty())
        return start <= s.size() ? start : 0;
    if (start > s.size())
        return 0;
    // The match must lie wholly within the first `start` characters.
    const qsizetype from = start - find.size();
    // Qt counts a negative index from the end of the string, so a search text longer than start
    // must stop here.
    if (from < 0)
        return 0;
    const qsizetype at = s.lastIndexOf(find, from, cs(compare));
    return at < 0 ? 0 : at + 1;
}

// The result begins at start, and the characters before it are dropped: replacing "b" by "x" in
// "abcabc" from 3 gives "caxc". A count of -1 replaces all matches.
QString Replace(const QString &s, const QString &find, const QString &with, qsizetype start, qsizetype count,
                int compare)
{
    if (start < 1 || count < -1)
        invalidCall();
    QString text = start > s.size() ? QString() : s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return text;
    QString out;
    qsizetype pos = 0, done = 0;
    while (count == -1 || done < count) {
        const qsizetype at = text.indexOf(find, pos, cs(compare));
        if (at < 0)
            break;
        out += QStringView(text).mid(pos, at - pos);
        out += with;
        // The search resumes after the match in the source text, so inserted text is never
        // searched again.
        pos = at + find.size();
        ++done;
    }
    out += QStringView(text).mid(pos);
    return out;
}

int StrComp(const QString &a, const QString &b, int compare)
{
    const int c = QString::compare(a, b, cs(compare));
    // Qt promises only the sign of the result; this reduces it to -1, 0 or 1.
    return (c > 0) - (c < 0);
}

QStringList Split(const QString &s, const QString &delimiter, qsizetype limit, int compare)
{
    if (limit < -1)
        invalidCall();
    if (s.isEmpty() || limit == 0)
        return {};
    if (delimiter.isEmpty())
        return {s};
    QStringList out;
    qsizetype pos = 0;
    // Stops one item short of the limit because the remainder is always added as the last one:
    // "a,b,c" with limit 2 gives "a" and "b,c". A trailing delimiter therefore yields a final
    // empty item.
    while (limit == -1 || out.size() < limit - 1) {
        const qsizetype at = s.indexOf(delimiter, pos, cs(compare));
        if (at < 0)
            break;
        out << s.mid(pos, at - pos);
        pos = at + delimiter.size();
    }
    out << s.mid(pos);
    return out;
}

QString Join(const QStringList &items, const QString &delimiter)
{
    return items.join(delimiter);
}

namespace {

// Matches the pattern from pi against the text from si. Ordinary tokens consume one character each
// in the loop; only "*" recurses.
bool likeAt(const QString &s, qsizetype si, const QString &p, qsizetype pi, Qt::CaseSensitivity sens)
{
    while (pi < p.size()) {
        const QChar pc = p.at(pi);
        if (pc == QLatin1Char('*')) {
            // A run of stars means the same as one, and merging it avoids needless nested
            // recursion.
            while (pi < p.size() && p.at(pi) == QLatin1Char('*'))
                ++pi;
            if (pi == p.size())
                return true;
            // Tries each possible length for the star, shortest first: for "abcb" against "*b" the
            // tail at 1 fails with text left over and the tail at 3 succeeds.
            for (qsizetype k = si; k <= s.size(); ++k) {
                if (likeAt(s, k, p, pi, sens))
                    return true;
            }
            return false;
        }
        if (si >= s.size())
            return false;
        const QChar sc = s.at(si);
        if (pc == QLatin1Char('?')) {
            ++si;
            ++pi;
        } else if (pc == QLatin1Char('#')) {
            if (!sc.isDigit())
                return false;
            ++si;
            ++pi;
        } else if (pc == QLatin1Char('[')) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), pi + 1);
            // Raised only when matching reaches the bracket; an empty text against "[" has already
            // returned false above.
            if (close < 0)
                throw ErrorVB(93, QStringLiteral("Invalid pattern string"));
            QString list = p.mid(pi + 1, close - pi - 1);
            bool negate = list.startsWith(QLatin1Char('!'));
            if (negate)
                list.remove(0, 1);
            const QChar c = sens == Qt::CaseInsensitive ? sc.toLower() : sc;
            bool hit = false;
            for (qsizetype k = 0; k < list.size(); ++k) {
                QChar lo = list.at(k), hi = lo;
                // A hyphen makes a range only with a character on both sides, so in "[a-]" and
                // "[-a]" it stands for itself.
                if (k + 2 < list.size() && list.at(k + 1) == QLatin1Char('-')) {
                    hi = list.at(k + 2);
                    k += 2;
                }
                // The text character was lower-cased above, so both ends of the range must be too.
                if (sens == Qt::CaseInsensitive) {
                    lo = lo.toLower();
                    hi = hi.toLower();
                }
                if (c >= lo && c <= hi)
                    hit = true;
            }
            // Fails on a miss in a plain list or on a hit in a negated one.
            if (hit == negate)
                return false;
            ++si;
            pi = close + 1;
        } else {
            if (QString::compare(QString(sc), QString(pc), sens) != 0)
                return false;
            ++si;
            ++pi;
        }
    }
    // The pattern must cover the whole text, not just a prefix of it.
    return si == s.size();
}

} // namespace

bool Like(const QString &s, const QString &pattern, int compare)
{
    return likeAt(s, 0, pattern, 0, cs(compare));
}

// Returns the byte for a character, or -1 when the code page lacks it, which Asc turns into "?".
int ToWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == u)
            return 0x80 + i;
    }
    return -1;
}

QChar FromWindows1252(unsigned char b)
{
    // Bytes with no character in the table keep their own number as the code point.
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80] ? QChar(kHigh[b - 0x80]) : QChar(b);
    return QChar(b);
}

int Asc(const QString &s)
{
    if (s.isEmpty())
        invalidCall();
    const int b = ToWindows1252(s.at(0));
    return b < 0 ? '?' : b;
}

int AscW(const QString &s)
{
    if (s.isEmpty())
        invalidCall();
    return s.at(0).unicode();
}

QString Chr(int code)
{
    if (code < 0 || code > 255)
        invalidCall();
    return QString(FromWindows1252(static_cast<unsigned char>(code)));
}

QString ChrW(int code)
{
    if (code < -32768 || code > 65535)
        invalidCall();
    // The mask maps VB's negative Integer codes to the upper half: -1 becomes 0xFFFF.
    return QString(QChar(char16_t(code & 0xFFFF)));
}

QString Hex(double v)
{
    // Going through quint32 shows negatives in two's complement: -1 gives "FFFFFFFF". Oct does the
    // same.
    return QString::number(quint32(qint32(CLng(v))), 16).toUpper();
}

QString Oct(double v)
{
    return QString::number(quint32(qint32(CLng(v))), 8);
}

} // namespace vb
