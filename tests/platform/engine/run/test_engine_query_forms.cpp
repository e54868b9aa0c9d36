// Query forms scripts use every day, run on the embedded engine as SQL
// Server runs them; each table states SQL Server's documented answer:
//   WITH common_table_expression: learn.microsoft.com/sql/t-sql/queries/with-common-table-expression-transact-sql
//   MAXRECURSION: learn.microsoft.com/sql/t-sql/queries/hints-transact-sql-query
//   SELECT - OVER clause: learn.microsoft.com/sql/t-sql/queries/select-over-clause-transact-sql
//   Table Value Constructor: learn.microsoft.com/sql/t-sql/queries/table-value-constructor-transact-sql
//   GROUP BY (ROLLUP, CUBE, GROUPING SETS): learn.microsoft.com/sql/t-sql/queries/select-group-by-transact-sql
//   FROM clause plus JOIN, APPLY, PIVOT: learn.microsoft.com/sql/t-sql/queries/from-transact-sql
//   Using PIVOT and UNPIVOT: learn.microsoft.com/sql/t-sql/queries/from-using-pivot-and-unpivot
//   MERGE: learn.microsoft.com/sql/t-sql/statements/merge-transact-sql
//   OUTPUT clause: learn.microsoft.com/sql/t-sql/queries/output-clause-transact-sql
//   GROUPING, GROUPING_ID: learn.microsoft.com/sql/t-sql/functions/grouping-transact-sql,
//     learn.microsoft.com/sql/t-sql/functions/grouping-id-transact-sql
#include "tests/platform/engine/EngineCase.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE E (ID int PRIMARY KEY, NOMBRE varchar(20) COLLATE SQLSRV, DEPTO int, SUELDO money, JEFE int);
INSERT INTO E VALUES (1, 'Ana', 10, 1000, NULL), (2, 'Luis', 10, 1500, 1), (3, 'Eva', 20, 1500, 1),
  (4, 'Pio', 20, 800, 3), (5, 'Sol', NULL, 1200, 3);
CREATE TABLE V (ANIO int, TRIM int, IMPORTE int);
INSERT INTO V VALUES (2023, 1, 10), (2023, 2, 20), (2024, 1, 5), (2024, 1, 7), (2024, 3, 9);
CREATE TABLE D (ID int PRIMARY KEY, NOMBRE varchar(20) COLLATE SQLSRV);
INSERT INTO D VALUES (10, 'Ventas'), (20, 'Caja'), (30, 'Cocina');
CREATE TABLE T (ID int PRIMARY KEY, N varchar(10) COLLATE SQLSRV);
INSERT INTO T VALUES (1, 'a'), (2, 'b');
CREATE TABLE S (ID int PRIMARY KEY, N varchar(10) COLLATE SQLSRV);
INSERT INTO S VALUES (2, 'bb'), (3, 'cc');
)SQL";

struct Case {
    const char *sql;
    const char *answer;  // rows "a,b|c,d", or "ERR <native>"
};

void expectAnswers(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        enginecase::Db db(kFixture);
        EXPECT_EQ(db.answer(QString::fromUtf8(c.sql)).toStdString(), c.answer) << c.sql;
    }
}

