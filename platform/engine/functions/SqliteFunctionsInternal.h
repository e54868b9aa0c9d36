#pragma once
// What the files of the engine's SQL Server functions share: SqliteFunctions.cpp
// (the text functions and the registration of them all), SqliteCollation.cpp
// (the SQLSRV and SQLDATE collations), SqliteDatePartFunctions.cpp (DATEADD,
// DATEDIFF, DATEPART and their kin) and SqliteConvertFunctions.cpp (CONVERT,
// "+", "/", ROUND and STR): reading an argument, setting a result or an error.
#include <QDateTime>
#include <QString>
#include <optional>
#include <sqlite3.h>

namespace ado {

namespace functiondetail {

// Case folding alone: accents stay significant, as in SQL Server's default
// case-insensitive, accent-sensitive collation.
inline char32_t foldCase(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp > 0xFFFF)
        return cp;
    return QChar(char16_t(cp)).toCaseFolded().unicode();
}

inline QString textOf(sqlite3_value *v)
{
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

inline void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Set while TRY_CONVERT runs a conversion: its failure is a NULL.
inline thread_local bool tryingConversion = false;
// Set while a statement that writes rows runs: a money or decimal value
// past a double's 15 digits, which a column would store rounded, fails
// instead of being written as another number.
inline thread_local bool writingRows = false;

inline void resultError(sqlite3_context *ctx, const QString &msg)
{
    if (tryingConversion)
        return sqlite3_result_null(ctx);
    const QByteArray u = msg.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// A constant argument (a type name, a date part, a LIKE pattern) read once
// per statement: SQLite keeps the parsed form beside the argument.
template <class V, class Make>
const V &cachedArg(sqlite3_context *ctx, int k, V &local, Make make)
{
    if (auto *p = static_cast<V *>(sqlite3_get_auxdata(ctx, k)))
        return *p;
    local = make();
    sqlite3_set_auxdata(ctx, k, new V(local), [](void *p) { delete static_cast<V *>(p); });
    return local;
}

inline bool anyNull(int argc, sqlite3_value **argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return true;
    return false;
}

inline void registerFn(sqlite3 *db, const char *name, int argc, void (*fn)(sqlite3_context *, int, sqlite3_value **),
                bool deterministic = true)
{
    int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, argc, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

// SqliteDatePartFunctions.cpp: a value read as a date (a number is days
// since 1900-01-01), and the error of a text that is none.
std::optional<QDateTime> dateOfValue(sqlite3_value *v);
void badDate(sqlite3_context *ctx, const QString &text = {}, int style = 0);

// Each family's functions, registered by RegisterSqliteFunctions.
void registerCollations(sqlite3 *db);
void registerDatePartFunctions(sqlite3 *db);
void registerConvertFunctions(sqlite3 *db);

} // namespace functiondetail

// Under the names the files use, as when one file held them all.
namespace {
using functiondetail::foldCase;
using functiondetail::textOf;
using functiondetail::resultText;
using functiondetail::tryingConversion;
using functiondetail::writingRows;
using functiondetail::resultError;
using functiondetail::cachedArg;
using functiondetail::anyNull;
using functiondetail::registerFn;
using functiondetail::dateOfValue;
using functiondetail::badDate;
using functiondetail::registerCollations;
using functiondetail::registerDatePartFunctions;
using functiondetail::registerConvertFunctions;
} // namespace

} // namespace ado
