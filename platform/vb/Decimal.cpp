/*
 * Holds a number as sign, digit string and power of ten, so rounding works on written decimal
 * digits and not on binary fractions. Doubles, 64-bit integers and texts are turned into this form
 * and normalized, and RoundTo, ScaledRound and Split rely on the digits having no outer zeros.
 * ScaledRound rounds through RoundTo and then builds a 64-bit integer. Of the two text readers,
 * the regional one must use up the whole text or report false, while ParseVal takes the leading
 * part it understands.
 */
#include "platform/vb/Decimal.h"

#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vb::detail {

// Leading zeros go without touching exp, while each trailing zero removed adds one to it: "00120"
// with exp -1 becomes "12" with exp 0, still 12.
void Dec::normalize()
{
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == '0')
        ++lead;
    digits.remove(0, lead);
    qsizetype trail = 0;
    while (trail < digits.size() && digits.at(digits.size() - 1 - trail) == '0')
        ++trail;
    digits.chop(trail);
    exp += int(trail);
    // Zero has a single form, so a "-0" loses its sign here.
    if (digits.isEmpty()) {
        exp = 0;
        neg = false;
    }
}

// Zero, infinities and NaN all come back as the zero Dec; a caller that must tell them apart has
// to test x first.
Dec FromDouble(double x)
{
    Dec d;
    if (x == 0.0 || !std::isfinite(x))
        return d;
    char buf[64];
    // 15 significant digits, independent of the C locale.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    // One digit before the point and 14 after it make 15: 2.675 gives "2.67500000000000e+00",
    // which ends as digits "2675" with exp -3.
    std::string s(buf, res.ptr);
    size_t i = 0;
    if (s[i] == '-') {
        d.neg = true;
        ++i;
    }
    size_t e = s.find('e');
    for (size_t k = i; k < e; ++k) {
        if (s[k] != '.')
            d.digits.append(s[k]);
    }
    // The printed exponent belongs to the first digit; taking off the count of the others makes it
    // belong to the last, as Dec needs.
    d.exp = std::stoi(s.substr(e + 1)) - int(d.digits.size() - 1);
    d.normalize();
    return d;
}

Dec FromInteger(qlonglong v)
{
    Dec d;
    d.neg = v < 0;
    // Through unsigned so the most negative value has a magnitude too.
    unsigned long long m = d.neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    d.digits = QByteArray::number(m);
    d.normalize();
    return d;
}