TEST(EngineQueryForms, CommonTableExpressions)
{
    expectAnswers({
        {"WITH c AS (SELECT ID FROM E WHERE DEPTO = 10) SELECT COUNT(*) FROM c", "2"},
        {"WITH c (n) AS (SELECT ID FROM E) SELECT MAX(n) FROM c", "5"},
        {"WITH a AS (SELECT 1 AS x), b AS (SELECT x + 1 AS y FROM a) SELECT y FROM b", "2"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT SUM(n) FROM r", "15"},
        // a hierarchy: the anchor's names name the columns
        {"WITH j AS (SELECT ID, NOMBRE, 0 AS nivel FROM E WHERE JEFE IS NULL UNION ALL "
         "SELECT e.ID, e.NOMBRE, j.nivel + 1 FROM E e JOIN j ON e.JEFE = j.ID) "
         "SELECT NOMBRE, nivel FROM j ORDER BY nivel, NOMBRE",
         "Ana,0|Eva,1|Luis,1|Pio,2|Sol,2"},
        {"WITH j (id, lvl) AS (SELECT ID, 0 FROM E WHERE JEFE IS NULL UNION ALL "
         "SELECT E.ID, lvl + 1 FROM j INNER JOIN E ON E.JEFE = j.id), k AS (SELECT MAX(lvl) AS m FROM j) SELECT m FROM k",
         "2"},
        // a CTE before INSERT, UPDATE and DELETE
        {"WITH c AS (SELECT ID, N FROM S) INSERT INTO T SELECT ID + 10, N FROM c; SELECT COUNT(*) FROM T", "4"},
        {"WITH c AS (SELECT ID FROM E WHERE DEPTO = 20) UPDATE E SET JEFE = 9 WHERE ID IN (SELECT ID FROM c); "
         "SELECT COUNT(*) FROM E WHERE JEFE = 9",
         "2"},
        {"WITH c AS (SELECT ID FROM E WHERE DEPTO = 20) DELETE FROM E WHERE ID IN (SELECT ID FROM c); SELECT COUNT(*) FROM E",
         "3"},
        // writing through the CTE writes the rows of its table
        {"WITH c AS (SELECT ID FROM E WHERE DEPTO = 20) DELETE FROM c; SELECT COUNT(*) FROM E", "3"},
        {"WITH d AS (SELECT ID, ROW_NUMBER() OVER (PARTITION BY SUELDO ORDER BY ID DESC) AS rn FROM E) "
         "DELETE FROM d WHERE rn > 1; SELECT ID FROM E ORDER BY ID",
         "1|3|4|5"},
        {"WITH c AS (SELECT ID, NOMBRE FROM E WHERE DEPTO = 20) UPDATE c SET NOMBRE = 'x'; "
         "SELECT COUNT(*) FROM E WHERE NOMBRE = 'x'",
         "2"},
        {"WITH c AS (SELECT ID, NOMBRE FROM E e WHERE e.DEPTO = 10) UPDATE c SET NOMBRE = 'q' WHERE ID = 2; "
         "SELECT NOMBRE FROM E ORDER BY ID",
         "Ana|q|Eva|Pio|Sol"},
        {"WITH r (n, p) AS (SELECT 1, CAST('1' AS varchar(100)) UNION ALL "
         "SELECT n + 1, CAST(p + '.' + CAST(n + 1 AS varchar(10)) AS varchar(100)) FROM r WHERE n < 3) SELECT p FROM r ORDER BY n",
         "1|1.2|1.2.3"},
    });
}

TEST(EngineQueryForms, RecursionStopsAtMaxRecursion)
{
    // 100 levels by default: level 100 is the 101st row; a 102nd ends the statement with 530
    expectAnswers({
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 101) SELECT COUNT(*) FROM r", "101"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 102) SELECT COUNT(*) FROM r", "ERR 530"},
        {"WITH r AS (SELECT 1 AS n UNION ALL SELECT r.n + 1 FROM r WHERE r.n < 200) SELECT COUNT(*) FROM r", "ERR 530"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 200) SELECT COUNT(*) FROM r OPTION (MAXRECURSION 0)",
         "200"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 200) SELECT COUNT(*) FROM r "
         "OPTION (MAXRECURSION 300)",
         "200"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20) SELECT COUNT(*) FROM r OPTION (MAXRECURSION 10)",
         "ERR 530"},
        {"WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 11) SELECT COUNT(*) FROM r OPTION (MAXRECURSION 10)",
         "11"},
        // a hint that changes no answer is taken
        {"SELECT COUNT(*) FROM E OPTION (RECOMPILE)", "5"},
    });
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("WITH r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r OPTION (MAXRECURSION 5)",
                       &message),
              530);
    EXPECT_EQ(message, "The statement terminated. The maximum recursion 5 has been exhausted before statement completion.");
}

