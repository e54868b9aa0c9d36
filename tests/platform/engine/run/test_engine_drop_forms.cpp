// Statement forms scripts use every day that SQLite spells otherwise, run
// as SQL Server runs them:
//   DROP TABLE [IF EXISTS] a, b: learn.microsoft.com/sql/t-sql/statements/drop-table-transact-sql
//   ALTER TABLE ... DROP COLUMN [IF EXISTS] a, b / ADD a type, b type: learn.microsoft.com/sql/t-sql/statements/alter-table-transact-sql
//   CREATE VIEW v AS (SELECT ...): learn.microsoft.com/sql/t-sql/statements/create-view-transact-sql
//   HAVING without GROUP BY, one implicit group: learn.microsoft.com/sql/t-sql/queries/select-having-transact-sql
//   DELETE t FROM other ... : learn.microsoft.com/sql/t-sql/statements/delete-transact-sql
//   INSERT TOP (n) [PERCENT] INTO: learn.microsoft.com/sql/t-sql/statements/insert-transact-sql,
//     learn.microsoft.com/sql/t-sql/queries/top-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, V varchar(10) COLLATE SQLSRV CONSTRAINT CK_LEN_V CHECK (length(V) <= 10), N int,
  C varchar(5) COLLATE SQLSRV);
CREATE UNIQUE INDEX IX_A_C ON A (C);
CREATE TABLE B (ID int PRIMARY KEY, AID int);
CREATE TABLE E (ID int);
CREATE VIEW VB AS SELECT ID FROM B;
INSERT INTO A VALUES (1, 'uno', 10, 'a'), (2, 'dos', 20, 'b'), (3, 'tres', 30, 'c');
INSERT INTO B VALUES (1, 1), (2, 3);
)SQL";

QString tables(enginecase::Db &db)
{
    return db.answer("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite%' ORDER BY name");
}

TEST(EngineDropForms, DropsRunAsSqlServerRunsThem)
{
    const struct {
        const char *sql;
        long error;
        const char *objects;  // tables and views left
    } cases[] = {
        {"DROP TABLE IF EXISTS B", 0, "A|E|VB"},
        {"DROP TABLE IF EXISTS NOPE", 0, "A|B|E|VB"},
        {"DROP TABLE IF EXISTS dbo.B, E", 0, "A|VB"},
        {"DROP TABLE B, E", 0, "A|VB"},
        {"DROP TABLE E; DROP VIEW IF EXISTS VB, NOVIEW", 0, "A|B"},
        {"IF OBJECT_ID('E') IS NOT NULL DROP TABLE IF EXISTS E", 0, "A|B|VB"},
        // a missing table: 3701, and the batch goes on
        {"DROP TABLE NOPE DROP TABLE E", 3701, "A|B|VB"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.error(QString::fromUtf8(c.sql)), c.error) << c.sql;
        EXPECT_EQ(tables(db).toStdString(), c.objects) << c.sql;
    }
    enginecase::Db db(kFixture);
    QString message;
    db.error("DROP TABLE NOPE", &message);
    EXPECT_EQ(message, "Cannot drop the table 'NOPE', because it does not exist or you do not have permission.");
}

TEST(EngineDropForms, AlterTableDropsColumns)
{
    const struct {
        const char *sql;
        long error;
        const char *answer;  // SELECT * FROM A WHERE ID = 1 afterwards
    } cases[] = {
        {"ALTER TABLE A DROP COLUMN N", 0, "1,uno,a"},
        {"ALTER TABLE dbo.A DROP COLUMN V", 0, "1,10,a"},  // its length check goes with it
        {"ALTER TABLE A DROP COLUMN N, V", 0, "1,a"},
        {"ALTER TABLE A DROP COLUMN IF EXISTS NOPE, N", 0, "1,uno,a"},
        {"ALTER TABLE A DROP COLUMN NOPE", 4924, "1,uno,10,a"},
        // an index uses it: it stays
        {"ALTER TABLE A DROP COLUMN C", 4922, "1,uno,10,a"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.error(QString::fromUtf8(c.sql)), c.error) << c.sql;
        EXPECT_EQ(db.answer("SELECT * FROM A WHERE ID = 1").toStdString(), c.answer) << c.sql;
    }
    // several columns added at once, each as ADD makes it
    {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer("ALTER TABLE A ADD X int NULL, Y varchar(3) NULL, F datetime NULL "
                            "SELECT ID, X, Y, F FROM A WHERE ID = 1"),
                  "1,NULL,NULL,NULL");
        EXPECT_EQ(db.error("UPDATE A SET Y = 'long'"), 8152);
        EXPECT_EQ(db.error("UPDATE A SET Y = 'ABC', F = '05/03/2024' WHERE ID = 1"), 0);
        EXPECT_EQ(db.answer("SELECT ID FROM A WHERE Y = 'abc' AND F = '2024-03-05'"), "1");
    }
    // a text column added later still gets its length check
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("ALTER TABLE A DROP COLUMN V ALTER TABLE A ADD W varchar(3) NULL"), 0);
    EXPECT_EQ(db.error("UPDATE A SET W = 'long'"), 8152);
}

