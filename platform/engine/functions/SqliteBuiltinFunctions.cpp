/*
 * Adds SQL Server's scalar functions, string aggregates and split tables to a SQLite connection,
 * through callbacks that read sqlite3_value arguments and leave a result or an error on the
 * context. Texts pass through QString on the way in and return as UTF-8. Number functions whose
 * answer depends on the SQL Server type take that type as an extra text argument and fall back to
 * the value's storage class. The aggregates gather rows on the heap and sort and join them at the
 * end, while the split tables cut their text when a scan starts. Separately, SQLite's complaint
 * about a wrong argument count is reworded as SQL Server's error 174.
 */
#include "platform/engine/functions/SqliteBuiltinFunctions.h"

#include "platform/engine/functions/SqliteFolding.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/functions/SqliteTextFunctions.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace ado {

namespace {

// The length comes from SQLite and not from a terminator, so a text with an embedded NUL keeps its
// tail. A number is read in its text form. NULL reads as an empty text, so a caller that must tell
// the two apart tests the type first.
QString textArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void textResult(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the buffer dies when this function
    // returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void errorResult(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLite makes its own copy of an error message, so the local buffer is enough here without a
    // destructor argument.
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// For functions where one NULL argument makes the answer NULL. POWER passes a smaller count than
// it received, to leave its type argument out of the test.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return true;
    return false;
}

const QString kFloatError = QStringLiteral("An invalid floating point operation occurred.");

// ------------------------------------------------------ code page 1252

// The characters 0x80-0x9F of Windows-1252, which varchar holds.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the code page byte of a UTF-16 unit. ASCII and 0xA0-0xFF have the same number in both; the
// rest is searched in the table, where the position is the offset from 0x80. The euro sign 0x20AC
// is entry 0 and so gives 128.
int cp1252Of(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c)
            return 0x80 + k;
    return '?';  // no such character in the code page
}

void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    // An empty text has no first character, so the answer is NULL and at(0) below is not reached.
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, cp1252Of(s.at(0).unicode()));
}

// QV_CHAR(n): SQL Server's CHAR (SQLite's char() takes code points, which
// the engine's own texts and tools keep using).
void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    long long n = 0;
    // When IntArgument refuses the value, the function leaves at once and sets no result of its
    // own.
    if (!IntArgument(ctx, argv[0], &n))
        return;
    if (n < 0 || n > 255)
        return sqlite3_result_null(ctx);
    // The inverse of cp1252Of: 128 takes entry 0 of the table, the euro sign, while 65 and 233 are
    // their own code points. The range test above keeps the index within the 32 entries.
    const char16_t c = n >= 0x80 && n < 0xA0 ? kCp1252High[n - 0x80] : char16_t(n);
    textResult(ctx, QString(QChar(c)));
}

void fnUnicode(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    // This is the first UTF-16 unit, not a code point: a character beyond 0xFFFF gives its high
    // surrogate, so U+1F600 answers 55357.
    sqlite3_result_int(ctx, s.at(0).unicode());
}

void fnNchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    long long n = 0;
    if (!IntArgument(ctx, argv[0], &n))
        return;
    // The range is one UTF-16 unit, 0 to 65535. A number outside it gives NULL, not an error, as
    // in fnChar.
    if (n < 0 || n > 0xFFFF)
        return sqlite3_result_null(ctx);
    textResult(ctx, QString(QChar(char16_t(n))));
}

// ------------------------------------------------------------ strings

// QV_CHARINDEX_CS(find, text [, start]) and QV_REPLACE_CS(text, find, with):
// under a case-sensitive collation.
void fnCharindexCs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString find = textArg(argv[0]), text = textArg(argv[1]);
    long long start = 1;
    if (argc > 2 && !IntArgument(ctx, argv[2], &start))
        return;
    // indexOf would find an empty text at the starting position, so this case is answered with 0
    // beforehand.
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    // SQL positions count from 1 and Qt's from 0, and a start below 1 counts as 1. Finding 'b' in
    // 'abcb' from 3 searches from index 2, hits index 3 and answers 4. A miss is -1 in Qt and 0
    // here.
    const qsizetype at = text.indexOf(find, qsizetype(std::max<long long>(start, 1) - 1), Qt::CaseSensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void fnReplaceCs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    QString text = textArg(argv[0]);
    const QString find = textArg(argv[1]);
    // QString::replace with an empty search text would insert the replacement between the
    // characters, so an empty find returns the text unchanged.
    if (!find.isEmpty())
        text.replace(find, textArg(argv[2]), Qt::CaseSensitive);
    textResult(ctx, text);
}

void fnChoose(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The function is registered for any number of arguments, so SQLite does not check the count
    // and it has to be done here.
    if (argc < 2)
        return errorResult(ctx, QStringLiteral("The choose function requires 2 or more arguments."));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    long long n = 0;
    // A text index is parsed whole after trimming: ' 2 ' is 2, while '2x' is a conversion error
    // that quotes the argument untrimmed.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        bool ok = false;
        n = textArg(argv[0]).trimmed().toLongLong(&ok);
        if (!ok)
            return errorResult(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                                   "type int.")
                                        .arg(textArg(argv[0])));
    } else if (!IntArgument(ctx, argv[0], &n)) {
        return;
    }
    // argv[0] is the index itself, so choice n sits at argv[n] and the valid range is 1 to argc -
    // 1. CHOOSE(2, 'a', 'b') has argc 3 and gives 'b'; an index of 3 gives NULL.
    if (n < 1 || n >= argc)
        return sqlite3_result_null(ctx);
    // The chosen value is handed on as it is, so it keeps its own storage class.
    sqlite3_result_value(ctx, argv[n]);
}

