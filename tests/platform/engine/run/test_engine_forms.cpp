// Statement forms SQL Server runs that SQLite spells otherwise, run on the
// embedded engine: each case a statement (or a text of several) and the
// rows SQL Server answers with, or its error.
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE P (ID int PRIMARY KEY, GRP char(2) COLLATE SQLSRV, V int, NOTA varchar(20) COLLATE SQLSRV);
INSERT INTO P VALUES (1,'A',10,NULL),(2,'A',20,NULL),(3,'B',30,NULL),(4,'C',40,NULL);
CREATE TABLE G (GRP char(2) COLLATE SQLSRV PRIMARY KEY, NOMBRE varchar(20) COLLATE SQLSRV, F int);
INSERT INTO G VALUES ('A','Alfa',1),('B','Beta',0),('D','Delta',1);
CREATE TABLE H (FECHA datetime COLLATE SQLDATE, N int);
)SQL";

struct Case {
    const char *sql;
    const char *rows;  // "1|2|3"; "ERR n" for SQL Server's error
};

void expectRows(enginecase::Db &db, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.rows) << c.sql;
}

TEST(EngineForms, UpdateAndDeleteThroughJoins)
{
    enginecase::Db db(kFixture);
    expectRows(db, {
        // the target named by its alias in the FROM clause
        {"UPDATE p SET NOTA = g.NOMBRE FROM P AS p JOIN G g ON g.GRP = p.GRP WHERE g.F = 1;"
         "SELECT ID, NOTA FROM P ORDER BY ID",
         "1,Alfa|2,Alfa|3,NULL|4,NULL"},
        // the target named by its table, values from both sides, unqualified names resolved in the join
        {"UPDATE P SET V = V + F, NOTA = 'x' + NOMBRE FROM P INNER JOIN G ON G.GRP = P.GRP;"
         "SELECT ID, V, NOTA FROM P ORDER BY ID",
         "1,11,xAlfa|2,21,xAlfa|3,30,xBeta|4,40,NULL"},
        // the target outside the FROM clause joins it
        {"UPDATE P SET P.V = G.F FROM G WHERE G.GRP = P.GRP AND G.NOMBRE = 'Beta'; SELECT V FROM P WHERE ID = 3", "0"},
        {"UPDATE P SET V = 5 FROM P LEFT JOIN G ON G.GRP = P.GRP WHERE G.GRP IS NULL; SELECT ID FROM P WHERE V = 5",
         "4"},
        {"UPDATE TOP (2) P SET NOTA = 'top' WHERE GRP = 'A'; SELECT COUNT(*) FROM P WHERE NOTA = 'top'", "2"},
        {"UPDATE TOP (1) P SET NOTA = 'one'; SELECT COUNT(*) FROM P WHERE NOTA = 'one'", "1"},
        {"UPDATE P SET V += 100 WHERE ID = 1; SELECT V FROM P WHERE ID = 1", "111"},
        {"UPDATE TOP 1 P SET V = 0", "ERR 102"},
        // a statement that ends at SET is a syntax error, never a read before its words
        {"UPDATE P SET", "ERR 102"},
        {"UPDATE p SET FROM P p", "ERR 102"},
        {"DELETE TOP (1) FROM P WHERE GRP = 'A'; SELECT COUNT(*) FROM P WHERE GRP = 'A'", "1"},
        {"DELETE p FROM P p JOIN G ON G.GRP = p.GRP WHERE G.NOMBRE = 'Beta'; SELECT ID FROM P ORDER BY ID", "2|4"},
        {"DELETE FROM P FROM P INNER JOIN G ON G.GRP = P.GRP; SELECT ID FROM P ORDER BY ID", "4"},
        {"UPDATE P SET NOTA = 'solo' FROM P WHERE P.ID = 4; SELECT NOTA FROM P WHERE ID = 4", "solo"},
        {"DELETE P WHERE ID = 4; SELECT COUNT(*) FROM P", "0"},
        {"DELETE G FROM G WHERE NOT EXISTS (SELECT 1 FROM P WHERE P.GRP = G.GRP); SELECT COUNT(*) FROM G", "0"},
    });
}