TEST(EngineQueryForms, WindowFunctions)
{
    expectAnswers({
        {"SELECT ID, ROW_NUMBER() OVER (ORDER BY SUELDO DESC, ID) FROM E ORDER BY ID", "1,4|2,1|3,2|4,5|5,3"},
        {"SELECT ID, RANK() OVER (ORDER BY SUELDO DESC) FROM E ORDER BY ID", "1,4|2,1|3,1|4,5|5,3"},
        {"SELECT ID, DENSE_RANK() OVER (ORDER BY SUELDO DESC) FROM E ORDER BY ID", "1,3|2,1|3,1|4,4|5,2"},
        {"SELECT ID, NTILE(2) OVER (ORDER BY ID) FROM E ORDER BY ID", "1,1|2,1|3,1|4,2|5,2"},
        {"SELECT ID, LAG(ID, 1, 0) OVER (ORDER BY ID) FROM E ORDER BY ID", "1,0|2,1|3,2|4,3|5,4"},
        {"SELECT ID, LEAD(ID, 2, -1) OVER (ORDER BY ID) FROM E ORDER BY ID", "1,3|2,4|3,5|4,-1|5,-1"},
        // the default frame with ORDER BY: RANGE UNBOUNDED PRECEDING, ties together
        {"SELECT ID, SUM(ID) OVER (ORDER BY DEPTO) FROM E ORDER BY ID", "1,8|2,8|3,15|4,15|5,5"},
        {"SELECT ID, LAST_VALUE(ID) OVER (ORDER BY DEPTO) FROM E ORDER BY ID", "1,2|2,2|3,4|4,4|5,5"},
        // frames written out
        {"SELECT ID, LAST_VALUE(ID) OVER (ORDER BY ID ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) "
         "FROM E ORDER BY ID",
         "1,5|2,5|3,5|4,5|5,5"},
        {"SELECT ID, SUM(ID) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM E ORDER BY ID",
         "1,1|2,3|3,5|4,7|5,9"},
        {"SELECT ID, SUM(ID) OVER (ORDER BY ID ROWS UNBOUNDED PRECEDING) FROM E ORDER BY ID", "1,1|2,3|3,6|4,10|5,15"},
        {"SELECT ID, SUM(ID) OVER (ORDER BY ID ROWS BETWEEN CURRENT ROW AND 1 FOLLOWING) FROM E ORDER BY ID",
         "1,3|2,5|3,7|4,9|5,5"},
        {"SELECT ID, LAST_VALUE(NOMBRE) OVER (PARTITION BY DEPTO ORDER BY SUELDO ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING) "
         "FROM E WHERE DEPTO = 20 ORDER BY ID",
         "3,Eva|4,Eva"},
        {"SELECT ID, COUNT(DEPTO) OVER (ORDER BY ID RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM E ORDER BY ID",
         "1,1|2,2|3,3|4,4|5,4"},
        {"SELECT ID, SUM(ID) OVER (PARTITION BY NOMBRE ORDER BY ID ROWS 2 PRECEDING) FROM E WHERE ID = 1", "1,1"},
        // AVG of an int is an int, over a window too
        {"SELECT ID, AVG(ID) OVER (PARTITION BY DEPTO) FROM E ORDER BY ID", "1,1|2,1|3,3|4,3|5,5"},
        {"SELECT ID, CAST(SUM(SUELDO) OVER (PARTITION BY DEPTO) AS int) FROM E ORDER BY ID", "1,2500|2,2500|3,2300|4,2300|5,1200"},
    });
    // the types the grid reads: ranks are bigint, a money sum stays money
    enginecase::Db db(kFixture);
    const ado::ResultSet rs = db.q("SELECT ROW_NUMBER() OVER (ORDER BY ID), SUM(SUELDO) OVER (), "
                                   "LAG(SUELDO) OVER (ORDER BY ID) FROM E");
    ASSERT_EQ(rs.columns.size(), 3u);
    EXPECT_EQ(rs.columns[0].type, ado::adBigInt);
    EXPECT_EQ(rs.columns[1].type, ado::adCurrency);
    EXPECT_EQ(rs.columns[2].type, ado::adCurrency);
}

