// A batch's variables on the embedded engine, as SQL Server keeps them:
// declared, set and read within one Execute (or one batch between GO
// lines), typed as declared, and driving IF and WHILE.
//   DECLARE @local_variable: learn.microsoft.com/sql/t-sql/language-elements/declare-local-variable-transact-sql
//   SET @local_variable:     learn.microsoft.com/sql/t-sql/language-elements/set-local-variable-transact-sql
//   SELECT @local_variable:  learn.microsoft.com/sql/t-sql/language-elements/select-local-variable-transact-sql
//   WHILE / BREAK / CONTINUE / RETURN: learn.microsoft.com/sql/t-sql/language-elements/while-transact-sql,
//     .../break-transact-sql, .../continue-transact-sql, .../return-transact-sql
//   table variables: learn.microsoft.com/sql/t-sql/data-types/table-transact-sql
//   Variables (Transact-SQL), their batch scope: learn.microsoft.com/sql/t-sql/language-elements/variables-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, V varchar(10) COLLATE SQLSRV CONSTRAINT CK_LEN_V CHECK (length(V) <= 10),
  N int, P money, F datetime COLLATE SQLDATE);
INSERT INTO A VALUES (1, 'uno', 10, 1.5, '2024-01-10 00:00:00.000'), (2, 'dos', 20, 2.25, '2024-02-10 00:00:00.000'),
  (3, 'tres', 30, NULL, '2024-03-10 00:00:00.000');
CREATE TABLE L (I int, S varchar(20) COLLATE SQLSRV);
)SQL";

TEST(EngineVariables, DeclareSetAndSelectGiveSqlServersValues)
{
    const struct {
        const char *batch;
        const char *answer;  // the batch's first result set
    } cases[] = {
        // declared without a value: NULL; with one: converted to the type
        {"DECLARE @x int SELECT @x", "NULL"},
        {"DECLARE @x int = 5, @s varchar(10) = 'ab' SELECT @x, @s", "5,ab"},
        {"DECLARE @x int = 2.9 SELECT @x", "2"},
        {"DECLARE @s varchar(3) = 'abcdef' SELECT @s", "abc"},  // an assignment cuts to the length
        {"DECLARE @s varchar = 'abc' SELECT @s", "a"},           // varchar alone holds one
        {"DECLARE @s char(5) = 'ab' SELECT '[' + @s + ']'", "[ab   ]"},
        {"DECLARE @d decimal(10,2) = 1.005 SELECT @d * 2", "2.02"},
        {"DECLARE @p money SET @p = 3 SELECT @p", "3"},
        // SET, the compound forms
        {"DECLARE @x int SET @x = 1 SET @x += 4 SET @x *= 3 SET @x -= 1 SET @x /= 2 SELECT @x", "7"},
        {"DECLARE @s varchar(10) = 'a' SET @s += 'bc' SELECT @s", "abc"},
        {"DECLARE @x int SET @x = (SELECT N FROM A WHERE ID = 2) SELECT @x", "20"},
        {"DECLARE @x int = 1 SET @x = (SELECT N FROM A WHERE ID = 9) SELECT @x", "NULL"},  // no row: NULL
        // SELECT @v = ...: the last row; no row keeps the value
        {"DECLARE @x int, @s varchar(10) SELECT @x = N, @s = V FROM A WHERE ID = 3 SELECT @x, @s", "30,tres"},
        {"DECLARE @x int = 7 SELECT @x = N FROM A WHERE ID = 9 SELECT @x", "7"},
        {"DECLARE @x int SELECT @x = N FROM A ORDER BY N DESC SELECT @x", "10"},
        {"DECLARE @n int SELECT @n = COUNT(*) FROM A SELECT @n", "3"},
        {"DECLARE @s varchar(20) = '' SELECT @s = @s + V + ',' FROM A ORDER BY ID SELECT @s", "uno,dos,tres,"},
        // used in later statements, typed as declared
        {"DECLARE @id int = 2 SELECT V FROM A WHERE ID = @id", "dos"},
        {"DECLARE @a int = 7, @b int = 2 SELECT @a / @b, @a % @b", "3,1"},
        {"DECLARE @s varchar(5) = '1' SELECT @s + 2", "3"},  // int wins over varchar
        {"DECLARE @s varchar(10) = 'ABC' SELECT CASE WHEN @s = 'abc  ' THEN 1 ELSE 0 END", "1"},
        {"DECLARE @d datetime = '15/02/2024' SELECT COUNT(*) FROM A WHERE F > @d", "1"},  // the login's day-first order
        {"DECLARE @n int = 2 SELECT TOP (@n) ID FROM A ORDER BY ID DESC", "3|2"},
        {"declare @X int = 4 select @x + 1", "5"},  // names in any case
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(c.batch)).toStdString(), c.answer) << c.batch;
    }
}