void fnConcatWs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 3 || argc > 254)
        return errorResult(ctx, QStringLiteral("The concat_ws function requires 3 to 254 arguments."));
    // A NULL separator joins the values with nothing between them and does not make the result
    // NULL.
    const QString sep = sqlite3_value_type(argv[0]) == SQLITE_NULL ? QString() : textArg(argv[0]);
    QString out;
    // The flag tracks the first value written, which need not be the first argument:
    // CONCAT_WS(',', NULL, 'a', 'b') must give 'a,b' with no leading comma.
    bool first = true;
    for (int k = 1; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            continue;  // NULLs are skipped with their separator
        if (!first)
            out += sep;
        out += textArg(argv[k]);
        first = false;
    }
    // With NULL in place of all the values, this is an empty text and not NULL.
    textResult(ctx, out);
}

void fnTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    // UTF-32 makes a character outside the basic plane one element, so the length test and the
    // pairing by position below count characters and not surrogates.
    const std::u32string s = textArg(argv[0]).toStdU32String();
    const std::u32string from = textArg(argv[1]).toStdU32String();
    const std::u32string to = textArg(argv[2]).toStdU32String();
    if (from.size() != to.size())
        return errorResult(ctx, QStringLiteral("The second and third arguments of the TRANSLATE built-in function "
                                               "must contain an equal number of characters."));
    // One folded character is pushed for one of from, so an index into folded is also an index
    // into to. The equal lengths checked above keep to[at] in range.
    std::u32string folded;
    for (char32_t c : from)
        folded.push_back(FoldCase(c));
    std::u32string out;
    for (char32_t c : s) {
        // Matching goes through FoldCase on both sides, but an unmatched character is copied from
        // the original text and keeps its case. TRANSLATE('2*[3]', '[]', '()') gives '2*(3)'.
        const size_t at = folded.find(FoldCase(c));  // the first mapping of a character wins
        out.push_back(at == std::u32string::npos ? c : to[at]);
    }
    textResult(ctx, QString::fromStdU32String(out));
}

// Builds the four-character code: the first ASCII letter, then digits for later consonants, with a
// run of equal codes written once. 'Robert' keeps R, then b, r and t give 1, 6 and 3, hence R163.
// A text with no ASCII letter gives an empty code, not a padded one.
QString soundexOf(const QString &s)
{
    auto code = [](char c) -> char {
        switch (c) {
        case 'B': case 'F': case 'P': case 'V': return '1';
        case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
        case 'D': case 'T': return '3';
        case 'L': return '4';
        case 'M': case 'N': return '5';
        case 'R': return '6';
        case 'H': case 'W': return 'h';  // no separation between equal codes
        default: return '0';             // vowels, Y: a separation
        }
    };
    qsizetype k = 0;
    // Anything before the first ASCII letter is skipped, including accented letters.
    while (k < s.size() && !(s.at(k).unicode() < 0x80 && s.at(k).isLetter()))
        ++k;
    if (k == s.size())
        return {};
    QString out(s.at(k).toUpper());
    // The first letter's own code counts as the previous one, so in 'Pfister' the f, also 1, adds
    // nothing and the code is P236.
    char prev = code(char(s.at(k).toUpper().unicode()));
    for (++k; k < s.size() && out.size() < 4; ++k) {
        const QChar ch = s.at(k).toUpper();
        // The code ends at the first character that is not an ASCII letter: 'Smith Jones' is coded
        // from 'Smith' alone, S530.
        if (ch.unicode() >= 0x80 || !ch.isLetter())
            break;
        const char c = code(char(ch.unicode()));
        // Skipping H and W without touching prev lets equal codes on both sides merge: in
        // 'Ashcraft' the s and c are both 2 and give one digit, A261.
        if (c == 'h')
            continue;
        if (c != '0' && c != prev)
            out += QLatin1Char(c);
        // A vowel stores '0' here, so the same consonant code after it is written again.
        prev = c;
    }
    // Short codes are filled with zeros: 'Lee' has no consonant after the L and gives L000.
    return out.leftJustified(4, QLatin1Char('0'));
}

void fnSoundex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    textResult(ctx, soundexOf(textArg(argv[0])));
}

// Counts the positions where the two SOUNDEX codes agree, from 0 to 4. 'Robert' and 'Rupert' are
// both R163 and give 4; 'Smith' (S530) and 'Lee' (L000) share just the last zero and give 1. An
// empty code has no positions to compare, so it gives 0.
void fnDifference(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    const QString a = soundexOf(textArg(argv[0])), b = soundexOf(textArg(argv[1]));
    int same = 0;
    for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
        same += a.at(k) == b.at(k);
    sqlite3_result_int(ctx, same);
}

