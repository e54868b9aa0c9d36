#include "platform/engine/functions/SqliteVariables.h"

#include <sqlite3.h>

namespace ado {

void SqliteVariables::set(const QString &name, sqlite3_value *v)
{
    sqlite3_value *copy = sqlite3_value_dup(v);
    auto it = values_.find(name);
    if (it != values_.end()) {
        sqlite3_value_free(*it);
        *it = copy;
    } else {
        values_.insert(name, copy);
    }
}

void SqliteVariables::clear()
{
    for (sqlite3_value *v : std::as_const(values_))
        sqlite3_value_free(v);
    values_.clear();
}

namespace {

QString nameArg(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(t ? t : "");
}

void fnVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *store = static_cast<SqliteVariables *>(sqlite3_user_data(ctx));
    if (sqlite3_value *v = store->get(nameArg(argv[0])))
        sqlite3_result_value(ctx, v);
    else
        sqlite3_result_null(ctx);
}

void fnSetVar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *store = static_cast<SqliteVariables *>(sqlite3_user_data(ctx));
    const QString name = nameArg(argv[0]);
    // a declaration without a value: NULL unless the batch set it before
    // (a DECLARE inside a loop's body leaves the value it had)
    if (!(argc > 2 && sqlite3_value_int(argv[2]) != 0 && store->has(name)))
        store->set(name, argv[1]);
    sqlite3_result_value(ctx, argv[1]);
}

// QV_SINGLE(rows, value): a scalar subquery's value; more than one row is
// SQL Server's 512, where SQLite would take the first.
void fnSingle(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_int64(argv[0]) > 1) {
        static const char msg[] = "Subquery returned more than 1 value. This is not permitted when the subquery "
                                  "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.";
        return sqlite3_result_error(ctx, msg, int(sizeof msg - 1));
    }
    sqlite3_result_value(ctx, argv[1]);
}

} // namespace

void AddSingleRowCheck(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "QV_SINGLE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnSingle, nullptr,
                               nullptr, nullptr);
}

void AddVariableFunctions(sqlite3 *db, SqliteVariables *store)
{
    // not deterministic: a statement reads the value of the moment
    sqlite3_create_function_v2(db, "QV_VAR", 1, SQLITE_UTF8, store, fnVar, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_SETVAR", 2, SQLITE_UTF8, store, fnSetVar, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_SETVAR", 3, SQLITE_UTF8, store, fnSetVar, nullptr, nullptr, nullptr);
}

} // namespace ado