TEST(EngineVariables, VariablesWriteRowsAndDriveIfAndWhile)
{
    const struct {
        const char *batch;
        const char *rows;  // SELECT I, S FROM L ORDER BY I afterwards
    } cases[] = {
        {"DECLARE @i int = 1 WHILE @i <= 3 BEGIN INSERT INTO L VALUES (@i, 'r' + CAST(@i AS varchar(2))) SET @i = @i + 1 END",
         "1,r1|2,r2|3,r3"},
        {"DECLARE @i int = 0 WHILE 1 = 1 BEGIN SET @i += 1 IF @i > 2 BREAK INSERT INTO L (I) VALUES (@i) END",
         "1,NULL|2,NULL"},
        {"DECLARE @i int = 0 WHILE @i < 4 BEGIN SET @i += 1 IF @i % 2 = 0 CONTINUE INSERT INTO L (I) VALUES (@i) END",
         "1,NULL|3,NULL"},
        // a declaration inside the body runs each round but keeps the value
        {"DECLARE @i int = 0 WHILE @i < 2 BEGIN DECLARE @k int SET @k = ISNULL(@k, 0) + 10 SET @i += 1 "
         "INSERT INTO L VALUES (@k, NULL) END",
         "10,NULL|20,NULL"},
        // nested loops; BREAK leaves the inner one
        {"DECLARE @i int = 0, @j int WHILE @i < 2 BEGIN SET @i += 1 SET @j = 0 WHILE 1 = 1 BEGIN SET @j += 1 "
         "IF @j > 2 BREAK INSERT INTO L VALUES (@i * 10 + @j, NULL) END END",
         "11,NULL|12,NULL|21,NULL|22,NULL"},
        {"DECLARE @n int SELECT @n = COUNT(*) FROM A IF @n = 3 INSERT INTO L VALUES (@n, 'tres') ELSE INSERT INTO L VALUES (0, 'no')",
         "3,tres"},
        {"DECLARE @v varchar(10) = 'DOS' IF EXISTS (SELECT * FROM A WHERE V = @v) INSERT INTO L VALUES (1, @v)",
         "1,DOS"},
        {"DECLARE @v varchar(10) = 'cinco' IF NOT EXISTS (SELECT * FROM A WHERE V = @v) INSERT INTO L VALUES (2, @v)",
         "2,cinco"},
        // RETURN ends the batch there
        {"INSERT INTO L VALUES (1, 'a') RETURN INSERT INTO L VALUES (2, 'b')", "1,a"},
        {"DECLARE @i int = 0 WHILE @i < 5 BEGIN SET @i += 1 IF @i = 3 RETURN INSERT INTO L (I) VALUES (@i) END "
         "INSERT INTO L (I) VALUES (99)",
         "1,NULL|2,NULL"},
        // UPDATE and DELETE with variables
        {"DECLARE @k int = 2 INSERT INTO L SELECT ID, V FROM A WHERE ID >= @k UPDATE L SET S = UPPER(S) WHERE I = @k "
         "DELETE FROM L WHERE I > @k",
         "2,DOS"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        db.q(QString::fromUtf8(c.batch));
        EXPECT_EQ(db.answer("SELECT I, S FROM L ORDER BY I").toStdString(), c.rows) << c.batch;
    }
}

TEST(EngineVariables, TableVariablesLiveForTheBatch)
{
    const struct {
        const char *batch;
        const char *answer;
    } cases[] = {
        {"DECLARE @t TABLE (I int PRIMARY KEY, S varchar(3)) INSERT INTO @t VALUES (2, 'b'), (1, 'a') "
         "SELECT I, S FROM @t ORDER BY I",
         "1,a|2,b"},
        {"DECLARE @t TABLE (I int) INSERT @t SELECT ID FROM A WHERE N > 10 UPDATE @t SET I = I * 10 "
         "DELETE @t WHERE I = 20 SELECT COUNT(*), SUM(I) FROM @t",
         "1,30"},
        {"DECLARE @t TABLE (I int) INSERT INTO @t VALUES (2) SELECT A.V FROM A JOIN @t x ON x.I = A.ID", "dos"},
        {"DECLARE @t TABLE (I int) IF NOT EXISTS (SELECT * FROM @t) SELECT 'vacia'", "vacia"},
        // its columns are typed: a text longer than declared is refused as in a table
        {"DECLARE @t TABLE (S varchar(2)) INSERT INTO @t VALUES ('abc') SELECT COUNT(*) FROM @t", "ERR 8152"},
        // declared in a loop's body: once, its rows kept from round to round
        {"DECLARE @i int = 0 WHILE @i < 3 BEGIN DECLARE @t TABLE (I int) INSERT INTO @t VALUES (@i) SET @i += 1 END "
         "SELECT COUNT(*) FROM @t",
         "3"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(c.batch)).toStdString(), c.answer) << c.batch;
    }
    // the batch's end ends it: the next batch may declare it again, and cannot read it
    enginecase::Db db(kFixture);
    db.q("DECLARE @t TABLE (I int) INSERT INTO @t VALUES (1)");
    EXPECT_EQ(db.answer("DECLARE @t TABLE (I int) SELECT COUNT(*) FROM @t"), "0");
    EXPECT_EQ(db.error("SELECT * FROM @t"), 137);
    EXPECT_EQ(db.answer("DECLARE @t TABLE (I int) INSERT INTO @t VALUES (5)\nGO\nDECLARE @t TABLE (I int) SELECT COUNT(*) FROM @t"),
              "0");
}