// ISNUMERIC: 1 for a text that converts to any number type, money's forms
// among them ('$', '-', '.', ',' alone, '1,000'), and a float's 'd' exponent.
bool readsAsFloat(QStringView t)
{
    qsizetype k = 0;
    if (k < t.size() && (t[k] == u'+' || t[k] == u'-'))
        ++k;
    // Digits on both sides of the point are counted together, so '5.' and '.5' pass and a lone '.'
    // fails here. It is left to readsAsMoney.
    qsizetype digits = 0;
    while (k < t.size() && t[k].isDigit())
        ++k, ++digits;
    if (k < t.size() && t[k] == u'.') {
        ++k;
        while (k < t.size() && t[k].isDigit())
            ++k, ++digits;
    }
    if (digits == 0)
        return false;
    if (k < t.size() && (t[k] == u'e' || t[k] == u'E' || t[k] == u'd' || t[k] == u'D')) {
        ++k;
        if (k < t.size() && (t[k] == u'+' || t[k] == u'-'))
            ++k;
        // An exponent letter needs at least one digit after it: '1e5' and '1d-3' pass, '1e' and
        // '1e+' do not.
        qsizetype exp = 0;
        while (k < t.size() && t[k].isDigit())
            ++k, ++exp;
        if (exp == 0)
            return false;
    }
    // The whole text has to be used up; '12abc' stops at the a and fails.
    return k == t.size();
}

// Accepts an optional sign and currency symbol, then digits and commas, then an optional fraction.
// No digit is required, which is how '$', '-' or ',' alone pass. An empty text is refused.
bool readsAsMoney(QStringView t)
{
    static const QString kSigns = QStringLiteral("$\u00a3\u00a5\u20ac\u00a2\u00a4");
    qsizetype k = 0;
    bool sign = false, currency = false;
    // Two rounds allow the sign and the symbol in either order, at most one of each: '-$1' and
    // '$-1' both pass. In '--1' the second minus is not taken, stays in front of the digits and
    // fails the final test.
    for (int round = 0; round < 2 && k < t.size(); ++round) {
        if (!sign && (t[k] == u'+' || t[k] == u'-'))
            sign = true, ++k;
        else if (!currency && kSigns.contains(t[k]))
            currency = true, ++k;
        while (k < t.size() && t[k] == u' ')
            ++k;
    }
    // Commas are accepted at any place before the point, with no check of the grouping, so '1,0,0'
    // passes as well.
    while (k < t.size() && (t[k].isDigit() || t[k] == u','))
        ++k;
    if (k < t.size() && t[k] == u'.') {
        ++k;
        while (k < t.size() && t[k].isDigit())
            ++k;
    }
    return k == t.size() && !t.isEmpty();
}

void fnIsnumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    // NULL and blobs answer 0, so the result is not NULL for any argument.
    if (t != SQLITE_TEXT)
        return sqlite3_result_int(ctx, 0);
    const QString s = textArg(argv[0]).trimmed();
    sqlite3_result_int(ctx, !s.isEmpty() && (readsAsFloat(s) || readsAsMoney(s)) ? 1 : 0);
}

// --------------------------------------------------------------- math

enum class Kind { Integer, BigInt, Decimal, Money, Float };

// A numeric argument's SQL Server type: the declared one the rewriter
// passes, or the value's class.
Kind kindOf(sqlite3_value *v, sqlite3_value *declared, int *scale)
{
    *scale = -1;
    // A declared type wins over the storage class. A name not listed below falls through to the
    // value's class, and scale stays -1 unless the type is decimal or money.
    if (declared && sqlite3_value_type(declared) == SQLITE_TEXT) {
        const QString t = textArg(declared).toLower().remove(QLatin1Char(' '));
        if (t == "int" || t == "integer" || t == "smallint" || t == "tinyint" || t == "bit")
            return Kind::Integer;
        if (t == "bigint")
            return Kind::BigInt;
        if (t == "money" || t == "smallmoney") {
            *scale = 4;
            return Kind::Money;
        }
        if (t.startsWith("decimal") || t.startsWith("numeric") || t.startsWith("dec(")) {
            // With the spaces already removed, 'decimal(10, 2)' is 'decimal(10,2)': the part after
            // the comma is '2)', and dropping the last character leaves 2. With no comma the scale
            // is 0.
            const qsizetype comma = t.indexOf(QLatin1Char(','));
            *scale = comma < 0 ? 0 : t.mid(comma + 1).chopped(1).toInt();
            return Kind::Decimal;
        }
        if (t.startsWith("float") || t == "real")
            return Kind::Float;
    }
    // An undeclared integer counts as int, not bigint, so int's limits apply to it in POWER and
    // ABS. Texts and floats count as float.
    return sqlite3_value_type(v) == SQLITE_INTEGER ? Kind::Integer : Kind::Float;
}

// On an infinity or a NaN this sets the error itself and returns false; the caller must then leave
// without setting another result.
bool finiteResult(sqlite3_context *ctx, double r)
{
    if (std::isfinite(r))
        return true;
    errorResult(ctx, kFloatError);
    return false;
}

