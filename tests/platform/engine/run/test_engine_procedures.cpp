// Stored procedures on the embedded engine, as SQL Server runs them:
//   CREATE PROCEDURE: learn.microsoft.com/sql/t-sql/statements/create-procedure-transact-sql
//     (parameters with defaults, OUTPUT, CREATE OR ALTER)
//   EXECUTE: learn.microsoft.com/sql/t-sql/language-elements/execute-transact-sql
//     (by position or by name, EXEC @rc = p; a parameter without default
//     and without argument is error 201)
//   RETURN: learn.microsoft.com/sql/t-sql/language-elements/return-transact-sql
//   DROP PROCEDURE: learn.microsoft.com/sql/t-sql/statements/drop-procedure-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, N int);
INSERT INTO A VALUES (1, 10), (2, 20), (3, 30);
CREATE TABLE L (K integer PRIMARY KEY AUTOINCREMENT, I int, S varchar(50) COLLATE SQLSRV);
)SQL";

TEST(EngineProcedures, CallsGiveTheirParametersResultsAndStatus)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE dbo.Suma @id int, @mas int = 1, @total int OUTPUT AS\n"
         "SET NOCOUNT ON\n"
         "SELECT @total = N + @mas FROM A WHERE ID = @id\n"
         "IF @total IS NULL RETURN 1\n"
         "INSERT INTO L (I, S) VALUES (@total, 'suma')\n"
         "RETURN 0");
    db.q("CREATE PROC Filas @desde int AS SELECT ID, N FROM A WHERE ID >= @desde ORDER BY ID");
    const struct {
        const char *batch;
        const char *answer;
    } cases[] = {
        // a result set of the procedure is the caller's
        {"EXEC Filas 2", "2,20|3,30"},
        {"EXECUTE Filas @desde = 3", "3,30"},
        // OUTPUT and the default; the status of RETURN
        {"DECLARE @t int, @rc int EXEC @rc = Suma 2, @total = @t OUTPUT SELECT @t, @rc", "21,0"},
        {"DECLARE @t int, @rc int EXEC @rc = Suma 1, 5, @t OUTPUT SELECT @t, @rc", "15,0"},
        {"DECLARE @t int, @rc int EXEC @rc = Suma @id = 9, @total = @t OUTPUT SELECT @t, @rc", "NULL,1"},
        // an argument not marked OUTPUT is not written back
        {"DECLARE @t int = 7 EXEC Suma 1, 1, @t SELECT @t", "7"},
        // the caller's variables are not the procedure's
        {"DECLARE @mas int = 100, @t int EXEC Suma 1, @total = @t OUTPUT SELECT @mas, @t", "100,11"},
        // arguments from the caller's variables and expressions
        {"DECLARE @i int = 1, @t int EXEC Suma @i, @mas = 2, @total = @t OUTPUT SELECT @t", "12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.batch)).toStdString(), c.answer) << c.batch;
    EXPECT_EQ(db.answer("SELECT I FROM L ORDER BY K"), "21|15|11|11|12");
}

TEST(EngineProcedures, MistakesAreSqlServersErrors)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE P1 @a int, @b int = 0 AS SELECT @a + @b");
    const struct {
        const char *batch;
        long error;
    } cases[] = {
        {"EXEC NoHay 1", 2812},
        {"EXEC P1", 201},                 // @a has no default
        {"EXEC P1 1, 2, 3", 8144},        // too many
        {"EXEC P1 @c = 1", 8145},         // no such parameter
        {"CREATE PROCEDURE P1 AS SELECT 1", 2714},
        {"ALTER PROCEDURE NoHay AS SELECT 1", 208},
        {"DROP PROCEDURE NoHay", 3701},
        {"CREATE PROCEDURE P2 AS SELECT FROM WHERE", 102},  // refused when made
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.error(QString::fromUtf8(c.batch)), c.error) << c.batch;
    EXPECT_EQ(db.error("DROP PROCEDURE IF EXISTS NoHay"), 0);
    EXPECT_EQ(db.error("EXEC P2"), 2812);
}

TEST(EngineProcedures, KeptInTheDatabaseAltereredAndDropped)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE Cuenta AS SELECT COUNT(*) FROM A");
    db.reopen(db.params());
    EXPECT_EQ(db.answer("EXEC Cuenta"), "3");
    db.q("CREATE OR ALTER PROCEDURE Cuenta @n int = 1 AS SELECT COUNT(*) * @n FROM A");
    EXPECT_EQ(db.answer("EXEC Cuenta 2"), "6");
    db.q("ALTER PROCEDURE Cuenta AS SELECT 0");
    EXPECT_EQ(db.answer("EXEC Cuenta"), "0");
    EXPECT_EQ(db.answer("SELECT CASE WHEN OBJECT_ID('Cuenta') IS NULL THEN 0 ELSE 1 END"), "1");
    db.q("DROP PROCEDURE Cuenta");
    EXPECT_EQ(db.error("EXEC Cuenta"), 2812);
    EXPECT_EQ(db.answer("SELECT CASE WHEN OBJECT_ID('Cuenta') IS NULL THEN 0 ELSE 1 END"), "0");
}

TEST(EngineProcedures, ErrorsInsideACallReachTheCallersCatch)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE Falla @x int AS BEGIN IF @x = 0 RAISERROR('cero: %d', 16, 1, @x) INSERT INTO L (I) VALUES (@x) END");
    EXPECT_EQ(db.answer("BEGIN TRY EXEC Falla 0 END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE() END CATCH"),
              "50000,cero: 0");
    EXPECT_EQ(db.error("EXEC Falla 5"), 0);
    EXPECT_EQ(db.answer("SELECT I FROM L"), "5");
}

} // namespace
