// The schemas' mark of a connection: unchanged while nothing changed a
// schema, moved by a change of any database it has open (another
// connection's, its own temporary objects, a file attached or attached
// again), told apart from another or a cleared connection, and read with
// no lock left behind; with the rows, moved by any row written. And the
// sources whose rows change by writes alone.
#include "platform/engine/file/SqliteKeptViews.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

class SchemaMarkTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    ado::KeptViews kept;

    QByteArray file(const char *name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)).toUtf8(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(sqlite3_open(file("main.db").constData(), &db), SQLITE_OK);
        exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT)");
        for (const char *other : {"a.db", "b.db"}) {
            sqlite3 *o = nullptr;
            ASSERT_EQ(sqlite3_open(file(other).constData(), &o), SQLITE_OK);
            exec(o, "CREATE TABLE X (ID INTEGER PRIMARY KEY)");
            sqlite3_close(o);
        }
    }
    void TearDown() override
    {
        kept.clear(); // its statements, kept compiled, would hold the connection open
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }

    static void exec(sqlite3 *on, const QByteArray &sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(on, sql.constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
    }

    // Another program's statement on the main file, committed at once.
    void elsewhere(const char *sql)
    {
        sqlite3 *o = nullptr;
        ASSERT_EQ(sqlite3_open(file("main.db").constData(), &o), SQLITE_OK);
        sqlite3_busy_timeout(o, 2000);
        exec(o, sql);
        sqlite3_close(o);
    }

    ado::SchemaMark mark(bool rows = false)
    {
        const std::optional<ado::SchemaMark> m = kept.schemaMark(db, rows);
        EXPECT_TRUE(m.has_value());
        return m.value_or(ado::SchemaMark());
    }
};

TEST_F(SchemaMarkTest, MovesWithAChangeToAnySchemaTheConnectionReads)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        bool same;
    };
    const Case cases[] = {
        {"rows written here and elsewhere", [&] {
             exec(db, "INSERT INTO T (A) VALUES ('x')");
             elsewhere("UPDATE T SET A = 'y'");
         }, true},
        {"a column added by another program", [&] { elsewhere("ALTER TABLE T ADD B int"); }, false},
        {"a column dropped by another program", [&] { elsewhere("ALTER TABLE T DROP COLUMN B"); }, false},
        {"a table dropped by another program", [&] { elsewhere("CREATE TABLE U (ID int); DROP TABLE U"); }, false},
        {"a temporary table of its own", [&] { exec(db, "CREATE TEMP TABLE TT (ID int)"); }, false},
        {"a file attached", [&] { exec(db, "ATTACH DATABASE '" + file("a.db") + "' AS OTRA"); }, false},
        {"another file attached under the same name", [&] {
             exec(db, "DETACH DATABASE OTRA");
             exec(db, "ATTACH DATABASE '" + file("b.db") + "' AS OTRA");
         }, false},
        {"the attached file's schema", [&] {
             sqlite3 *o = nullptr;
             ASSERT_EQ(sqlite3_open(file("b.db").constData(), &o), SQLITE_OK);
             exec(o, "ALTER TABLE X ADD Y int");
             sqlite3_close(o);
         }, false},
        {"nothing at all", [] {}, true},
    };
    ado::SchemaMark before = mark();
    EXPECT_FALSE(before.inTransaction);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const ado::SchemaMark after = mark();
        EXPECT_EQ(after.sameSchema(before), c.same);
        before = after;
    }
}

TEST_F(SchemaMarkTest, HoldsNoLockAndTellsATransactionAndAnotherConnection)
{
    exec(db, "BEGIN; INSERT INTO T (A) VALUES ('x')");
    EXPECT_TRUE(mark().inTransaction);
    exec(db, "COMMIT");
    const ado::SchemaMark m = mark();
    EXPECT_FALSE(m.inTransaction);
    // its reads are over: another program may take the file at once
    sqlite3 *o = nullptr;
    ASSERT_EQ(sqlite3_open(file("main.db").constData(), &o), SQLITE_OK);
    exec(o, "BEGIN EXCLUSIVE; COMMIT");
    sqlite3_close(o);

    // the same file through another object, or after a clear (a reopen),
    // is another connection's mark
    ado::KeptViews other;
    const std::optional<ado::SchemaMark> theirs = other.schemaMark(db);
    ASSERT_TRUE(theirs);
    EXPECT_FALSE(theirs->sameSchema(m));
    other.clear();
    kept.clear();
    EXPECT_FALSE(mark().sameSchema(m));
    EXPECT_FALSE(kept.schemaMark(nullptr).has_value());
}

TEST_F(SchemaMarkTest, WithTheRowsMovesWithAnyRowWritten)
{
    exec(db, "CREATE TEMP TABLE TT (ID int)");
    struct Case {
        const char *name;
        std::function<void()> change;
        bool same;
    };
    const Case cases[] = {
        {"a read", [&] { exec(db, "SELECT * FROM T"); }, true},
        {"a row written here", [&] { exec(db, "INSERT INTO T (A) VALUES ('x')"); }, false},
        {"a row of its temporary table", [&] { exec(db, "INSERT INTO TT VALUES (1)"); }, false},
        {"a row written elsewhere", [&] { elsewhere("UPDATE T SET A = 'y'"); }, false},
        {"a transaction elsewhere rolled back", [&] { elsewhere("BEGIN; DELETE FROM T; ROLLBACK"); }, true},
        {"a row written here and rolled back", [&] { exec(db, "BEGIN; DELETE FROM T; ROLLBACK"); }, false},
        {"nothing at all", [] {}, true},
    };
    ado::SchemaMark before = mark(true);
    EXPECT_FALSE(before.sameRows(mark())); // asked without the rows, never the same rows
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const ado::SchemaMark after = mark(true);
        EXPECT_TRUE(after.sameSchema(before));
        EXPECT_EQ(after.sameRows(before), c.same);
        before = after;
    }
}

TEST_F(SchemaMarkTest, RowsChangeByWritesAloneInATableOrAKeptView)
{
    exec(db, R"(
CREATE VIEW V AS SELECT * FROM T;
CREATE VIEW VHOY AS SELECT * FROM T WHERE A < date('now');
CREATE TABLE TV (ID INTEGER PRIMARY KEY, A TEXT);
CREATE TABLE ENGINE_VIEW_TABLES (VIEW_NAME TEXT, TABLE_NAME TEXT, DEFINITION TEXT);
)");
    const QByteArray definition = ado::KeptViews::definitionOf(db, QStringLiteral("V")).toUtf8().replace('\'', "''");
    exec(db, "INSERT INTO ENGINE_VIEW_TABLES VALUES ('V', 'TV', '" + definition + "')");
    kept.rewrite(db, QStringLiteral("SELECT * FROM V")); // the registry read, as before any read
    struct Case {
        const char *source;
        bool alone;
    };
    const Case cases[] = {
        {"T", true},           {"dbo.T", true},     {"[T] AS X", true}, {"main.T x", true},
        {"V", true},           {"dbo.[V] AS K", true}, {"VHOY", false}, {"NADA", false},
        {"OTRA.dbo.T", false}, {"temp.T", false},   {"T, V", false},    {"T WITH (NOLOCK)", false},
        {"(SELECT * FROM T) X", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kept.rowsByWritesAlone(db, QString::fromLatin1(c.source)), c.alone) << c.source;
}

} // namespace
