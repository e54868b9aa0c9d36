// The embedded engine on a small fixture database: types from declared
// types, SQL Server's error numbers, transactions, counts on views served by
// INSTEAD OF triggers, other databases of the folder, and the corpus of the
// program's own statements.
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Codes are right-aligned with leading spaces, so '   1' and '  10' sort in numeric order as text,
// and the tests must quote them with the same padding. The three articles get ID 1, 2 and 3 in
// insertion order, and later tests address them by those numbers. They are inserted straight into
// the table, not through the view, so AUDITORIA starts empty. The update trigger copies just five
// columns: a COSTO or FHALTA set through V_MA_ARTICULOS would not reach the table. The delete
// trigger writes no audit row, unlike the other two.
const char *const kFixture = R"SQL(
CREATE TABLE TA_RUBROS (IDRUBRO char(4) COLLATE SQLSRV PRIMARY KEY, DESCRIPCION varchar(40) COLLATE SQLSRV);
CREATE UNIQUE INDEX IX_RUBROS_DESC ON TA_RUBROS (DESCRIPCION);
CREATE TABLE MA_ARTICULOS (
  ID INTEGER PRIMARY KEY,
  IDARTICULO char(25) COLLATE SQLSRV NOT NULL UNIQUE CONSTRAINT CK_LEN_IDARTICULO CHECK (length(IDARTICULO) <= 25),
  DESCRIPCION varchar(40) COLLATE SQLSRV CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 40),
  IDRUBRO char(4) COLLATE SQLSRV REFERENCES TA_RUBROS (IDRUBRO),
  COSTO money, PRECIO1 money, SUSPENDIDO bit NOT NULL DEFAULT 0, FHALTA datetime, TASAIVA numeric(5,2),
  TALLEDEFAULT char(1) COLLATE SQLSRV CONSTRAINT CK_TALLE CHECK (TALLEDEFAULT IN ('C','B','R','X','N')),
  FOTO image, CANTIDAD smallint, ORDEN tinyint, STOCK bigint, PESO float);
CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM MA_ARTICULOS;
CREATE TRIGGER V_MA_ARTICULOS_I INSTEAD OF INSERT ON V_MA_ARTICULOS BEGIN
  INSERT INTO MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO, COSTO, PRECIO1, FHALTA, TALLEDEFAULT)
  VALUES (NEW.IDARTICULO, NEW.DESCRIPCION, NEW.IDRUBRO, NEW.COSTO, NEW.PRECIO1, NEW.FHALTA, NEW.TALLEDEFAULT);
  INSERT INTO AUDITORIA (TEXTO) VALUES ('alta ' || NEW.IDARTICULO);
END;
CREATE TRIGGER V_MA_ARTICULOS_U INSTEAD OF UPDATE ON V_MA_ARTICULOS BEGIN
  UPDATE MA_ARTICULOS SET DESCRIPCION = NEW.DESCRIPCION, IDRUBRO = NEW.IDRUBRO, PRECIO1 = NEW.PRECIO1,
    SUSPENDIDO = NEW.SUSPENDIDO, TALLEDEFAULT = NEW.TALLEDEFAULT WHERE ID = OLD.ID;
  INSERT INTO AUDITORIA (TEXTO) VALUES ('cambio ' || OLD.IDARTICULO);
END;
CREATE TRIGGER V_MA_ARTICULOS_D INSTEAD OF DELETE ON V_MA_ARTICULOS BEGIN
  DELETE FROM MA_ARTICULOS WHERE ID = OLD.ID;
END;
CREATE TABLE AUDITORIA (ID INTEGER PRIMARY KEY, TEXTO varchar(100) COLLATE SQLSRV);
CREATE TABLE TA_CONFIGURACION (GRUPO varchar(20) COLLATE SQLSRV NOT NULL, CLAVE varchar(40) COLLATE SQLSRV NOT NULL,
  VALOR varchar(255) COLLATE SQLSRV, VALORAUX varchar(255) COLLATE SQLSRV, PRIMARY KEY (GRUPO, CLAVE));
INSERT INTO TA_RUBROS VALUES ('   1', 'Bebidas'), ('   2', 'Almacén'), ('  10', 'Limpieza');
INSERT INTO TA_CONFIGURACION VALUES ('GENERAL', 'LISTADEF', '   1', NULL), ('GENERAL', 'NOM_PCLASE1', 'Público', NULL);
INSERT INTO MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO, COSTO, PRECIO1, FHALTA, TASAIVA, TALLEDEFAULT, CANTIDAD, ORDEN, STOCK, PESO)
VALUES ('                      101', 'Agua mineral 500', '   1', 0.35, 0.80, '2023-12-31 10:30:00', 21, 'B', 1, 2, 3, 0.5),
       ('                      102', 'Camión de juguete', '   2', 5, 12.5, '2024-01-15 00:00:00', 10.5, 'N', NULL, NULL, NULL, NULL),
       ('                      103', 'ACEITE DE OLIVA', '   2', 3.1, 6.25, NULL, 21, 'C', NULL, NULL, NULL, NULL);
)SQL";