TEST(EngineDropForms, QueriesAndWritesOfTheseForms)
{
    const struct {
        const char *sql;
        const char *answer;  // the text's first result, or the check after it
        const char *check;
    } cases[] = {
        {"CREATE VIEW VA AS (SELECT ID, V FROM A WHERE N > 10)", "2,dos|3,tres", "SELECT * FROM VA ORDER BY ID"},
        {"CREATE VIEW VA AS ( SELECT ID FROM A UNION SELECT AID FROM B );", "1|2|3", "SELECT * FROM VA ORDER BY ID"},
        // HAVING without GROUP BY: the rows are one group
        {"SELECT COUNT(*) FROM A HAVING COUNT(*) > 1", "3", nullptr},
        {"SELECT COUNT(*) FROM A HAVING COUNT(*) > 5", "", nullptr},
        {"SELECT 'hay' FROM A HAVING COUNT(*) > 1", "hay", nullptr},
        {"SELECT 'vacia' AS R FROM A WHERE 1 = 0 HAVING COUNT(*) = 0", "vacia", nullptr},
        {"SELECT 1 WHERE EXISTS (SELECT 1 FROM B HAVING COUNT(*) > 1)", "1", nullptr},
        {"SELECT SUM(N) FROM A HAVING MAX(N) < 100", "60", nullptr},
        // DELETE t FROM other: the target joins the other table's rows
        {"DELETE A FROM B WHERE A.ID = B.AID", "2", "SELECT ID FROM A ORDER BY ID"},
        {"DELETE A FROM B JOIN A ON A.ID = B.AID WHERE B.ID = 2", "1|2", "SELECT ID FROM A ORDER BY ID"},
        {"DELETE FROM A FROM B WHERE A.ID = B.AID AND B.ID = 1", "2|3", "SELECT ID FROM A ORDER BY ID"},
        // INSERT TOP (n): at most n of the rows
        {"INSERT TOP (1) INTO B VALUES (10, 1), (11, 2)", "1,1|2,3|10,1", "SELECT * FROM B ORDER BY ID"},
        {"INSERT TOP (2) B (ID, AID) VALUES (10, 1), (11, 2), (12, 3)", "1,1|2,3|10,1|11,2", "SELECT * FROM B ORDER BY ID"},
        {"INSERT TOP (50) PERCENT INTO B VALUES (10, 1), (11, 2), (12, 3)", "1,1|2,3|10,1|11,2",
         "SELECT * FROM B ORDER BY ID"},
        {"INSERT TOP (2) INTO E SELECT ID FROM A", "2", "SELECT COUNT(*) FROM E"},
        {"INSERT TOP (50) PERCENT INTO E SELECT ID FROM A", "2", "SELECT COUNT(*) FROM E"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        QString got;
        if (c.check) {
            const long e = db.error(QString::fromUtf8(c.sql));
            EXPECT_EQ(e, 0) << c.sql;
            got = db.answer(QString::fromUtf8(c.check));
        } else {
            got = db.answer(QString::fromUtf8(c.sql));
        }
        EXPECT_EQ(got.toStdString(), c.answer) << c.sql;
    }
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("SELECT ID FROM A HAVING COUNT(*) > 1", &message), 8120);
    EXPECT_EQ(message, "Column 'A.ID' is invalid in the select list because it is not contained in either an aggregate "
                       "function or the GROUP BY clause.");
}

} // namespace
