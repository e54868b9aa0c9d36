// The object model on the embedded engine: types and sizes from declared
// column types, and writing rows back through a view served by triggers.
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ado;

namespace {

// The view has no storage of its own, so every write has to pass through its INSTEAD OF triggers.
// The insert trigger leaves ID out, and SQLite then assigns it as the integer primary key. The
// update trigger finds its row by the old IdArticulo, which is UNIQUE, so one updated view row
// touches one table row. Row 2 holds NULLs on purpose, for the tests that read and then fill them.
const char *kFixture = R"(
CREATE TABLE MA_ARTICULOS (ID INTEGER PRIMARY KEY, IdArticulo char(25) COLLATE NOCASE NOT NULL UNIQUE,
  Descripcion varchar(60), Precio money, Suspendido bit, Alta datetime);
CREATE VIEW V_MA_ARTICULOS AS SELECT ID, IdArticulo, Descripcion, Precio, Suspendido, Alta FROM MA_ARTICULOS;
CREATE TRIGGER V_MA_ARTICULOS_I INSTEAD OF INSERT ON V_MA_ARTICULOS BEGIN
  INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, Precio, Suspendido, Alta)
  VALUES (NEW.IdArticulo, NEW.Descripcion, NEW.Precio, NEW.Suspendido, NEW.Alta); END;
CREATE TRIGGER V_MA_ARTICULOS_U INSTEAD OF UPDATE ON V_MA_ARTICULOS BEGIN
  UPDATE MA_ARTICULOS SET IdArticulo = NEW.IdArticulo, Descripcion = NEW.Descripcion, Precio = NEW.Precio,
  Suspendido = NEW.Suspendido, Alta = NEW.Alta WHERE IdArticulo = OLD.IdArticulo; END;
INSERT INTO MA_ARTICULOS VALUES (1, '                      123', 'Yerba', 10.25, 0, '2023-05-01 10:30:00');
INSERT INTO MA_ARTICULOS VALUES (2, '                      124', NULL, NULL, 1, NULL);
)";

class EmbeddedRecordset : public ::testing::Test {
protected:
    // The order matters: the file is built through a plain SQLite handle, then the engine is told
    // its directory, and only then does the connection open. The connection string asks for
    // Gestion and the file on disk is GESTION.db.
    void SetUp() override
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(home.file(QStringLiteral("GESTION.db")).toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        // The result is kept in rc so that the handle is closed before the assertion can leave the
        // function. SQLite allocates the error text apart from the handle, so it can still be
        // printed after the close.
        const int rc = sqlite3_exec(db, kFixture, nullptr, nullptr, &err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
        EngineSettings s;
        s.sqliteDataDir = home.path();
        SetEngineSettings(s);
        cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =Gestion;UId=u;Pwd=p;"));
    }
    // The settings are set by a free function and outlive the fixture object. Putting the defaults
    // back keeps a later test from looking in this test's directory.
    void TearDown() override { SetEngineSettings(EngineSettings()); }
    // Reads the first column of the first row through the same connection. Without a row it gives
    // an invalid QVariant, which converts to 0 or an empty string, so a missing row shows as a
    // failed comparison.
    QVariant scalar(const QString &sql)
    {
        Recordset rs = cn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0).Value();
    }
    // Declared before the connection because members are destroyed in reverse order: the
    // connection goes first, then the directory that holds its file.
    testenv::TempHome home;
    Connection cn;
};

TEST_F(EmbeddedRecordset, DeclaredTypesGiveCodesSizesAndValues)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE Precio IS NULL OR Precio > 0 ORDER BY ID"), cn);
    ASSERT_EQ(rs.RecordCount(), 2);
    // The two text columns report their declared length, 25 and 60, while the others report a
    // fixed size for their type. All are read through the view, which declares no types, so the
    // codes have to come from the base table.
    struct Case {
        const char *name;
        int type;
        long size;
    } cases[] = {{"IdArticulo", adChar, 25}, {"Descripcion", adVarChar, 60}, {"Precio", adCurrency, 8},
                 {"Suspendido", adBoolean, 2}, {"Alta", adDBTimeStamp, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(rs.Fields(QString::fromLatin1(c.name)).Type(), c.type) << c.name;
        EXPECT_EQ(rs.Fields(QString::fromLatin1(c.name)).DefinedSize(), c.size) << c.name;
    }
    // Written in lower case although the column is Precio: field names match without regard to
    // case.
    EXPECT_DOUBLE_EQ(rs.Fields("precio").Value().toDouble(), 10.25);
    EXPECT_EQ(rs.Fields("Alta").Value().toDateTime(), QDateTime(QDate(2023, 5, 1), QTime(10, 30)));
    rs.MoveNext();
    EXPECT_TRUE(rs.Fields("Descripcion").IsNull());
    EXPECT_TRUE(rs.Fields("Alta").IsNull());

    // SQLite attaches types to values, and here there are no values. The type and size must
    // therefore come from the column declarations alone.
    Recordset empty = cn.Execute(QStringLiteral("SELECT IdArticulo, Precio FROM V_MA_ARTICULOS WHERE ID = 0"));
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    EXPECT_EQ(empty.Fields("IDARTICULO").DefinedSize(), 25);
    EXPECT_EQ(empty.Fields("Precio").Type(), adCurrency);
}

