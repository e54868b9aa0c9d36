// The ODBC engine for real, through unixODBC and the SQLite ODBC driver,
// reached the way the program reaches a server: a SQL Server connection
// string with the installation set to ODBC.
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/odbc/OdbcTypes.h"
#include "platform/vb/ErrorVB.h"
#include "tests/support/OdbcSqlite.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlext.h>

using namespace ado;

namespace {

// Drives Connection and Recordset against a real ODBC driver, over a file database made afresh for
// each test. SetUp opens cn and creates ARTICULOS with one row; the tests then query it, make it
// fail, run transactions, list its schema and write a row back, and TearDown closes cn and resets
// the engine settings. The last test needs no driver, since it calls the type and state mappings
// directly.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test's body but TearDown still runs, so TearDown has to cope
        // with a connection that was never opened.
        if (!testenv::UsaOdbcSqlite())
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        testenv::AbreOdbcSqlite(cn, home.file(QStringLiteral("odbc.db")));
        cn.Execute(QStringLiteral("CREATE TABLE ARTICULOS (ID integer PRIMARY KEY, IdArticulo char(25) NOT NULL, "
                                  "Descripcion varchar(60), Precio money, Activo bit, Alta datetime, Foto image);"
                                  "INSERT INTO ARTICULOS VALUES (1, '                      123', 'Café', 12.5, 1, "
                                  "'2023-05-01 10:30:00', NULL)"));
    }
    void TearDown() override
    {
        if (cn.State() == adStateOpen)
            cn.Close();
        // The settings are shared beyond this fixture, so the defaults go back for whatever test
        // runs next.
        SetEngineSettings(EngineSettings());
    }
    testenv::TempHome home;
    Connection cn;
};

TEST_F(OdbcTest, QueriesGiveTypesSizesAndValues)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ARTICULOS"), cn);
    ASSERT_EQ(rs.RecordCount(), 1);
    // The expected size is the declared length for character columns, such as 25 for char(25), and
    // a byte size for fixed types, such as 8 for money. The image column gives the largest signed
    // 32-bit number.
    struct Case {
        const char *name;
        int type;
        long size;
    } cases[] = {
        {"ID", adInteger, 4},          {"IdArticulo", adChar, 25},   {"Descripcion", adVarChar, 60},
        {"Precio", adCurrency, 8},     {"Activo", adBoolean, 2},     {"Alta", adDBTimeStamp, 16},
        {"Foto", adLongVarBinary, 2147483647},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rs.Fields(QString::fromLatin1(c.name)).Type(), c.type) << c.name;
        EXPECT_EQ(rs.Fields(QString::fromLatin1(c.name)).DefinedSize(), c.size) << c.name;
    }
    EXPECT_EQ(rs.Fields("IdArticulo").Value().toString(), QStringLiteral("                      123"));
    EXPECT_EQ(rs.Fields("Descripcion").Value().toString(), QStringLiteral("Café"));
    EXPECT_DOUBLE_EQ(rs.Fields("Precio").Value().toDouble(), 12.5);
    EXPECT_EQ(rs.Fields("Activo").Value(), QVariant(true));
    EXPECT_EQ(rs.Fields("Alta").Value().toDateTime(), QDateTime(QDate(2023, 5, 1), QTime(10, 30)));
    EXPECT_TRUE(rs.Fields("Foto").IsNull());

    Recordset empty = cn.Execute(QStringLiteral("SELECT IdArticulo FROM ARTICULOS WHERE ID = 0"));
    EXPECT_TRUE(empty.Eof());
    // The size comes from the column's description and not from a value, so it is there even with
    // no rows.
    EXPECT_EQ(empty.Fields(0).DefinedSize(), 25);
}