double ToDouble(const Dec &d)
{
    if (d.isZero())
        return 0.0;
    // The text holds only the magnitude, so from_chars rounds once to the nearest double and the
    // sign is put on at the end.
    std::string s = d.digits.toStdString() + "e" + std::to_string(d.exp);
    double v = 0.0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars leaves v unchanged on this error, so the result has to be chosen here.
    if (res.ec == std::errc::result_out_of_range) {
        // Huge exponents overflow, tiny ones underflow to zero.
        v = d.exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return d.neg ? -v : v;
}

namespace {

// Adds one to a string of decimal digits.
QByteArray increment(QByteArray head)
{
    // The carry runs leftwards through the nines: "1299" becomes "1300".
    qsizetype i = head.size() - 1;
    while (i >= 0) {
        if (head[i] == '9') {
            head[i] = '0';
            --i;
        } else {
            head[i] = char(head[i] + 1);
            return head;
        }
    }
    // Reached only when no digit could absorb the carry, so the text grows: "999" becomes "1000".
    head.prepend('1');
    return head;
}

} // namespace

Dec RoundTo(const Dec &d, int decimals, Tie tie)
{
    // Past this test at least one digit lies right of the cut, so rest below is never empty.
    if (d.isZero() || -d.exp <= decimals)
        return d;
    const qsizetype n = d.digits.size();
    // 2.675 to 2 decimals has n 4 and exp -3, so keep is 3: head "267", rest "5". The tie goes up
    // from the odd 7 and gives "268" with exp -2.
    const qsizetype keep = n + d.exp + decimals; // digits left of the cut
    Dec r;
    r.neg = d.neg;
    r.exp = -decimals;
    if (keep < 0)
        return Dec{}; // below a tenth of the last place kept
    // With keep 0 the head is empty and counts as an even 0: 0.5 to 0 decimals gives 0 under
    // ToEven and 1 under AwayFromZero.
    QByteArray head = d.digits.left(keep);
    const QByteArray rest = d.digits.mid(keep);
    const char first = rest.at(0);
    bool up;
    if (first != '5')
        up = first > '5';
    else if (rest.size() > 1)
        up = true; // more than half (rest has no trailing zeros)
    else if (tie == Tie::AwayFromZero)
        up = true;
    else
        up = !head.isEmpty() && ((head.at(head.size() - 1) - '0') % 2 == 1);
    r.digits = up ? increment(head.isEmpty() ? QByteArray("0") : head) : head;
    // Needed again because a carry can leave trailing zeros, and an empty head that was not raised
    // must become the unsigned zero.
    r.normalize();
    return r;
}

// On false, out is left as it was. 12.5 at 4 decimals has digits "125" and exp -1, so three zeros
// are added and out is 125000.
bool ScaledRound(const Dec &d, int decimals, Tie tie, qint64 &out)
{
    const Dec r = RoundTo(d, decimals, tie);
    if (r.isZero()) {
        out = 0;
        return true;
    }
    const int zeros = r.exp + decimals; // >= 0 after rounding
    // The largest qint64 has 19 digits. This test also keeps v below 10^19, so the loops below
    // cannot overflow.
    if (r.digits.size() + zeros > 19)
        return false;
    unsigned __int128 v = 0;
    for (char c : r.digits)
        v = v * 10 + unsigned(c - '0');
    for (int i = 0; i < zeros; ++i)
        v *= 10;
    // The negative end is one further than the positive (money's lowest
    // amount, -922337203685477.5808, is a value of the type).
    const auto limite = static_cast<unsigned __int128>(std::numeric_limits<qint64>::max()) + (r.neg ? 1 : 0);
    if (v > limite)
        return false;
    // Negated as unsigned, since the magnitude 2^63 of the lowest value has no positive qint64.
    out = r.neg ? qint64(0 - static_cast<quint64>(v)) : qint64(v);
    return true;
}

void Split(const Dec &d, int decimals, QByteArray &intDigits, QByteArray &fracDigits)
{
    intDigits.clear();
    fracDigits.clear();
    const qsizetype n = d.digits.size();
    if (d.isZero()) {
        intDigits = "0";
    } else if (d.exp >= 0) {
        intDigits = d.digits + QByteArray(d.exp, '0');
    } else {
        // 12.34 has four digits and exp -2, so two belong to the integer part. For 0.05 the count
        // is -1, which puts one zero before the "5".
        const qsizetype intLen = n + d.exp;
        if (intLen > 0) {
            intDigits = d.digits.left(intLen);
            fracDigits = d.digits.mid(intLen);
        } else {
            intDigits = "0";
            fracDigits = QByteArray(-intLen, '0') + d.digits;
        }
    }
    // Only pads: a fraction longer than decimals stays whole, which is why the value must be
    // rounded beforehand.
    if (fracDigits.size() < decimals)
        fracDigits.append(QByteArray(decimals - fracDigits.size(), '0'));
}

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int hexValue(QChar c)
{
    // Returns -1 for a character that is no hex digit; radixInteger also compares the result with
    // its radix, which shuts out 8 and 9 in octal.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    const QChar l = c.toLower();
    if (l >= QLatin1Char('a') && l <= QLatin1Char('f'))
        return l.unicode() - 'a' + 10;
    return -1;
}

// &H / &O digits from pos; the value wraps as a 16-bit or 32-bit integer by
// the number of digits, as VB's literals do. False when no digit or too many.
bool radixInteger(const QString &s, qsizetype &pos, int radix, qlonglong &value)
{
    // Digit counts that cover 16 and 32 bits. Leading zeros count too, so &HFFFF is -1 but &H0FFFF
    // is 65535.
    const int maxShort = radix == 16 ? 4 : 6;
    const int maxLong = radix == 16 ? 8 : 11;
    unsigned long long v = 0;
    int count = 0;
    while (pos < s.size()) {
        int h = hexValue(s.at(pos));
        if (h < 0 || h >= radix)
            break;
        v = v * unsigned(radix) + unsigned(h);
        ++count;
        ++pos;
        // Stops at the first digit too many, before v can outgrow 64 bits. By then pos has moved,
        // so a caller that needs the start must keep it.
        if (count > maxLong)
            return false;
    }
    if (count == 0)
        return false;
    // Eleven octal digits carry 33 bits, so the digit count alone does not prove that the value
    // fits 32.
    if (radix == 8 && v > 0xFFFFFFFFULL)
        return false;
    // Six octal digits carry 18 bits, hence the second test: &O177777 is -1, &O200000 is 65536.
    if (count <= maxShort && v <= 0xFFFF)
        value = static_cast<qint16>(static_cast<quint16>(v));
    else
        value = static_cast<qint32>(static_cast<quint32>(v));
    return true;
}

// Reads an exponent "E[+-]digits" at pos; leaves pos alone when there is none.
bool exponent(const QString &s, qsizetype &pos, long &e)
{
    if (pos >= s.size())
        return false;
    const QChar c = s.at(pos).toUpper();
    if (c != QLatin1Char('E') && c != QLatin1Char('D'))
        return false;
    qsizetype p = pos + 1;
    bool neg = false;
    if (p < s.size() && (s.at(p) == QLatin1Char('+') || s.at(p) == QLatin1Char('-'))) {
        neg = s.at(p) == QLatin1Char('-');
        ++p;
    }
    // isDigit also accepts digits of other scripts; the second comparison limits it to ASCII.
    if (p >= s.size() || !s.at(p).isDigit() || s.at(p).unicode() > '9')
        return false;
    long v = 0;
    while (p < s.size() && s.at(p) >= QLatin1Char('0') && s.at(p) <= QLatin1Char('9')) {
        // Further digits are consumed but no longer counted, so v stays under a million and fits
        // the int it is later cast to.
        if (v < 100000)
            v = v * 10 + (s.at(p).unicode() - '0');
        ++p;
    }
    e = neg ? -v : v;
    pos = p;
    return true;
}

bool asciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Writes out only on success. The order is currency and sign, digits, fraction, exponent, then
// trailing currency, sign or parenthesis.
bool ParseLocaleNumber(const QString &text, const Regional &r, Dec &out)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text.at(b)))
        ++b;
    while (e > b && isBlank(text.at(e - 1)))
        --e;
    const QString s = text.mid(b, e - b);
    if (s.isEmpty())
        return false;

    if (s.size() > 2 && s.at(0) == QLatin1Char('&')) {
        const QChar k = s.at(1).toUpper();
        if (k != QLatin1Char('H') && k != QLatin1Char('O'))
            return false;
        qsizetype pos = 2;
        qlonglong v = 0;
        // Here the digits must reach the end of the text: "&H1G" is refused, whereas ParseVal
        // reads it as 1.
        if (!radixInteger(s, pos, k == QLatin1Char('H') ? 16 : 8, v) || pos != s.size())
            return false;
        out = FromInteger(v);
        return true;
    }

    qsizetype pos = 0;
    bool neg = false, signSeen = false, paren = false, currencySeen = false;
    auto skipBlanks = [&] {
        while (pos < s.size() && isBlank(s.at(pos)))
            ++pos;
    };
    auto takeCurrency = [&] {
        if (!currencySeen && !r.currencySymbol.isEmpty() && s.mid(pos).startsWith(r.currencySymbol)) {
            pos += r.currencySymbol.size();
            currencySeen = true;
            skipBlanks();
            return true;
        }
        return false;
    };
    // Takes the currency symbol and the sign in either order, each at most once, so both "-$5" and
    // "$-5" pass where "$" is the symbol.
    for (;;) {
        if (takeCurrency())
            continue;
        if (!signSeen && pos < s.size() &&
            (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-') || s.at(pos) == QLatin1Char('('))) {
            // An opening parenthesis counts as the sign, so no trailing sign is accepted after it,
            // and it makes the number negative.
            signSeen = true;
            paren = s.at(pos) == QLatin1Char('(');
            neg = s.at(pos) != QLatin1Char('+');
            ++pos;
            skipBlanks();
            continue;
        }
        break;
    }

    Dec d;
    bool anyDigit = false;
    int fracCount = 0;
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        if (asciiDigit(c)) {
            d.digits.append(char(c.unicode()));
            anyDigit = true;
        } else if (c == r.thousands && anyDigit) {
            // thousands separators may stand anywhere in the integer part
        } else {
            break;
        }
        ++pos;
    }
    if (pos < s.size() && s.at(pos) == r.decimal) {
        ++pos;
        while (pos < s.size() && asciiDigit(s.at(pos))) {
            d.digits.append(char(s.at(pos).unicode()));
            ++fracCount;
            anyDigit = true;
            ++pos;
        }
    }
    // Either side of the separator may be empty, as in "5." or ".5", but not both.
    if (!anyDigit)
        return false;
    long ex = 0;
    if (pos < s.size() && (s.at(pos).toUpper() == QLatin1Char('E') || s.at(pos).toUpper() == QLatin1Char('D'))) {
        // An E or D must begin a complete exponent: "1E" is refused here, while ParseVal reads it
        // as 1.
        if (!exponent(s, pos, ex))
            return false;
    }
    skipBlanks();
    takeCurrency();
    if (!signSeen && pos < s.size() && (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-'))) {
        neg = s.at(pos) == QLatin1Char('-');
        ++pos;
        skipBlanks();
    }
    if (paren) {
        if (pos >= s.size() || s.at(pos) != QLatin1Char(')'))
            return false;
        ++pos;
        skipBlanks();
    }
    // The symbol may also follow the trailing sign or the closing parenthesis; currencySeen still
    // allows only one.
    takeCurrency();
    if (pos != s.size())
        return false;
    d.neg = neg;
    // "12.50E1" collects "1250" with two fraction digits, so exp is 1 - 2 = -1 and the value is
    // 125.
    d.exp = int(ex) - fracCount;
    d.normalize();
    out = d;
    return true;
}

Dec ParseVal(const QString &text)
{
    QString s;
    s.reserve(text.size());
    // Blanks are dropped before reading, so "1 2 3" is 123. A carriage return is kept and ends the
    // number.
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    Dec d;
    qsizetype pos = 0;
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar k = s.at(1).toUpper();
        if (k == QLatin1Char('H') || k == QLatin1Char('O')) {
            pos = 2;
            const int radix = k == QLatin1Char('H') ? 16 : 8;
            qsizetype start = pos;
            qlonglong v = 0;
            if (!radixInteger(s, pos, radix, v)) {
                // No digit reads as 0; too many digits do not fit a Long.
                if (start < s.size() && hexValue(s.at(start)) >= 0 && hexValue(s.at(start)) < radix)
                    throw ErrorVB(err::Overflow, QStringLiteral("Overflow"));
                return d;
            }
            return FromInteger(v);
        }
        return d;
    }
    if (pos < s.size() && (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-'))) {
        d.neg = s.at(pos) == QLatin1Char('-');
        ++pos;
    }
    int fracCount = 0;
    while (pos < s.size() && asciiDigit(s.at(pos)))
        d.digits.append(char(s.at(pos++).unicode()));
    if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
        ++pos;
        while (pos < s.size() && asciiDigit(s.at(pos))) {
            d.digits.append(char(s.at(pos++).unicode()));
            ++fracCount;
        }
    }
    long ex = 0;
    // The result is ignored on purpose: without a complete exponent ex stays 0 and reading simply
    // ends. With no digits before it, as in "E5", the value is 0.
    if (!d.digits.isEmpty())
        exponent(s, pos, ex);
    d.exp = int(ex) - fracCount;
    d.normalize();
    return d;
}

} // namespace vb::detail
