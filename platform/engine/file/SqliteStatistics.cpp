#include "platform/engine/file/SqliteStatistics.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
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

// ANALYZE writes no row for an index without entries (a partial index
// whose condition no row meets yet), and PRAGMA optimize takes such an
// index for one never analysed: it would analyse its whole table again at
// every close (seconds on a million articles). Each empty index of an
// analysed table gets the row of a one-entry index, which tells the planner
// it is as narrow as it is.
void NoteEmptyIndexes(sqlite3 *db)
{
    struct Falta {
        QByteArray index, tabla, condicion;
    };
    QList<Falta> faltan;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT m.name, m.tbl_name, m.sql FROM main.sqlite_master m WHERE m.type = 'index' "
                           "AND m.sql IS NOT NULL AND EXISTS (SELECT 1 FROM main.sqlite_stat1 s WHERE s.tbl = m.tbl_name) "
                           "AND NOT EXISTS (SELECT 1 FROM main.sqlite_stat1 s WHERE s.idx = m.name)",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        Falta f;
        f.index = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        f.tabla = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        // A partial index's condition follows its column list.
        static const QRegularExpression parcial(QStringLiteral("\\)\\s*WHERE\\s+(.*)$"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m =
            parcial.match(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
        if (m.hasMatch())
            f.condicion = m.captured(1).toUtf8();
        faltan.append(f);
    }
    sqlite3_finalize(st);
    auto citado = [](const QByteArray &nombre) {
        QByteArray q = nombre;
        q.replace('"', "\"\"");
        return '"' + q + '"';
    };
    bool escrito = false;
    for (const Falta &f : std::as_const(faltan)) {
        const QByteArray prueba = "SELECT 1 FROM main." + citado(f.tabla) +
                                  (f.condicion.isEmpty() ? QByteArray() : " WHERE " + f.condicion) + " LIMIT 1";
        st = nullptr;
        bool vacio = false;
        if (sqlite3_prepare_v2(db, prueba.constData(), -1, &st, nullptr) == SQLITE_OK)
            vacio = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (!vacio)
            continue; // analysed later than its table: left for optimize
        st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "INSERT INTO main.sqlite_stat1 (tbl, idx, stat) SELECT ?1, ?2, '1' || "
                               "group_concat(' 1', '') FROM pragma_index_info(?2)",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, f.tabla.constData(), int(f.tabla.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, f.index.constData(), int(f.index.size()), SQLITE_TRANSIENT);
            escrito = sqlite3_step(st) == SQLITE_DONE || escrito;
        }
        sqlite3_finalize(st);
    }
    // The planner reads the rows again.
    if (escrito)
        quiet(db, "ANALYZE sqlite_schema");
}

} // namespace

void GatherStatistics(sqlite3 *db)
{
    quiet(db, "ANALYZE");
    NoteEmptyIndexes(db);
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
        GatherStatistics(db);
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
    NoteEmptyIndexes(db);
    quiet(db, "PRAGMA optimize");
}

} // namespace ado
