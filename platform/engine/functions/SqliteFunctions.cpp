// SQL Server's text functions on the embedded engine (LEN, CHARINDEX, REPLACE,
// SUBSTRING, LEFT, RIGHT ... and the rewriter's QV_FIT and QV_PAD), and the
// registration of every function and collation of SqliteFunctions.h on a handle.
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/functions/SqliteIntegerFunctions.h"
#include "platform/engine/functions/SqliteAggregateFunctions.h"
#include "platform/engine/functions/SqliteDateFunctions.h"
#include "platform/engine/functions/SqliteTextFunctions.h"
#include "platform/engine/functions/SqliteBuiltinFunctions.h"
#include "platform/engine/functions/SqliteQueryFunctions.h"
#include "platform/engine/functions/SqliteFolding.h"
#include "platform/engine/functions/SqliteVariables.h"

#include "platform/engine/functions/ConnectionFunctions.h"
#include "platform/engine/rewrite/rules/DateSession.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/functions/SqliteFunctionsInternal.h"

#include <QUuid>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ado {

namespace {

QString rtrimBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
    sqlite3_result_int64(ctx, rtrimBlanks(textOf(argv[0])).size());
}

// length() of the width checks: every character of a text, a NUL among
// them (SQLite's own stops at the first NUL); a blob's bytes.
void fnLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL || t == SQLITE_BLOB)
        return t == SQLITE_NULL ? sqlite3_result_null(ctx) : sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
    const unsigned char *s = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    qint64 chars = 0;
    for (int i = 0; i < n; ++i)
        chars += (s[i] & 0xC0) != 0x80;
    sqlite3_result_int64(ctx, chars);
}

void fnLeftRight(sqlite3_context *ctx, int, sqlite3_value **argv, bool left)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    long long n = 0;
    if (!IntArgument(ctx, argv[1], &n))
        return;
    if (n < 0)
        return resultError(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.")
                                    .arg(left ? "left" : "right"));
    const QString s = textOf(argv[0]);
    resultText(ctx, left ? s.left(qsizetype(n)) : s.right(qsizetype(n)));
}

void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnLeftRight(ctx, argc, argv, true); }
void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnLeftRight(ctx, argc, argv, false); }

// Folded characters with the index in the original string of each.
struct FoldedText {
    std::u32string chars;
    std::vector<int> pos;  // 1-based character position in the source
};

FoldedText foldWithPositions(const QString &s)
{
    FoldedText f;
    const std::u32string u = s.toStdU32String();
    for (size_t k = 0; k < u.size(); ++k) {
        char32_t c = foldCase(u[k]);
        f.chars.push_back(c);
        f.pos.push_back(int(k) + 1);
    }
    return f;
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const FoldedText needle = foldWithPositions(textOf(argv[0]));
    const FoldedText hay = foldWithPositions(textOf(argv[1]));
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    if (needle.chars.empty())
        return sqlite3_result_int(ctx, 0);
    size_t from = 0;
    while (from < hay.pos.size() && hay.pos[from] < start)
        ++from;
    size_t at = hay.chars.find(needle.chars, from);
    sqlite3_result_int(ctx, at == std::u32string::npos ? 0 : hay.pos[at]);
}

void fnSpace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    // a varchar: no more than 8,000 characters (REPLICATE gives more)
    resultText(ctx, QString(qsizetype(std::min<qint64>(n, 8000)), QLatin1Char(' ')));
}

// Where REPLICATE's result stops: at 8,000 bytes of its text's type (4,000
// characters of an nvarchar), without limit for a (max) type; a type that
// is not known is a varchar unless the text is longer than one.
qsizetype replicateLimit(int argc, sqlite3_value **argv, qsizetype textSize)
{
    if (argc < 3 || sqlite3_value_type(argv[2]) != SQLITE_TEXT)
        return textSize > 8000 ? -1 : 8000;
    const QString type = textOf(argv[2]).trimmed().toLower();
    if (type.contains(QLatin1String("max")) || type == QLatin1String("text") || type == QLatin1String("ntext"))
        return -1;
    return type.startsWith(QLatin1Char('n')) ? 4000 : 8000;
}

void fnReplicate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    long long n = 0;
    if (!IntArgument(ctx, argv[1], &n))
        return;
    if (n < 0)
        return sqlite3_result_null(ctx);
    const QString text = textOf(argv[0]);
    const qsizetype limit = replicateLimit(argc, argv, text.size());
    if (limit >= 0 && !text.isEmpty())
        n = std::min<long long>(n, (limit + text.size() - 1) / text.size());
    QString r = text.repeated(qsizetype(n));
    if (limit >= 0 && r.size() > limit)
        r.truncate(limit);
    resultText(ctx, r);
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toLower());
}

// REPLACE compares with the column collation in SQL Server: case-insensitive,
// accent-sensitive.
void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString find = textOf(argv[1]);
    const QString with = textOf(argv[2]);
    if (find.isEmpty())
        return resultText(ctx, s);
    const std::u32string src = s.toStdU32String();
    const std::u32string pat = find.toStdU32String();
    std::u32string fs, fp;
    for (char32_t c : src)
        fs.push_back(foldCase(c));
    for (char32_t c : pat)
        fp.push_back(foldCase(c));
    const std::u32string rep = with.toStdU32String();
    std::u32string out;
    size_t k = 0;
    while (k < src.size()) {
        if (fs.compare(k, fp.size(), fp) == 0 && k + fp.size() <= src.size()) {
            out += rep;
            k += fp.size();
        } else {
            out.push_back(src[k++]);
        }
    }
    resultText(ctx, QString::fromStdU32String(out));
}