TEST(EngineQueryForms, ValuesAsADerivedTable)
{
    expectAnswers({
        {"SELECT n, s FROM (VALUES (1, 'a'), (2, 'b')) AS v(n, s) ORDER BY n", "1,a|2,b"},
        {"SELECT v.n FROM (VALUES (1), (2), (3)) v (n) WHERE v.n > 1", "2|3"},
        {"SELECT COUNT(*) FROM E JOIN (VALUES (10, 'x'), (20, 'y')) AS v(d, t) ON E.DEPTO = v.d", "4"},
        // text compares as SQL Server's default collation does
        {"SELECT * FROM (VALUES (1, 'a'), (2, 'b')) AS v(n, s) WHERE s = 'B '", "2,b"},
        {"INSERT INTO T (ID, N) SELECT n, s FROM (VALUES (5, 'e'), (6, 'f')) v(n, s); SELECT COUNT(*) FROM T", "4"},
        {"SELECT (SELECT MAX(x) FROM (VALUES (ID), (JEFE), (DEPTO)) AS m(x)) FROM E WHERE ID = 2", "10"},
    });
    enginecase::Db db(kFixture);
    const ado::ResultSet rs = db.q("SELECT * FROM (VALUES (1, 'a')) AS v([Número], s)");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[0].name, QString::fromUtf8("Número"));
    EXPECT_EQ(rs.columns[1].name, "s");
}

TEST(EngineQueryForms, RollupCubeAndGroupingSets)
{
    expectAnswers({
        {"SELECT ANIO, TRIM, SUM(IMPORTE) FROM V GROUP BY ROLLUP (ANIO, TRIM) "
         "ORDER BY GROUPING(ANIO), ANIO, GROUPING(TRIM), TRIM",
         "2023,1,10|2023,2,20|2023,NULL,30|2024,1,12|2024,3,9|2024,NULL,21|NULL,NULL,51"},
        {"SELECT ANIO, SUM(IMPORTE) FROM V GROUP BY ANIO WITH ROLLUP ORDER BY GROUPING(ANIO), ANIO", "2023,30|2024,21|NULL,51"},
        {"SELECT ANIO, TRIM, SUM(IMPORTE), GROUPING_ID(ANIO, TRIM) FROM V GROUP BY CUBE (ANIO, TRIM) ORDER BY 4, 1, 2",
         "2023,1,10,0|2023,2,20,0|2024,1,12,0|2024,3,9,0|2023,NULL,30,1|2024,NULL,21,1|NULL,1,22,2|NULL,2,20,2|"
         "NULL,3,9,2|NULL,NULL,51,3"},
        {"SELECT ANIO, TRIM, SUM(IMPORTE) FROM V GROUP BY GROUPING SETS ((ANIO), (TRIM), ()) ORDER BY 1, 2",
         "NULL,NULL,51|NULL,1,22|NULL,2,20|NULL,3,9|2023,NULL,30|2024,NULL,21"},
        // a plain column beside a ROLLUP is in every grouping set
        {"SELECT ANIO, TRIM, COUNT(*) FROM V WHERE ANIO = 2024 GROUP BY ANIO, ROLLUP (TRIM) ORDER BY 1, 2",
         "2024,NULL,3|2024,1,2|2024,3,1"},
        // HAVING per grouping set; a total label through GROUPING
        {"SELECT CASE WHEN GROUPING(ANIO) = 1 THEN 'Total' ELSE CAST(ANIO AS varchar(4)) END AS a, SUM(IMPORTE) AS s "
         "FROM V GROUP BY ROLLUP (ANIO) HAVING SUM(IMPORTE) > 25 ORDER BY s",
         "2023,30|Total,51"},
        // an aggregate of a rolled-up column counts its rows
        {"SELECT ANIO, COUNT(ANIO) FROM V GROUP BY ROLLUP (ANIO) ORDER BY GROUPING(ANIO), ANIO", "2023,2|2024,3|NULL,5"},
        {"SELECT COUNT(*) FROM (SELECT ANIO, SUM(IMPORTE) AS s FROM V GROUP BY CUBE (ANIO)) x", "3"},
        {"SELECT ANIO, TRIM, SUM(IMPORTE) FROM V GROUP BY GROUPING SETS (ROLLUP (ANIO), TRIM) ORDER BY 1, 2",
         "NULL,NULL,51|NULL,1,22|NULL,2,20|NULL,3,9|2023,NULL,30|2024,NULL,21"},
        {"SELECT ANIO, TRIM, COUNT(*) FROM V GROUP BY ROLLUP (ANIO), CUBE (TRIM) ORDER BY 1, 2",
         "NULL,NULL,5|NULL,1,3|NULL,2,1|NULL,3,1|2023,NULL,2|2023,1,1|2023,2,1|2024,NULL,3|2024,1,2|2024,3,1"},
    });
    // column names and types as the grid reads them
    enginecase::Db db(kFixture);
    const ado::ResultSet rs = db.q("SELECT V.ANIO, SUM(E.SUELDO) AS total FROM V JOIN E ON E.ID = 1 GROUP BY ROLLUP (V.ANIO)");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[0].name, "ANIO");
    EXPECT_EQ(rs.columns[1].name, "total");
    EXPECT_EQ(rs.columns[1].type, ado::adCurrency);
    EXPECT_EQ(rs.rows.size(), 3u);
}

