/*
 * Turns a variant into text by a VB-style format pattern. Format() first swaps a named format for
 * its pattern or its finished text, then picks the number, date or text formatter by the value's
 * type and by the unquoted characters of the pattern. Numbers go through a pattern split at
 * semicolons, whose chosen section is parsed into a NumPattern and filled with the digits of a
 * rounded Dec. Dates are written by walking the pattern letter by letter, with nested calls for
 * the regional date and time patterns. Separators, names and designators come from
 * CurrentRegional().
 */
#include "platform/vb/Format.h"

#include "platform/vb/Decimal.h"
#include "platform/vb/Regional.h"

#include <QStringList>
#include <vector>

namespace vb {

namespace {

using detail::Dec;

// Splits a pattern at ";" outside quotes and escapes.
QStringList sections(const QString &pattern)
{
    // Quotes and backslashes stay in the pieces, because parseNumber still has to tell literals
    // from placeholders. There is at least one piece, even for an empty pattern, so at(0) is
    // valid; "0;;z" gives "0", "" and "z".
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && !quoted && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern.at(++i);
            continue;
        } else if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Calls f(char, isLiteral) for each unquoted character of a pattern.
template <class F>
void scanUnquoted(const QString &p, F f)
{
    bool quoted = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\')) {
            // Steps over the escaped character too, so "\d" does not make a pattern count as a
            // date pattern.
            ++i;
        } else {
            f(c);
        }
    }
}

bool hasNumberPlaceholder(const QString &p)
{
    bool found = false;
    scanUnquoted(p, [&](QChar c) { found = found || c == QLatin1Char('0') || c == QLatin1Char('#'); });
    return found;
}

bool hasDateToken(const QString &p)
{
    bool found = false;
    scanUnquoted(p, [&](QChar c) {
        const char l = char(c.toLower().unicode());
        // The cast to char drops the high byte, so the test below 128 keeps other characters from
        // matching one of these letters by chance.
        found = found || (c.unicode() < 128 && QByteArray("dmyhnswqc").contains(l));
    });
    return found;
}

// An unquoted 0, # or date letter takes precedence: "@@" is a text pattern, "@@ d" is not.
bool isTextPattern(const QString &p)
{
    bool found = false;
    scanUnquoted(p, [&](QChar c) {
        found = found || c == QLatin1Char('@') || c == QLatin1Char('&') || c == QLatin1Char('<') ||
                c == QLatin1Char('>');
    });
    return found && !hasNumberPlaceholder(p) && !hasDateToken(p);
}

// ---- numbers -------------------------------------------------------------

struct Item {
    enum Type { Zero, Hash, Literal } type;
    QString text;
};

// One parsed section, its parts in output order. Literals between placeholders stay in the item
// lists, so that they keep their place among the digits.
struct NumPattern {
    QString prefix;
    std::vector<Item> intItems;
    bool point = false;
    std::vector<Item> fracItems;
    bool grouping = false;
    int scale = 0; // thousands dividers
    bool percent = false;
    bool sci = false;
    bool sciPlus = false;
    QString expChar;
    int expDigits = 0;
    QString suffix;
};