// POWER(x, y [, 'type of x']): the result has x's type.
void fnPower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Just x and y are tested, since the optional third argument is a type name.
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    int scale = -1;
    const Kind kind = kindOf(argv[0], argc > 2 ? argv[2] : nullptr, &scale);
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (!finiteResult(ctx, r))
        return;
    switch (kind) {
    case Kind::Integer:
    case Kind::BigInt: {
        // The fraction is dropped toward zero, so an int 2 to the power -1 is 0.5 and gives 0.
        const double t = std::trunc(r);
        // These are 2^31 and 2^63, one past the largest value. Both are exact as doubles while
        // 2^63 - 1 is not, hence the >= below. The test must come before the cast, which is
        // undefined in C++ for a value out of range.
        const double limit = kind == Kind::Integer ? 2147483648.0 : 9223372036854775808.0;
        if (t >= limit || t < -limit)
            return errorResult(ctx, QStringLiteral("Arithmetic overflow error for type %1, value = %2.")
                                        .arg(kind == Kind::Integer ? "int" : "bigint")
                                        .arg(QString::number(r, 'f', 6)));
        return sqlite3_result_int64(ctx, static_cast<long long>(t));
    }
    case Kind::Decimal:
    case Kind::Money:
        // The scale is that of x's declared type, 4 for money.
        return sqlite3_result_double(ctx, RoundToScale(r, scale));
    case Kind::Float:
        return sqlite3_result_double(ctx, r);
    }
}

// ABS(x [, 'type of x']): the most negative int has no positive.
void fnAbs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    int scale = -1;
    const Kind kind = kindOf(argv[0], argc > 1 ? argv[1] : nullptr, &scale);
    // Integers stay in 64-bit arithmetic, since a double would lose digits above 2^53.
    if (t == SQLITE_INTEGER) {
        const long long v = sqlite3_value_int64(argv[0]);
        // Negating the lowest 64-bit value would overflow, so it is refused whatever the type.
        // -2147483648 is refused just for the int kind; declared as bigint it gives 2147483648.
        if ((kind == Kind::Integer && v == -2147483648LL) || v == std::numeric_limits<long long>::min())
            return errorResult(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                        .arg(kind == Kind::Integer ? "int" : "bigint"));
        return sqlite3_result_int64(ctx, v < 0 ? -v : v);
    }
    sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(argv[0])));
}

void fnSqrt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    // The test comes first because std::sqrt would return NaN here, not report an error.
    if (x < 0)
        return errorResult(ctx, kFloatError);
    sqlite3_result_double(ctx, std::sqrt(x));
}

void fnSquare(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    // A finite x can still have an infinite square: 1e200 squared is past the range of a double,
    // and finiteResult then sets the error.
    if (finiteResult(ctx, x * x))
        sqlite3_result_double(ctx, x * x);
}

void fnExp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double r = std::exp(sqlite3_value_double(argv[0]));
    // EXP(710) already exceeds the largest double and ends as an error instead of an infinity.
    if (finiteResult(ctx, r))
        sqlite3_result_double(ctx, r);
}

// LOG(x [, base]): natural by default (SQLite's log is base 10, the base first).
void fnLog(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    const double base = argc > 1 ? sqlite3_value_double(argv[1]) : M_E;
    // Zero and negative arguments have no real logarithm, and a base of 1 would divide by log(1),
    // which is 0.
    if (x <= 0 || base <= 0 || base == 1)
        return errorResult(ctx, kFloatError);
    // Change of base: LOG(8, 2) is ln 8 / ln 2, about 3.
    sqlite3_result_double(ctx, argc > 1 ? std::log(x) / std::log(base) : std::log(x));
}

void fnLog10(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    if (x <= 0)
        return errorResult(ctx, kFloatError);
    sqlite3_result_double(ctx, std::log10(x));
}

// ------------------------------------------------------------- FORMAT

// The session's language is Spanish: FORMAT without a culture is es-ES.
const QString kDefaultCulture = QStringLiteral("es-ES");