// Writes a database file with plain SQLite calls, so the data does not depend on the engine under
// test. It returns void because gtest's ASSERT macros need that, and a failed ASSERT here leaves
// only this function, not the caller.
void makeDb(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Must come before the script runs: SQLSRV is not a collation SQLite has built in, and
    // creating an index or key on a column that uses an unregistered collation fails.
    ado::RegisterSqliteFunctions(db);
    char *err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

// gtest builds a new fixture object for each test, so every test starts from a freshly written
// TIENDA.db in its own folder and may change rows without affecting the others.
class SqliteEngineTest : public ::testing::Test {
protected:
    // The database name is given in lower case while the file is TIENDA.db and statements say
    // TIENDA.dbo, so the engine has to match its own name without regard to case. dataDir is the
    // folder where the other databases are looked up by name.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDb(dir.filePath("TIENDA.db"), kFixture);
        ado::OpenParams p;
        p.database = "tienda";
        p.filePath = dir.filePath("TIENDA.db");
        p.dataDir = dir.path();
        engine.open(p);
    }

    // Runs the statement and hands back its rows. The count goes to the caller's variable when one
    // is given, else to a local one that is dropped, so execute receives a valid pointer either
    // way.
    ado::ResultSet q(const QString &sql, long *affected = nullptr)
    {
        long n = 0;
        return engine.execute(sql, affected ? affected : &n);
    }
    // Drops the rows and returns the affected count. The tests below rely on three kinds of
    // result: a positive count, 0 for a write that matched no row, and -1 when no write ran at
    // all.
    long exec(const QString &sql)
    {
        long n = 0;
        engine.execute(sql, &n);
        return n;
    }
    // First column of the first row. An empty result and a NULL both come back as an invalid
    // QVariant, and toLongLong() turns that into 0, so an expected 0 is only conclusive for
    // statements such as COUNT(*) that return a row in any case.
    QVariant scalar(const QString &sql)
    {
        auto rs = q(sql);
        return rs.rows.empty() ? QVariant() : rs.rows[0][0];
    }
    // Native error of a statement that must fail.
    ado::EngineError failure(const QString &sql)
    {
        // Only EngineFailure is caught; another exception goes on to gtest and fails the test
        // there. The first error of the list is the one compared.
        try {
            q(sql);
        } catch (const ado::EngineFailure &f) {
            return f.errors().front();
        }
        // ADD_FAILURE and not FAIL, because FAIL returns without a value and this function must
        // return one. The test goes on with a default error, so the comparisons after it will
        // probably fail as well.
        ADD_FAILURE() << "no failure: " << sql.toStdString();
        return {};
    }

    // Declared before the engine on purpose: members are destroyed in reverse order, so the engine
    // goes first and the folder is removed afterwards, when its files are no longer needed.
    QTemporaryDir dir;
    ado::SqliteEngine engine;
};

