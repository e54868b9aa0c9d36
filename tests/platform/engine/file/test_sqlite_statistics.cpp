// The planner's statistics on a raw file: an index with no entries must not
// make every close analyse its table again.
#include "platform/engine/file/SqliteStatistics.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class Estadisticas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(sqlite3_open(dir.filePath("t.db").toUtf8().constData(), &db), SQLITE_OK);
        exec("CREATE TABLE T (id INTEGER PRIMARY KEY, a int, b int, c text);"
             "CREATE INDEX IX_T_a ON T (a);"
             "CREATE INDEX IX_T_b_c ON T (b, c)\n    WHERE b IS NOT NULL;"
             "CREATE INDEX IX_T_c ON T (c) WHERE (c > 'x');"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
             "INSERT INTO T (a, c) SELECT i % 7, 'a' FROM n;");
    }
    void TearDown() override { sqlite3_close(db); }

    void exec(const char *sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }

    QStringList rows(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out << r.join('|');
        }
        sqlite3_finalize(st);
        return out;
    }

    // What PRAGMA optimize would do now, after queries that used each index.
    QStringList optimizaria()
    {
        rows("SELECT * FROM T WHERE a = 3");
        rows("SELECT * FROM T WHERE b = 1 AND c = 'a'");
        rows("SELECT * FROM T WHERE c > 'y'");
        return rows("PRAGMA optimize(3)");
    }

    QTemporaryDir dir;
    sqlite3 *db = nullptr;
};

TEST_F(Estadisticas, EmptyIndexesAreNotedSoTheCloseDoesNotAnalyseAgain)
{
    ado::GatherMissingStatistics(db);
    EXPECT_EQ(rows("SELECT substr(stat, 1, 4) FROM sqlite_stat1 WHERE idx = 'IX_T_a'"), QStringList{"500 "});
    // The empty partial indexes read as one-entry indexes, one number per column.
    EXPECT_EQ(rows("SELECT idx, stat FROM sqlite_stat1 WHERE idx IN ('IX_T_b_c', 'IX_T_c') ORDER BY idx"),
              (QStringList{"IX_T_b_c|1 1 1", "IX_T_c|1 1"}));
    EXPECT_TRUE(optimizaria().isEmpty()) << optimizaria().join('\n').toStdString();

    // Closing keeps it so, and a second pass writes nothing twice.
    ado::KeepStatisticsCurrent(db, true);
    ado::KeepStatisticsCurrent(db, true);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_stat1 WHERE idx = 'IX_T_c'"), QStringList{"1"});
    EXPECT_TRUE(optimizaria().isEmpty());
}

TEST_F(Estadisticas, AnIndexWithEntriesMadeAfterTheAnalysisIsLeftToOptimize)
{
    ado::GatherMissingStatistics(db);
    exec("CREATE INDEX IX_T_a_c ON T (a, c) WHERE a > 2");
    rows("SELECT * FROM T WHERE a = 3");
    ado::KeepStatisticsCurrent(db, true);
    // Its entries are counted by the analysis, never guessed.
    EXPECT_EQ(rows("SELECT CAST(stat AS int) FROM sqlite_stat1 WHERE idx = 'IX_T_a_c'"),
              rows("SELECT COUNT(*) FROM T WHERE a > 2"));
}

} // namespace