// Common body of FORMAT and QV_FORMAT. It refuses texts and blobs, tries the value as a date, and
// otherwise formats it as a number. cultureArg and declared may be null pointers, meaning the
// default culture and an unknown type; a culture that is SQL NULL makes the result NULL.
void formatWith(sqlite3_context *ctx, sqlite3_value *value, sqlite3_value *format, sqlite3_value *cultureArg,
                sqlite3_value *declared)
{
    if (sqlite3_value_type(value) == SQLITE_NULL || sqlite3_value_type(format) == SQLITE_NULL
        || (cultureArg && sqlite3_value_type(cultureArg) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    const QString type = declared && sqlite3_value_type(declared) == SQLITE_TEXT ? textArg(declared).toLower() : QString();
    const QString culture = cultureArg ? textArg(cultureArg) : kDefaultCulture;
    const int cls = sqlite3_value_type(value);
    // The search for 'char' also catches varchar, nchar and nvarchar. The message names the type
    // without its length, so 'varchar(10)' is reported as varchar; a blob with no declared type is
    // reported as varbinary.
    if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")) || cls == SQLITE_BLOB)
        return errorResult(ctx, QStringLiteral("Argument data type %1 is invalid for argument 1 of format function.")
                                    .arg(type.isEmpty() ? QStringLiteral("varbinary") : type.section(QLatin1Char('('), 0, 0)));
    const bool dateType = type.contains(QLatin1String("date")) || type.contains(QLatin1String("time"));
    // With a declared date or time type, any text that ParseSqlDate accepts is a date. Without a
    // type it must also have at least 19 characters, the length of 'yyyy-mm-dd hh:mm:ss'. A text
    // that fails these tests goes on to be read as a number.
    if (cls == SQLITE_TEXT && (dateType || type.isEmpty())) {
        // a date as the engine stores it
        if (const auto dt = ParseSqlDate(textArg(value)); dt && (dateType || textArg(value).size() >= 19)) {
            const FormatResult r = FormatDate(*dt, textArg(format), culture);
            if (r.badCulture)
                return errorResult(ctx, QStringLiteral("The culture parameter '%1' provided in the function call is "
                                                       "not supported.")
                                            .arg(culture));
            return r.null ? sqlite3_result_null(ctx) : textResult(ctx, r.text);
        }
    }
    double v = sqlite3_value_double(value);
    // A number held as text must parse whole after trimming; otherwise the answer is NULL and not
    // an error.
    if (cls == SQLITE_TEXT) {
        bool ok = false;
        v = textArg(value).trimmed().toDouble(&ok);
        if (!ok)
            return sqlite3_result_null(ctx);
    }
    int scale = -1;
    const Kind kind = kindOf(value, declared, &scale);
    const bool integer = kind == Kind::Integer || kind == Kind::BigInt;
    // The scale reaches FormatNumber for decimal and money; it is -1 for the other kinds.
    const FormatResult r = FormatNumber(v, integer, kind == Kind::Float ? -1 : scale, textArg(format), culture);
    if (r.badCulture)
        return errorResult(ctx, QStringLiteral("The culture parameter '%1' provided in the function call is not "
                                               "supported.")
                                    .arg(culture));
    if (r.null)
        return sqlite3_result_null(ctx);
    textResult(ctx, r.text);
}

// FORMAT(value, format [, culture])
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    formatWith(ctx, argv[0], argv[1], argc > 2 ? argv[2] : nullptr, nullptr);
}

// QV_FORMAT(value, format, [culture,] 'type of value')
void fnFormatTyped(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The type is the last argument, so the culture is present just when there are four; with
    // three, argv[2] is already the type.
    formatWith(ctx, argv[0], argv[1], argc > 3 ? argv[2] : nullptr, argv[argc - 1]);
}

// SUBSTRING(s, start) is SQLite's own: SQL Server wants the length.
void fnSubstringShort(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Registered for two arguments alone, so it takes the place of SQLite's two-argument form and
    // leaves the three-argument one as it is.
    errorResult(ctx, QStringLiteral("The substring function requires 3 argument(s)."));
}

// --------------------------------------------------------- STRING_AGG

struct AggKey {
    // The SQLite type code of the key. It decides which field below is meaningful: text for
    // SQLITE_TEXT, number for the other non-NULL classes.
    int cls = SQLITE_NULL;
    double number = 0;
    QString text;
};

// One non-NULL value with its sort keys, stored in the order the arguments give them.
struct AggRow {
    QString value;
    std::vector<AggKey> keys;
};

// Everything one group gathers. SQLite's aggregate memory is raw and zero-filled, with no
// constructor or destructor run, so it holds just a pointer to this object. aggStep creates the
// object and aggFinal deletes it.
struct AggState {
    std::vector<AggRow> rows;
    // One flag per key, at the same index as in AggRow::keys.
    std::vector<bool> descending;
    QString separator;
};

// Orders two keys as negative, zero or positive: NULL first, then numbers, then texts. Two NULLs
// are equal, so the next key decides. Texts are compared by CompareSqlText.
int compareKeys(const AggKey &a, const AggKey &b)
{
    const bool an = a.cls == SQLITE_NULL, bn = b.cls == SQLITE_NULL;
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);  // NULLs first
    const bool at = a.cls == SQLITE_TEXT, bt = b.cls == SQLITE_TEXT;
    if (at && bt)
        return CompareSqlText(a.text, b.text);
    if (at != bt)
        return at ? 1 : -1;
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

// STRING_AGG(value, separator) and QV_STRING_AGG(value, separator, key,
// descending, ...): NULL values are left out, no value at all is NULL.
void aggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // SQLite returns the same block for each row of a group, zeroed at the first one, so a null
    // *slot marks the first call. A null slot means the memory could not be had.
    auto **slot = static_cast<AggState **>(sqlite3_aggregate_context(ctx, sizeof(AggState *)));
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    if (!*slot) {
        *slot = new AggState;
        (*slot)->separator = sqlite3_value_type(argv[1]) == SQLITE_NULL ? QString() : textArg(argv[1]);
        // The arguments are value, separator, then pairs of key and flag: keys sit at 2, 4, ...
        // and flags at 3, 5, .... Flags and separator are read from the group's first row, even
        // when its value is NULL, and later rows do not change them.
        for (int k = 3; k < argc; k += 2)
            (*slot)->descending.push_back(sqlite3_value_int(argv[k]) != 0);
    }
    // This comes after the state is created, so a group of NULL values has a state without rows, a
    // case aggFinal handles.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    AggRow row;
    row.value = textArg(argv[0]);
    for (int k = 2; k < argc; k += 2) {
        AggKey key;
        key.cls = sqlite3_value_type(argv[k]);
        if (key.cls == SQLITE_TEXT)
            key.text = textArg(argv[k]);
        else if (key.cls != SQLITE_NULL)
            key.number = sqlite3_value_double(argv[k]);
        row.keys.push_back(std::move(key));
    }
    (*slot)->rows.push_back(std::move(row));
}