TEST_F(SqliteEngineTest, FieldsTakeAdoTypesAndValuesFromDeclaredTypes)
{
    // With no rows there are no values to look at, so types, sizes and precision can come only
    // from the declarations, and they have to be found through the view.
    auto rs = q("SELECT * FROM V_MA_ARTICULOS WHERE 1 = 0");
    ASSERT_TRUE(rs.returnsRows);
    ASSERT_EQ(rs.columns.size(), 15u);  // the field list exists on an empty result
    // In the order of the table's columns, since the loop compares by position. Precision and
    // scale are 0 for text, while numeric(5,2) must give 5 and 2, and money gives 19 and 4
    // although nothing in its declaration says so.
    const struct {
        const char *name;
        int type;
        long size;
        int precision, scale;
    } expected[] = {
        {"ID", ado::adInteger, 4, 10, 0},       {"IDARTICULO", ado::adChar, 25, 0, 0},
        {"DESCRIPCION", ado::adVarChar, 40, 0, 0}, {"IDRUBRO", ado::adChar, 4, 0, 0},
        {"COSTO", ado::adCurrency, 8, 19, 4},   {"PRECIO1", ado::adCurrency, 8, 19, 4},
        {"SUSPENDIDO", ado::adBoolean, 2, 0, 0}, {"FHALTA", ado::adDBTimeStamp, 16, 23, 3},
        {"TASAIVA", ado::adNumeric, 19, 5, 2},  {"TALLEDEFAULT", ado::adChar, 1, 0, 0},
        {"FOTO", ado::adLongVarBinary, 2147483647, 0, 0}, {"CANTIDAD", ado::adSmallInt, 2, 5, 0},
        {"ORDEN", ado::adUnsignedTinyInt, 1, 3, 0}, {"STOCK", ado::adBigInt, 8, 19, 0},
        {"PESO", ado::adDouble, 8, 15, 0},
    };
    for (size_t k = 0; k < std::size(expected); ++k) {
        const auto &c = rs.columns[k];
        EXPECT_EQ(c.name, expected[k].name);
        EXPECT_EQ(c.type, expected[k].type) << expected[k].name;
        EXPECT_EQ(c.definedSize, expected[k].size) << expected[k].name;
        EXPECT_EQ(c.precision, expected[k].precision) << expected[k].name;
        EXPECT_EQ(c.numericScale, expected[k].scale) << expected[k].name;
    }
    // The query names the view, yet the field must report the table behind it, with its key and
    // identity flags.
    EXPECT_EQ(rs.columns[0].baseTable, "MA_ARTICULOS");
    EXPECT_TRUE(rs.columns[0].isKey);
    EXPECT_TRUE(rs.columns[0].isAutoIncrement);
    EXPECT_FALSE(rs.columns[1].nullable);

    // Now the cell values. Integer columns arrive as LongLong whatever their declared width, so
    // CANTIDAD is adSmallInt as a field but a 64-bit value in the row. SUSPENDIDO was never
    // inserted, so its Bool comes from the column default 0.
    rs = q("SELECT IDARTICULO, COSTO, SUSPENDIDO, FHALTA, TASAIVA, CANTIDAD FROM MA_ARTICULOS ORDER BY ID");
    ASSERT_EQ(rs.rows.size(), 3u);
    EXPECT_EQ(rs.rows[0][0].toString(), "                      101");
    EXPECT_EQ(rs.rows[0][1].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rs.rows[0][1].toDouble(), 0.35);
    EXPECT_EQ(rs.rows[0][2].typeId(), QMetaType::Bool);
    EXPECT_EQ(rs.rows[0][3].toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(10, 30)));
    EXPECT_EQ(rs.rows[0][5].typeId(), QMetaType::LongLong);
    EXPECT_FALSE(rs.rows[2][3].isValid());  // Null
    EXPECT_FALSE(rs.rows[1][5].isValid());

    // Expression columns from their values; a date-valued one reads as a date.
    rs = q("select  getDate() as fecha, COUNT(*) AS N, CONVERT(NVARCHAR, FHALTA, 103) AS F FROM MA_ARTICULOS WHERE ID = 1");
    // getDate() and COUNT(*) have no declared column behind them, so the type has to be derived
    // some other way. CONVERT to NVARCHAR must give the wide text type, not the adVarChar of a
    // varchar column, and style 103 writes day/month/year.
    EXPECT_EQ(rs.columns[0].type, ado::adDBTimeStamp);
    EXPECT_EQ(rs.rows[0][0].typeId(), QMetaType::QDateTime);
    EXPECT_EQ(rs.columns[1].type, ado::adInteger);
    EXPECT_EQ(rs.columns[2].type, ado::adVarWChar);
    EXPECT_EQ(rs.rows[0][2].toString(), "31/12/2023");
}

