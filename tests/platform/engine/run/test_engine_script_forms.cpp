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

TEST(EngineScriptForms, InsertTakesTheRowsACallGives)
{
    enginecase::Db db(kFixture);
    db.q("CREATE PROCEDURE Filas @desde int AS SELECT ID, D FROM A WHERE ID >= @desde ORDER BY ID");
    db.q("CREATE PROCEDURE Dos AS SELECT ID, D FROM A WHERE ID = 1; SELECT ID, D FROM A WHERE ID = 3");
    db.q("CREATE PROCEDURE Nada AS INSERT INTO LOG VALUES ('nada')");
    db.q("CREATE PROCEDURE Tres AS SELECT ID, N, D FROM A");
    db.q("CREATE PROCEDURE Anidada AS CREATE TABLE #i (ID int, D varchar(20)); INSERT INTO #i EXEC Filas 1; "
         "SELECT COUNT(*) FROM #i");
    expectAnswers(db, {
        {"CREATE TABLE #t (ID int, D varchar(20)); INSERT INTO #t EXEC Filas 2; SELECT ID, D FROM #t ORDER BY ID",
         "2,dos|3,tres"},
        {"CREATE TABLE #t2 (ID int, D varchar(20)); INSERT #t2 (ID, D) EXECUTE Filas @desde = 3; SELECT D FROM #t2", "tres"},
        // every result set's rows
        {"DECLARE @t TABLE (ID int, D varchar(20)); INSERT INTO @t EXEC Dos; SELECT ID FROM @t ORDER BY ID", "1|3"},
        {"CREATE TABLE #c (X varchar(20)); INSERT INTO #c (X) EXEC ('SELECT D FROM A WHERE N > 15'); "
         "SELECT X FROM #c ORDER BY X",
         "dos|tres"},
        {"CREATE TABLE #c2 (X int); INSERT INTO #c2 EXEC sp_executesql N'SELECT N FROM A WHERE ID = @i', N'@i int', 2; "
         "SELECT X FROM #c2",
         "20"},
        {"CREATE TABLE #t3 (ID int, D varchar(20)); INSERT INTO #t3 EXEC Nada; SELECT COUNT(*) FROM #t3", "0"},
        // the call's own writes are kept; nothing of its rows reaches the caller
        {"SELECT N FROM LOG", "nada"},
        {"EXEC Anidada", "3"},
        // the rows' shape must be the table's
        {"CREATE TABLE #t4 (ID int, D varchar(20)); INSERT INTO #t4 EXEC Tres", "ERR 213"},
        {"INSERT INTO #t4 EXEC NoHay", "ERR 2812"},
        {"CREATE TABLE #n (X int); INSERT INTO #n EXEC ('INSERT INTO #n EXEC Anidada')", "ERR 8164"},
    });
    long n = 0;
    db.engine.execute("CREATE TABLE #k (ID int, D varchar(20)); INSERT INTO #k EXEC Filas 1", &n);
    EXPECT_EQ(n, 3);
}