void aggFinal(sqlite3_context *ctx)
{
    // Size 0 asks for the existing block without allocating one. For a group with no rows at all
    // there is none, and the answer is NULL.
    auto **slot = static_cast<AggState **>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot)
        return sqlite3_result_null(ctx);
    // The pointer is taken out of SQLite's block, and from here on each path has to delete the
    // state.
    AggState *st = *slot;
    *slot = nullptr;
    if (st->rows.empty()) {
        delete st;
        return sqlite3_result_null(ctx);
    }
    // A stable sort keeps rows with equal keys in the order they arrived. Plain STRING_AGG has no
    // keys, so all its rows compare equal and stay in arrival order.
    std::stable_sort(st->rows.begin(), st->rows.end(), [st](const AggRow &a, const AggRow &b) {
        for (size_t k = 0; k < a.keys.size() && k < b.keys.size(); ++k) {
            // The first key that differs decides. A descending flag reverses the whole comparison,
            // so NULLs then come last.
            const int c = compareKeys(a.keys[k], b.keys[k]);
            if (c != 0)
                return k < st->descending.size() && st->descending[k] ? c > 0 : c < 0;
        }
        return false;
    });
    QString out;
    // The separator goes before each value but the first: 'a', 'b' and 'c' with ',' give 'a,b,c'.
    for (size_t k = 0; k < st->rows.size(); ++k)
        out += (k ? st->separator : QString()) + st->rows[k].value;
    delete st;
    textResult(ctx, out);
}

// ------------------------------------------------------- STRING_SPLIT

// STRING_SPLIT(text, separator [, enable_ordinal]) as a table: one row a
// piece, empty pieces kept; QV_STRING_SPLIT_ORDINAL shows the ordinal too.
// Eponymous only (no xCreate): no schema can make one.
struct SplitTable {
    // This must stay the first member: SQLite hands back a pointer to it, and the callbacks cast
    // that pointer to the whole struct.
    sqlite3_vtab base;
    // Whether the table has the ordinal column, which also moves the hidden columns by one.
    bool ordinal;
};

// One scan over the pieces of one text; at is the index of the current piece. As in SplitTable,
// base has to come first for the casts.
struct SplitCursor {
    sqlite3_vtab_cursor base;
    std::vector<QByteArray> pieces;
    size_t at = 0;
};

// Columns: value [, ordinal], then the hidden arguments.
int splitArgsFrom(const SplitTable *t) { return t->ordinal ? 2 : 1; }

int splitConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    // The module's client data serves as a flag: a non-null pointer selects the table with the
    // ordinal, and what it points to is not read.
    const bool ordinal = aux != nullptr;
    // The arguments of the table function are bound to the HIDDEN columns in this order, so
    // splitArgsFrom must agree with the number of visible columns declared here.
    const int rc = sqlite3_declare_vtab(db, ordinal ? "CREATE TABLE x(value TEXT COLLATE SQLSRV, ordinal INTEGER, "
                                                      "input HIDDEN, separator HIDDEN, enable_ordinal HIDDEN)"
                                                    : "CREATE TABLE x(value TEXT COLLATE SQLSRV, input HIDDEN, "
                                                      "separator HIDDEN, enable_ordinal HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto *t = new SplitTable{};
    t->ordinal = ordinal;
    *out = &t->base;
    // Lets views and triggers use the table even when SQLite is set not to trust the schema.
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    return SQLITE_OK;
}

// Serves as both xDisconnect and xDestroy in the module, as the table owns nothing beyond this
// object.
int splitDisconnect(sqlite3_vtab *v)
{
    delete reinterpret_cast<SplitTable *>(v);
    return SQLITE_OK;
}