TEST(EngineQueryForms, MergeActsOnTheRowsAsTheyWere)
{
    expectAnswers({
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N "
         "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N); SELECT ID, N FROM T ORDER BY ID",
         "1,a|2,bb|3,cc"},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N "
         "WHEN NOT MATCHED BY TARGET THEN INSERT (ID, N) VALUES (s.ID, s.N) WHEN NOT MATCHED BY SOURCE THEN DELETE; "
         "SELECT ID, N FROM T ORDER BY ID",
         "2,bb|3,cc"},
        {"MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN DELETE; SELECT ID FROM T ORDER BY ID", "1"},
        {"MERGE INTO T USING (VALUES (2, 'x'), (4, 'y')) AS src (ID, N) ON T.ID = src.ID WHEN MATCHED THEN UPDATE SET N = src.N "
         "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (src.ID, src.N); SELECT ID, N FROM T ORDER BY ID",
         "1,a|2,x|4,y"},
        {"MERGE T USING S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET T.N = T.N + S.N; SELECT N FROM T ORDER BY ID", "a|bbb"},
        {"DECLARE @id int = 1; MERGE T AS t USING (SELECT @id AS ID) AS s ON t.ID = s.ID WHEN MATCHED THEN DELETE; "
         "SELECT COUNT(*) FROM T",
         "1"},
        // MERGE starts a statement of its own
        {"DECLARE @id int = 2 MERGE T AS t USING (SELECT @id AS ID) AS s ON t.ID = s.ID WHEN MATCHED THEN DELETE; "
         "SELECT ID FROM T",
         "1"},
        // a row goes to the first clause whose condition holds
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED AND s.N = 'zz' THEN DELETE "
         "WHEN MATCHED THEN UPDATE SET N = 'm'; SELECT N FROM T ORDER BY ID",
         "a|m"},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN NOT MATCHED BY SOURCE AND t.N = 'a' THEN UPDATE SET N = 'gone'; "
         "SELECT N FROM T ORDER BY ID",
         "gone|b"},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN NOT MATCHED AND s.N = 'zz' THEN INSERT (ID, N) VALUES (s.ID, s.N); "
         "SELECT COUNT(*) FROM T",
         "2"},
        // the source rows a deleted match had are not inserted again
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN DELETE "
         "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N); SELECT ID FROM T ORDER BY ID",
         "1|3"},
        {"BEGIN TRAN; MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET N = 'q'; ROLLBACK; "
         "SELECT N FROM T ORDER BY ID",
         "a|b"},
        // the semicolon is required
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N", "ERR 10713"},
        {"MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN INSERT (ID) VALUES (s.ID);", "ERR 10710"},
    });
    // a target row two source rows match: 8672, and nothing changed
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("MERGE T AS t USING (SELECT 2 AS ID, 'x' AS N UNION ALL SELECT 2, 'y' UNION ALL SELECT 7, 'z') AS s "
                       "ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = s.N "
                       "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (s.ID, s.N);",
                       &message),
              8672);
    EXPECT_TRUE(message.startsWith("The MERGE statement attempted to UPDATE or DELETE the same row more than once."))
        << message.toStdString();
    EXPECT_EQ(db.answer("SELECT ID, N FROM T ORDER BY ID"), "1,a|2,b");
    // MERGE is one statement: its INSERT failing undoes its UPDATE, outside a
    // transaction too, and the batch goes on (2627 ends only the statement)
    EXPECT_EQ(db.error("MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = 'cambiado' "
                       "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (1, s.N); INSERT INTO T VALUES (9, 'luego');",
                       &message),
              2627);
    EXPECT_EQ(db.answer("SELECT ID, N FROM T ORDER BY ID"), "1,a|2,b|9,luego");
    EXPECT_EQ(db.answer("BEGIN TRAN; MERGE T AS t USING S AS s ON t.ID = s.ID WHEN MATCHED THEN UPDATE SET t.N = 'x' "
                        "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (1, s.N); SELECT @@TRANCOUNT, N FROM T WHERE ID = 2"),
              "ERR 2627");
    EXPECT_EQ(db.answer("SELECT @@TRANCOUNT; COMMIT; SELECT N FROM T WHERE ID = 2"), "1");
    EXPECT_EQ(db.answer("SELECT N FROM T WHERE ID = 2"), "b");
}

