// Scalar subqueries on the embedded engine, as SQL Server reads them: a
// subquery used as an expression gives its one row's value, NULL when it
// has none, and error 512 when it gives more, in every place a value
// stands; IN / EXISTS / ANY / ALL and derived tables read sets.
//   Subqueries (SQL Server): learn.microsoft.com/sql/relational-databases/performance/subqueries
//   MSSQLSERVER_512: learn.microsoft.com/sql/relational-databases/errors-events/mssqlserver-512-database-engine-error
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, N int, V varchar(10) COLLATE SQLSRV);
INSERT INTO A VALUES (1, 10, 'uno'), (2, 20, 'dos'), (3, 30, 'tres');
CREATE TABLE B (ID int, N int, C varchar(10) COLLATE SQLSRV);
INSERT INTO B VALUES (1, 100, 'x'), (2, 200, 'y'), (2, 201, 'y'), (4, 400, 'z');
)SQL";

const char *const k512 = "ERR 512";

struct Case {
    const char *sql;
    const char *answer;  // rows as EngineCase writes them, or k512
};

void runCases(const Case *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(cases[i].sql)).toStdString(), cases[i].answer) << cases[i].sql;
    }
}

TEST(EngineSubqueries, MoreThanOneRowRaises512WhereverAValueStands)
{
    const Case cases[] = {
        // the SELECT list, plain and correlated (A.ID 2 has two rows in B)
        {"SELECT (SELECT N FROM B)", k512},
        {"SELECT ID, (SELECT N FROM B WHERE B.ID = A.ID) FROM A", k512},
        {"SELECT ID, (SELECT N FROM B WHERE B.ID = A.ID) FROM A WHERE ID <> 2", "1,100|3,NULL"},
        // WHERE, ON, HAVING comparisons
        {"SELECT ID FROM A WHERE N = (SELECT N FROM B)", k512},
        {"SELECT ID FROM A WHERE (SELECT N FROM B WHERE B.ID = A.ID) > 150", k512},
        {"SELECT A.ID FROM A JOIN B ON B.ID = A.ID AND B.N > (SELECT N FROM B WHERE ID = 2)", k512},
        {"SELECT ID FROM A GROUP BY ID HAVING COUNT(*) = (SELECT ID FROM B)", k512},
        // CASE, function arguments, operands, an IN list's member, ORDER BY
        {"SELECT CASE WHEN 1 = 1 THEN (SELECT N FROM B) END", k512},
        {"SELECT CASE (SELECT ID FROM B) WHEN 1 THEN 'a' END", k512},
        {"SELECT ISNULL((SELECT N FROM B WHERE ID = 2), 0)", k512},
        {"SELECT UPPER((SELECT C FROM B WHERE ID = 2))", k512},
        {"SELECT CAST((SELECT N FROM B WHERE ID = 2) AS varchar(10))", k512},
        {"SELECT COALESCE(NULL, (SELECT N FROM B WHERE ID = 2) + 1, 0)", k512},
        {"SELECT 1000 / (SELECT N FROM B WHERE ID = 2)", k512},
        {"SELECT (SELECT N FROM B WHERE ID = 2) + 1", k512},
        {"SELECT 'a' + (SELECT C FROM B WHERE ID = 2)", k512},
        {"SELECT ID FROM A WHERE N IN (10, (SELECT N FROM B))", k512},
        {"SELECT ID FROM A ORDER BY (SELECT N FROM B WHERE B.ID = A.ID)", k512},
        // forms whose rows the query's shape does not bound
        {"SELECT (SELECT DISTINCT N FROM B WHERE ID = 2)", k512},
        {"SELECT (SELECT TOP 2 N FROM B ORDER BY N)", k512},
        {"SELECT (SELECT TOP 1 WITH TIES ID FROM B ORDER BY ID DESC)", "4"},
        {"SELECT (SELECT TOP (1) WITH TIES N FROM B WHERE ID = 2 ORDER BY ID)", k512},
        {"SELECT (SELECT COUNT(*) FROM B GROUP BY ID)", k512},
        {"SELECT (SELECT 1 UNION SELECT 2)", k512},
        {"SELECT (SELECT N FROM (SELECT N FROM B) AS q)", k512},
        // IF / WHILE conditions
        {"IF (SELECT N FROM B) > 0 SELECT 1 ELSE SELECT 2", k512},
        {"WHILE (SELECT N FROM B WHERE ID = 2) > 0 BREAK", k512},
    };
    runCases(cases, std::size(cases));
}