// Reads the section in one pass. The state only moves forward, from Prefix towards Suffix, and
// decides where a literal goes. "$#,##0.00 x" gives the prefix "$", four integer items with
// grouping, two fraction items and the suffix " x".
NumPattern parseNumber(const QString &p)
{
    NumPattern np;
    enum { Prefix, Int, Frac, Exp, Suffix } state = Prefix;
    QString pendingCommas; // commas seen in the integer part after the last placeholder
    int commasAfterLast = 0;
    auto literal = [&](const QString &text) {
        switch (state) {
        case Prefix:
            np.prefix += text;
            break;
        case Int:
            np.intItems.push_back({Item::Literal, text});
            break;
        case Frac:
            np.fracItems.push_back({Item::Literal, text});
            break;
        case Exp:
        case Suffix:
            state = Suffix;
            np.suffix += text;
            break;
        }
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('"')) {
            qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                end = p.size();
            literal(p.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < p.size())
                literal(QString(p.at(++i)));
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const Item it{c == QLatin1Char('0') ? Item::Zero : Item::Hash, QString()};
            if (state == Prefix || state == Int) {
                state = Int;
                // A comma with a placeholder after it asks for grouping; commas left over at the
                // end divide by a thousand each. In "#,##0,," the first one turns grouping on and
                // the last two make scale 2, so 1234567890 shows as 1,235 where the separator is a
                // comma.
                if (commasAfterLast > 0)
                    np.grouping = true;
                commasAfterLast = 0;
                np.intItems.push_back(it);
            } else if (state == Frac) {
                np.fracItems.push_back(it);
            } else if (state == Exp) {
                ++np.expDigits;
            } else {
                // Suffix is reached only from the exponent, so a 0 or # after a literal there is
                // plain text.
                np.suffix += c;
            }
        } else if (c == QLatin1Char('.') && (state == Prefix || state == Int)) {
            np.point = true;
            state = Frac;
        } else if (c == QLatin1Char(',') && state == Int) {
            ++commasAfterLast;
        } else if (c == QLatin1Char(',') && state == Frac) {
            // ignored after the point
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && (state == Int || state == Frac) &&
                   i + 1 < p.size() && (p.at(i + 1) == QLatin1Char('+') || p.at(i + 1) == QLatin1Char('-'))) {
            // An E starts an exponent only with a sign right after it and the number already
            // begun; otherwise it is a literal.
            np.sci = true;
            np.expChar = c;
            np.sciPlus = p.at(i + 1) == QLatin1Char('+');
            ++i;
            state = Exp;
        } else if (c == QLatin1Char('%')) {
            // The percent sign is both a flag that multiplies the value by 100 and a literal that
            // stays where it was written.
            np.percent = true;
            literal(QStringLiteral("%"));
        } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
            ++i; // fill and space-of-width markers take the next character
        } else {
            literal(QString(c));
        }
    }
    np.scale = commasAfterLast;
    // Literals after the last placeholder belong after the number.
    auto moveTrailing = [&](std::vector<Item> &items) {
        // Works back from the end and prepends, so the literals of "0 kg" become the suffix " kg"
        // in their written order.
        QString tail;
        while (!items.empty() && items.back().type == Item::Literal) {
            tail.prepend(items.back().text);
            items.pop_back();
        }
        np.suffix.prepend(tail);
    };
    // In a scientific pattern the literals before the E must stay ahead of the exponent, so they
    // are not moved to the suffix.
    if (!np.sci) {
        if (!np.fracItems.empty() || np.point)
            moveTrailing(np.fracItems);
        else
            moveTrailing(np.intItems);
    }
    return np;
}

int countPlaceholders(const std::vector<Item> &items)
{
    int n = 0;
    for (const Item &it : items)
        n += it.type != Item::Literal;
    return n;
}