TEST(EngineScriptForms, ApplyJoinsAnyQueryOfTheOuterRow)
{
    enginecase::Db db(kFixture);
    expectAnswers(db, {
        // no FROM, UNION, DISTINCT, GROUP BY ... HAVING, an alias without AS
        {"SELECT a.ID, x.doble FROM A a CROSS APPLY (SELECT a.N * 2 AS doble) x ORDER BY a.ID", "1,20|2,40|3,60"},
        {"SELECT a.ID, x.IMPORTE FROM A a CROSS APPLY (SELECT v.IMPORTE FROM V v WHERE v.ART = a.ID UNION ALL SELECT 0) x "
         "ORDER BY a.ID, x.IMPORTE",
         "1,0|1,5|1,7|2,0|2,9|3,0"},
        {"SELECT a.ID, x.k FROM A AS a CROSS APPLY (SELECT DISTINCT v.ART AS k FROM V AS v WHERE v.ART <= a.ID) AS x "
         "ORDER BY a.ID, x.k",
         "1,1|2,1|2,2|3,1|3,2"},
        {"SELECT a.ID, x.n FROM A a CROSS APPLY (SELECT COUNT(*) n FROM V GROUP BY ART HAVING ART = a.ID) x ORDER BY a.ID",
         "1,2|2,1"},
        // OUTER APPLY keeps the outer row with NULLs
        {"SELECT a.ID, x.n FROM A a OUTER APPLY (SELECT COUNT(*) n FROM V GROUP BY ART HAVING ART = a.ID) x ORDER BY a.ID",
         "1,2|2,1|3,NULL"},
        {"SELECT a.ID, x.IMPORTE FROM A a OUTER APPLY (SELECT TOP 1 v.IMPORTE FROM V v JOIN A b ON b.ID = v.ART "
         "WHERE v.ART = a.ID ORDER BY v.IMPORTE DESC) x ORDER BY a.ID",
         "1,7|2,9|3,NULL"},
        // the columns named by the alias's list; x.* and t.*
        {"SELECT a.D, x.m, x.t FROM A a CROSS APPLY (SELECT a.N + 1, 'z' + a.D) x (m, t) ORDER BY a.ID",
         "uno,11,zuno|dos,21,zdos|tres,31,ztres"},
        {"SELECT a.ID, x.* FROM A a CROSS APPLY (SELECT a.N * 2 AS doble, 'k' AS k) x WHERE a.ID = 2", "2,40,k"},
        {"SELECT a.*, x.doble FROM A a CROSS APPLY (SELECT a.N * 2 AS doble) x WHERE a.ID = 3", "3,30,tres,60"},
        // two in a row, and an UPDATE's FROM
        {"SELECT a.ID, x.s, y.c FROM A a CROSS APPLY (SELECT SUM(IMPORTE) AS s FROM V WHERE V.ART = a.ID GROUP BY V.ART) x "
         "CROSS APPLY (SELECT x.s * 10 AS c) y ORDER BY a.ID",
         "1,12,120|2,9,90"},
        {"UPDATE a SET N = x.s FROM A a CROSS APPLY (SELECT SUM(IMPORTE) AS s FROM V WHERE V.ART = a.ID GROUP BY ART) x; "
         "SELECT N FROM A ORDER BY ID",
         "12|9|30"},
    });
}

TEST(EngineScriptForms, ATableConstraintNeedsNoCommaBeforeIt)
{
    enginecase::Db db(kFixture);
    expectAnswers(db, {
        {"CREATE TABLE K1 (a int, b int, c int CONSTRAINT pk_k1 PRIMARY KEY (a)); INSERT INTO K1 VALUES (1, 2, 3); "
         "INSERT INTO K1 VALUES (1, 5, 6)",
         "ERR 2627"},
        {"SELECT COUNT(*) FROM K1", "1"},
        {"CREATE TABLE K2 (a int NOT NULL, b int NOT NULL PRIMARY KEY CLUSTERED (a, b)); INSERT INTO K2 VALUES (1, 2); "
         "INSERT INTO K2 VALUES (1, 3); INSERT INTO K2 VALUES (1, 2)",
         "ERR 2627"},
        {"SELECT COUNT(*) FROM K2", "2"},
        {"CREATE TABLE K3 (a int, b int CONSTRAINT uq_k3 UNIQUE (a)); INSERT INTO K3 VALUES (1, 2); "
         "INSERT INTO K3 VALUES (1, 3)",
         "ERR 2627"},
        {"CREATE TABLE K4 (id int PRIMARY KEY, a int FOREIGN KEY (a) REFERENCES A (ID)); INSERT INTO K4 VALUES (1, 9)",
         "ERR 547"},
        // the name stays the constraint's
        {"CREATE TABLE K6 (a int, b int CONSTRAINT df_k6 DEFAULT 0 CONSTRAINT uq_k6 UNIQUE (a)); "
         "INSERT INTO K6 (a) VALUES (1); INSERT INTO K6 (a) VALUES (1)",
         "ERR 2627"},
        {"SELECT b FROM K6", "0"},
        // a column's own key, with no list, stays the column's
        {"CREATE TABLE K5 (a int CONSTRAINT pk_k5 PRIMARY KEY, b int UNIQUE); INSERT INTO K5 VALUES (1, 1); "
         "INSERT INTO K5 VALUES (2, 1)",
         "ERR 2627"},
    });
}