// Tells the planner how the arguments reach splitFilter. SQLite presents them as equality
// constraints on the hidden columns; this finds them and numbers them in a fixed order.
int splitBestIndex(sqlite3_vtab *v, sqlite3_index_info *info)
{
    const int first = splitArgsFrom(reinterpret_cast<SplitTable *>(v));
    int slot[3] = {-1, -1, -1};
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto &c = info->aConstraint[k];
        // Turns a column into an argument number: 0 the text, 1 the separator, 2 the ordinal
        // switch. In the ordinal table input is column 2 and first is 2, so it gives 0. Visible
        // columns come out negative and are skipped.
        const int arg = c.iColumn - first;
        if (arg < 0 || arg > 2 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        // The value comes from a table that this plan reads later. SQLITE_CONSTRAINT rejects the
        // plan, and the planner can try another join order.
        if (!c.usable)
            return SQLITE_CONSTRAINT;  // the text must be known first
        slot[arg] = k;
    }
    // The text and the separator are both required; without them there is nothing to split.
    if (slot[0] < 0 || slot[1] < 0) {
        info->estimatedCost = 1e99;
        return SQLITE_CONSTRAINT;
    }
    int n = 0;
    for (int a = 0; a < 3; ++a) {
        if (slot[a] < 0)
            continue;
        // argvIndex counts from 1 without gaps and follows the order of arg, not of the
        // constraints, so splitFilter finds the text at argv[0] and the separator at argv[1].
        info->aConstraintUsage[slot[a]].argvIndex = ++n;
        // Asks SQLite not to check the equality again. splitColumn returns NULL for the hidden
        // columns, so such a check would drop the rows.
        info->aConstraintUsage[slot[a]].omit = 1;
    }
    info->idxNum = n;
    // Fixed guesses, as the text's length is not known while planning.
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int splitOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new SplitCursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int splitClose(sqlite3_vtab_cursor *c)
{
    delete reinterpret_cast<SplitCursor *>(c);
    return SQLITE_OK;
}

// Starts a scan: checks the separator and cuts the whole text at once, so the later steps just
// move an index.
int splitFilter(sqlite3_vtab_cursor *cur, int, const char *, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<SplitCursor *>(cur);
    // SQLite may filter the same cursor again, for instance once per outer row of a join, so the
    // previous text's pieces have to go first.
    c->pieces.clear();
    c->at = 0;
    const QString sep = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL ? textArg(argv[1]) : QString();
    // The separator must be exactly one UTF-16 unit; NULL reads as empty and fails too. The test
    // precedes the one on the text, so a bad separator is an error even when the text is NULL.
    if (sep.size() != 1) {
        // SQLite frees zErrMsg itself, so the message has to come from sqlite3_mprintf, and an
        // earlier one is released before it is replaced.
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg =
            sqlite3_mprintf("Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'.");
        return SQLITE_ERROR;
    }
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;  // no text, no rows
    // split keeps empty parts: 'a,,b' gives three rows, the second empty, and an empty text gives
    // one empty row.
    for (const QString &piece : textArg(argv[0]).split(sep.at(0)))
        c->pieces.push_back(piece.toUtf8());
    return SQLITE_OK;
}

int splitNext(sqlite3_vtab_cursor *cur)
{
    ++reinterpret_cast<SplitCursor *>(cur)->at;
    return SQLITE_OK;
}

int splitEof(sqlite3_vtab_cursor *cur)
{
    const auto *c = reinterpret_cast<SplitCursor *>(cur);
    return c->at >= c->pieces.size();
}

int splitColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int column)
{
    const auto *c = reinterpret_cast<SplitCursor *>(cur);
    const auto *t = reinterpret_cast<SplitTable *>(cur->pVtab);
    if (column == 0) {
        // SQLite asks for columns only while splitEof is false, which keeps the index in range.
        const QByteArray &p = c->pieces[c->at];
        sqlite3_result_text(ctx, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    } else if (column == 1 && t->ordinal) {
        // The ordinal counts from 1, one more than the index of the piece.
        sqlite3_result_int64(ctx, qint64(c->at) + 1);
    } else {
        // The hidden argument columns read as NULL; their values are not kept after splitFilter.
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

// Gives the position from 1, unique within one scan but not between texts.
int splitRowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<SplitCursor *>(cur)->at) + 1;
    return SQLITE_OK;
}

// The null entries after splitRowid include xUpdate, so the tables are read-only.
const sqlite3_module kSplitModule = {
    0,          nullptr,    splitConnect, splitBestIndex, splitDisconnect, splitDisconnect, splitOpen, splitClose,
    splitFilter, splitNext, splitEof,     splitColumn,    splitRowid,      nullptr,         nullptr,   nullptr,
    nullptr,    nullptr,    nullptr,      nullptr,        nullptr,         nullptr,         nullptr,   nullptr};

// ------------------------------------------------------ argument counts

struct Arity {
    const char *name;
    const char *count;  // "2", or a range "2 to 3"
};

// Names are in lower case because ArgumentCountError lowers the name before it looks here. A
// function missing from the list keeps SQLite's own message.
const Arity kArities[] = {
    {"left", "2"},        {"right", "2"},       {"substring", "3"},     {"charindex", "2 to 3"},
    {"len", "1"},         {"datalength", "1"},  {"replace", "3"},       {"replicate", "2"},
    {"space", "1"},       {"upper", "1"},       {"lower", "1"},         {"reverse", "1"},
    {"ascii", "1"},       {"char", "1"},        {"unicode", "1"},     {"nchar", "1"},         {"stuff", "4"},
    {"round", "2 to 3"},  {"soundex", "1"},     {"difference", "2"},    {"translate", "3"},
    {"patindex", "2"},    {"iif", "3"},         {"power", "2"},         {"sqrt", "1"},
    {"square", "1"},      {"exp", "1"},         {"log", "1 to 2"},      {"log10", "1"},
    {"sign", "1"},        {"abs", "1"},         {"ceiling", "1"},       {"floor", "1"},
    {"pi", "0"},          {"format", "2 to 3"}, {"string_agg", "2"},    {"isnumeric", "1"},
    {"ltrim", "1 to 2"},  {"rtrim", "1 to 2"},  {"quotename", "1 to 2"}, {"str", "1 to 3"},
    {"dateadd", "3"},     {"datediff", "3"},    {"datepart", "2"},      {"datename", "2"},
    {"year", "1"},        {"month", "1"},       {"day", "1"},           {"getdate", "0"},
    {"newid", "0"},       {"isnull", "2"},      {"nullif", "2"},
};

// SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite evaluate
// a call with constant arguments once per statement. A function without that property must not be
// registered through here.
void registerFn(sqlite3 *db, const char *name, int argc, void (*fn)(sqlite3_context *, int, sqlite3_value **))
{
    sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn, nullptr, nullptr,
                               nullptr);
}

} // namespace