TEST_F(OdbcTest, FailureCarriesTheDriversStateAndNativeNumber)
{
    try {
        cn.Execute(QStringLiteral("SELECT Nada FROM NoHay"));
        FAIL() << "no error raised";
    } catch (const vb::ErrorVB &e) {
        EXPECT_NE(e.Description().indexOf(QLatin1String("NoHay")), -1) << e.Description().toStdString();
    }
    // The failure is reported twice: as the exception caught above and as entries in the
    // connection's Errors, which outlive the exception.
    ASSERT_GE(cn.Errors().Count(), 1);
    const Error &first = cn.Errors()(0);
    EXPECT_EQ(first.SQLState().size(), 5);
    EXPECT_NE(first.NativeError(), 0);  // SQLite's own code, as the driver reports it
    EXPECT_EQ(first.Source(), QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    long affected = 0;
    // The connection still works after a failure, and a statement that succeeds leaves Errors
    // empty, so old entries cannot be taken for new ones.
    cn.Execute(QStringLiteral("UPDATE ARTICULOS SET Precio = 13"), &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(cn.Errors().Count(), 0);
}

TEST_F(OdbcTest, TransactionsCommitAndRollBack)
{
    // Row 2 is rolled back and row 3 committed, so 1 and 3 remain. Beginning again straight after
    // the rollback shows that the first transaction was really closed.
    cn.BeginTrans();
    cn.Execute(QStringLiteral("INSERT INTO ARTICULOS (ID, IdArticulo) VALUES (2, 'b')"));
    cn.RollbackTrans();
    cn.BeginTrans();
    EXPECT_EQ(cn.Errors().Count(), 0);
    cn.Execute(QStringLiteral("INSERT INTO ARTICULOS (ID, IdArticulo) VALUES (3, 'c')"));
    cn.CommitTrans();
    Recordset rs = cn.Execute(QStringLiteral("SELECT ID FROM ARTICULOS ORDER BY ID"));
    QList<qlonglong> ids;
    for (; !rs.Eof(); rs.MoveNext())
        ids << rs.Fields(0).Value().toLongLong();
    EXPECT_EQ(ids, (QList<qlonglong>{1, 3}));
}

TEST_F(OdbcTest, SchemaRowsetsAndWritingBackByTheKey)
{
    Recordset tables = cn.OpenSchema(adSchemaTables);
    bool found = false;
    for (; !tables.Eof(); tables.MoveNext())
        found = found || tables.Fields("TABLE_NAME").Value().toString() == QLatin1String("ARTICULOS");
    EXPECT_TRUE(found);
    // The restrictions go by position: the table name is third, and the empty values before it
    // leave catalog and schema open. The seven rows are the seven columns of ARTICULOS.
    Recordset cols = cn.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), QStringLiteral("ARTICULOS")});
    ASSERT_EQ(cols.RecordCount(), 7);
    // Opening leaves the cursor on the first row, so moving by one reaches the second column,
    // IdArticulo.
    cols.Move(1);
    EXPECT_EQ(cols.Fields("COLUMN_NAME").Value().toString(), QStringLiteral("IdArticulo"));
    EXPECT_EQ(cols.Fields("CHARACTER_MAXIMUM_LENGTH").Value().toLongLong(), 25);

    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ARTICULOS WHERE ID = 1"), cn, adOpenDynamic, adLockOptimistic);
    // The quote would end an SQL text literal early if it were written out as it is, so this value
    // checks the escaping on the way to the database.
    rs.Fields("Descripcion").SetValue(QStringLiteral("It's"));
    rs.Fields("Alta").SetValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    rs.Update();
    rs.Close();
    // Opened again so that the values come from the database and not from the recordset that was
    // edited.
    rs.Open(QStringLiteral("SELECT Descripcion, Alta FROM ARTICULOS WHERE ID = 1"), cn);
    EXPECT_EQ(rs.Fields(0).Value().toString(), QStringLiteral("It's"));
    EXPECT_EQ(rs.Fields(1).Value().toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
}

TEST(OdbcTypes, ServerTypeNamesGiveTheProvidersCodes)
{
    struct Case {
        const char *typeName;
        int sqlType;
        long length;
        int type;
        long size;
        // These are the expected results; 255 stands where the type has no precision or no scale,
        // as with nvarchar, or tinyint's scale.
        int precision, scale;
    } cases[] = {
        {"money", SQL_DECIMAL, 19, adCurrency, 8, 19, 4},
        {"smallmoney", SQL_DECIMAL, 10, adCurrency, 8, 10, 4},
        {"decimal", SQL_DECIMAL, 18, adNumeric, 19, 18, 4},
        {"nvarchar", SQL_WVARCHAR, 50, adVarWChar, 50, 255, 255},
        {"ntext", SQL_WLONGVARCHAR, 0, adLongVarWChar, 1073741823, 255, 255},
        {"tinyint", SQL_TINYINT, 3, adUnsignedTinyInt, 1, 3, 255},
        {"int identity", SQL_INTEGER, 10, adInteger, 4, 10, 255},
        {"", SQL_TYPE_TIMESTAMP, 23, adDBTimeStamp, 16, 23, 3},
    };
    for (const Case &c : cases) {
        odbc::SqlColumn sc;
        sc.typeName = QString::fromLatin1(c.typeName);
        sc.sqlType = c.sqlType;
        sc.length = c.length;
        sc.precision = c.precision;
        // Only the decimal row is given a scale of 4. The money rows get 0 and must still give 4,
        // and the timestamp gets 0 and must give 3, so those scales cannot come from the driver's
        // figure.
        sc.scale = c.type == adNumeric ? 4 : 0;
        const ColumnInfo info = odbc::ColumnFor(sc);
        EXPECT_EQ(info.type, c.type) << c.typeName;
        EXPECT_EQ(info.definedSize, c.size) << c.typeName;
        EXPECT_EQ(info.precision, c.precision) << c.typeName;
        EXPECT_EQ(info.numericScale, c.scale) << c.typeName;
    }
    // SQLSTATE 23000 is a broken constraint, 42000 a syntax or access error and 08S01 a lost link;
    // each must give its own ADO number.
    EXPECT_EQ(odbc::AdoNumberForState(QStringLiteral("23000")), -2147217873);
    EXPECT_EQ(odbc::AdoNumberForState(QStringLiteral("42000")), adoerr::ErrorsInCommand);
    EXPECT_EQ(odbc::AdoNumberForState(QStringLiteral("08S01")), adoerr::E_Fail);
}

} // namespace