QString groupDigits(const QString &digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever a multiple of three digits is still to come: 1234567 gets
        // one before index 1 and one before index 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// Integer and fraction text of a value rounded to the pattern's places.
QString placeDigits(const NumPattern &np, const Dec &value, const Regional &r)
{
    // Literals hold no digits, so only placeholders count as decimal places. Halves go away from
    // zero: 2.345 in "0.00" gives 2.35.
    const int fracCount = countPlaceholders(np.fracItems);
    const Dec rounded = detail::RoundTo(value, fracCount, detail::Tie::AwayFromZero);
    QByteArray intDigits, fracDigits;
    detail::Split(rounded, fracCount, intDigits, fracDigits);

    // minFrac is the position of the last 0 placeholder; zeros beyond it are dropped. With "0.0##"
    // it is 1, so the fraction digits 500 shrink to 5.
    int minFrac = 0, k = 0;
    for (const Item &it : np.fracItems) {
        if (it.type == Item::Literal)
            continue;
        ++k;
        if (it.type == Item::Zero)
            minFrac = k;
    }
    while (fracDigits.size() > minFrac && fracDigits.endsWith('0'))
        fracDigits.chop(1);

    // From the first 0 placeholder on, each integer placeholder demands a digit, a # included.
    // "#,##0" needs one digit and "000" three, so 7 becomes 007.
    int minInt = 0;
    bool seenZero = false;
    for (const Item &it : np.intItems) {
        if (it.type == Item::Zero)
            seenZero = true;
        if (seenZero && it.type != Item::Literal)
            ++minInt;
    }
    // An integer part of zero becomes empty, so that only a 0 placeholder brings it back: 0.5 is
    // ".5" in "#.0" but "0.5" in "0.0".
    QString ints = intDigits == "0" ? QString() : QString::fromLatin1(intDigits);
    if (ints.size() < minInt)
        ints = QString(minInt - ints.size(), QLatin1Char('0')) + ints;

    QString out;
    bool literalsInside = false;
    for (const Item &it : np.intItems)
        literalsInside = literalsInside || it.type == Item::Literal;
    if (!literalsInside || np.grouping) {
        out = np.grouping ? groupDigits(ints, r.thousands) : ints;
        for (const Item &it : np.intItems) {
            if (it.type == Item::Literal)
                out += it.text;
        }
    } else {
        // Fill the placeholders from the right; the leftmost takes the rest.
        QStringList parts;
        // pos is the number of digits not yet placed. With "00-00" and 12345 the placeholders take
        // 5, 4 and 3 from the right, and the leftmost takes the remaining 12, which gives 123-45.
        // When the digits run out, a # adds nothing but the literals still appear.
        qsizetype pos = ints.size();
        int placeholdersLeft = countPlaceholders(np.intItems);
        for (auto it = np.intItems.rbegin(); it != np.intItems.rend(); ++it) {
            if (it->type == Item::Literal) {
                parts.prepend(it->text);
                continue;
            }
            --placeholdersLeft;
            if (placeholdersLeft == 0) {
                parts.prepend(ints.left(pos));
                pos = 0;
            } else if (pos > 0) {
                parts.prepend(ints.mid(--pos, 1));
            }
        }
        out = parts.join(QString());
    }
    // The point depends on the pattern and not on the digits, so 5 in "0.##" shows as "5.".
    if (np.point)
        out += r.decimal;
    int fi = 0;
    for (const Item &it : np.fracItems) {
        if (it.type == Item::Literal)
            out += it.text;
        else if (fi < fracDigits.size())
            out += QChar::fromLatin1(fracDigits.at(fi++));
        else
            ++fi;
    }
    return out;
}

QString formatNumberSection(const QString &section, Dec value, bool withSign, const Regional &r)
{
    const NumPattern np = parseNumber(section);
    // A Dec is its digits times a power of ten, so percent and thousands scaling only shift the
    // exponent and lose no digits.
    if (np.percent)
        value.exp += 2;
    value.exp -= 3 * np.scale;
    if (value.isZero())
        value.exp = 0;
    QString body;
    bool zeroResult;
    if (np.sci) {
        const int intCount = std::max(1, countPlaceholders(np.intItems));
        const int fracCount = countPlaceholders(np.fracItems);
        int e = 0;
        Dec mant = value;
        if (!value.isZero()) {
            // lead is the power of ten of the first digit. For 12345 it is 4; with one integer
            // placeholder e is 4 and the mantissa 1.2345, rounded to 1.23 in "0.00E+00".
            const int lead = int(value.digits.size()) + value.exp - 1;
            e = lead - (intCount - 1);
            mant.exp -= e;
            mant = detail::RoundTo(mant, fracCount, detail::Tie::AwayFromZero);
            // Rounding can carry into a new digit: 9996 has the mantissa 9.996, which rounds to
            // 10.00. The mantissa is then moved one place down and the exponent raised, giving
            // 1.00E+04.
            if (int(mant.digits.size()) + mant.exp > intCount) {
                ++e;
                mant.exp -= 1;
            }
        }
        zeroResult = mant.isZero();
        body = placeDigits(np, mant, r);
        QString ed = QString::number(std::abs(e));
        if (ed.size() < np.expDigits)
            ed.prepend(QString(np.expDigits - ed.size(), QLatin1Char('0')));
        // A negative exponent shows its minus with both E+ and E-; a plus appears only with E+.
        body += np.expChar + (e < 0 ? QStringLiteral("-") : (np.sciPlus ? QStringLiteral("+") : QString())) + ed;
    } else {
        const Dec rounded = detail::RoundTo(value, countPlaceholders(np.fracItems), detail::Tie::AwayFromZero);
        zeroResult = rounded.isZero();
        body = placeDigits(np, value, r);
    }
    // A section without placeholders or point is pure text. Without this, placeDigits would still
    // put the integer digits into it.
    if (np.intItems.empty() && np.fracItems.empty() && !np.point)
        body.clear();
    // A value that rounds to zero shows no sign.
    const QString sign = withSign && value.neg && !zeroResult ? QStringLiteral("-") : QString();
    // The sign goes ahead of the prefix, so -5 in "$0" is "-$5".
    return sign + np.prefix + body + np.suffix;
}

QString formatNumber(const Dec &value, const QString &pattern, const Regional &r)
{
    const QStringList secs = sections(pattern);
    if (value.isZero() && secs.size() >= 3 && !secs.at(2).isEmpty())
        return formatNumberSection(secs.at(2), value, false, r);
    // The second section brings its own marks for negatives, so the value goes in without its
    // sign: -5 in "0;(0)" is "(5)". An empty second section falls through to the first, which does
    // show the minus.
    if (value.neg && secs.size() >= 2 && !secs.at(1).isEmpty()) {
        Dec a = value;
        a.neg = false;
        return formatNumberSection(secs.at(1), a, false, r);
    }
    return formatNumberSection(secs.at(0), value, true, r);
}

// ---- dates ---------------------------------------------------------------

QString pad2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

int vbWeekday(const QDate &d)
{
    return d.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
}

// An index outside the list gives an empty name, which covers a short regional list and the month
// 0 of an invalid date.
QString nameAt(const QStringList &names, int i)
{
    return i >= 0 && i < names.size() ? names.at(i) : QString();
}

QString formatDate(const QDateTime &dt, const QString &p, const Regional &r);

// Matches a twelve-hour marker at position i and returns it as spelled in the pattern, so the
// caller can keep its case. A len of 0 means no marker.
QString ampmToken(const QString &p, qsizetype i, qsizetype &len)
{
    static const char *const forms[] = {"AM/PM", "A/P", "AMPM"};
    for (const char *f : forms) {
        const QString form = QLatin1String(f);
        if (p.mid(i, form.size()).compare(form, Qt::CaseInsensitive) == 0) {
            len = form.size();
            return p.mid(i, form.size());
        }
    }
    len = 0;
    return QString();
}

// Looks through the whole pattern beforehand, because the marker usually stands after the hour
// that it changes.
bool uses12Hours(const QString &p)
{
    bool quoted = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && p.at(i) == QLatin1Char('\\'))
            ++i;
        else if (!quoted) {
            qsizetype len = 0;
            ampmToken(p, i, len);
            if (len > 0)
                return true;
        }
    }
    return false;
}