TEST(EngineSubqueries, OneRowOrNoneGivesItsValue)
{
    const Case cases[] = {
        // the column beside a correlated subquery stays in its place
        {"SELECT ID, (SELECT N FROM B WHERE B.ID = A.ID AND N < 201) AS M, V FROM A", "1,100,uno|2,200,dos|3,NULL,tres"},
        {"SELECT ID, (SELECT MAX(N) FROM B WHERE B.ID = A.ID) AS M, V FROM A", "1,100,uno|2,201,dos|3,NULL,tres"},
        {"SELECT ID, V, (SELECT C FROM B WHERE B.ID = A.ID AND N <> 201) FROM A WHERE ID < 3", "1,uno,x|2,dos,y"},
        {"SELECT (SELECT N FROM B WHERE ID = 9)", "NULL"},
        {"SELECT (SELECT N FROM B WHERE ID = 1) + 1", "101"},
        {"SELECT (SELECT C FROM B WHERE ID = 1) + 'a'", "xa"},
        {"SELECT COUNT(*) FROM A WHERE '100' = (SELECT N FROM B WHERE ID = 1)", "3"},
        {"SELECT (SELECT DISTINCT C FROM B WHERE ID = 2)", "y"},
        {"SELECT (SELECT 1 UNION SELECT 1)", "1"},
        {"SELECT (SELECT TOP 1 N FROM B ORDER BY N DESC)", "400"},
        {"SELECT (SELECT COUNT(*) FROM B WHERE ID = 2 GROUP BY ID)", "2"},
        {"SELECT ID FROM A WHERE N * 10 = (SELECT N FROM B WHERE B.ID = A.ID AND B.N < 201) ORDER BY ID", "1|2"},
        {"IF (SELECT N FROM B WHERE ID = 1) = 100 SELECT 'si' ELSE SELECT 'no'", "si"},
        // sets, not values: as they were
        {"SELECT COUNT(*) FROM A WHERE ID IN (SELECT ID FROM B)", "2"},
        {"SELECT COUNT(*) FROM A WHERE EXISTS (SELECT ID FROM B WHERE B.ID = A.ID)", "2"},
        {"SELECT COUNT(*) FROM (SELECT N FROM B) AS q", "4"},
        {"SELECT COUNT(*) FROM A JOIN (SELECT ID, N FROM B) AS q ON q.ID = A.ID", "3"},
        {"SELECT COUNT(*) FROM A, (SELECT N FROM B) AS q", "12"},
        {"WITH q AS (SELECT N FROM B) SELECT COUNT(*) FROM q", "4"},
    };
    runCases(cases, std::size(cases));
}

// A write that fails with 512 leaves every row as it was; the batch goes on
// after it, as SQL Server ends only that statement.
TEST(EngineSubqueries, WritesOfMoreThanOneRowChangeNothing)
{
    const char *const writes[] = {
        "UPDATE A SET N = (SELECT N FROM B)",
        "UPDATE A SET N = (SELECT N FROM B WHERE B.ID = A.ID)",
        "UPDATE A SET V = 'z' WHERE N < (SELECT N FROM B WHERE ID = 2)",
        "INSERT INTO A (ID, N, V) VALUES (9, (SELECT N FROM B WHERE ID = 2), 'x')",
        "INSERT INTO A (ID, N, V) SELECT 9, (SELECT N FROM B WHERE ID = 2), 'x'",
        "DELETE FROM A WHERE N = (SELECT N FROM B WHERE ID = 2) / 10",
    };
    for (const char *w : writes) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.error(QString::fromUtf8(w)), 512) << w;
        EXPECT_EQ(db.answer("SELECT ID, N, V FROM A ORDER BY ID").toStdString(), "1,10,uno|2,20,dos|3,30,tres") << w;
    }
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("UPDATE A SET N = (SELECT N FROM B WHERE ID = 2) INSERT INTO B VALUES (7, 7, 'w')"), 512);
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM B WHERE ID = 7"), "1");
    // one row each: the write is done
    EXPECT_EQ(db.answer("UPDATE A SET N = (SELECT MIN(N) FROM B WHERE B.ID = A.ID) SELECT ID, N FROM A ORDER BY ID"),
              "1,100|2,200|3,NULL");
}

// A view keeps the check; the file stays readable by any opener that has
// the engine's SQL functions (the sqlite3 extension, the tools).
TEST(EngineSubqueries, ViewsKeepTheCheckForEveryOpener)
{
    enginecase::Db db(kFixture);
    db.q("CREATE VIEW VM AS SELECT ID, (SELECT N FROM B WHERE B.ID = A.ID) AS M FROM A");
    EXPECT_EQ(db.answer("SELECT ID, M FROM VM WHERE ID <> 2 ORDER BY ID"), "1,100|3,NULL");
    EXPECT_EQ(db.answer("SELECT M FROM VM"), k512);
    db.engine.close();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.path().toUtf8().constData(), &raw), SQLITE_OK);
    ado::RegisterSqliteFunctions(raw);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT M FROM VM WHERE ID = 1", -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(raw);
    EXPECT_EQ(sqlite3_column_int(st, 0), 100);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

} // namespace
