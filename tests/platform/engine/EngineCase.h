#pragma once
// A small database for tables of statement -> SQL Server's answer: made
// from a fixture script, opened through the embedded engine; answers as
// text so a case row reads like the grid would show it.
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace enginecase {

inline void makeDb(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ado::RegisterSqliteFunctions(db);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class Db {
public:
    explicit Db(const char *fixture, const QString &name = QStringLiteral("TIENDA"))
    {
        path_ = dir_.filePath(name + ".db");
        makeDb(path_, fixture);
        engine.open(params());
    }
    ado::OpenParams params() const
    {
        ado::OpenParams p;
        p.database = QFileInfo(path_).completeBaseName();
        p.filePath = path_;
        p.dataDir = dir_.path();
        return p;
    }
    void reopen(const ado::OpenParams &p)
    {
        engine.close();
        engine.open(p);
    }
    const QString &path() const { return path_; }
    QString dir() const { return dir_.path(); }

    ado::ResultSet q(const QString &sql)
    {
        long n = 0;
        return engine.execute(sql, &n);
    }
    // Rows as "a,b|c,d" (NULL as "NULL"), or "ERR <native>" when it fails.
    QString answer(const QString &sql, bool sorted = false)
    {
        try {
            auto rs = q(sql);
            QStringList rows;
            for (const auto &r : rs.rows) {
                QStringList vals;
                for (const auto &v : r)
                    vals << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                rows << vals.join(',');
            }
            if (sorted)
                rows.sort();
            return rows.join('|');
        } catch (const ado::EngineFailure &f) {
            return QStringLiteral("ERR %1").arg(f.errors().front().nativeError);
        }
    }
    // Native error of a text that must fail (0 when it does not fail).
    long error(const QString &sql, QString *message = nullptr)
    {
        try {
            q(sql);
        } catch (const ado::EngineFailure &f) {
            if (message)
                *message = f.errors().front().description;
            return f.errors().front().nativeError;
        }
        return 0;
    }

    ado::SqliteEngine engine;

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace enginecase
