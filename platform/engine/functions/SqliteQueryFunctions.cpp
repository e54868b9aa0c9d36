/*
 * Guards that a rewritten query calls from inside its own SQL, so that a limit SQLite does not
 * enforce stops the statement. Each function tests a number, then either raises an error with SQL
 * Server's wording or returns a plain integer for the query to go on with.
 */
#include "platform/engine/functions/SqliteQueryFunctions.h"

#include <QByteArray>
#include <sqlite3.h>

namespace ado {

namespace {

void fnRecursion(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The level passed in is the parent row's. With a max of 100, level 99 gives 100 and goes on,
    // while level 100 gives 101 and fails. A NULL level reads as 0 and so gives 1.
    const sqlite3_int64 level = sqlite3_value_int64(argv[0]) + 1;
    const sqlite3_int64 max = sqlite3_value_int64(argv[1]);
    if (level > max) {
        const QByteArray m = QByteArray("The statement terminated. The maximum recursion ") + QByteArray::number(max)
                             + " has been exhausted before statement completion.";
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    sqlite3_result_int64(ctx, level);
}

// QV_MERGE_ONCE(n): 0, or SQL Server's 8672 when n target rows match more
// than one source row.
void fnMergeOnce(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL count reads as 0 and passes.
    if (sqlite3_value_int64(argv[0]) > 0) {
        static const char m[] = "The MERGE statement attempted to UPDATE or DELETE the same row more than once. This "
                                "happens when a target row matches more than one source row. A MERGE statement cannot "
                                "UPDATE/DELETE the same row of the target table multiple times. Refine the ON clause to "
                                "ensure a target row matches at most one source row, or use the GROUP BY clause to group "
                                "the source rows.";
        sqlite3_result_error(ctx, m, -1);
        return;
    }
    sqlite3_result_int(ctx, 0);
}

} // namespace

void RegisterQueryFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "QV_RECURSION", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnRecursion, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_MERGE_ONCE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnMergeOnce, nullptr,
                               nullptr, nullptr);
}

} // namespace ado