TEST(EngineVariables, BatchScopeEndsAtTheExecuteAndAtGo)
{
    enginecase::Db db(kFixture);
    // the next Execute is another batch: its @x is not declared
    EXPECT_EQ(db.answer("DECLARE @x int = 1 SELECT @x"), "1");
    QString message;
    EXPECT_EQ(db.error("SELECT @x", &message), 137);
    EXPECT_EQ(message, "Must declare the scalar variable \"@x\".");
    // the same name declared again in a new batch is a variable of its own
    EXPECT_EQ(db.answer("DECLARE @x int SELECT @x"), "NULL");
    // a GO line ends the batch: declared again after it, it starts NULL
    db.q("DECLARE @i int = 5 INSERT INTO L (I) VALUES (@i)\nGO\nDECLARE @i int INSERT INTO L (I) VALUES (ISNULL(@i, -1))");
    EXPECT_EQ(db.answer("SELECT I FROM L ORDER BY I"), "-1|5");
    // and a use after the GO of a variable declared before it is refused
    EXPECT_EQ(db.error("DECLARE @j int = 1\nGO\nINSERT INTO L (I) VALUES (@j)"), 137);
}

TEST(EngineVariables, ErrorsAreSqlServers)
{
    const struct {
        const char *batch;
        long number;
        const char *message;
    } cases[] = {
        {"SET @y = 1", 137, "Must declare the scalar variable \"@y\"."},
        {"DECLARE @x int SELECT @x = @zz", 137, "Must declare the scalar variable \"@zz\"."},
        {"DECLARE @x int IF @q = 1 SELECT 1", 137, "Must declare the scalar variable \"@q\"."},
        {"DECLARE @x int DECLARE @X varchar(3)", 134,
         "The variable name '@X' has already been declared. Variable names must be unique within a query batch or "
         "stored procedure."},
        {"DECLARE @x int SELECT @x = N, V FROM A", 141,
         "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
        {"DECLARE @x nosuchtype", 2715, "Column, parameter, or variable #1: Cannot find data type nosuchtype."},
        {"BREAK", 135, "Cannot use a BREAK statement outside the scope of a WHILE statement."},
        {"IF 1 = 1 CONTINUE", 136, "Cannot use a CONTINUE statement outside the scope of a WHILE statement."},
        // a conversion of the assigned value: SQL Server's 245
        {"DECLARE @x int SET @x = 'abc'", 245, nullptr},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        QString message;
        EXPECT_EQ(db.error(QString::fromUtf8(c.batch), &message), c.number) << c.batch;
        if (c.message)
            EXPECT_EQ(message.toStdString(), c.message) << c.batch;
    }
    // a compile error runs nothing of the batch
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("INSERT INTO L (I) VALUES (1) SET @nope = 2"), 137);
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM L"), "0");
}

