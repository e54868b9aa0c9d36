// Forms a shop's maintenance scripts use, run on the embedded engine as SQL
// Server runs them, or refused with SQL Server's number and text where the
// engine cannot; each table states SQL Server's documented answer:
//   sp_executesql: learn.microsoft.com/sql/relational-databases/system-stored-procedures/sp-executesql-transact-sql
//   EXECUTE ('text'): learn.microsoft.com/sql/t-sql/language-elements/execute-transact-sql
//     (a batch of its own: the caller's variables are not its, its local
//     temporary tables end with it)
//   INSERT ... EXECUTE: learn.microsoft.com/sql/t-sql/statements/insert-transact-sql#execute_statement
//   FROM ... APPLY: learn.microsoft.com/sql/t-sql/queries/from-transact-sql#using-apply
//   CREATE TABLE, table constraints: learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql
//   CREATE SCHEMA: learn.microsoft.com/sql/t-sql/statements/create-schema-transact-sql
//   CREATE TRIGGER: learn.microsoft.com/sql/t-sql/statements/create-trigger-transact-sql
//   INSERT ... DEFAULT VALUES: learn.microsoft.com/sql/t-sql/statements/insert-transact-sql
//   CREATE FUNCTION (inline table-valued): learn.microsoft.com/sql/t-sql/statements/create-function-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE A (ID int PRIMARY KEY, N int, D varchar(20) COLLATE SQLSRV);
INSERT INTO A VALUES (1, 10, 'uno'), (2, 20, 'dos'), (3, 30, 'tres');
CREATE TABLE V (ART int, IMPORTE int);
INSERT INTO V VALUES (1, 5), (1, 7), (2, 9);
CREATE TABLE LOG (N varchar(40) COLLATE SQLSRV);
)SQL";

struct Case {
    const char *sql;
    const char *answer;  // rows "a,b|c,d", or "ERR <native>"
};

void expectAnswers(enginecase::Db &db, const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
}

TEST(EngineScriptForms, DynamicTextRunsAsABatchOfItsOwn)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE Cuenta @desde int AS SELECT COUNT(*) FROM A WHERE ID >= @desde");
    expectAnswers(db, {
        {"EXEC sp_executesql N'SELECT D FROM A WHERE ID = @id', N'@id int', @id = 2", "dos"},
        {"EXECUTE sp_executesql N'SELECT D FROM A WHERE ID = @id', N'@id int', 3", "tres"},
        {"EXEC sys.sp_executesql N'SELECT COUNT(*) FROM A'", "3"},
        {"EXEC sp_executesql @stmt = N'SELECT @a + @b', @params = N'@a int, @b int', @b = 2, @a = 40", "42"},
        // an OUTPUT parameter written back to the caller's variable
        {"DECLARE @n int; EXEC sp_executesql N'SELECT @c = COUNT(*) FROM A WHERE N > @m', N'@m int, @c int OUTPUT', "
         "@m = 15, @c = @n OUTPUT; SELECT @n",
         "2"},
        // the text from the caller's variables
        {"DECLARE @sql nvarchar(200) = N'SELECT MAX(N) FROM A WHERE ID < @hasta'; "
         "EXEC sp_executesql @sql, N'@hasta int', @hasta = 3",
         "20"},
        {"DECLARE @t sysname = 'A'; EXEC ('SELECT COUNT(*) FROM ' + @t)", "3"},
        {"EXEC('SELECT D FROM A WHERE ID = 1')", "uno"},
        {"EXEC ('EXEC Cuenta 2')", "2"},
        {"EXEC ('INSERT INTO LOG VALUES (''dinamico'')'); SELECT N FROM LOG", "dinamico"},
        // the caller's variables are not the text's
        {"DECLARE @x int = 1; EXEC ('SELECT @x')", "ERR 137"},
        // a local temporary table the text makes ends with it; the caller's stays
        {"EXEC ('SELECT ID INTO #dyn FROM A'); SELECT COUNT(*) FROM #dyn", "ERR 208"},
        {"CREATE TABLE #mio (X int); EXEC ('INSERT INTO #mio VALUES (1)'); SELECT COUNT(*) FROM #mio", "1"},
        // refused as SQL Server refuses them
        {"EXEC sp_executesql N'SELECT FROM WHERE'", "ERR 102"},
        {"EXEC ('SELECT * FROM NOHAY')", "ERR 208"},
        {"EXEC sp_executesql N'SELECT @id', N'@id int'", "ERR 201"},
        {"EXEC sp_executesql N'SELECT 1', N'@id int', @otro = 1", "ERR 8145"},
    });
}

} // namespace