TEST(EngineForms, InsertAliasesAndLiterals)
{
    enginecase::Db db(kFixture);
    expectRows(db, {
        {"INSERT G VALUES ('E', 'Eco', 2); SELECT NOMBRE FROM G WHERE GRP = 'E'", "Eco"},
        {"INSERT G (GRP, NOMBRE) SELECT 'F', 'Fox'; SELECT NOMBRE FROM G WHERE GRP = 'f'", "Fox"},
        {"SELECT Total = SUM(V), 'Grupo' = MAX(GRP) FROM P", "100,C "},
        {"SELECT [Max V] = MAX(V) FROM P", "40"},
        {"SELECT x FROM (SELECT x = V * 2 FROM P WHERE ID = 2) t", "40"},
        {"SELECT 'CHAR' = NOMBRE FROM G WHERE GRP = 'A'", "Alfa"},
        {"SELECT ID, V AS 'valor' FROM P ORDER BY 'valor' DESC", "4,40|3,30|2,20|1,10"},
        {"SELECT ID FROM P ORDER BY 'nada'", "ERR 408"},
        // ODBC escapes
        {"INSERT INTO H VALUES ({ts '2024-01-31 23:59:58'}, 1), ({d '2024-02-01'}, 2);"
         "SELECT N FROM H WHERE FECHA >= {d '2024-02-01'}",
         "2"},
        {"SELECT MONTH({ts '2024-12-05 10:00:00'}), {fn UCASE('abc')}", "12,ABC"},
        {"SELECT DATEPART(minute, {t '10:45:00'}), DATEDIFF(day, {t '10:45:00'}, GETDATE())", "45,0"},
        {"SELECT {fn LCASE('AbC')}, {fn LENGTH('abc  ')}, {fn CONCAT('a', 'b')}", "abc,3,ab"},
        {"SELECT YEAR({fn NOW()}) - YEAR(GETDATE())", "0"},
        {"INSERT INTO P (ID, GRP, V) VALUES (10, 'Z', 1), (11, 'Y', 2); SELECT COUNT(*) FROM P WHERE ID >= 10", "2"},
        {"SELECT TOP 1 WITH TIES ID FROM P ORDER BY GRP", "1|2"},
    });
}

TEST(EngineForms, TopInUnionBranchesAndHashNames)
{
    enginecase::Db db(kFixture);
    expectRows(db, {
        {"SELECT COUNT(*) FROM (SELECT TOP 2 ID FROM P UNION ALL SELECT TOP 1 GRP FROM G) AS u", "3"},
        {"SELECT TOP 1 ID FROM P UNION ALL SELECT TOP 1 F FROM G ORDER BY 1", "1|1"},
        {"(SELECT TOP 1 ID FROM P ORDER BY ID DESC) UNION ALL (SELECT TOP 1 ID FROM P ORDER BY ID)", "4|1"},
        {"SELECT * FROM (SELECT TOP 50 PERCENT ID FROM P ORDER BY ID UNION ALL SELECT 9) x", "1|2|9"},
        // a first branch that ends in a subquery is still one branch
        {"SELECT ID FROM P WHERE GRP IN (SELECT GRP FROM G WHERE NOMBRE LIKE 'b%') UNION ALL SELECT 9", "3|9"},
        {"SELECT ID FROM P WHERE ID IN (SELECT ID FROM P WHERE GRP IN (SELECT GRP FROM G WHERE NOMBRE LIKE 'a%') "
         "UNION ALL SELECT 4) ORDER BY ID",
         "1|2|4"},
        {"(SELECT ID FROM P WHERE ID IN (SELECT 1)) UNION ALL SELECT ID FROM P WHERE ID IN (SELECT 2)", "1|2"},
        {"CREATE TABLE #tmp (Row# int, Nombre varchar(10)); INSERT INTO #tmp VALUES (1, 'uno');"
         "SELECT Row#, Nombre FROM #tmp WHERE Nombre = 'UNO'",
         "1,uno"},
        {"IF OBJECT_ID('tempdb..#tmp') IS NOT NULL DROP TABLE #tmp; SELECT OBJECT_ID('tempdb..#tmp')", "NULL"},
        {"SELECT * INTO #x FROM G; DROP TABLE #x; SELECT OBJECT_ID('tempdb..#x')", "NULL"},
        // SELECT INTO makes the table with the query's column types
        {"SELECT ID, GRP, V * 2 AS Doble INTO #sel FROM P WHERE V > 10; SELECT ID, Doble FROM #sel WHERE GRP = 'a'",
         "2,40"},
        {"SELECT * INTO P2 FROM P; INSERT INTO P2 (ID, GRP) VALUES (9, 'XYZ')", "ERR 8152"},
        {"SELECT V INTO P2 FROM P", "ERR 2714"},
        {"SELECT COUNT(*) FROM P2 WHERE GRP = 'b '", "1"},
        {"INSERT TOP (2) INTO P2 (ID, GRP, V) SELECT ID + 10, GRP, V FROM P; SELECT COUNT(*) FROM P2", "6"},
        // a common table expression reads with the statement after it
        {"WITH c AS (SELECT ID FROM P WHERE V > 20) UPDATE P SET NOTA = 'cte' WHERE ID IN (SELECT ID FROM c);"
         "WITH d (n) AS (SELECT COUNT(*) FROM P WHERE NOTA = 'cte') SELECT n FROM d",
         "2"},
        {"CREATE VIEW V_G WITH SCHEMABINDING AS SELECT GRP, NOMBRE FROM dbo.G WHERE F = 1 WITH CHECK OPTION;"
         "SELECT COUNT(*) FROM V_G",
         "2"},
        {"SELECT COUNT(*) FROM sysobjects WHERE name = 'P' AND OBJECT_ID('P') IS NOT NULL", "1"},
        {"DELETE FROM P WHERE ID IN (SELECT TOP 1 ID FROM P ORDER BY ID DESC); SELECT MAX(ID) FROM P", "3"},
    });
}

} // namespace