// A subquery used as a value must give one row at most: SQL Server's 512
// ("Subqueries", learn.microsoft.com/sql/relational-databases/performance/subqueries).
TEST(EngineVariables, SubqueryOfMoreThanOneRowIsAnError)
{
    const struct {
        const char *batch;
        const char *answer;  // nullptr: the batch raises 512
    } cases[] = {
        {"DECLARE @x int = 1 SET @x = (SELECT N FROM A)", nullptr},
        {"DECLARE @x int = (SELECT N FROM A WHERE ID > 1)", nullptr},
        {"DECLARE @x int SET @x = (SELECT N FROM A) + 1", nullptr},
        {"DECLARE @x int SET @x = ISNULL((SELECT N FROM A WHERE N > 10), 0)", nullptr},
        {"DECLARE @x int SET @x = CASE WHEN 1 = 1 THEN (SELECT N FROM A) END", nullptr},
        {"DECLARE @x int SET @x += (SELECT N FROM A)", nullptr},
        // one row, none, a set read by IN / EXISTS: as before
        {"DECLARE @x int SET @x = (SELECT TOP 1 N FROM A ORDER BY N DESC) SELECT @x", "30"},
        {"DECLARE @x int = (SELECT MAX(N) FROM A) SELECT @x", "30"},
        {"DECLARE @x int = 5 SET @x = (SELECT N FROM A WHERE ID = 9) SELECT @x", "NULL"},
        {"DECLARE @x int SET @x = (SELECT COUNT(*) FROM A WHERE N IN (SELECT N FROM A)) SELECT @x", "3"},
        {"DECLARE @x int SET @x = CASE WHEN EXISTS (SELECT N FROM A) THEN 1 END SELECT @x", "1"},
        {"DECLARE @s varchar(10) SET @s = (SELECT V FROM A WHERE N = (SELECT MIN(N) FROM A)) SELECT @s", "uno"},
        {"DECLARE @x int SET @x = (SELECT N FROM A GROUP BY N HAVING N > 20) SELECT @x", "30"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        if (c.answer) {
            EXPECT_EQ(db.answer(QString::fromUtf8(c.batch)).toStdString(), c.answer) << c.batch;
            continue;
        }
        QString message;
        EXPECT_EQ(db.error(QString::fromUtf8(c.batch), &message), 512) << c.batch;
        EXPECT_EQ(message.toStdString(),
                  "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= "
                  ", >, >= or when the subquery is used as an expression.")
            << c.batch;
    }
}

TEST(EngineVariables, EndlessLoopStopsAtTheTimeout)
{
    enginecase::Db db(kFixture);
    db.engine.setCommandTimeout(1);
    const long n = db.error("DECLARE @i int = 0 WHILE 1 = 1 SET @i += 1");
    EXPECT_EQ(n, 0L) << "the timeout's own error (no native number)";
    QString message;
    db.error("DECLARE @i int = 0 WHILE 1 = 1 SET @i += 1", &message);
    EXPECT_EQ(message, "Timeout expired");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM A"), "3");  // the connection goes on
}

} // namespace