TEST(EngineScriptForms, TriggerBodiesAMaintenanceScriptWrites)
{
    enginecase::Db db(kFixture);
    db.q("CREATE TABLE CFG (K varchar(10), V varchar(10)); INSERT INTO CFG VALUES ('LOG', 'SI')");
    db.q("CREATE TRIGGER TR_NEG ON A AFTER INSERT AS BEGIN SET NOCOUNT ON; "
         "IF EXISTS (SELECT 1 FROM inserted WHERE N < 0) BEGIN RAISERROR('No se admiten negativos', 16, 1); "
         "ROLLBACK TRANSACTION; RETURN; END; "
         "IF EXISTS (SELECT 1 FROM CFG WHERE K = 'LOG' AND V = 'SI') INSERT INTO LOG (N) SELECT 'alta ' + D FROM inserted "
         "ELSE INSERT INTO LOG (N) SELECT 'sin ' + D FROM inserted; END");
    db.q("CREATE TRIGGER TR_BAJA ON V AFTER DELETE AS INSERT INTO LOG DEFAULT VALUES");
    expectAnswers(db, {
        {"INSERT INTO A VALUES (7, 70, 'siete'); SELECT N FROM LOG", "alta siete"},
        {"UPDATE CFG SET V = 'NO'; INSERT INTO A VALUES (8, 80, 'ocho'); SELECT N FROM LOG ORDER BY N", "alta siete|sin ocho"},
        // the RAISERROR's error, then ROLLBACK's 3609: nothing of the batch's transaction is kept
        {"INSERT INTO A VALUES (9, -1, 'nueve')", "ERR 50000"},
        {"BEGIN TRAN; INSERT INTO LOG (N) VALUES ('antes'); INSERT INTO A VALUES (9, -1, 'nueve'); COMMIT", "ERR 50000"},
        {"SELECT @@TRANCOUNT", "0"},
        {"SELECT COUNT(*) FROM A WHERE ID = 9", "0"},
        {"SELECT COUNT(*) FROM LOG WHERE N = 'antes'", "0"},
        // DEFAULT VALUES: a row of the columns' defaults
        {"DELETE FROM V WHERE ART = 2; SELECT COUNT(*) FROM LOG WHERE N IS NULL", "1"},
        // what a trigger's body cannot hold here: refused with the reason
        {"CREATE TRIGGER TR_X ON A AFTER INSERT AS DECLARE @n int; SELECT @n = COUNT(*) FROM inserted", "ERR 102"},
        {"CREATE TRIGGER TR_Y ON A AFTER INSERT AS IF (SELECT COUNT(*) FROM inserted) > 1 "
         "INSERT INTO LOG (N) VALUES ('varias') ELSE INSERT INTO LOG (N) VALUES ('una')",
         "ERR 102"},
        {"CREATE TRIGGER TR_Z ON A INSTEAD OF DELETE AS INSERT INTO LOG (N) SELECT D FROM deleted", "ERR 102"},
    });
    try {
        db.q("INSERT INTO A VALUES (9, -1, 'nueve')");
        ADD_FAILURE() << "a negative N was taken";
    } catch (const ado::EngineFailure &f) {
        ASSERT_EQ(f.errors().size(), 2u);
        EXPECT_EQ(f.errors()[0].description.toStdString(), "No se admiten negativos");
        EXPECT_EQ(f.errors()[1].nativeError, 3609);
    }
    QString message;
    db.error("CREATE TRIGGER TR_X ON A AFTER INSERT AS DECLARE @n int; SELECT @n = COUNT(*) FROM inserted", &message);
    EXPECT_TRUE(message.contains("DECLARE / SET of a variable is not available in a trigger")) << message.toStdString();
}

