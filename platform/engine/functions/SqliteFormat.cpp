// FORMAT of a number as SQL Server gives it: the .NET standard formats (N,
// C, P, F, D, X, E, G) and custom ones ('#,##0.00', '0000', '###-##-####'),
// with the culture's separators, currency and percent patterns.
#include "platform/engine/functions/SqliteBuiltinFunctions.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace ado {

namespace {

struct DateNames {
    const char *days[7];  // Sunday first, as .NET counts
    const char *months[12];
    // Written in the pattern letters dateCustom reads; FormatDate puts them in place of a
    // one-letter format.
    const char *shortDate, *longDate, *shortTime, *longTime;
    const char *am, *pm;
};

// Windows' names and patterns of the suite's languages.
const DateNames kSpanish = {
    {"domingo", "lunes", "martes", "mi\u00e9rcoles", "jueves", "viernes", "s\u00e1bado"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
     "diciembre"},
    "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm", "H:mm:ss", "", ""};
const DateNames kEnglishUs = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm tt", "h:mm:ss tt", "AM", "PM"};
const DateNames kEnglishGb = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM"};
const DateNames kGerman = {
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm", "HH:mm:ss", "", ""};
const DateNames kInvariant = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    "MM/dd/yyyy", "dddd, dd MMMM yyyy", "HH:mm", "HH:mm:ss", "AM", "PM"};

// One row of kCultures. The currency and percent texts are UTF-8 templates for pattern(), which
// replaces every 'n', so a symbol containing that letter cannot be used in them.
struct Culture {
    const char *name;
    QChar decimal;
    QChar group;
    const char *currency;     // "$n" / "n €": n the number
    const char *negCurrency;  // "($n)" / "-n €"
    const char *percent;
    const char *negPercent;
    const DateNames *dates;
    // Written by dateCustom wherever a format has an unquoted '/'.
    QChar dateSeparator;
};

// The cultures on the suite's servers; Windows' own data (NLS), as the
// server formats with it.
const Culture kCultures[] = {
    {"es-ES", u',', u'.', "n \xe2\x82\xac", "-n \xe2\x82\xac", "n %", "-n %", &kSpanish, u'/'},
    {"es", u',', u'.', "n \xe2\x82\xac", "-n \xe2\x82\xac", "n %", "-n %", &kSpanish, u'/'},
    {"en-US", u'.', u',', "$n", "($n)", "n %", "-n %", &kEnglishUs, u'/'},
    {"en", u'.', u',', "$n", "($n)", "n %", "-n %", &kEnglishUs, u'/'},
    {"en-GB", u'.', u',', "\xc2\xa3n", "-\xc2\xa3n", "n%", "-n%", &kEnglishGb, u'/'},
    {"de-DE", u',', u'.', "n \xe2\x82\xac", "-n \xe2\x82\xac", "n %", "-n %", &kGerman, u'.'},
    {"", u'.', u',', "\xc2\xa4n", "(\xc2\xa4n)", "n %", "-n %", &kInvariant, u'/'},  // invariant
};

// Matches the whole name, ignoring case, with no step from a region to its language: "en-AU" does
// not find "en". Both public functions report nullptr as badCulture.
const Culture *cultureNamed(const QString &name)
{
    for (const Culture &c : kCultures)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// |v| with the given decimals, rounded half away from zero.
QString fixedDigits(double v, int decimals)
{
    // The sign is lost here, so callers put it back themselves, mostly after asking isZero whether
    // any digit survived the rounding.
    return QString::number(RoundToScale(std::fabs(v), decimals), 'f', decimals);
}

// Takes bare digits, without sign or decimals. Working from the right keeps the positions still to
// come valid: "1234567" gets a separator at 4, then at 1. Stopping at 0 keeps "123" from starting
// with one.
QString grouped(const QString &digits, const Culture &c)
{
    QString out = digits;
    for (qsizetype k = out.size() - 3; k > 0; k -= 3)
        out.insert(k, c.group);
    return out;
}

// "1234.50" in the culture, its whole part grouped or not.
QString localized(const QString &fixed, const Culture &c, bool group)
{
    // QString::number writes '.' in any locale, so that is the mark to split on before the
    // culture's own goes in.
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? fixed : fixed.left(dot);
    QString out = group ? grouped(whole, c) : whole;
    if (dot >= 0)
        out += c.decimal + fixed.mid(dot + 1);
    return out;
}

// Works on the rounded text, not the value, so that -0.001 shown with two decimals is "0.00" and
// gets no minus.
bool isZero(const QString &fixed)
{
    for (QChar ch : fixed)
        if (ch.isDigit() && ch != QLatin1Char('0'))
            return false;
    return true;
}

QString pattern(const char *p, const QString &number)
{
    return QString::fromUtf8(p).replace(QLatin1Char('n'), number);
}

// ----------------------------------------------------------- standard

bool standardFormat(double v, bool integer, int scale, const QString &f, const Culture &c, FormatResult &out)
{
    // Returning false hands the format to customFormat, as for "0000" or "#,##0.00". Returning
    // true means out is settled, either with text or with null set.
    if (f.isEmpty() || f.size() > 3 || !f.at(0).isLetter())
        return false;
    int precision = -1;
    if (f.size() > 1) {
        bool ok = false;
        precision = f.mid(1).toInt(&ok);
        if (!ok)
            return false;
    }
    // "n2" and "N2" mean the same; X and E look at f.at(0) again, because there the case shows in
    // the output.
    const QChar letter = f.at(0).toUpper();
    const bool negative = v < 0;
    switch (letter.unicode()) {
    case 'N': case 'F': {
        const QString digits = fixedDigits(v, precision < 0 ? 2 : precision);
        // N and F differ in grouping alone: -1234.5 in en-US gives "-1,234.50" for N and
        // "-1234.50" for F.
        out.text = (negative && !isZero(digits) ? QStringLiteral("-") : QString()) + localized(digits, c, letter == u'N');
        return true;
    }
    case 'C': {
        const QString digits = fixedDigits(v, precision < 0 ? 2 : precision);
        // The negative template carries the sign, so none is added here: -5 in en-US gives
        // "($5.00)".
        out.text = pattern(negative && !isZero(digits) ? c.negCurrency : c.currency, localized(digits, c, true));
        return true;
    }
    case 'P': {
        // Scaled before rounding, so the precision counts decimals of the percentage: 0.1234 with
        // P1 gives 12.3.
        const QString digits = fixedDigits(v * 100, precision < 0 ? 2 : precision);
        out.text = pattern(negative && !isZero(digits) ? c.negPercent : c.percent, localized(digits, c, true));
        return true;
    }
    case 'D': case 'X': {
        if (!integer) {
            out.null = true;  // .NET takes these for integers only
            return true;
        }
        const auto i = static_cast<long long>(v);
        QString digits;
        if (letter == u'D') {
            digits = QString::number(i < 0 ? -i : i);
        } else {
            // A negative number shows as two's complement, in 32 bits when it fits and in 64
            // otherwise: -1 gives FFFFFFFF, not sixteen digits.
            const bool narrow = i >= -2147483648LL && i <= 2147483647LL;
            digits = narrow ? QString::number(quint32(qint32(i)), 16) : QString::number(quint64(i), 16);
            digits = f.at(0) == u'X' ? digits.toUpper() : digits;
        }
        // Precision is a minimum digit count here. The sign is added after the padding, so -42
        // with D5 gives "-00042".
        if (precision > digits.size())
            digits = digits.rightJustified(precision, QLatin1Char('0'));
        out.text = (letter == u'D' && i < 0 ? QStringLiteral("-") : QString()) + digits;
        return true;
    }
    case 'E': {
        QString s = QString::number(std::fabs(v), 'e', precision < 0 ? 6 : precision);
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        // The exponent's sign stands at e + 1 and its digits start at e + 2. Qt writes at least
        // two of them and this form needs three: 1234.5 with E2 goes from "1.23e+03" to
        // "1.23E+003".
        QString exp = s.mid(e + 2);
        exp = exp.rightJustified(3, QLatin1Char('0'));
        s = localized(s.left(e), c, false) + (f.at(0) == u'E' ? u'E' : u'e') + s.at(e + 1) + exp;
        out.text = (negative ? QStringLiteral("-") : QString()) + s;
        return true;
    }
    case 'G': case 'R': {
        QString s;
        // Three sources of digits: an integer is written whole, a value with a known scale keeps
        // that many decimals (1.5 at scale 2 gives "1.50"), and anything else, or an explicit
        // precision, uses significant digits.
        if (integer)
            s = QString::number(static_cast<long long>(v));
        else if (scale >= 0 && precision < 0)
            s = (negative ? QStringLiteral("-") : QString()) + localized(fixedDigits(v, scale), c, false);
        else {
            s = QString::number(v, 'g', precision > 0 ? precision : 15);
            s.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
            s.replace(QLatin1Char('.'), c.decimal);
        }
        out.text = s;
        return true;
    }
    default:
        // Longer text is given to customFormat instead: "K0" becomes the letter K followed by the
        // number.
        if (f.size() == 1) {
            out.null = true;  // a format letter .NET does not know
            return true;
        }
        return false;
    }
}

// ------------------------------------------------------------- custom

struct Item {
    enum Kind { Zero, Hash, Point, Comma, Percent, Literal } kind;
    // Filled for Literal only; the other kinds are fully described by their kind.
    QString text;
};

// Splits a custom format at each ';' outside quotes and escapes. Quotes and backslashes stay in
// the parts, because items() interprets them later. The result has at least one part, even for
// empty text.
std::vector<QString> sections(const QString &f)
{
    std::vector<QString> out(1);
    QChar quote;
    for (qsizetype k = 0; k < f.size(); ++k) {
        const QChar ch = f.at(k);
        if (!quote.isNull()) {
            // Just the same mark closes a quote, so an apostrophe may stand inside double quotes.
            quote = ch == quote ? QChar() : quote;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'\\' && k + 1 < f.size()) {
            // The pair is copied together, so an escaped ';' does not split and an escaped quote
            // does not open one.
            out.back() += ch;
            out.back() += f.at(++k);
            continue;
        } else if (ch == u';') {
            out.emplace_back();
            continue;
        }
        out.back() += ch;
    }
    return out;
}

// Breaks one section into placeholders and literals, the list customFormat walks three times.
// Quoted or escaped characters become literals, so a quoted '0' is text and not a digit place.
std::vector<Item> items(const QString &f)
{
    std::vector<Item> out;
    for (qsizetype k = 0; k < f.size(); ++k) {
        const QChar ch = f.at(k);
        switch (ch.unicode()) {
        case '0': out.push_back({Item::Zero, {}}); break;
        case '#': out.push_back({Item::Hash, {}}); break;
        case '.': out.push_back({Item::Point, {}}); break;
        case ',': out.push_back({Item::Comma, {}}); break;
        case '%': out.push_back({Item::Percent, {}}); break;
        case '\\':
            // A backslash at the very end has nothing to escape and is dropped.
            if (k + 1 < f.size())
                out.push_back({Item::Literal, QString(f.at(++k))});
            break;
        case '\'': case '"': {
            const qsizetype end = f.indexOf(ch, k + 1);
            out.push_back({Item::Literal, f.mid(k + 1, (end < 0 ? f.size() : end) - k - 1)});
            // Stops on the closing quote, which the loop's ++k then passes. An unclosed quote
            // takes the rest of the text.
            k = end < 0 ? f.size() : end;
            break;
        }
        default: out.push_back({Item::Literal, QString(ch)});
        }
    }
    return out;
}

// Picks a section by sign, counts its placeholders, settles grouping and scaling, prepares the
// digits, then walks the items again to write them. The order matters: scaling must precede
// rounding, and padding must precede grouping.
QString customFormat(double v, const QString &format, const Culture &c)
{
    const std::vector<QString> parts = sections(format);
    int chosen = 0;
    // An empty section does not count, and the first one serves instead. A negative section shows
    // the sign in its own way: -5 with "0;(0)" gives "(5)".
    if (v < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        chosen = 1;
    else if (v == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        chosen = 2;
    const std::vector<Item> list = items(parts[size_t(chosen)]);
    // the whole part's placeholders, the decimals', grouping and scaling
    int point = -1, wholeCount = 0, minWhole = 0, decimals = 0, minDecimals = 0, percents = 0;
    bool group = false, sawZero = false;
    int lastWholePlaceholder = -1;
    for (int k = 0; k < int(list.size()); ++k) {
        const Item &it = list[size_t(k)];
        const bool digit = it.kind == Item::Zero || it.kind == Item::Hash;
        if (it.kind == Item::Percent)
            ++percents;
        // The first point alone splits whole part from decimals; a later one writes nothing.
        if (it.kind == Item::Point && point < 0) {
            point = k;
        } else if (digit && point < 0) {
            ++wholeCount;
            sawZero = sawZero || it.kind == Item::Zero;
            // Once a '0' has appeared, each later whole placeholder demands a digit too: "#,##0"
            // needs one, "0##" needs three.
            minWhole += sawZero ? 1 : 0;
            lastWholePlaceholder = k;
        } else if (digit) {
            ++decimals;
            // Remembers the position of the last '0', so a '#' before it is required as well:
            // "0.0#" keeps at least one decimal, "0.#0" two.
            if (it.kind == Item::Zero)
                minDecimals = decimals;
        }
    }
    int scaleDown = 0;
    // A separate pass, because a comma's meaning depends on where the last whole placeholder
    // stands, known only after the first. In "#,##0," the first comma groups and the last divides,
    // so 1234567 gives "1,235" in en-US.
    for (int k = 0; k < int(list.size()) && (point < 0 || k < point); ++k) {
        if (list[size_t(k)].kind != Item::Comma)
            continue;
        if (k < lastWholePlaceholder)
            group = group || k > 0;
        else
            ++scaleDown;  // commas right of the digits divide by 1,000 each
    }
    // Each '%' multiplies by 100 before the rounding below, so 0.256 with "0%" gives "26%".
    double x = std::fabs(v) * std::pow(100.0, percents) / std::pow(1000.0, scaleDown);
    const QString fixed = fixedDigits(x, decimals);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    QString frac = dot < 0 ? QString() : fixed.mid(dot + 1);
    // Without a required whole digit a lone zero vanishes: 0.5 with "#.00" gives ".50" in en-US.
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    if (whole.size() < minWhole)
        whole = whole.rightJustified(minWhole, QLatin1Char('0'));
    // Drops zeros that only '#' places hold: 1.5 with "0.0#" turns "50" into "5".
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // After the padding, so that added zeros are grouped too: 42 with "0,000" gives "0,042" in
    // en-US.
    if (group)
        whole = grouped(whole, c);
    QString out;
    // Goes ahead of any literal, so -5 with "$0" gives "-$5". A value rounded to zero gets no
    // minus.
    if (v < 0 && chosen == 0 && !isZero(fixed))
        out += QLatin1Char('-');
    int placeholder = 0, decimal = 0;
    // Negative when the number has fewer digits than there are places; the first places then write
    // nothing.
    const qsizetype extra = whole.size() - wholeCount;  // digits the first placeholder takes beyond its own
    for (int k = 0; k < int(list.size()); ++k) {
        const Item &it = list[size_t(k)];
        const bool digit = it.kind == Item::Zero || it.kind == Item::Hash;
        if (digit && (point < 0 || k < point)) {
            // Separators break the match of one digit to one place, so the first placeholder
            // writes the whole part and the others write nothing.
            if (group) {
                if (placeholder++ == 0)
                    out += whole;
                continue;
            }
            // Digits line up from the right and the first place takes the surplus: 1234 with "0-0"
            // has an extra of 2, so the places take "123" and "4", giving "123-4". With 45 and
            // "###" the extra is -1, and the first place stays empty.
            const qsizetype from = placeholder == 0 ? 0 : placeholder + extra;
            const qsizetype to = placeholder + extra + 1;
            if (to > 0)
                out += whole.mid(std::max<qsizetype>(0, from), to - std::max<qsizetype>(0, from));
            ++placeholder;
        } else if (digit) {
            // Trimmed decimals leave their places empty, while literals around them are still
            // written.
            if (decimal < frac.size())
                out += frac.at(decimal);
            ++decimal;
        } else if (it.kind == Item::Point) {
            // The mark goes with the decimals: 2 with "0.##" gives "2".
            if (k == point && !frac.isEmpty())
                out += c.decimal;
        } else if (it.kind == Item::Comma) {
            continue;
        } else if (it.kind == Item::Percent) {
            out += QLatin1Char('%');
        } else {
            out += it.text;
        }
    }
    return out;
}

// ------------------------------------------------------------- dates

QString dateCustom(const QDateTime &dt, const QString &f, const Culture &c)
{
    const DateNames &n = *c.dates;
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    for (qsizetype k = 0; k < f.size();) {
        const QChar ch = f.at(k);
        // The length of a run of one character selects the form, such as "M", "MM", "MMM" or
        // "MMMM".
        qsizetype run = 1;
        while (k + run < f.size() && f.at(k + run) == ch)
            ++run;
        switch (ch.unicode()) {
        case 'd':
            // Qt numbers Monday 1 to Sunday 7, so % 7 moves Sunday to index 0. The short name is
            // the first three characters, cut after decoding so that an accented letter counts as
            // one.
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += two(d.day());
            else if (run == 3) out += QString::fromUtf8(n.days[d.dayOfWeek() % 7]).left(3);
            else out += QString::fromUtf8(n.days[d.dayOfWeek() % 7]);
            break;
        case 'M':
            if (run == 1) out += QString::number(d.month());
            else if (run == 2) out += two(d.month());
            else if (run == 3) out += QString::fromUtf8(n.months[d.month() - 1]).left(3);
            else out += QString::fromUtf8(n.months[d.month() - 1]);
            break;
        case 'y':
            // For 2005, "y" gives 5, "yy" gives 05, "yyyy" gives 2005 and "yyyyy" gives 02005.
            if (run <= 2) out += run == 1 ? QString::number(d.year() % 100) : two(d.year() % 100);
            else out += QString::number(d.year()).rightJustified(int(run), QLatin1Char('0'));
            break;
        case 'H': out += run == 1 ? QString::number(t.hour()) : two(t.hour()); break;
        case 'h': {
            const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            out += run == 1 ? QString::number(h) : two(h);
            break;
        }
        case 'm': out += run == 1 ? QString::number(t.minute()) : two(t.minute()); break;
        case 's': out += run == 1 ? QString::number(t.second()) : two(t.second()); break;
        case 'f': case 'F':
            // Cuts or extends the three millisecond digits without rounding: 7 ms gives "00" for
            // "ff" and "0070" for "ffff". Capital F keeps trailing zeros as well.
            out += QString::number(t.msec()).rightJustified(3, QLatin1Char('0')).leftJustified(int(run), QLatin1Char('0')).left(run);
            break;
        case 't': {
            const QString mark = QString::fromUtf8(t.hour() < 12 ? n.am : n.pm);
            out += run == 1 ? mark.left(1) : mark;
            break;
        }
        case '/': out += QString(c.dateSeparator).repeated(run); break;
        case '\\':
            if (k + 1 < f.size())
                out += f.at(k + 1);
            // An escape is two characters whatever run was counted, hence the continue past k +=
            // run.
            k += 2;
            continue;
        case '\'': case '"': {
            const qsizetype end = f.indexOf(ch, k + 1);
            out += f.mid(k + 1, (end < 0 ? f.size() : end) - k - 1);
            // Steps past the closing quote itself, since this loop, unlike the one in items(), has
            // no ++k.
            k = end < 0 ? f.size() : end + 1;
            continue;
        }
        default: out += QString(ch).repeated(run);
        }
        k += run;
    }
    return out;
}

} // namespace

// Expands a one-letter format into the culture's pattern, then lets dateCustom write it. An
// unknown culture is reported before the format is looked at.
FormatResult FormatDate(const QDateTime &dt, const QString &format, const QString &culture)
{
    FormatResult out;
    const Culture *c = cultureNamed(culture);
    if (!c) {
        out.badCulture = true;
        return out;
    }
    const DateNames &n = *c->dates;
    QString f = format;
    // Length decides: "d" in en-US becomes "M/d/yyyy", while "dd" goes to dateCustom as it is and
    // gives the two-digit day.
    if (format.size() == 1) {
        switch (format.at(0).unicode()) {
        case 'd': f = QString::fromUtf8(n.shortDate); break;
        case 'D': f = QString::fromUtf8(n.longDate); break;
        case 't': f = QString::fromUtf8(n.shortTime); break;
        case 'T': f = QString::fromUtf8(n.longTime); break;
        case 'f': f = QString::fromUtf8(n.longDate) + u' ' + QString::fromUtf8(n.shortTime); break;
        case 'F': f = QString::fromUtf8(n.longDate) + u' ' + QString::fromUtf8(n.longTime); break;
        case 'g': f = QString::fromUtf8(n.shortDate) + u' ' + QString::fromUtf8(n.shortTime); break;
        case 'G': f = QString::fromUtf8(n.shortDate) + u' ' + QString::fromUtf8(n.longTime); break;
        // Digits and quoted characters alone, so the text is the same in each culture.
        case 's': f = QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss"); break;
        // The Z is literal text; dt is written as given, with no conversion to UTC.
        case 'u': f = QStringLiteral("yyyy'-'MM'-'dd HH':'mm':'ss'Z'"); break;
        default: out.null = true; return out;  // a letter .NET does not take for dates
        }
    }
    out.text = dateCustom(dt, f, *c);
    return out;
}

// Tries the standard formats first and treats what they decline as a custom pattern. integer opens
// D and X to the value; scale is the number of decimals G shows, a negative one meaning it is not
// known.
FormatResult FormatNumber(double value, bool integer, int scale, const QString &format, const QString &culture)
{
    FormatResult out;
    const Culture *c = cultureNamed(culture);
    if (!c) {
        out.badCulture = true;
        return out;
    }
    if (standardFormat(value, integer, scale, format, *c, out))
        return out;
    out.text = customFormat(value, format, *c);
    return out;
}

} // namespace ado
