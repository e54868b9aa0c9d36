#include "platform/engine/run/SqliteTableVariables.h"

#include <sqlite3.h>

namespace ado {

namespace tablevars {

QString text(sqlite3_stmt *st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
}

void run(sqlite3 *db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_exec(db, utf8.constData(), nullptr, nullptr, nullptr);
}

} // namespace tablevars

KeptTableVariables::KeptTableVariables(sqlite3 *db, const QStringList &names) : db_(db)
{
    for (const QString &quoted : names) {
        Table t;
        t.quoted = quoted;
        QString bare = quoted;
        if (bare.startsWith(QLatin1Char('"')) && bare.endsWith(QLatin1Char('"')))
            bare = bare.mid(1, bare.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        sqlite3_stmt *st = nullptr;
        // the table first, then what hangs on it, in the order it was made
        if (sqlite3_prepare_v2(db, "SELECT type, sql FROM temp.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                                   "ORDER BY type <> 'table', rowid",
                               -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray b = bare.toUtf8();
            sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                if (tablevars::text(st, 0) == QLatin1String("table"))
                    t.create = tablevars::text(st, 1);
                else
                    t.others << tablevars::text(st, 1);
            }
        }
        sqlite3_finalize(st);
        if (t.create.isEmpty())
            continue;
        const QByteArray rows = ("SELECT rowid, * FROM temp." + quoted).toUtf8();
        if (sqlite3_prepare_v2(db, rows.constData(), -1, &st, nullptr) == SQLITE_OK) {
            t.columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<sqlite3_value *> row;
                for (int c = 0; c < t.columns; ++c)
                    row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
                t.rows.push_back(std::move(row));
            }
        }
        sqlite3_finalize(st);
        tables_.push_back(std::move(t));
    }
}

KeptTableVariables::~KeptTableVariables()
{
    for (Table &t : tables_)
        for (auto &row : t.rows)
            for (sqlite3_value *v : row)
                sqlite3_value_free(v);
}

void KeptTableVariables::restore()
{
    for (const Table &t : tables_) {
        // made again without its triggers first, so the rows go back as they were
        tablevars::run(db_, "DROP TABLE IF EXISTS temp." + t.quoted);
        QString create = t.create;
        create.replace(0, 12, QStringLiteral("CREATE TEMP TABLE"));  // "CREATE TABLE" as the catalog keeps it
        tablevars::run(db_, create);
        sqlite3_stmt *st = nullptr;
        // SELECT rowid, *: the first value is the rowid, put back by name
        QString cols;
        {
            sqlite3_stmt *names = nullptr;
            const QByteArray q = ("SELECT * FROM temp." + t.quoted + " WHERE 0").toUtf8();
            if (sqlite3_prepare_v2(db_, q.constData(), -1, &names, nullptr) == SQLITE_OK)
                for (int c = 0; c < sqlite3_column_count(names); ++c)
                    cols += ", \"" + QString::fromUtf8(sqlite3_column_name(names, c)).replace('"', "\"\"") + "\"";
            sqlite3_finalize(names);
        }
        QString marks;
        for (int c = 0; c < t.columns; ++c)
            marks += c == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        const QByteArray sql = ("INSERT INTO temp." + t.quoted + " (rowid" + cols + ") VALUES (" + marks + ")").toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            for (const auto &row : t.rows) {
                for (int c = 0; c < int(row.size()); ++c)
                    sqlite3_bind_value(st, c + 1, row[size_t(c)]);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        for (const QString &other : t.others) {
            QString o = other;
            // the catalog keeps "CREATE TRIGGER"/"CREATE INDEX" without TEMP: they go to the temporary table's schema
            if (o.startsWith(QLatin1String("CREATE TRIGGER")))
                o.replace(0, 14, QStringLiteral("CREATE TEMP TRIGGER"));
            tablevars::run(db_, o);
        }
    }
}

} // namespace ado
