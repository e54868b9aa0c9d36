// Cursors on the embedded engine, as scripts use them and as SQL Server
// runs them:
//   DECLARE CURSOR: learn.microsoft.com/sql/t-sql/language-elements/declare-cursor-transact-sql
//   OPEN / FETCH / CLOSE / DEALLOCATE: learn.microsoft.com/sql/t-sql/language-elements/open-transact-sql,
//     .../fetch-transact-sql, .../close-transact-sql, .../deallocate-transact-sql
//   @@FETCH_STATUS, @@CURSOR_ROWS, CURSOR_STATUS: learn.microsoft.com/sql/t-sql/functions/fetch-status-transact-sql,
//     .../cursor-rows-transact-sql, .../cursor-status-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, N int, V varchar(10) COLLATE SQLSRV, P money);
INSERT INTO A VALUES (1, 10, 'uno', 1.5), (2, 20, 'dos', 2.25), (3, 30, 'tres', NULL);
CREATE TABLE L (I int, S varchar(20) COLLATE SQLSRV);
)SQL";

TEST(EngineCursors, LoopOverTheRowsWithFetchStatus)
{
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer("DECLARE @id int, @v varchar(10), @total int = 0\n"
                        "DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT ID, V FROM A ORDER BY ID DESC\n"
                        "OPEN c\n"
                        "FETCH NEXT FROM c INTO @id, @v\n"
                        "WHILE @@FETCH_STATUS = 0\n"
                        "BEGIN\n"
                        "  SET @total = @total + @id\n"
                        "  INSERT INTO L (I, S) VALUES (@id, @v + '!')\n"
                        "  FETCH NEXT FROM c INTO @id, @v\n"
                        "END\n"
                        "CLOSE c\n"
                        "DEALLOCATE c\n"
                        "SELECT @total, @@FETCH_STATUS, @id, @v"),
              "6,-1,1,uno");  // past the end the variables keep the last row
    EXPECT_EQ(db.answer("SELECT I, S FROM L ORDER BY I"), "1,uno!|2,dos!|3,tres!");
}

TEST(EngineCursors, DeclarationsFetchesAndStatus)
{
    const struct {
        const char *batch;
        const char *answer;  // the batch's first result set
    } cases[] = {
        // the forms of the declaration (both syntaxes) and of FETCH
        {"DECLARE @n int DECLARE c CURSOR FOR SELECT N FROM A ORDER BY N OPEN c FETCH c INTO @n "
         "FETCH FROM c INTO @n SELECT @n",
         "20"},
        {"DECLARE @n int DECLARE c INSENSITIVE CURSOR FOR SELECT N FROM A ORDER BY N FOR READ ONLY "
         "OPEN c FETCH NEXT FROM c INTO @n SELECT @n, @@CURSOR_ROWS",
         "10,3"},
        {"DECLARE @n int DECLARE c CURSOR GLOBAL STATIC READ_ONLY FOR SELECT N FROM A WHERE N > 10 "
         "OPEN c FETCH NEXT FROM GLOBAL c INTO @n SELECT @n, @@CURSOR_ROWS",
         "20,2"},
        {"DECLARE @n int; DECLARE c CURSOR LOCAL FORWARD_ONLY FOR SELECT N FROM A WHERE ID = 2 FOR UPDATE OF N; "
         "OPEN c; FETCH NEXT FROM c INTO @n; SELECT @n, @@CURSOR_ROWS;",
         "20,-1"},  // a dynamic cursor's rows are not counted ahead
        // a scrolling cursor moves every way; out of the rows: -1, the variables as they were
        {"DECLARE @n int DECLARE c SCROLL CURSOR FOR SELECT N FROM A ORDER BY N OPEN c "
         "FETCH LAST FROM c INTO @n FETCH PRIOR FROM c INTO @n SELECT @n, @@FETCH_STATUS",
         "20,0"},
        {"DECLARE @n int, @k int = -1 DECLARE c CURSOR STATIC FOR SELECT N FROM A ORDER BY N OPEN c "
         "FETCH ABSOLUTE 3 FROM c INTO @n FETCH RELATIVE @k FROM c INTO @n SELECT @n",
         "20"},
        {"DECLARE @n int DECLARE c CURSOR KEYSET FOR SELECT N FROM A ORDER BY N OPEN c "
         "FETCH ABSOLUTE -1 FROM c INTO @n FETCH FIRST FROM c INTO @n SELECT @n",
         "10"},
        {"DECLARE @n int = 7 DECLARE c CURSOR SCROLL FOR SELECT N FROM A ORDER BY N OPEN c "
         "FETCH ABSOLUTE 9 FROM c INTO @n SELECT @n, @@FETCH_STATUS",
         "7,-1"},
        {"DECLARE @n int DECLARE c CURSOR SCROLL FOR SELECT N FROM A ORDER BY N OPEN c "
         "FETCH NEXT FROM c INTO @n FETCH PRIOR FROM c INTO @n FETCH NEXT FROM c INTO @n SELECT @n, @@FETCH_STATUS",
         "10,0"},
        {"DECLARE @n int DECLARE c CURSOR FOR SELECT N FROM A WHERE N > 99 OPEN c FETCH NEXT FROM c INTO @n "
         "SELECT ISNULL(@n, 0), @@FETCH_STATUS",
         "0,-1"},
        // the variables take the row converted to their types
        {"DECLARE @s varchar(2), @p int DECLARE c CURSOR FOR SELECT V, P FROM A WHERE ID = 2 OPEN c "
         "FETCH NEXT FROM c INTO @s, @p SELECT @s, @p",
         "do,2"},
        // without INTO the row is a result set
        {"DECLARE c CURSOR FOR SELECT ID, V FROM A ORDER BY ID OPEN c FETCH NEXT FROM c", "1,uno"},
        // CURSOR_STATUS: open with rows, open and empty (static), closed, none
        {"DECLARE c CURSOR STATIC FOR SELECT N FROM A DECLARE e CURSOR STATIC FOR SELECT N FROM A WHERE 1 = 0 "
         "DECLARE d CURSOR FOR SELECT N FROM A OPEN c OPEN e "
         "SELECT CURSOR_STATUS('global', 'c'), CURSOR_STATUS('global', 'e'), CURSOR_STATUS('global', 'd'), "
         "CURSOR_STATUS('global', 'x')",
         "1,0,-1,-3"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(c.batch)).toStdString(), c.answer) << c.batch;
    }
}