// The next letter of the pattern after position i, skipping separators.
QChar nextLetter(const QString &p, qsizetype i)
{
    for (; i < p.size(); ++i) {
        const QChar c = p.at(i);
        // Quoted or escaped text ends the search with a null character, so an "s" beyond it does
        // not turn an "m" into minutes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return QChar();
        if (c.isLetter())
            return c.toLower();
    }
    return QChar();
}

QString formatDate(const QDateTime &dt, const QString &p, const Regional &r)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const bool twelve = uses12Hours(p);
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('"')) {
            qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                end = p.size();
            out += p.mid(i + 1, end - i - 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < p.size())
                out += p.at(++i);
            continue;
        }
        // Markers are tested before single letters; otherwise the M of "AM/PM" would be read as a
        // month.
        qsizetype amLen = 0;
        const QString am = ampmToken(p, i, amLen);
        if (amLen > 0) {
            const bool pm = t.hour() >= 12;
            if (am.compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
                out += pm ? r.pmDesignator : r.amDesignator;
            } else {
                // "AM/PM" or "A/P": the half of the pattern that applies, in its case.
                const qsizetype slash = am.indexOf(QLatin1Char('/'));
                out += pm ? am.mid(slash + 1) : am.left(slash);
            }
            i += amLen - 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += r.dateSeparator;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += r.timeSeparator;
            continue;
        }
        const QChar l = c.toLower();
        // A token is a run of one letter in either case, and its length selects the form: "d" is
        // 5, "dd" 05, "ddd" the short day name.
        qsizetype run = 1;
        while (i + run < p.size() && p.at(i + run).toLower() == l)
            ++run;
        bool token = true;
        switch (l.unicode()) {
        case 'd':
            // Five letters and more expand the regional patterns through a nested call. shortDate
            // and longDate must therefore not contain the token that leads back to them, or the
            // recursion would not end.
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += pad2(d.day());
            else if (run == 3)
                out += nameAt(r.dayAbbrevs, vbWeekday(d) - 1);
            else if (run == 4)
                out += nameAt(r.dayNames, vbWeekday(d) - 1);
            else if (run == 5)
                out += formatDate(dt, r.shortDate, r);
            else
                out += formatDate(dt, r.longDate, r);
            break;
        case 'w':
            if (run == 1) {
                out += QString::number(vbWeekday(d));
            } else {
                // Weeks start on Sunday and week 1 is the one holding January 1. If that day is a
                // Saturday, January 2 gives (1 + 6) / 7 + 1 = 2.
                const QDate jan1(d.year(), 1, 1);
                out += QString::number((d.dayOfYear() - 1 + vbWeekday(jan1) - 1) / 7 + 1);
            }
            break;
        case 'm':
            // One or two letters mean minutes right after an hour or ahead of seconds, as in
            // "h:mm" and "mm:ss", and the month elsewhere. Three or more are always a month name.
            if (run >= 3) {
                out += nameAt(run == 3 ? r.monthAbbrevs : r.monthNames, d.month() - 1);
            } else if (afterHour || nextLetter(p, i + run) == QLatin1Char('s')) {
                out += run == 1 ? QString::number(t.minute()) : pad2(t.minute());
            } else {
                out += run == 1 ? QString::number(d.month()) : pad2(d.month());
            }
            break;
        case 'y':
            if (run == 1)
                out += QString::number(d.dayOfYear());
            else if (run <= 3)
                out += pad2(d.year() % 100);
            else
                out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'q':
            for (qsizetype k = 0; k < run; ++k)
                out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case 'h': {
            int h = t.hour();
            if (twelve) {
                // On the twelve-hour clock both 0 and 12 show as 12, and 13 as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad2(h);
            break;
        }
        case 'n':
            out += run == 1 ? QString::number(t.minute()) : pad2(t.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(t.second()) : pad2(t.second());
            break;
        case 't':
            // Shorter runs of "t" are copied as text; longTime must not contain "ttttt" itself,
            // for the same reason as the date patterns above.
            if (run >= 5)
                out += formatDate(dt, r.longTime, r);
            else
                out += p.mid(i, run);
            break;
        case 'c':
            out += GeneralDate(dt);
            break;
        default:
            token = false;
            out += p.mid(i, run);
            break;
        }
        // Separators and other plain characters leave the flag alone, so the colon in "h:mm" does
        // not break the link. Another token clears it: in "hh dd/mm" the "mm" is the month again.
        if (token && l != QLatin1Char('t'))
            afterHour = l == QLatin1Char('h');
        // The loop adds one more, so this lands on the first character after the run.
        i += run - 1;
    }
    return out;
}