// Recognises SQLite's message by its prefix, takes the function's name from it and looks up the
// expected count. 'wrong number of arguments to function QV_LEFT()' becomes 'The left function
// requires 2 argument(s).' with native error 174. When it returns false, native and message are
// left untouched.
bool ArgumentCountError(const QString &sqliteMessage, long *native, QString *message)
{
    static const QLatin1String kPrefix("wrong number of arguments to function ");
    if (!sqliteMessage.startsWith(kPrefix))
        return false;
    QString name = sqliteMessage.mid(kPrefix.size()).section(QLatin1Char('('), 0, 0).toLower();
    if (name.startsWith(QLatin1String("qv_")))
        name = name.mid(3);  // QV_LEFT: LEFT as written
    // A wrong count for ifnull is reported under SQL Server's name, isnull.
    if (name == "ifnull")
        name = QStringLiteral("isnull");
    for (const Arity &a : kArities) {
        if (name != QLatin1String(a.name))
            continue;
        // A space in the count marks a range, which takes the plain plural: 'requires 2 to 3
        // arguments.' against 'requires 2 argument(s).'
        const bool range = std::strchr(a.count, ' ') != nullptr;
        *native = 174;
        *message = QStringLiteral("The %1 function requires %2 argument%3.")
                       .arg(name, QLatin1String(a.count), range ? QStringLiteral("s") : QStringLiteral("(s)"));
        return true;
    }
    return false;
}

// Has to run on each connection, since SQLite keeps functions and modules per connection. It tells
// functions apart by name and argument count, so an optional argument needs one registration per
// count. A count of -1 accepts any number and leaves the check to the function.
void RegisterBuiltinFunctions(sqlite3 *db)
{
    registerFn(db, "ASCII", 1, fnAscii);
    registerFn(db, "QV_CHAR", 1, fnChar);
    registerFn(db, "UNICODE", 1, fnUnicode);
    registerFn(db, "NCHAR", 1, fnNchar);
    registerFn(db, "QV_CHARINDEX_CS", 2, fnCharindexCs);
    registerFn(db, "QV_CHARINDEX_CS", 3, fnCharindexCs);
    registerFn(db, "QV_REPLACE_CS", 3, fnReplaceCs);
    registerFn(db, "CHOOSE", -1, fnChoose);
    registerFn(db, "CONCAT_WS", -1, fnConcatWs);
    registerFn(db, "TRANSLATE", 3, fnTranslate);
    registerFn(db, "PATINDEX", 2, SqlPatindex);
    registerFn(db, "SOUNDEX", 1, fnSoundex);
    registerFn(db, "DIFFERENCE", 2, fnDifference);
    registerFn(db, "ISNUMERIC", 1, fnIsnumeric);
    registerFn(db, "POWER", 2, fnPower);
    registerFn(db, "POWER", 3, fnPower);
    registerFn(db, "ABS", 1, fnAbs);
    registerFn(db, "ABS", 2, fnAbs);
    registerFn(db, "SQRT", 1, fnSqrt);
    registerFn(db, "SQUARE", 1, fnSquare);
    registerFn(db, "EXP", 1, fnExp);
    registerFn(db, "LOG", 1, fnLog);
    registerFn(db, "LOG", 2, fnLog);
    registerFn(db, "LOG10", 1, fnLog10);
    registerFn(db, "FORMAT", 2, fnFormat);
    registerFn(db, "FORMAT", 3, fnFormat);
    registerFn(db, "QV_FORMAT", 3, fnFormatTyped);
    registerFn(db, "QV_FORMAT", 4, fnFormatTyped);
    registerFn(db, "SUBSTRING", 2, fnSubstringShort);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // With just a step and a final callback these are plain aggregates; SQLite needs xValue and
    // xInverse as well to run one as a window function.
    sqlite3_create_function_v2(db, "STRING_AGG", 2, flags, nullptr, nullptr, aggStep, aggFinal, nullptr);
    sqlite3_create_function_v2(db, "QV_STRING_AGG", -1, flags, nullptr, nullptr, aggStep, aggFinal, nullptr);
    sqlite3_create_module_v2(db, "STRING_SPLIT", &kSplitModule, nullptr, nullptr);
    // Only the address matters, as the non-null flag that splitConnect tests. It is static because
    // SQLite keeps the pointer after this function returns.
    static int ordinal = 1;
    sqlite3_create_module_v2(db, "QV_STRING_SPLIT_ORDINAL", &kSplitModule, &ordinal, nullptr);
}

} // namespace ado