TEST_F(EmbeddedRecordset, WritesBackThroughTheViewsTriggers)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = '                      124'"), cn,
            adOpenDynamic, adLockOptimistic);
    ASSERT_FALSE(rs.Eof());
    // The apostrophe would end a quoted SQL literal early if the value were pasted into the
    // statement unescaped.
    rs.Fields("Descripcion").SetValue(QStringLiteral("Mate d'oro"));
    rs.Fields("Alta").SetValue(QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
    rs.Fields("Suspendido").SetValue(false);
    rs.Update();
    rs.Close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE ID = 2")).toString(),
              QStringLiteral("Mate d'oro"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Alta FROM MA_ARTICULOS WHERE ID = 2")).toDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
    // Row 1 must be untouched by the update of row 2. If its description had changed, no row would
    // match and scalar would convert to 0 instead of 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM MA_ARTICULOS WHERE ID = 1 AND Descripcion = 'Yerba'")).toLongLong(), 1);

    Recordset add;
    // The condition is false for every row, so the recordset brings only its columns, which is all
    // AddNew needs.
    add.Open(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE 1 = 0"), cn, adOpenDynamic, adLockOptimistic);
    add.AddNew();
    add.Fields("IdArticulo").SetValue(QStringLiteral("                      125"));
    // A text value for a money column; it must read back as the number 3.5. The fields left unset
    // are nullable in the table, unlike IdArticulo.
    add.Fields("Precio").SetValue(QStringLiteral("3.5"));
    add.Update();
    add.Close();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Precio FROM MA_ARTICULOS WHERE IdArticulo = '                      125'"))
                         .toDouble(),
                     3.5);
}

TEST_F(EmbeddedRecordset, WritesRoundMoneyAndDatetimeAsTheServerStoresThem)
{
    Recordset add;
    add.Open(QStringLiteral("SELECT * FROM MA_ARTICULOS WHERE 1 = 0"), cn, adOpenDynamic, adLockOptimistic);
    add.AddNew();
    add.Fields("IdArticulo").SetValue(QStringLiteral("                      126"));
    // Money keeps four decimals, so 1.23456 is stored as 1.2346.
    add.Fields("Precio").SetValue(1.23456);
    // SQL Server's datetime counts in steps of 1/300 second. 999 ms is 299.7 steps, which rounds
    // to 300, a full second, and the carry runs through midnight and the month end to 1 February
    // 00:00.
    add.Fields("Alta").SetValue(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999)));
    add.Update();
    add.Close();
    const QString where = QStringLiteral(" FROM MA_ARTICULOS WHERE IdArticulo = '                      126'");
    EXPECT_DOUBLE_EQ(scalar("SELECT Precio" + where).toDouble(), 1.2346);
    EXPECT_EQ(scalar("SELECT Alta" + where).toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));

    Recordset rs;
    rs.Open("SELECT * FROM V_MA_ARTICULOS WHERE ID = 1", cn, adOpenDynamic, adLockOptimistic);
    // The sum is 0.30000000000000004 as a double; rounding to four decimals removes the tail
    // before it is stored.
    rs.Fields("Precio").SetValue(0.1 + 0.2);
    // 2 ms is 0.6 of a step and rounds up to one step, 3.33 ms, which reads back as 3 ms.
    rs.Fields("Alta").SetValue(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 2)));
    rs.Update();
    rs.Close();
    // Converting money to varchar gives two decimals by default, hence 0.30 and not 0.3 or 0.3000.
    EXPECT_EQ(scalar("SELECT CONVERT(varchar, Precio) FROM MA_ARTICULOS WHERE ID = 1").toString(), "0.30");
    EXPECT_EQ(scalar("SELECT Alta FROM MA_ARTICULOS WHERE ID = 1").toDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 3)));
}

// PRINT and a RAISERROR of severity 10 are messages: the connection lists
// them in its Errors after the statement, which raises nothing and still
// gives its rows; the next operation clears them.
TEST_F(EmbeddedRecordset, MessagesOfABatchAreListedWithoutAnError)
{
    long affected = 0;
    // The batch puts both messages before the SELECT, so the recordset must come from the third
    // statement. The argument 7 fills the %d of the message.
    Recordset rs = cn.Execute(QStringLiteral("PRINT 'Listo'; RAISERROR('Aviso %d', 10, 1, 7); SELECT COUNT(*) FROM MA_ARTICULOS"),
                              &affected);
    EXPECT_EQ(rs.Fields(0).Value().toInt(), 2);
    ASSERT_EQ(cn.Errors().Count(), 2);
    EXPECT_EQ(cn.Errors().Item(0).Description().toStdString(), "Listo");
    // 01000 is the SQLSTATE class for a general warning, and 50000 below is the number SQL Server
    // gives a RAISERROR that passes its text instead of a message number.
    EXPECT_EQ(cn.Errors().Item(0).SQLState().toStdString(), "01000");
    EXPECT_EQ(cn.Errors().Item(1).Description().toStdString(), "Aviso 7");
    EXPECT_EQ(cn.Errors().Item(1).NativeError(), 50000);
    cn.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(cn.Errors().Count(), 0);
}

} // namespace