// ---- text ----------------------------------------------------------------

QString formatText(const QString &value, const QString &p)
{
    QString v = value;
    bool leftToRight = false;
    // The two vectors run in parallel. The character alone is not enough, since an escaped "@" is
    // a literal and not a placeholder.
    std::vector<QChar> cells; // placeholders ('@', '&') and literal characters
    std::vector<bool> isSlot;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('<')) {
            // The case change applies to the whole value wherever the mark stands; with both marks
            // the later one wins.
            v = v.toLower();
        } else if (c == QLatin1Char('>')) {
            v = v.toUpper();
        } else if (c == QLatin1Char('!')) {
            leftToRight = true;
        } else if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            cells.push_back(c);
            isSlot.push_back(true);
        } else if (c == QLatin1Char('\\') && i + 1 < p.size()) {
            cells.push_back(p.at(++i));
            isSlot.push_back(false);
        } else if (c == QLatin1Char('"')) {
            qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                end = p.size();
            for (qsizetype k = i + 1; k < end; ++k) {
                cells.push_back(p.at(k));
                isSlot.push_back(false);
            }
            i = end;
        } else {
            cells.push_back(c);
            isSlot.push_back(false);
        }
    }
    qsizetype count = 0;
    for (bool s : isSlot)
        count += s;
    QString out;
    if (leftToRight) {
        // From left to right, an "@" without a character left becomes a space and an "&" nothing;
        // surplus characters go to the end. "ab" in "!@@@@" gives "ab" and two spaces.
        qsizetype pos = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (!isSlot[k])
                out += cells[k];
            else if (pos < v.size())
                out += v.at(pos++);
            else if (cells[k] == QLatin1Char('@'))
                out += QLatin1Char(' ');
        }
        out += v.mid(pos);
    } else {
        // Characters fill the placeholders from the right; extra ones go first.
        qsizetype pos = v.size();
        // Without "!" the cells are visited from last to first, so "ab" in "@@@@" gets its two
        // spaces in front.
        QString rev;
        for (size_t k = cells.size(); k-- > 0;) {
            if (!isSlot[k])
                rev.prepend(cells[k]);
            else if (pos > 0)
                rev.prepend(v.at(--pos));
            else if (cells[k] == QLatin1Char('@'))
                rev.prepend(QLatin1Char(' '));
        }
        // Surplus characters go ahead of everything, literals included: "abc" in "(@@)" gives
        // "a(bc)".
        out = v.left(pos) + rev;
    }
    // With no placeholder, as in ">", the result is the value in its new case, without any
    // literals of the pattern.
    return count == 0 ? v : out;
}