void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::u32string u = textOf(argv[0]).toStdU32String();
    std::reverse(u.begin(), u.end());
    resultText(ctx, QString::fromStdU32String(u));
}

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || argc > 254)
        return resultError(ctx, QStringLiteral("The concat function requires 2 to 254 arguments."));
    QString out;
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) != SQLITE_NULL)
            out += textOf(argv[k]);
    resultText(ctx, out);
}

void fnNewid(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}


// SUBSTRING(s, start, length): characters from start (1-based) up to
// start + length; a start before the first character shortens the length,
// as SQL Server counts (SQLite's substr counts a negative start from the end).
void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(3, argv))
        return sqlite3_result_null(ctx);
    long long start = 0, length = 0;
    if (!IntArgument(ctx, argv[1], &start) || !IntArgument(ctx, argv[2], &length))
        return;
    if (length < 0)
        return resultError(ctx, QStringLiteral("Invalid length parameter passed to the substring function."));
    const bool blob = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
    const qint64 size = blob ? sqlite3_value_bytes(argv[0]) : 0;
    const QString s = blob ? QString() : textOf(argv[0]);
    const qint64 total = blob ? size : s.size();
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 end = std::min<qint64>(total + 1, start > 0 && length > total ? total + 1 : start + length);
    if (end <= from) {
        if (blob)
            return sqlite3_result_blob(ctx, "", 0, SQLITE_STATIC);
        return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    }
    if (blob)
        return sqlite3_result_blob(ctx, static_cast<const char *>(sqlite3_value_blob(argv[0])) + (from - 1),
                                   int(end - from), SQLITE_TRANSIENT);
    resultText(ctx, s.mid(qsizetype(from - 1), qsizetype(end - from)));
}

// A text written into a column of n characters: blanks past n are dropped,
// as SQL Server drops them; anything longer is left for the column's check.
void fnFit(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QString s = textOf(argv[0]);
    if (n < 0 || s.size() <= n)
        return sqlite3_result_value(ctx, argv[0]);
    for (qsizetype k = qsizetype(n); k < s.size(); ++k)
        if (s.at(k) != QLatin1Char(' '))
            return sqlite3_result_value(ctx, argv[0]);
    resultText(ctx, s.left(qsizetype(n)));
}

// A char(n) value at its full width: the first n characters of the value
// followed by blanks. SQLite's substr stops at a NUL, so this one walks the
// UTF-8 bytes itself.
void fnPad(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto *p = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    const qint64 n = std::max<qint64>(sqlite3_value_int64(argv[1]), 0);
    int end = 0;
    qint64 chars = 0;
    for (; end < bytes && chars < n; ++chars)
        for (++end; end < bytes && (p[end] & 0xC0) == 0x80; ++end) {
        }
    const size_t size = size_t(end) + size_t(n - chars);
    // a code or a key is short: built on the stack, not on the heap
    char local[128];
    std::string far;
    char *out = local;
    if (size > sizeof local) {
        far.resize(size);
        out = far.data();
    }
    if (end > 0)
        std::memcpy(out, p, size_t(end));
    std::memset(out + end, ' ', size - size_t(end));
    sqlite3_result_text64(ctx, out, size, SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

void RegisterSqliteFunctions(sqlite3 *db)
{
    registerCollations(db);  // SqliteCollation.cpp
    AddSingleRowCheck(db);

    registerFn(db, "LEN", 1, fnLen);
    registerFn(db, "length", 1, fnLength);
    // LEFT and RIGHT are join keywords to SQLite: the rewriter calls these.
    registerFn(db, "QV_LEFT", 2, fnLeft);
    registerFn(db, "QV_RIGHT", 2, fnRight);
    registerFn(db, "CHARINDEX", 2, fnCharindex);
    registerFn(db, "CHARINDEX", 3, fnCharindex);
    registerFn(db, "SPACE", 1, fnSpace);
    registerFn(db, "REPLICATE", 2, fnReplicate);
    registerFn(db, "REPLICATE", 3, fnReplicate);
    registerFn(db, "UPPER", 1, fnUpper);
    registerFn(db, "LOWER", 1, fnLower);
    registerFn(db, "REPLACE", 3, fnReplace);
    registerFn(db, "REVERSE", 1, fnReverse);
    registerFn(db, "CONCAT", -1, fnConcat);
    registerFn(db, "NEWID", 0, fnNewid, false);
    registerFn(db, "LIKE", 2, SqlLike);
    registerFn(db, "LIKE", 3, SqlLike);
    registerFn(db, "QV_LIKE_TEXT", 1, SqlLikeText);
    registerFn(db, "QV_SEARCH_TEXT", 1, SqlSearchText);
    registerFn(db, "QV_FIT", 2, fnFit);
    registerFn(db, "QV_PAD", 2, fnPad);
    registerFn(db, "SUBSTRING", 3, fnSubstring);
    registerDatePartFunctions(db);  // SqliteDatePartFunctions.cpp
    registerConvertFunctions(db);   // SqliteConvertFunctions.cpp
    RegisterConnectionFunctions(db);
    RegisterTextFunctions(db);
    RegisterIntegerFunctions(db);
    RegisterAggregateFunctions(db);
    RegisterBuiltinFunctions(db);
    RegisterDateFunctions(db);
    RegisterQueryFunctions(db);
}

} // namespace ado