TEST(EngineQueryForms, OutputGivesTheRowsWritten)
{
    expectAnswers({
        {"INSERT INTO T (ID, N) OUTPUT inserted.ID, inserted.N VALUES (7, 'g')", "7,g"},
        {"INSERT INTO T (ID, N) OUTPUT INSERTED.* SELECT ID + 10, N FROM S", "12,bb|13,cc"},
        {"DELETE FROM T OUTPUT deleted.ID WHERE ID = 1", "1"},
        {"DELETE T OUTPUT deleted.* WHERE ID = 2", "2,b"},
        {"UPDATE T SET N = 'z' OUTPUT inserted.ID, inserted.N, deleted.ID WHERE ID = 2", "2,z,2"},
        {"UPDATE T SET N = UPPER(N) OUTPUT inserted.N + '!' AS marca WHERE ID = 1", "A!"},
        // the written rows stay written
        {"DELETE FROM T OUTPUT deleted.ID WHERE ID = 1; SELECT COUNT(*) FROM T", "1"},
        // inserted in a DELETE, deleted in an INSERT: SQL Server cannot bind them
        {"DELETE FROM T OUTPUT inserted.ID WHERE ID = 1", "ERR 4104"},
        {"INSERT INTO T (ID, N) OUTPUT deleted.ID VALUES (7, 'g')", "ERR 4104"},
        {"DELETE TOP (1) T OUTPUT deleted.* WHERE ID > 0", "1,a"},
        // an UPDATE's old values beside the new ones
        {"UPDATE T SET N = 'z' OUTPUT deleted.N, inserted.N WHERE ID = 2", "b,z"},
        {"UPDATE T SET N = 'z' OUTPUT deleted.N AS antes, inserted.N AS despues WHERE ID = 2", "b,z"},
        // OUTPUT INTO a table variable, a temporary table, a column list
        {"DECLARE @t TABLE (ID int, N varchar(10)); INSERT INTO T OUTPUT INSERTED.ID, INSERTED.N INTO @t VALUES (9, 'i'); "
         "SELECT * FROM @t",
         "9,i"},
        {"DECLARE @t TABLE (ID int, Viejo varchar(10), Nuevo varchar(10)); "
         "UPDATE T SET N = N + 'x' OUTPUT inserted.ID, deleted.N, inserted.N INTO @t; SELECT * FROM @t ORDER BY ID",
         "1,a,ax|2,b,bx"},
        {"DECLARE @t TABLE (ID int); DELETE T OUTPUT DELETED.ID INTO @t (ID) WHERE ID = 2; SELECT ID FROM @t", "2"},
        {"CREATE TABLE #h (ID int, N varchar(10)); INSERT INTO T (ID, N) OUTPUT inserted.* INTO #h SELECT ID + 10, N FROM S; "
         "SELECT COUNT(*) FROM #h",
         "2"},
    });
    // a write that fails takes its OUTPUT with it: the next writes are plain
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("DECLARE @t TABLE (ID int); INSERT INTO T (ID, N) OUTPUT inserted.ID INTO @t VALUES (1, 'dup'); "
                       "INSERT INTO T (ID, N) VALUES (20, 'ok')"),
              2627);
    EXPECT_EQ(db.error("INSERT INTO T (ID, N) VALUES (21, 'ok'); UPDATE T SET N = 'm' WHERE ID = 21"), 0);
    EXPECT_EQ(db.answer("SELECT ID, N FROM T WHERE ID > 2 ORDER BY ID"), "20,ok|21,m");
    const ado::ResultSet rs = db.q("UPDATE T SET N = 'q' OUTPUT deleted.N, inserted.N WHERE ID = 1");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[0].name, "N");
    EXPECT_EQ(rs.columns[1].name, "N");
}