// A STATIC cursor's rows are read at OPEN; the variables of its query keep
// the values they had when it was declared.
TEST(EngineCursors, RowsAreReadAtOpenWithTheDeclarationsValues)
{
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer("DECLARE @n int, @min int = 15 DECLARE c CURSOR STATIC FOR SELECT N FROM A WHERE N > @min "
                        "ORDER BY N SET @min = 25 OPEN c DELETE FROM A FETCH NEXT FROM c INTO @n "
                        "SELECT @n, @@CURSOR_ROWS, (SELECT COUNT(*) FROM A)"),
              "20,2,0");
}

TEST(EngineCursors, ErrorsAreSqlServers)
{
    const struct {
        const char *batch;
        long error;
    } cases[] = {
        {"DECLARE @n int FETCH NEXT FROM nada INTO @n", 16916},
        {"OPEN nada", 16916},
        {"DECLARE c CURSOR FOR SELECT N FROM A DEALLOCATE c CLOSE c", 16916},
        {"DECLARE @n int DECLARE c CURSOR FOR SELECT N FROM A FETCH NEXT FROM c INTO @n", 16917},
        {"DECLARE c CURSOR FOR SELECT N FROM A CLOSE c", 16917},
        {"DECLARE c CURSOR FOR SELECT N FROM A OPEN c CLOSE c CLOSE c", 16917},
        {"DECLARE c CURSOR FOR SELECT N FROM A OPEN c OPEN c", 16905},
        {"DECLARE c CURSOR FOR SELECT N FROM A DECLARE c CURSOR FOR SELECT ID FROM A", 16915},
        {"DECLARE @n int DECLARE c CURSOR FOR SELECT N FROM A OPEN c FETCH PRIOR FROM c INTO @n", 16911},
        {"DECLARE @n int DECLARE c CURSOR FAST_FORWARD FOR SELECT N FROM A OPEN c FETCH LAST FROM c INTO @n", 16911},
        {"DECLARE @n int DECLARE c CURSOR FOR SELECT ID, N FROM A OPEN c FETCH NEXT FROM c INTO @n", 16924},
        {"DECLARE c CURSOR FOR SELECT N FROM A OPEN c FETCH NEXT FROM c INTO @nope", 137},
        {"DECLARE c CURSOR FOR SELECT N FROM Nada OPEN c", 208},
        {"DECLARE c CURSOR FOO FOR SELECT N FROM A", 102},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.error(QString::fromUtf8(c.batch)), c.error) << c.batch;
    }
    // the step fails, the batch goes on
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("OPEN nada INSERT INTO L (I) VALUES (1)"), 16916);
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM L"), "1");
}

// LOCAL cursors end with their batch (an Execute, or a GO line); GLOBAL
// ones stay on the connection until DEALLOCATE.
TEST(EngineCursors, LocalEndsWithTheBatchGlobalStays)
{
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.answer("DECLARE l CURSOR LOCAL FOR SELECT N FROM A OPEN l SELECT CURSOR_STATUS('local', 'l')"), "1");
    EXPECT_EQ(db.error("OPEN l"), 16916);
    EXPECT_EQ(db.error("DECLARE l CURSOR LOCAL FOR SELECT N FROM A\nGO\nOPEN l"), 16916);
    EXPECT_EQ(db.answer("DECLARE g CURSOR FOR SELECT N FROM A ORDER BY N OPEN g SELECT 1"), "1");
    EXPECT_EQ(db.answer("DECLARE @n int FETCH NEXT FROM g INTO @n FETCH NEXT FROM g INTO @n SELECT @n"), "20");
    EXPECT_EQ(db.answer("DECLARE @n int\nGO\nDECLARE @n int FETCH NEXT FROM g INTO @n SELECT @n"), "30");
    EXPECT_EQ(db.answer("CLOSE g DEALLOCATE g SELECT CURSOR_STATUS('global', 'g')"), "-3");
}

} // namespace
