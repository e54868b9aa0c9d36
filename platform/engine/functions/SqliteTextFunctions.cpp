#include "platform/engine/functions/SqliteTextFunctions.h"

#include <QString>
#include <cmath>
#include <sqlite3.h>

namespace ado {

namespace textfn {

QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void returnText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void fnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int k = 0; k < 3; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    long long start = 0, length = 0;
    if (!IntArgument(ctx, argv[1], &start) || !IntArgument(ctx, argv[2], &length))
        return;
    const QString s = argText(argv[0]);
    if (start <= 0 || start > s.size() || length < 0)
        return sqlite3_result_null(ctx);
    // a NULL insert deletes without inserting
    const QString insert = sqlite3_value_type(argv[3]) == SQLITE_NULL ? QString() : argText(argv[3]);
    const qsizetype from = qsizetype(start - 1);
    const qsizetype cut = qsizetype(std::min<long long>(length, s.size() - from));
    returnText(ctx, s.left(from) + insert + s.mid(from + cut));
}

void fnQuotename(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    const QString s = argText(argv[0]);
    const QString q = argc > 1 ? argText(argv[1]) : QStringLiteral("[");
    if (s.size() > 128 || q.size() != 1)
        return sqlite3_result_null(ctx);
    QChar open, close;
    switch (q.at(0).unicode()) {
    case '[': case ']': open = u'[', close = u']'; break;
    case '(': case ')': open = u'(', close = u')'; break;
    case '<': case '>': open = u'<', close = u'>'; break;
    case '{': case '}': open = u'{', close = u'}'; break;
    case '\'': case '"': case '`': open = close = q.at(0); break;
    default: return sqlite3_result_null(ctx);
    }
    QString out(open);
    for (QChar c : s) {
        out += c;
        if (c == close)
            out += c;
    }
    returnText(ctx, out + close);
}

} // namespace textfn

bool IntArgument(sqlite3_context *ctx, sqlite3_value *v, long long *out)
{
    const double d = sqlite3_value_type(v) == SQLITE_INTEGER ? double(sqlite3_value_int64(v))
                                                             : std::trunc(sqlite3_value_double(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        static const char msg[] = "Arithmetic overflow error converting expression to data type int.";
        sqlite3_result_error(ctx, msg, int(sizeof msg - 1));
        return false;
    }
    *out = static_cast<long long>(d);
    return true;
}

// QV_IDENTITY_SEED('table'): the seed of the table's identity, which its
// CREATE TABLE keeps in the identity mark's name (QV_IDENTITY_10,
// QV_IDENTITY_M5 for -5; QV_IDENTITY alone for 1).
void fnIdentitySeed(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_stmt *st = nullptr;
    long long seed = 1;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx),
                           "SELECT sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type = 'table'", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_value(st, 1, argv[0]);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            const qsizetype at = sql.indexOf(QLatin1String("QV_IDENTITY_"));
            if (at >= 0) {
                qsizetype k = at + 12;
                const bool negative = k < sql.size() && sql.at(k) == QLatin1Char('M');
                k += negative ? 1 : 0;
                qsizetype end = k;
                while (end < sql.size() && sql.at(end).isDigit())
                    ++end;
                seed = sql.mid(k, end - k).toLongLong() * (negative ? -1 : 1);
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_result_int64(ctx, seed);
}

// QV_FAIL(message): the statement fails with the message (a constraint's
// trigger giving SQL Server's error).
void fnFail(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_error(ctx, reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
}

void RegisterTextFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "QV_FAIL", 1, SQLITE_UTF8, nullptr, fnFail, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_IDENTITY_SEED", 1, SQLITE_UTF8, nullptr, fnIdentitySeed, nullptr, nullptr, nullptr);
    RegisterIdentityFunctions(db);
    RegisterTableChangeFunctions(db);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "STUFF", 4, flags, nullptr, textfn::fnStuff, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QUOTENAME", 1, flags, nullptr, textfn::fnQuotename, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QUOTENAME", 2, flags, nullptr, textfn::fnQuotename, nullptr, nullptr, nullptr);
}

} // namespace ado