// OUTPUT ... INTO names its target: a text that stops at INTO (or puts a
// keyword there) is "Incorrect syntax near ..." (102), and writes nothing.
TEST(EngineQueryForms, OutputIntoWithoutItsTargetIsASyntaxError)
{
    expectAnswers({
        {"UPDATE T SET N = 'z' OUTPUT inserted.ID INTO", "ERR 102"},
        {"INSERT INTO T (ID, N) OUTPUT inserted.ID INTO", "ERR 102"},
        {"INSERT INTO T (ID, N) OUTPUT inserted.ID INTO VALUES (8, 'h')", "ERR 102"},
        {"DELETE FROM T OUTPUT deleted.ID INTO WHERE ID = 1", "ERR 102"},
        {"DELETE FROM T OUTPUT deleted.ID INTO -- nothing\n", "ERR 102"},
    });
    enginecase::Db db(kFixture);
    QString message;
    EXPECT_EQ(db.error("UPDATE T SET N = 'z' OUTPUT inserted.ID INTO", &message), 102);
    EXPECT_TRUE(message.contains("INTO")) << message.toStdString();
    EXPECT_EQ(db.answer("SELECT N FROM T ORDER BY ID"), "a|b");
}

// CREATE TABLE: CONSTRAINT names the constraint that follows; one with no
// name, or nothing after its name, is a syntax error and makes no table.
// A SELECT of a UNION with no list is one too.
// https://learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql
TEST(EngineQueryForms, UnfinishedConstraintsAndSelectsAreSyntaxErrors)
{
    expectAnswers({
        {"CREATE TABLE T2 (A int, CONSTRAINT)", "ERR 102"},
        {"CREATE TABLE T2 (A int, CONSTRAINT PK_T2)", "ERR 102"},
        {"CREATE TABLE T2 (A int, CONSTRAINT\n)", "ERR 102"},
        {"CREATE TABLE T2 (A int, CONSTRAINT PK_T2 PRIMARY KEY (A)); SELECT COUNT(*) FROM T2", "0"},
    });
    // a UNION whose last SELECT lists nothing: the same
    expectAnswers({
        {"SELECT ID FROM T UNION ALL SELECT", "ERR 102"},
        {"SELECT 1 UNION SELECT; SELECT 2", "ERR 102"},
    });
    enginecase::Db db(kFixture);
    EXPECT_EQ(db.error("CREATE TABLE T2 (A int, CONSTRAINT)"), 102);
    EXPECT_NE(db.error("SELECT COUNT(*) FROM T2"), 0);  // no table was made
}

TEST(EngineQueryForms, CrossAndOuterApply)
{
    expectAnswers({
        // the best paid of each department: TOP 1 of the outer row's own rows
        {"SELECT d.NOMBRE, x.NOMBRE FROM D d CROSS APPLY (SELECT TOP 1 NOMBRE FROM E WHERE E.DEPTO = d.ID "
         "ORDER BY SUELDO DESC, ID) x ORDER BY d.ID",
         "Ventas,Luis|Caja,Eva"},
        {"SELECT d.NOMBRE, x.NOMBRE FROM D d OUTER APPLY (SELECT TOP 1 NOMBRE FROM E WHERE E.DEPTO = d.ID "
         "ORDER BY SUELDO DESC, ID) x ORDER BY d.ID",
         "Ventas,Luis|Caja,Eva|Cocina,NULL"},
        {"SELECT d.ID, x.ID FROM D d CROSS APPLY (SELECT ID FROM E WHERE E.DEPTO = d.ID) x ORDER BY d.ID, x.ID",
         "10,1|10,2|20,3|20,4"},
        {"SELECT d.ID, x.ID FROM D d OUTER APPLY (SELECT ID FROM E WHERE E.DEPTO = d.ID AND E.SUELDO > 1000) x "
         "ORDER BY d.ID, x.ID",
         "10,2|20,3|30,NULL"},
        {"SELECT COUNT(*) FROM D d CROSS APPLY (SELECT TOP 2 ID FROM E WHERE E.DEPTO = d.ID OR d.ID = 30 ORDER BY ID DESC) x",
         "6"},
        // an aggregate gives every outer row one row, an empty group too
        {"SELECT d.NOMBRE, x.c FROM D d CROSS APPLY (SELECT COUNT(*) AS c FROM E WHERE E.DEPTO = d.ID) x ORDER BY d.ID",
         "Ventas,2|Caja,2|Cocina,0"},
        {"SELECT d.ID, x.total, x.n FROM D d OUTER APPLY (SELECT SUM(ID) AS total, COUNT(*) n FROM E WHERE E.DEPTO = d.ID) AS x "
         "ORDER BY d.ID",
         "10,3,2|20,7,2|30,NULL,0"},
        // VALUES of the outer row's columns: one row each
        {"SELECT d.ID, x.n FROM D d CROSS APPLY (VALUES (d.ID), (d.ID + 1)) x(n) ORDER BY x.n",
         "10,10|10,11|20,20|20,21|30,30|30,31"},
        {"SELECT e.NOMBRE, v.k, v.val FROM E e CROSS APPLY (VALUES ('dep', e.DEPTO), ('jefe', e.JEFE)) v (k, val) "
         "WHERE e.ID = 2 ORDER BY v.k",
         "Luis,dep,10|Luis,jefe,1"},
    });
    enginecase::Db db(kFixture);
    const ado::ResultSet rs = db.q("SELECT d.ID, x.n FROM D d CROSS APPLY (VALUES (d.ID)) x(n)");
    ASSERT_EQ(rs.columns.size(), 2u);
    EXPECT_EQ(rs.columns[1].name, "n");
}

