// A view read from the table kept for it: which statements and which of
// their sources are rewritten (quoted names, dbo./main. prefixes, aliases,
// joins, subqueries, a view named in a string, writes and DDL left alone),
// and when the registry holds (the view and the views it reads as
// registered) or not (a view remade otherwise, the table or the registry
// missing).
#include "platform/engine/file/SqliteKeptViews.h"

#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class KeptViewsTest : public ::testing::Test {
protected:
    sqlite3 *db = nullptr;
    ado::KeptViews kept;

    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        // The table holds one row more than the view, so a read tells
        // which of them answered.
        exec(R"(
CREATE TABLE B (ID INTEGER PRIMARY KEY, NOMBRE TEXT);
INSERT INTO B VALUES (1, 'uno'), (2, 'dos');
CREATE VIEW VB AS SELECT * FROM B;
CREATE VIEW V
AS
SELECT ID, NOMBRE FROM VB;
CREATE TABLE T (ID INTEGER PRIMARY KEY, NOMBRE TEXT);
INSERT INTO T VALUES (1, 'uno'), (2, 'dos'), (3, 'tres');
CREATE TABLE ENGINE_VIEW_TABLES (VIEW_NAME TEXT COLLATE NOCASE PRIMARY KEY, TABLE_NAME TEXT, DEFINITION TEXT);
)");
        registerView(ado::KeptViews::definitionOf(db, QStringLiteral("V")));
    }
    void TearDown() override
    {
        kept.clear();  // its check statement, kept compiled, would hold the connection open
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }

    void registerView(const QString &definition)
    {
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO ENGINE_VIEW_TABLES VALUES ('V', 'T', ?1)", -1, &st, nullptr),
                  SQLITE_OK);
        const QByteArray d = definition.toUtf8();
        sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

    void exec(const QString &sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
    }

    // Rows of "SELECT COUNT(*) FROM V" as the engine would run it: 3 when
    // read from the table, 2 from the view.
    int countOfV()
    {
        const QByteArray sql = kept.rewrite(db, QStringLiteral("SELECT COUNT(*) FROM V")).toUtf8();
        sqlite3_stmt *st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }
};