TEST(EngineScriptForms, SchemasOtherThanDboAreRefusedAsSuch)
{
    enginecase::Db db(kFixture);
    expectAnswers(db, {
        {"CREATE SCHEMA ventas", "ERR 102"},
        {"CREATE SCHEMA ventas AUTHORIZATION dbo", "ERR 102"},
        // with no schema made, SQL Server's own answers
        {"CREATE TABLE ventas.T (a int)", "ERR 2760"},
        {"SELECT * FROM ventas.T", "ERR 208"},
        {"DROP SCHEMA ventas", "ERR 3701"},
        {"DROP SCHEMA IF EXISTS ventas; SELECT 1", "1"},
        {"CREATE TABLE dbo.T (a int); INSERT INTO dbo.T VALUES (1); SELECT a FROM T", "1"},
    });
    QString message;
    EXPECT_EQ(db.error("CREATE SCHEMA ventas", &message), 102);
    EXPECT_TRUE(message.contains("Schemas other than dbo are not available")) << message.toStdString();
    EXPECT_EQ(db.error("CREATE TABLE ventas.T (a int)", &message), 2760);
    EXPECT_EQ(message.toStdString(),
              "The specified schema name \"ventas\" either does not exist or you do not have permission to use it.");
}

TEST(EngineScriptForms, InlineFunctionsReadAsTables)
{
    enginecase::Db db(kFixture);
    db.q("CREATE FUNCTION dbo.Caros (@min int) RETURNS TABLE AS RETURN SELECT ID, D FROM A WHERE N >= @min");
    db.q("CREATE FUNCTION Ventas (@art int) RETURNS TABLE AS RETURN (SELECT SUM(IMPORTE) AS total, COUNT(*) AS n "
         "FROM V WHERE ART = @art)");
    expectAnswers(db, {
        {"SELECT ID FROM dbo.Caros(15) ORDER BY ID", "2|3"},
        {"SELECT c.D FROM Caros(25) AS c", "tres"},
        {"SELECT COUNT(*) FROM A JOIN dbo.Caros(20) c ON c.ID = A.ID", "2"},
        // over the outer row
        {"SELECT a.ID, v.total FROM A a CROSS APPLY dbo.Ventas(a.ID) v WHERE v.n > 0 ORDER BY a.ID", "1,12|2,9"},
        {"SELECT a.ID, v.total FROM A a OUTER APPLY Ventas(a.ID) AS v ORDER BY a.ID", "1,12|2,9|3,NULL"},
        {"DECLARE @m int = 30; SELECT D FROM Caros(@m)", "tres"},
        // mistakes, as SQL Server names them
        {"CREATE FUNCTION Caros (@min int) RETURNS TABLE AS RETURN SELECT 1 AS x", "ERR 2714"},
        {"CREATE FUNCTION Mal () RETURNS TABLE AS RETURN SELECT ID FROM NOHAY", "ERR 208"},
        {"CREATE FUNCTION Doble (@x int) RETURNS int AS BEGIN RETURN @x * 2 END", "ERR 102"},
        {"DROP FUNCTION NoHay", "ERR 3701"},
        {"DROP FUNCTION IF EXISTS NoHay; SELECT 1", "1"},
    });
    // kept in the database; ALTER takes the new body, DROP ends it
    db.reopen(db.params());
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM Caros(0)").toStdString(), "3");
    db.q("ALTER FUNCTION Caros (@min int) RETURNS TABLE AS RETURN SELECT ID, D FROM A WHERE N < @min");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM Caros(15)").toStdString(), "1");
    db.q("DROP FUNCTION Caros");
    EXPECT_NE(db.error("SELECT COUNT(*) FROM Caros(15)"), 0);
}

} // namespace