TEST_F(SqliteEngineTest, FailuresCarrySqlServerNumbers)
{
    // Key, unique index, reference, CHECK and NOT NULL failures share one number, so only the
    // native error tells them apart. 'BEBIDAS' hits the unique index because SQLSRV ignores case.
    // A rubro that does not exist gives 547 only if foreign keys are enforced, which SQLite leaves
    // off by default. REPLICATE('x', 41) breaks a CHECK as TALLEDEFAULT = 'Z' does, but must be
    // reported as truncation, 8152. 31/02/2024 has the shape of a date but no such day, hence 242;
    // 'mañana' is no date at all, hence 241.
    const struct {
        const char *sql;
        long native, number;
    } cases[] = {
        {"INSERT INTO TA_RUBROS VALUES ('   1', 'Otra')", 2627, -2147217873},
        {"INSERT INTO TA_RUBROS VALUES ('   9', 'BEBIDAS')", 2601, -2147217873},
        {"INSERT INTO MA_ARTICULOS (IDARTICULO, IDRUBRO) VALUES ('X', ' 999')", 547, -2147217873},
        {"UPDATE MA_ARTICULOS SET TALLEDEFAULT = 'Z'", 547, -2147217873},
        {"INSERT INTO MA_ARTICULOS (DESCRIPCION) VALUES ('sin codigo')", 515, -2147217873},
        {"UPDATE MA_ARTICULOS SET DESCRIPCION = REPLICATE('x', 41)", 8152, -2147217833},
        {"SELECT NOCOLUMN FROM MA_ARTICULOS", 207, -2147217900},
        {"SELECT * FROM NO_TABLE with(nolock)", 208, -2147217865},
        {"SELECT * FROM WHERE", 102, -2147217900},
        {"CREATE VIEW dbo.V_MA_ARTICULOS AS SELECT 1 AS X", 2714, -2147217900},
        {"SELECT CONVERT(datetime, '31/02/2024', 103)", 242, -2147217913},
        {"SELECT CONVERT(datetime, 'mañana', 103)", 241, -2147217913},
        {"SELECT CONVERT(int, 'abc')", 245, -2147217913},
        {"COMMIT TRANSACTION", 3902, -2147217900},
    };
    // All cases share one engine, so a failure must leave the connection usable and no transaction
    // open: the closing COMMIT TRANSACTION gives 3902 only while the level is 0.
    for (const auto &c : cases) {
        const auto e = failure(c.sql);
        EXPECT_EQ(e.nativeError, c.native) << c.sql << " -> " << e.description.toStdString();
        EXPECT_EQ(e.number, c.number) << c.sql;
    }
    EXPECT_EQ(failure("SELECT NOCOLUMN FROM MA_ARTICULOS").description, "Invalid column name 'NOCOLUMN'.");
    EXPECT_EQ(failure("SELECT * FROM NO_TABLE").description, "Invalid object name 'NO_TABLE'.");
}