Dec decimalOfValue(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Moneda>()) {
        // raw() counts ten-thousandths, so lowering the exponent by 4 restores the amount without
        // passing through a double.
        Dec d = detail::FromInteger(v.value<Moneda>().raw());
        d.exp -= 4;
        d.normalize();
        return d;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // True counts as -1, as in VB, so it is formatted as a negative number.
        return detail::FromInteger(v.toBool() ? -1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return detail::FromDouble(v.toDouble());
    default:
        return detail::FromInteger(v.toLongLong());
    }
}

QDateTime dateValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return WallClock(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is put on 30 December 1899, day zero of VB dates, which GeneralDate
        // recognises as a time without a date.
        return WallClock(QDate(1899, 12, 30), v.toTime());
    default:
        return v.toDateTime();
    }
}

bool isDateValue(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

// Named formats: a pattern, or a text result for the Boolean-like names.
bool named(const QString &name, const QVariant &value, const Regional &r, QString &pattern, QString &result)
{
    // Returns true when result is already the final text. On false the caller goes on with
    // pattern, which is either replaced by a named one or left as the custom pattern it was. Names
    // match in any case and with spaces around them.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("general number")) {
        pattern.clear();
        result = isDateValue(value) ? CStr(ToOADate(dateValue(value))) : CStr(CDbl(value));
        return true;
    }
    const QString digits = QString(r.currencyDigits, QLatin1Char('0'));
    const QString point = r.currencyDigits > 0 ? QStringLiteral(".") : QString();
    // The symbol is quoted so that its letters are not taken for date tokens or placeholders. With
    // two currency digits the rest is #,##0.00.
    if (n == QLatin1String("currency"))
        pattern = QLatin1Char('"') + r.currencySymbol + QLatin1String("\"#,##0") + point + digits;
    else if (n == QLatin1String("fixed"))
        pattern = QStringLiteral("0.00");
    else if (n == QLatin1String("standard"))
        pattern = QStringLiteral("#,##0.00");
    else if (n == QLatin1String("percent"))
        pattern = QStringLiteral("0.00%");
    else if (n == QLatin1String("scientific"))
        pattern = QStringLiteral("0.00E+00");
    else if (n == QLatin1String("general date"))
        pattern = QStringLiteral("c");
    else if (n == QLatin1String("long date"))
        pattern = r.longDate;
    else if (n == QLatin1String("medium date"))
        pattern = QStringLiteral("dd-mmm-yy");
    else if (n == QLatin1String("short date"))
        pattern = r.shortDate;
    else if (n == QLatin1String("long time"))
        pattern = r.longTime;
    else if (n == QLatin1String("medium time"))
        pattern = QStringLiteral("hh:nn AMPM");
    else if (n == QLatin1String("short time"))
        pattern = r.shortTime;
    else if (n == QLatin1String("yes/no") || n == QLatin1String("true/false") || n == QLatin1String("on/off")) {
        // The word before the slash stands for True. Yes/No and On/Off get a capital first letter,
        // while True/False uses the regional texts.
        const bool on = CBool(value);
        const QStringList words = n.split(QLatin1Char('/'));
        const QString w = on ? words.at(0) : words.at(1);
        result = n == QLatin1String("true/false") ? (on ? r.trueText : r.falseText) : w.at(0).toUpper() + w.mid(1);
        return true;
    } else
        return false;
    result.clear();
    return false;
}

} // namespace