TEST(EngineQueryForms, PivotAndUnpivot)
{
    expectAnswers({
        {"SELECT ANIO, [1], [2], [3] FROM (SELECT ANIO, TRIM, IMPORTE FROM V) s "
         "PIVOT (SUM(IMPORTE) FOR TRIM IN ([1], [2], [3])) p ORDER BY ANIO",
         "2023,10,20,NULL|2024,12,NULL,9"},
        // COUNT of no rows is 0, SUM's NULL
        {"SELECT * FROM (SELECT ANIO, TRIM, IMPORTE FROM V) s PIVOT (COUNT(IMPORTE) FOR TRIM IN ([1], [3])) AS p ORDER BY ANIO",
         "2023,1,0|2024,2,1"},
        // no other column: one row
        {"SELECT 'Total' AS t, [2023], [2024] FROM (SELECT ANIO, IMPORTE FROM V) AS s "
         "PIVOT (SUM(IMPORTE) FOR ANIO IN ([2023], [2024])) AS p",
         "Total,30,21"},
        // text values compare as the column does
        {"SELECT DEPTO, [Ana], [eva] FROM (SELECT DEPTO, NOMBRE, ID FROM E) s PIVOT (COUNT(ID) FOR NOMBRE IN ([Ana], [eva])) p "
         "ORDER BY DEPTO",
         "NULL,0,0|10,1,0|20,0,1"},
        {"SELECT p.ANIO, p.[1] FROM (SELECT ANIO, TRIM, IMPORTE FROM V) s PIVOT (MAX(IMPORTE) FOR TRIM IN ([1])) p ORDER BY 1",
         "2023,10|2024,7"},
        // UNPIVOT leaves out the NULLs
        {"SELECT ID, campo, valor FROM (SELECT ID, DEPTO, JEFE FROM E WHERE ID < 3) s "
         "UNPIVOT (valor FOR campo IN (DEPTO, JEFE)) u ORDER BY ID, campo",
         "1,DEPTO,10|2,DEPTO,10|2,JEFE,1"},
        {"SELECT COUNT(*) FROM (SELECT ID, DEPTO, JEFE FROM E) s UNPIVOT (v FOR c IN (DEPTO, JEFE)) AS u", "8"},
    });
    enginecase::Db db(kFixture);
    const ado::ResultSet rs = db.q("SELECT * FROM (SELECT ANIO, TRIM, IMPORTE FROM V) s PIVOT (SUM(IMPORTE) FOR TRIM IN ([1], [2])) p");
    ASSERT_EQ(rs.columns.size(), 3u);
    EXPECT_EQ(rs.columns[0].name, "ANIO");
    EXPECT_EQ(rs.columns[1].name, "1");
    EXPECT_EQ(rs.columns[2].name, "2");
}

} // namespace