TEST_F(SqliteEngineTest, ScriptFailingHalfWayInsideTransactionLeavesNothingAfterRollback)
{
    // The save runner's shape: BEGIN TRANSACTION, statements split by CR.
    const QString script = "BEGIN TRANSACTION \r\r\rUPDATE V_MA_ARTICULOS SET PRECIO1 = 99 WHERE IDARTICULO = "
                           "'                      101'\rINSERT INTO TA_RUBROS VALUES ('   1', 'Duplicado')\r"
                           "UPDATE MA_ARTICULOS SET COSTO = 0\r";
    // The first UPDATE succeeds and its trigger writes an audit row; the INSERT then repeats key '
    // 1' and stops the script before COSTO is touched.
    const auto e = failure(script);
    EXPECT_EQ(e.nativeError, 2627);
    EXPECT_EQ(engine.transactionLevel(), 1);  // the failure leaves the transaction to the caller
    exec("ROLLBACK TRANSACTION");
    EXPECT_EQ(engine.transactionLevel(), 0);
    // Price 99 is back to 0.80 and the audit row is gone, so the trigger's write belonged to the
    // same transaction as the update that fired it.
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO1 FROM MA_ARTICULOS WHERE ID = 1").toDouble(), 0.80);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM AUDITORIA").toLongLong(), 0);

    // Nesting counts as @@TRANCOUNT: only the outer COMMIT writes.
    engine.beginTrans();
    // beginTrans() and BEGIN TRAN feed the same counter: the call made it 1 and the statement
    // makes it 2. The COMMIT below brings it to 1, and commitTrans() to 0.
    exec("BEGIN TRAN");
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toLongLong(), 2);
    exec("UPDATE MA_ARTICULOS SET COSTO = 1 WHERE ID = 1");
    exec("COMMIT");
    EXPECT_EQ(engine.transactionLevel(), 1);
    engine.commitTrans();
    EXPECT_EQ(engine.transactionLevel(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT COSTO FROM MA_ARTICULOS WHERE ID = 1").toDouble(), 1.0);
}

TEST_F(SqliteEngineTest, RecordsAffectedCountRowsAlsoOnViewsWithInsteadOfTriggers)
{
    // Articles 102 and 103 are the two with rubro '   2'.
    EXPECT_EQ(exec("UPDATE MA_ARTICULOS SET COSTO = 2 WHERE IDRUBRO = '   2'"), 2);
    // Each view row changes one article and writes one audit row: SQL Server counts 2, not 4.
    EXPECT_EQ(exec(" UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'C' WHERE IDRUBRO = '   2'"), 2);
    // A write that matches nothing counts 0, which callers can tell from the -1 of a query.
    EXPECT_EQ(exec("UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'C' WHERE 1 = 0"), 0);
    // The article gets ID 4, but its audit row gets ID 3, since the view update above left two
    // audit rows and the empty one none. The check on @@IDENTITY therefore can tell the two tables
    // apart.
    EXPECT_EQ(exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO) VALUES ('  200', 'Nuevo', '   1')"), 1);
    // @@IDENTITY is the last identity any statement made, the trigger's audit row included.
    EXPECT_EQ(scalar("SELECT @@IDENTITY").toLongLong(), scalar("SELECT MAX(ID) FROM AUDITORIA").toLongLong());
    // T-SQL allows DELETE without FROM, SQLite does not, so the statement has to be rewritten
    // before it runs.
    EXPECT_EQ(exec("DELETE V_MA_ARTICULOS WHERE IDARTICULO = '  200'"), 1);
    EXPECT_EQ(exec("SELECT * FROM MA_ARTICULOS"), -1);  // a query changes nothing
    // Several statements add up.
    EXPECT_EQ(exec("UPDATE TA_RUBROS SET DESCRIPCION = 'B' WHERE IDRUBRO = '   1'; UPDATE TA_RUBROS SET "
                   "DESCRIPCION = 'L' WHERE IDRUBRO = '  10'"),
              2);
}

TEST_F(SqliteEngineTest, OtherDatabasesOfTheFolderAreReachedByName)
{
    // Created when the engine is already open, so a database of the folder must be found when a
    // statement first names it. Its table has the same name as the fixture's but one row with
    // another price, which shows which file answered.
    makeDb(dir.filePath("TPV_CENTRO.db"),
           "CREATE TABLE MA_ARTICULOS (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV, PRECIO1 money);"
           "INSERT INTO MA_ARTICULOS (IDARTICULO, PRECIO1) VALUES ('  101', 1.5);");
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO1 FROM [TPV_CENTRO].[dbo].[MA_ARTICULOS] WHERE IDARTICULO = '  101'").toDouble(), 1.5);
    // The name in lower case and with the schema left out (two dots) must reach the same file.
    EXPECT_EQ(exec("UPDATE tpv_centro..MA_ARTICULOS SET PRECIO1 = 2"), 1);
    // The connection's own database name refers to its own file.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIENDA.dbo.MA_ARTICULOS").toLongLong(), 3);
    EXPECT_EQ(failure("SELECT * FROM NOWHERE..T").nativeError, 911);
    // Brackets let any characters into a name, so this one is valid syntax; it must end in the
    // same 911 as a name that has no database.
    EXPECT_EQ(failure("SELECT * FROM [../x]..T").nativeError, 911);  // no path outside the folder
}

TEST_F(SqliteEngineTest, SchemaRowsetsListTablesViewsAndColumns)
{
    // In the tables rowset, position 2 holds the table name and position 3 its type.
    auto t = engine.openSchema(ado::adSchemaTables, {});
    QStringList names;
    for (const auto &r : t.rows)
        names << r[2].toString() + ":" + r[3].toString();
    EXPECT_TRUE(names.contains("V_MA_ARTICULOS:VIEW"));
    EXPECT_TRUE(names.contains("MA_ARTICULOS:TABLE"));
    // Restrictions go by position: catalog, schema, table. An invalid QVariant leaves its position
    // open, and the table name matches without regard to case.
    EXPECT_EQ(engine.openSchema(ado::adSchemaTables, {QVariant(), QVariant(), "ta_rubros"}).rows.size(), 1u);

    auto c = engine.openSchema(ado::adSchemaColumns, {"TIENDA", QVariant(), "MA_ARTICULOS"});
    ASSERT_EQ(c.rows.size(), 15u);
    const auto &col = c.columns;
    // Looks up a rowset column by name so that the checks do not depend on its position. A missing
    // name gives size_t(-1), which is out of range as an index, so the names used below must
    // exist.
    auto idx = [&](const char *n) {
        for (size_t k = 0; k < col.size(); ++k)
            if (col[k].name == n)
                return k;
        return size_t(-1);
    };
    // Rows follow the declared column order, so row 1 is the second column, IDARTICULO.
    EXPECT_EQ(c.rows[1][idx("COLUMN_NAME")].toString(), "IDARTICULO");
    EXPECT_EQ(c.rows[1][idx("DATA_TYPE")].toInt(), ado::adChar);
    EXPECT_EQ(c.rows[1][idx("CHARACTER_MAXIMUM_LENGTH")].toInt(), 25);
    EXPECT_EQ(c.rows[1][idx("IS_NULLABLE")].toBool(), false);

    // ALTER TABLE ... ADD as the program writes it; the new text column compares as the others.
    exec("ALTER TABLE dbo.TA_RUBROS ADD CODIGOWEB varchar(10)  Null ");
    // The stored 'Abc' is then looked up as 'ABC  ': the added column must ignore case and
    // trailing spaces, which it would not do with SQLite's default collation.
    exec("UPDATE TA_RUBROS SET CODIGOWEB = 'Abc' WHERE IDRUBRO = '   1'");
    EXPECT_EQ(scalar("SELECT IDRUBRO FROM TA_RUBROS WHERE CODIGOWEB = 'ABC  '").toString(), "   1");
    // Eleven characters in a varchar(10). SQLite itself does not enforce declared lengths, so the
    // ALTER has to bring its own limit along.
    EXPECT_THROW(exec("UPDATE TA_RUBROS SET CODIGOWEB = 'Abcdefghijk' WHERE IDRUBRO = '   1'"), ado::EngineFailure);
    // The fixture's two columns plus CODIGOWEB.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'ta_rubros'").toLongLong(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'v_ma_articulos' AND xtype = 'V'").toLongLong(), 1);
}

// Statements as the program writes them, with their spacing and casing.
TEST_F(SqliteEngineTest, ProgramStatementsGiveSqlServerResults)
{
    // Only the first column is compared, so "SELECT *" on the view expects the ID. In the page
    // query, description order gives IDs 3, 1, 2; the inner TOP 1 excludes 3 and the outer TOP 1
    // then takes 1. For DATEDIFF, 15 January is one day before the 16th and counts, 31 December is
    // 16 days before, and the NULL date never matches. 'alma[cç]%' finds Almacén, rubro '   2',
    // and so articles 102 and 103. The Decimal(14,2) price reads "12.5", without a padding zero.
    const struct {
        const char *sql;
        const char *expected;  // first column of every row, joined by "|"
    } cases[] = {
        {"SELECT VALOR, valoraux FROM TA_CONFIGURACION  with(nolock)  WHERE GRUPO = 'general' AND CLAVE = 'listadef'", "   1"},
        {"Select TOP 1 * from TA_RUBROS  with(nolock) ", "   1"},
        {"SELECT * FROM V_MA_ARTICULOS  with(nolock)  WHERE IDARTICULO = '                      102'", "2"},
        {"SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO = '                      102   '", "                      102"},
        {"SELECT DESCRIPCION FROM MA_ARTICULOS WHERE DESCRIPCION = 'camión de JUGUETE'", "Camión de juguete"},
        {"SELECT top 1000 DESCRIPCION,IDARTICULO FROM V_MA_ARTICULOS with(nolock)  WHERE DESCRIPCION LIKE '%CAMIÓN%' AND SUSPENDIDO = 0",
         "Camión de juguete"},
        {"SELECT DESCRIPCION FROM MA_ARTICULOS ORDER BY DESCRIPCION", "ACEITE DE OLIVA|Agua mineral 500|Camión de juguete"},
        // the grid's page query: second page of size 1 in description order
        {"SELECT  [ID], [DESCRIPCION] FROM (SELECT TOP 1 *  FROM V_MA_ARTICULOS WHERE ID NOT IN (SELECT TOP 1 ID FROM "
         "V_MA_ARTICULOS   ORDER BY DESCRIPCION)    ORDER BY DESCRIPCION) AS Paginacion    ORDER BY DESCRIPCION",
         "1"},
        {"SELECT  CONVERT(NVARCHAR,[FHALTA],103) AS [FHALTA], CONVERT(Decimal(14,2),[PRECIO1]) AS [PRECIO1] FROM "
         "MA_ARTICULOS WHERE ID = 1",
         "31/12/2023"},
        {"SELECT CONVERT(Decimal(14,2),[PRECIO1]) FROM MA_ARTICULOS WHERE ID = 2", "12.5"},
        {"SELECT IDRUBRO + ' - ' + DESCRIPCION FROM TA_RUBROS WHERE IDRUBRO = '  10'", "  10 - Limpieza"},
        {"SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = ' ' AND "
         "CHARINDEX('e',IDARTIculo,1) = 0",
         "                      103"},
        {"SELECT     TOP 100 PERCENT IdRubro, (SELECT     TOP 1 a.idrubro FROM dbo.TA_RUBROS a   Where a.IdRubro < "
         "b.IdRubro And (Len(LTrim(RTrim(a.IdRubro))) <= Len(LTrim(RTrim(b.IdRubro)))) ORDER BY a.idrubro DESC) AS "
         "[relative] FROM dbo.TA_RUBROS b Where IdRubro<>'' ORDER BY IdRubro",
         "   1|   2|  10"},
        {"SELECT COUNT(*) FROM MA_ARTICULOS WHERE FHALTA >= CONVERT(datetime, '01/01/2024', 103)", "1"},
        {"SELECT COUNT(*) FROM MA_ARTICULOS WHERE FHALTA = '31/12/2023 10:30:00'", "1"},
        {"SELECT COUNT(*) FROM MA_ARTICULOS WHERE DATEDIFF(day, FHALTA, '2024-01-16') <= 1", "1"},
        {"SELECT ISNULL(CONVERT(NVARCHAR, FHALTA, 120), 'sin fecha') FROM MA_ARTICULOS ORDER BY ID",
         "2023-12-31 10:30:00|2024-01-15 00:00:00|sin fecha"},
        {"SELECT DESCRIPCION FROM MA_ARTICULOS WHERE IDRUBRO IN (SELECT IDRUBRO FROM TA_RUBROS WHERE DESCRIPCION LIKE 'alma[cç]%') ORDER BY ID",
         "Camión de juguete|ACEITE DE OLIVA"},
    };
    for (const auto &c : cases) {
        QStringList got;
        // Caught per case, so one failing statement does not hide the rest, and its message shows
        // up in the comparison as the result obtained.
        try {
            for (const auto &row : q(QString::fromUtf8(c.sql)).rows)
                got << row[0].toString();
        } catch (const ado::EngineFailure &f) {
            got << "ERR " + f.errors().front().description;
        }
        // No rows and a single NULL both join to an empty text, so a case that expected "" could
        // not tell them apart.
        EXPECT_EQ(got.join('|').toStdString(), std::string(c.expected)) << c.sql;
    }
}

TEST_F(SqliteEngineTest, ProgramWritesChangeWhatSqlServerWouldChange)
{
    // Reference rows created when missing, else renamed (quick entry).
    const QString upsert = "if not exists(select idrubro from TA_RUBROS where idrubro = '  20') \r\n insert into "
                           "TA_RUBROS (idrubro, descripcion) values ('  20','Frescos')";
    const QString rename = "if exists(select idrubro from TA_RUBROS where idrubro = '  20') \r\n update TA_RUBROS set "
                           "descripcion = 'Frescos y más' where idrubro = '  20' ";
    // When the IF condition is false no write runs, and the count is -1 and not 0.
    EXPECT_EQ(exec(rename), -1);  // nothing to rename yet
    EXPECT_EQ(exec(upsert), 1);
    EXPECT_EQ(exec(upsert), -1);  // the second time the row exists
    EXPECT_EQ(exec(rename), 1);
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TA_RUBROS WHERE IDRUBRO = '  20'").toString(), "Frescos y más");

    // Bulk actions of the main window and the article save script.
    EXPECT_EQ(exec(" UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'C' WHERE IDARTICULO = '                      101'"), 1);
    EXPECT_EQ(exec("update v_ma_articulos set suspendido = 1 where idarticulo = '                      103'"), 1);
    // The count is 1 article plus 1 explicit audit row; neither BEGIN TRANSACTION nor the
    // trigger's own audit row adds to it. The script leaves the transaction open, and the COMMIT
    // comes in a separate call.
    EXPECT_EQ(exec("BEGIN TRANSACTION \r\r\rUPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Agua 1 L',PRECIO1 = 1.25 WHERE "
                   "IDARTICULO = '                      101'\rINSERT INTO AUDITORIA (TEXTO) VALUES (N'precio ' + "
                   "CONVERT(NVARCHAR, 1.25))\r"),
              2);
    exec("COMMIT TRANSACTION");
    // TALLEDEFAULT is still the 'C' set earlier, though the save script did not mention it: in an
    // UPDATE on a view, NEW holds the old value of each column that is not assigned, and the
    // trigger writes that back.
    auto rs = q("SELECT DESCRIPCION, PRECIO1, TALLEDEFAULT FROM MA_ARTICULOS WHERE ID = 1");
    EXPECT_EQ(rs.rows[0][0].toString(), "Agua 1 L");
    EXPECT_DOUBLE_EQ(rs.rows[0][1].toDouble(), 1.25);
    EXPECT_EQ(rs.rows[0][2].toString(), "C");
    // The trigger's texts start with 'cambio ', so the pattern finds only the row the script
    // inserted.
    EXPECT_EQ(scalar("SELECT TEXTO FROM AUDITORIA WHERE TEXTO LIKE 'precio%'").toString(), "precio 1.25");
    // A date literal in the regional form is stored as a date.
    exec("UPDATE MA_ARTICULOS SET FHALTA = '05/02/2024 08:15:00' WHERE ID = 3");
    // Day first: '05/02/2024' is 5 February, not 2 May.
    EXPECT_EQ(scalar("SELECT FHALTA FROM MA_ARTICULOS WHERE ID = 3").toDateTime(), QDateTime(QDate(2024, 2, 5), QTime(8, 15)));
    // A quote inside a literal never reaches the rewriter's rules.
    exec("INSERT INTO AUDITORIA (TEXTO) VALUES ('O''Brien with(nolock) TOP 5 + dbo.x')");
    // The doubled quote is stored as one, and the words that would be rewritten in a statement
    // come back unchanged.
    EXPECT_EQ(scalar("SELECT TEXTO FROM AUDITORIA WHERE TEXTO LIKE 'O''%'").toString(), "O'Brien with(nolock) TOP 5 + dbo.x");
}

// A broken or missing database file: the failure names the file and says
// what is wrong with it; the file is left exactly as it was and nothing is
// written beside it.
TEST(SqliteEngineFiles, BrokenOrMissingFilesAreNamedAndLeftAlone)
{
    // A plain TEST without the fixture class, because here each case needs its own engine, opened
    // on a bad file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sano = dir.filePath("SANO.db");
    makeDb(sano, kFixture);
    QFile f(sano);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes of a healthy file are damaged in memory only. Offsets 0 to 99 are SQLite's file
    // header and stay, so the file is still recognised as a database; offsets 100 to 4095 are
    // overwritten, for example offset 100 (0x64) becomes 0xA5 ^ 0x64 = 0xC1.
    QByteArray danado = f.readAll();
    f.close();
    // The header stays, the schema's page does not.
    for (qsizetype i = 100; i < 4096 && i < danado.size(); ++i)
        danado[i] = char(0xA5 ^ (i & 0xFF));
    QByteArray basura(3000, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(27);
    for (char &c : basura)
        c = char(rng.bounded(256));

    // dice is a fragment that the message must contain, not the whole text.
    const struct {
        const char *nombre;
        QByteArray contenido; // empty: no file at all
        long nativo;
        const char *dice;
    } casos[] = {
        {"BASURA", basura, 5172, "no es una base de datos"},
        {"DANADO", danado, 824, "está dañado"},
        {"FALTA", QByteArray(), 4060, "falta su archivo"},
    };
    for (const auto &c : casos) {
        const QString ruta = dir.filePath(QString::fromLatin1(c.nombre) + ".db");
        // FALTA has no content, so no file is written for it. For the others the inner scope
        // closes w, which flushes the bytes to disk before the engine opens the path.
        if (!c.contenido.isEmpty()) {
            QFile w(ruta);
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
            w.write(c.contenido);
        }
        // Taken after the bad file is written and before the engine sees it, so any file that
        // appears later, such as a journal or a newly created FALTA.db, shows as a difference.
        const QStringList antes = QDir(dir.path()).entryList(QDir::Files);
        ado::OpenParams p;
        p.database = QString::fromLatin1(c.nombre);
        p.filePath = ruta;
        p.dataDir = dir.path();
        ado::SqliteEngine engine;
        ado::EngineError e;
        try {
            // The query belongs to the check: SQLite reads a file's content only when it is first
            // needed, so the failure may come from open or from the first statement, and either is
            // accepted.
            engine.open(p);
            long n = 0;
            engine.execute("SELECT COUNT(*) FROM TA_RUBROS", &n);
            ADD_FAILURE() << c.nombre << " opened";
        } catch (const ado::EngineFailure &falla) {
            e = falla.errors().front();
        }
        // Closed before the folder and the file are compared, so that whatever closing might write
        // or remove is covered too. It must also work after a failed open.
        engine.close();
        EXPECT_EQ(e.nativeError, c.nativo) << c.nombre << ": " << e.description.toStdString();
        // The same number for the three cases; nativeError is what separates them.
        EXPECT_EQ(e.number, -2147467259) << c.nombre;
        EXPECT_NE(e.sqlState, "08S01") << c.nombre << ": not a network failure";
        EXPECT_EQ(e.source, QStringLiteral("Motor de base de datos SQLite")) << c.nombre << ": the engine's, not a provider's";
        EXPECT_TRUE(e.description.contains(QFileInfo(ruta).absoluteFilePath())) << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QString::fromUtf8(c.dice))) << e.description.toStdString();
        // For FALTA this also proves that the missing database was not created, which SQLite's
        // default way of opening a file would do.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), antes) << c.nombre;
        if (!c.contenido.isEmpty()) {
            QFile r(ruta);
            ASSERT_TRUE(r.open(QIODevice::ReadOnly));
            // Compared byte for byte with what was written, so even a repair of the damaged file
            // would fail here.
            EXPECT_EQ(r.readAll(), c.contenido) << c.nombre << " was changed";
        }
    }
}

} // namespace