// Leaves out the half that carries nothing: day zero shows only the time, midnight only the date.
// Day zero is tested first, so midnight of that day shows as a time.
QString GeneralDate(const QDateTime &dt)
{
    const Regional &r = CurrentRegional();
    if (dt.date() == QDate(1899, 12, 30))
        return formatDate(dt, r.longTime, r);
    if (dt.time() == QTime(0, 0))
        return formatDate(dt, r.shortDate, r);
    return formatDate(dt, r.shortDate, r) + QLatin1Char(' ') + formatDate(dt, r.longTime, r);
}

QString Format(const QVariant &value, const QString &patternIn)
{
    if (!value.isValid())
        return QString();
    const Regional &r = CurrentRegional();
    QString pattern = patternIn;
    QString result;
    if (named(patternIn, value, r, pattern, result))
        return result;

    if (IsEmpty(value))
        return pattern.isEmpty() ? QString() : formatNumber(Dec{}, pattern, r);

    if (isDateValue(value)) {
        const QDateTime dt = dateValue(value);
        if (pattern.isEmpty())
            return GeneralDate(dt);
        // A date turns into its serial number only when the pattern has number placeholders and no
        // date letter; in a mixed pattern the date letters win.
        if (hasNumberPlaceholder(pattern) && !hasDateToken(pattern))
            return formatNumber(detail::FromDouble(ToOADate(dt)), pattern, r);
        return formatDate(dt, pattern, r);
    }

    const int id = value.metaType().id();
    if (id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray) {
        const QString s = value.toString();
        if (pattern.isEmpty())
            return s;
        if (isTextPattern(pattern))
            return formatText(s, pattern);
        Dec d;
        // Text is tried as a number first and as a date second, each only if the pattern asks for
        // it. Text that fits neither comes back unchanged: "abc" in "0.00" stays "abc".
        if (hasNumberPlaceholder(pattern) && detail::ParseLocaleNumber(s, r, d))
            return formatNumber(d, pattern, r);
        QDateTime dt;
        if (hasDateToken(pattern) && ParseDateText(s, dt))
            return formatDate(dt, pattern, r);
        return s;
    }

    // Numbers, money and Booleans.
    if (pattern.isEmpty())
        return CStr(value);
    if (isTextPattern(pattern))
        return formatText(CStr(value), pattern);
    // For numbers the placeholders win over date letters, the reverse of the rule for dates. A
    // pure date pattern reads the number as a serial date: 1.5 is noon on 31 December 1899, so
    // "hh" gives 12.
    if (!hasNumberPlaceholder(pattern) && hasDateToken(pattern))
        return formatDate(FromOADate(CDbl(value)), pattern, r);
    return formatNumber(decimalOfValue(value), pattern, r);
}

} // namespace vb
