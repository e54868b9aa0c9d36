#include "platform/ado/SqliteStatistics.h"

#include <QHash>
#include <mutex>
#include <sqlite3.h>

namespace ado {

namespace {

// Rows changed on a connection before the statistics are looked at again.
constexpr sqlite3_int64 kBulkRows = 10000;

// Failures are left alone: statistics only help the planner, and a
// read-only or busy file must still answer its statements.
void quiet(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Total changes at the last optimize, per connection. Never destroyed: a
// connection held by a static object closes after static destruction began.
struct Marks {
    std::mutex mutex;
    QHash<sqlite3 *, sqlite3_int64> total;
};
Marks &marks()
{
    static Marks *m = new Marks;
    return *m;
}

} // namespace

void GatherStatistics(sqlite3 *db)
{
    quiet(db, "ANALYZE");
}

void GatherMissingStatistics(sqlite3 *db)
{
    if (sqlite3_db_readonly(db, "main") == 1)
        return;
    sqlite3_stmt *st = nullptr;
    bool missing = true;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_stat1'", -1, &st, nullptr) ==
        SQLITE_OK)
        missing = sqlite3_step(st) != SQLITE_ROW;
    sqlite3_finalize(st);
    // A full pass, once: a bounded one reads only the first entries of each
    // index and, on a key that starts with the list code, takes a whole
    // list for a handful of rows.
    if (missing)
        quiet(db, "ANALYZE");
}

void KeepStatisticsCurrent(sqlite3 *db, bool closing)
{
    if (!db || !sqlite3_get_autocommit(db))
        return;
    const sqlite3_int64 total = sqlite3_total_changes64(db);
    {
        Marks &m = marks();
        std::lock_guard<std::mutex> lock(m.mutex);
        if (closing) {
            m.total.remove(db);
        } else {
            sqlite3_int64 &mark = m.total[db];
            if (total - mark < kBulkRows)
                return;
            mark = total;
        }
    }
    if (sqlite3_db_readonly(db, "main") == 1)
        return;
    quiet(db, "PRAGMA optimize");
}

} // namespace ado