TEST_F(KeptViewsTest, ReadsAreRewrittenWritesAndDdlAreNot)
{
    struct Case {
        const char *in, *out;  // out null: unchanged
    };
    const Case cases[] = {
        {"SELECT * FROM V WHERE ID = 1", R"(SELECT * FROM "T" AS "V" WHERE ID = 1)"},
        {"SELECT V.ID FROM V ORDER BY NOMBRE, ID", R"(SELECT V.ID FROM "T" AS "V" ORDER BY NOMBRE, ID)"},
        {"select v.id from v", R"(select v.id from "T" AS "v")"},
        {"SELECT x.ID FROM V x JOIN B ON B.ID = x.ID", R"(SELECT x.ID FROM "T" x JOIN B ON B.ID = x.ID)"},
        {"SELECT x.ID FROM V AS x", R"(SELECT x.ID FROM "T" AS x)"},
        {"SELECT * FROM [V] WHERE 1 = 1", R"(SELECT * FROM "T" AS "V" WHERE 1 = 1)"},
        {R"(SELECT * FROM "V")", R"(SELECT * FROM "T" AS "V")"},
        {"SELECT * FROM dbo.V", R"(SELECT * FROM "T" AS "V")"},
        {"SELECT * FROM [dbo].[V] WHERE ID > 1", R"(SELECT * FROM "T" AS "V" WHERE ID > 1)"},
        {"SELECT * FROM main . V", R"(SELECT * FROM "T" AS "V")"},
        {"SELECT * FROM B LEFT OUTER JOIN V ON V.ID = B.ID", R"(SELECT * FROM B LEFT OUTER JOIN "T" AS "V" ON V.ID = B.ID)"},
        {"SELECT * FROM B, V WHERE V.ID = B.ID", R"(SELECT * FROM B, "T" AS "V" WHERE V.ID = B.ID)"},
        {"SELECT * FROM B WHERE ID IN (SELECT ID FROM V)", R"(SELECT * FROM B WHERE ID IN (SELECT ID FROM "T" AS "V"))"},
        {"SELECT * FROM (SELECT * FROM V ORDER BY ID LIMIT 5) AS q ORDER BY q.ID DESC",
         R"(SELECT * FROM (SELECT * FROM "T" AS "V" ORDER BY ID LIMIT 5) AS q ORDER BY q.ID DESC)"},
        {"SELECT ID FROM V UNION SELECT ID FROM V", R"(SELECT ID FROM "T" AS "V" UNION SELECT ID FROM "T" AS "V")"},
        {"WITH w AS (SELECT ID FROM V) SELECT * FROM w", R"(WITH w AS (SELECT ID FROM "T" AS "V") SELECT * FROM w)"},
        {"EXPLAIN QUERY PLAN SELECT * FROM V", R"(EXPLAIN QUERY PLAN SELECT * FROM "T" AS "V")"},
        {"SELECT 1 FROM V; DELETE FROM B WHERE ID IN (SELECT ID FROM V)",
         R"(SELECT 1 FROM "T" AS "V"; DELETE FROM B WHERE ID IN (SELECT ID FROM V))"},
        // not a source of this database, or not a source at all
        {"SELECT * FROM OTRA.V", nullptr},
        {"SELECT * FROM OTRA.dbo.V", nullptr},
        {"SELECT 'FROM V', V FROM B", nullptr},
        {"SELECT * FROM B /* FROM V */ WHERE NOMBRE = 'V'", nullptr},
        {"SELECT * FROM VB", nullptr},
        {"SELECT * FROM B WHERE ID IN (1, 2) ORDER BY NOMBRE, V", nullptr},
        // writes and DDL read the view as written
        {"INSERT INTO B SELECT ID + 10, NOMBRE FROM V", nullptr},
        {"UPDATE B SET NOMBRE = (SELECT NOMBRE FROM V WHERE V.ID = B.ID)", nullptr},
        {"DELETE FROM V WHERE ID = 1", nullptr},
        {"WITH w AS (SELECT ID FROM V) DELETE FROM B WHERE ID IN (SELECT ID FROM w)", nullptr},
        {"CREATE VIEW W AS SELECT * FROM V", nullptr},
        {"CREATE TRIGGER TR AFTER INSERT ON B BEGIN SELECT COUNT(*) FROM V; SELECT 1 FROM V; END; SELECT 2 FROM V",
         R"(CREATE TRIGGER TR AFTER INSERT ON B BEGIN SELECT COUNT(*) FROM V; SELECT 1 FROM V; END; SELECT 2 FROM "T" AS "V")"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(kept.rewrite(db, in).toStdString(), c.out ? std::string(c.out) : in.toStdString()) << c.in;
    }
}

TEST_F(KeptViewsTest, TableIsReadOnlyWhileTheRegistryHolds)
{
    EXPECT_EQ(countOfV(), 3);

    // remade with other blanks, line ends and comments: the same definition
    exec("DROP VIEW V; CREATE VIEW V AS /* the same */ SELECT ID,\r\n NOMBRE   FROM VB;");
    EXPECT_EQ(countOfV(), 3);

    // remade otherwise, or a view it reads remade otherwise: read as written
    exec("DROP VIEW V; CREATE VIEW V AS SELECT ID, NOMBRE FROM VB WHERE ID > 0;");
    EXPECT_EQ(countOfV(), 2);
    exec("DROP VIEW V; CREATE VIEW V AS SELECT ID, NOMBRE FROM VB;");
    EXPECT_EQ(countOfV(), 3);
    exec("DROP VIEW VB; CREATE VIEW VB AS SELECT * FROM B WHERE ID < 2;");
    EXPECT_EQ(countOfV(), 1);
    exec("DROP VIEW VB; CREATE VIEW VB AS SELECT * FROM B;");
    EXPECT_EQ(countOfV(), 3);

    // registered for another text (read again on the next open): read as written
    registerView(QStringLiteral("CREATE VIEW V AS SELECT ID, NOMBRE FROM B"));
    kept.clear();
    EXPECT_EQ(countOfV(), 2);
    registerView(ado::KeptViews::definitionOf(db, QStringLiteral("V")));
    kept.clear();
    EXPECT_EQ(countOfV(), 3);

    // no table, no registry
    exec("ALTER TABLE T RENAME TO T2;");
    EXPECT_EQ(countOfV(), 2);
    exec("ALTER TABLE T2 RENAME TO T;");
    EXPECT_EQ(countOfV(), 3);
    exec("DROP TABLE ENGINE_VIEW_TABLES;");
    EXPECT_EQ(countOfV(), 2);
}

// Rows a write left pending are folded in by the registry's statement
// before a read of the table, once; a fold that fails leaves the read to
// the view.
TEST_F(KeptViewsTest, PendingRowsAreFoldedInBeforeARead)
{
    exec(R"(
CREATE TABLE PEND (ID INTEGER PRIMARY KEY);
CREATE TABLE FOLDS (n INTEGER);
INSERT INTO FOLDS VALUES (0);
ALTER TABLE ENGINE_VIEW_TABLES ADD COLUMN PENDING_TABLE TEXT;
ALTER TABLE ENGINE_VIEW_TABLES ADD COLUMN REFRESH TEXT;
UPDATE ENGINE_VIEW_TABLES SET PENDING_TABLE = 'PEND',
    REFRESH = 'INSERT INTO T SELECT ID, ''nuevo'' FROM PEND; DELETE FROM PEND; UPDATE FOLDS SET n = n + 1';
)");
    kept.clear();
    EXPECT_EQ(countOfV(), 3);
    exec("INSERT INTO PEND VALUES (4), (5);");
    EXPECT_EQ(countOfV(), 5);
    EXPECT_EQ(countOfV(), 5);
    EXPECT_EQ(kept.rewrite(db, QStringLiteral("SELECT * FROM B")).toStdString(), "SELECT * FROM B");

    exec("UPDATE ENGINE_VIEW_TABLES SET REFRESH = 'INSERT INTO NADA VALUES (1)'; INSERT INTO PEND VALUES (6);");
    kept.clear();
    EXPECT_EQ(countOfV(), 2);

    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT n FROM FOLDS", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
}

// Every pending table is asked in one read before each statement: rows
// left between two reads, by a write or by another view's fold, are folded
// at the next read, never skipped for what an earlier read found.
TEST_F(KeptViewsTest, PendingRowsLeftByAnotherFoldAreFoldedToo)
{
    exec(R"(
CREATE VIEW W AS SELECT ID FROM B;
CREATE TABLE TW (ID INTEGER PRIMARY KEY);
INSERT INTO TW VALUES (1), (2), (3);
CREATE TABLE PEND (ID INTEGER PRIMARY KEY);
CREATE TABLE PENDW (ID INTEGER PRIMARY KEY);
ALTER TABLE ENGINE_VIEW_TABLES ADD COLUMN PENDING_TABLE TEXT;
ALTER TABLE ENGINE_VIEW_TABLES ADD COLUMN REFRESH TEXT;
UPDATE ENGINE_VIEW_TABLES SET PENDING_TABLE = 'PEND',
    REFRESH = 'INSERT INTO T SELECT ID, ''nuevo'' FROM PEND; INSERT INTO PENDW SELECT ID FROM PEND; DELETE FROM PEND';
)");
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ENGINE_VIEW_TABLES VALUES ('W', 'TW', ?1, 'PENDW', "
                                     "'INSERT INTO TW SELECT ID FROM PENDW; DELETE FROM PENDW')",
                                 -1, &st, nullptr),
              SQLITE_OK);
    const QByteArray d = ado::KeptViews::definitionOf(db, QStringLiteral("W")).toUtf8();
    sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    kept.clear();

    const QString both = QStringLiteral("SELECT (SELECT COUNT(*) FROM V), (SELECT COUNT(*) FROM W)");
    const auto counts = [&] {
        const QByteArray sql = kept.rewrite(db, both).toUtf8();
        sqlite3_stmt *q = nullptr;
        std::pair<int, int> n{-1, -1};
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            n = {sqlite3_column_int(q, 0), sqlite3_column_int(q, 1)};
        sqlite3_finalize(q);
        return n;
    };
    EXPECT_EQ(counts(), std::make_pair(3, 3));
    exec("INSERT INTO PEND VALUES (4), (5);");
    EXPECT_EQ(counts().first, 5);
    EXPECT_EQ(countOfV(), 5);
    EXPECT_EQ(counts(), std::make_pair(5, 5));
    exec("INSERT INTO PENDW VALUES (9);");
    EXPECT_EQ(counts(), std::make_pair(5, 6));
}

TEST_F(KeptViewsTest, DefinitionFollowsTheViewsItReadsOnce)
{
    exec("CREATE VIEW V2 AS SELECT a.ID FROM V a JOIN VB b ON b.ID = a.ID JOIN V c ON c.ID = a.ID");
    EXPECT_EQ(ado::KeptViews::definitionOf(db, QStringLiteral("v2")).toStdString(),
              "CREATE VIEW V2 AS SELECT a.ID FROM V a JOIN VB b ON b.ID = a.ID JOIN V c ON c.ID = a.ID\n;\n"
              "CREATE VIEW V\nAS\nSELECT ID, NOMBRE FROM VB\n;\n"
              "CREATE VIEW VB AS SELECT * FROM B");
    EXPECT_TRUE(ado::KeptViews::definitionOf(db, QStringLiteral("B")).isEmpty());
    EXPECT_EQ(ado::KeptViews::normalized(QStringLiteral("SELECT  a ,\r\n b -- x\n FROM 'a  b'")).toStdString(),
              "SELECT a , b FROM 'a  b'");
}

} // namespace