namespace {

// Tables a script makes through the connection compare, check and number
// their rows as SQL Server's do.
TEST(EngineScriptTables, MadeAsSqlServerMakesThem)
{
    enginecase::Db db(kFixture);
    expectRows(db, {
        {"CREATE TABLE dbo.T1 (Id int IDENTITY(1,1) NOT NULL, c1 varchar(5) NULL, c2 char(3), F datetime "
         "DEFAULT ('20240131'), CONSTRAINT PK_T1 PRIMARY KEY CLUSTERED (Id ASC) WITH (PAD_INDEX = OFF) ON [PRIMARY]"
         ") ON [PRIMARY];"
         "INSERT INTO T1 (c1, c2) VALUES ('abc', 'x'); INSERT T1 VALUES ('DEF', 'y', NULL);"
         "SELECT Id, c1 FROM T1 WHERE c1 = 'ABC ' OR c1 = 'def' ORDER BY Id",
         "1,abc|2,DEF"},
        {"SELECT F FROM T1 WHERE Id = 1", "2024-01-31T00:00:00.000"},
        {"INSERT INTO T1 (c1) VALUES ('123456')", "ERR 8152"},
        {"INSERT INTO T1 (Id, c1) VALUES (10, 'x')", "ERR 544"},
        {"SET IDENTITY_INSERT T1 ON; INSERT INTO T1 (Id, c1) VALUES (10, 'x'); SET IDENTITY_INSERT T1 OFF;"
         "INSERT INTO T1 (c1) VALUES ('y'); SELECT SCOPE_IDENTITY()",
         "11"},
        {"SELECT SCOPE_IDENTITY()", "NULL"},  // a later text is another scope
        {"SELECT @@IDENTITY", "11"},
        {"CREATE TABLE U1 (Code varchar(4) NOT NULL, Seq int IDENTITY(100, 1), Name nvarchar(10) COLLATE "
         "Latin1_General_CI_AS, PRIMARY KEY (Code)); CREATE UNIQUE INDEX IX_U1 ON U1 (Name);"
         "INSERT INTO U1 (Code, Name) VALUES ('a1', 'A1'); INSERT INTO U1 VALUES ('b1', 'b');"
         "SELECT Seq FROM U1 ORDER BY Seq",
         "100|101"},
        {"INSERT INTO U1 (Code, Name) VALUES ('c1', 'a1  ')", "ERR 2601"},
        // SELECT INTO from one table copies its identity column as one
        {"SELECT * INTO #copia FROM T1; INSERT INTO #copia (c1) VALUES ('n'); SELECT MAX(Id) FROM #copia", "12"},
        {"INSERT INTO #copia (Id, c1) VALUES (50, 'n')", "ERR 544"},
        {"INSERT INTO U1 (Code, Name) VALUES ('A1', 'z')", "ERR 2627"},
        // an increment past one; SCOPE_IDENTITY is this statement's table, @@IDENTITY its trigger's
        {"CREATE TABLE dbo.TZ (Z_id INT IDENTITY(1,1) PRIMARY KEY, Z_name VARCHAR(20) NOT NULL);"
         "INSERT dbo.TZ (Z_name) VALUES ('Lisa'), ('Mike'), ('Carla');"
         "CREATE TABLE dbo.TY (Y_id INT IDENTITY(100,5) PRIMARY KEY, Y_name VARCHAR(20) NULL);"
         "INSERT dbo.TY (Y_name) VALUES ('boathouse'), ('rocks'), ('elevator'); SELECT Y_id FROM TY ORDER BY 1",
         "100|105|110"},
        {"CREATE TRIGGER dbo.Ztrig ON dbo.TZ FOR INSERT AS BEGIN INSERT dbo.TY VALUES (''); END", ""},
        {"INSERT dbo.TZ VALUES ('Rosalie'); SELECT SCOPE_IDENTITY(), @@IDENTITY", "4,115"},
        {"SET IDENTITY_INSERT TY ON; INSERT INTO TY (Y_id, Y_name) VALUES (200, 'x'); SET IDENTITY_INSERT TY OFF;"
         "INSERT INTO TY (Y_name) VALUES ('y'); SELECT MAX(Y_id) FROM TY",
         "205"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'U1' AND DATA_TYPE = 'nvarchar'", "1"},
        // SQL Server's scripting style: bracketed types, defaults without parentheses, storage clauses
        {"CREATE TABLE [dbo].[W] ([Id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](50) NULL, [Alta] [datetime] NOT "
         "NULL CONSTRAINT [DF_W_Alta] DEFAULT (getdate()), [Flag] [bit] NOT NULL DEFAULT 0, [Cod] varchar, [Ts] "
         "datetime DEFAULT CURRENT_TIMESTAMP, [Big] varchar(max), CONSTRAINT [PK_W] PRIMARY KEY CLUSTERED ([Id] ASC) "
         "WITH (PAD_INDEX = OFF) ON [PRIMARY]) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];"
         "INSERT INTO W (Name, Cod, Big) VALUES ('x', 'a', REPLICATE('z', 9000));"
         "SELECT Id, Flag, YEAR(Alta) - YEAR(GETDATE()), LEN(Big) FROM W",
         "1,false,0,8000"},  // REPLICATE of a varchar stops at 8,000
        {"INSERT INTO W (Cod) VALUES ('ab')", "ERR 8152"},
    });
}

} // namespace

namespace {

TEST(EngineScriptTables, TriggersAndViewsWriteAsOnSqlServer)
{
    enginecase::Db db(kFixture);
    expectRows(db, {
        {"CREATE TABLE LOG (Id int IDENTITY(1,1), Que varchar(10), GRP char(2), V int)", ""},
        {"CREATE TRIGGER dbo.TR_P ON dbo.P AFTER INSERT, UPDATE AS\nBEGIN\n SET NOCOUNT ON;\n"
         " IF @@ROWCOUNT = 0 RETURN\n"
         " INSERT INTO LOG (Que, GRP, V) SELECT CASE WHEN EXISTS (SELECT * FROM deleted) THEN 'upd' ELSE 'ins' END,"
         " i.GRP, i.V FROM inserted i;\n"
         " UPDATE P SET NOTA = 'visto' FROM P INNER JOIN inserted ON inserted.ID = P.ID WHERE inserted.V > 15\nEND",
         ""},
        {"INSERT INTO P (ID, GRP, V) VALUES (5, 'E', 50); UPDATE P SET V = V + 1 WHERE ID IN (1, 2);"
         "SELECT Que + ':' + RTRIM(GRP) + ':' + CONVERT(varchar, V) FROM LOG ORDER BY Id",
         "ins:E:50|upd:A:11|upd:A:21"},
        {"SELECT ID FROM P WHERE NOTA = 'visto' ORDER BY ID", "2|5"},
        {"CREATE TRIGGER TR_G_BORRA ON G FOR DELETE AS IF EXISTS (SELECT * FROM deleted WHERE F = 1) BEGIN "
         "RAISERROR ('No se borra un grupo activo', 16, 1) ROLLBACK TRANSACTION END",
         ""},
        {"DELETE FROM G WHERE GRP = 'A'", "ERR 50000"},
        {"DELETE FROM G WHERE GRP = 'B'; SELECT COUNT(*) FROM G", "2"},
        {"CREATE TRIGGER TR_UPD ON G AFTER UPDATE AS IF UPDATE(NOMBRE) INSERT INTO LOG (Que) SELECT NOMBRE FROM inserted",
         ""},
        {"UPDATE G SET F = 5 WHERE GRP = 'D'; UPDATE G SET NOMBRE = 'Dos' WHERE GRP = 'D';"
         "SELECT Que FROM LOG WHERE GRP IS NULL",
         "Dos"},
        {"DROP TRIGGER TR_P; INSERT INTO P (ID, GRP, V) VALUES (6, 'F', 60); SELECT COUNT(*) FROM LOG", "4"},
        {"ALTER TRIGGER TR_UPD ON G AFTER UPDATE AS INSERT INTO LOG (Que) VALUES ('otro')", ""},
        {"UPDATE G SET F = 6 WHERE GRP = 'D'; SELECT Que FROM LOG WHERE Id = 5", "otro"},
        // a view over one table takes writes
        {"CREATE VIEW V_P AS SELECT ID, GRP AS Grupo, V FROM dbo.P WHERE V < 100", ""},
        {"INSERT INTO V_P (ID, Grupo, V) VALUES (7, 'G', 70); UPDATE V_P SET V = 71 WHERE Grupo = 'g';"
         "SELECT V FROM P WHERE ID = 7",
         "71"},
        {"UPDATE V_P SET V = 0 WHERE ID > 4; SELECT @@ROWCOUNT", "3"},
        {"DELETE FROM V_P WHERE ID = 7; SELECT COUNT(*) FROM P WHERE ID = 7", "0"},
        // a T-SQL INSTEAD OF trigger on a view
        {"CREATE VIEW V_G2 AS SELECT G.GRP, G.NOMBRE, P.V FROM G JOIN P ON P.GRP = G.GRP", ""},
        {"CREATE TRIGGER TR_V_G2 ON V_G2 INSTEAD OF INSERT AS INSERT INTO G (GRP, NOMBRE, F) SELECT GRP, NOMBRE, 9 "
         "FROM inserted",
         ""},
        {"INSERT INTO V_G2 (GRP, NOMBRE) VALUES ('Z', 'Zeta'); SELECT F FROM G WHERE GRP = 'z'", "9"},
    });
}

} // namespace

namespace {

// A table named with letters past ASCII is a statement's own table as any
// other: its new row is SCOPE_IDENTITY(), and the rows a view's INSTEAD OF
// trigger writes in it are the view's count, each row once.
TEST(EngineScriptTables, ATableNamedPastAsciiIsTheStatementsOwn)
{
    enginecase::Db db("CREATE TABLE X (a int); INSERT INTO X VALUES (1);");
    db.q(QStringLiteral("CREATE TABLE AÑOS (Id int IDENTITY(1,1) PRIMARY KEY, c varchar(5))"));
    EXPECT_EQ(db.answer(QStringLiteral("INSERT INTO AÑOS (c) VALUES ('x'); SELECT SCOPE_IDENTITY()")), "1");
    db.q(QStringLiteral("CREATE VIEW V_AÑOS AS SELECT AÑOS.Id, AÑOS.c, X.a FROM AÑOS JOIN X ON X.a = 1"));
    db.q(QStringLiteral("CREATE TRIGGER TR_V_AÑOS ON V_AÑOS INSTEAD OF INSERT AS INSERT INTO AÑOS (c) SELECT c FROM "
                        "inserted"));
    db.q(QStringLiteral("CREATE TRIGGER TR_V_AÑOS_U ON V_AÑOS INSTEAD OF UPDATE AS BEGIN UPDATE AÑOS SET c = 'a' "
                        "WHERE Id IN (SELECT Id FROM inserted); UPDATE AÑOS SET c = 'b' WHERE Id IN (SELECT Id FROM "
                        "inserted) END"));
    long n = 0;
    db.engine.execute(QStringLiteral("INSERT INTO V_AÑOS (c) VALUES ('y')"), &n);
    EXPECT_EQ(n, 1);
    db.engine.execute(QStringLiteral("UPDATE V_AÑOS SET c = 'z'"), &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT c FROM AÑOS ORDER BY Id")), "b|b");
}

// A view over one table takes writes of its own; an INSTEAD OF trigger of
// the script's takes the place of that write alone: each row is written
// once, by the trigger, and the writes it does not name go on as before.
TEST(EngineScriptTables, AViewsOwnTriggerTakesThePlaceOfItsWrite)
{
    enginecase::Db db("CREATE TABLE X (a int);");
    db.q(QStringLiteral("CREATE TABLE AB (Id int IDENTITY(1,1) PRIMARY KEY, c varchar(5))"));
    db.q(QStringLiteral("CREATE VIEW V AS SELECT Id, c FROM AB"));
    db.q(QStringLiteral("INSERT INTO V (c) VALUES ('x')"));
    db.q(QStringLiteral("CREATE TRIGGER TR_V ON V INSTEAD OF INSERT AS INSERT INTO AB (c) SELECT UPPER(c) FROM inserted"));
    long n = 0;
    db.engine.execute(QStringLiteral("INSERT INTO V (c) VALUES ('y')"), &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT Id, c FROM AB ORDER BY Id")), "1,x|2,Y");
    db.engine.execute(QStringLiteral("UPDATE V SET c = 'z' WHERE Id = 1"), &n);
    EXPECT_EQ(n, 1);
    db.q(QStringLiteral("ALTER TRIGGER TR_V ON V INSTEAD OF INSERT, DELETE AS BEGIN INSERT INTO AB (c) SELECT 'i' FROM "
                        "inserted; UPDATE AB SET c = 'd' WHERE Id IN (SELECT Id FROM deleted) END"));
    db.q(QStringLiteral("INSERT INTO V (c) VALUES ('w'); DELETE FROM V WHERE Id = 2"));
    EXPECT_EQ(db.answer(QStringLiteral("SELECT Id, c FROM AB ORDER BY Id")), "1,z|2,d|3,i");
    // Dropped, the view takes every write as its own again.
    db.q(QStringLiteral("DROP TRIGGER TR_V"));
    db.engine.execute(QStringLiteral("INSERT INTO V (c) VALUES ('v')"), &n);
    EXPECT_EQ(n, 1);
    db.engine.execute(QStringLiteral("DELETE FROM V WHERE Id = 2"), &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT Id, c FROM AB ORDER BY Id")), "1,z|3,i|4,v");
    // A trigger on another table dropped leaves the view as it is.
    db.q(QStringLiteral("CREATE TRIGGER TR_V ON V INSTEAD OF DELETE AS UPDATE AB SET c = 'x' WHERE Id IN (SELECT Id "
                        "FROM deleted)"));
    db.q(QStringLiteral("CREATE TABLE OTRA (n int)"));
    db.q(QStringLiteral("CREATE TRIGGER TR_OTRA ON OTRA AFTER INSERT AS UPDATE AB SET c = 'o' WHERE Id = 1"));
    db.q(QStringLiteral("DROP TRIGGER TR_OTRA; DELETE FROM V WHERE Id = 3; INSERT INTO V (c) VALUES ('u')"));
    EXPECT_EQ(db.answer(QStringLiteral("SELECT Id, c FROM AB ORDER BY Id")), "1,z|3,x|4,v|5,u");
}

} // namespace
