// The embedded schema: objects and declared types the program relies on,
// length checks, the INSTEAD OF triggers of the written views, security
// views, and the loader's handling of fixtures and failures.
#include "demo/DemoDatabases.h"
#include "tests/support/SqlTestDb.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using sqltest::Db;

namespace {

// Most tests here run against a new main database built in a private temporary folder, so rows and
// identity values left by one test cannot reach another. They speak to it through a small helper
// whose exec returns the error text, empty on success, which lets one call check both acceptance
// and the constraint that refused. Rows go in through the views and are then counted in the base
// tables, or the other way round. The two EmbeddedDatabase tests do without this fixture because
// they create the file themselves.
class Schema : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to be created before Db is constructed on the same path; the tests then
        // find the schema in place but no rows in the tables they count.
        path = home.file("data/MAIN.db");
        ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, false);
        db = std::make_unique<Db>(path);
    }
    testenv::TempHome home;
    QString path;
    // Declared after home, so it is destroyed first and the connection is gone before the
    // temporary folder's own destructor runs.
    std::unique_ptr<Db> db;
};

// The article code is padded with blanks on the left to the full 25 characters of its char(25)
// column, and the unit to 4. Other statements must repeat exactly this padding to find the row.
const char *kArticle =
    "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('                        7', 'Café Molido', '  UD')";

} // namespace

// The declared types (SQLite spells some in capitals) decide the field types the data layer reports, and so
// the literal kinds of the write layer, the grid and the replication.
TEST_F(Schema, ObjectsDeclareTheSqlServerTypesTheProgramDependsOn)
{
    // type must be written in lower case, since only the reported type is lowered before the
    // comparison; object and column may be in any casing.
    struct Case {
        const char *object, *column, *type;
    };
    // Many of these objects are views. SQLite reports a declared type for a view column that
    // refers directly to a table column, whereas an expression has none. Wrapping a column in a
    // function inside a view can therefore lose, for example, numeric(18,4) and break a row of
    // this table.
    const Case cases[] = {
        {"V_MA_ARTICULOS", "ID", "integer"},
        {"V_MA_ARTICULOS", "IdArticulo", "char(25)"},
        {"V_MA_ARTICULOS", "Descripcion", "varchar(150)"},
        {"V_MA_ARTICULOS", "IdUnidad", "char(4)"},
        {"V_MA_ARTICULOS", "IdRubro", "char(4)"},
        {"V_MA_ARTICULOS", "IdFamilia", "varchar(12)"},
        {"V_MA_ARTICULOS", "RutaImagen", "varchar(150)"},
        {"V_MA_ARTICULOS", "PRECIO8", "money"},
        {"V_MA_ARTICULOS", "Costo", "money"},
        {"V_MA_ARTICULOS", "TasaIVA", "numeric(18,4)"},
        {"V_MA_ARTICULOS", "Exento", "bit"},
        {"V_MA_ARTICULOS", "Suspendido", "bit"},
        {"V_MA_ARTICULOS", "Imagen", "image"},
        {"V_MA_ARTICULOS", "fhalta", "datetime"},
        {"V_MA_ARTICULOS", "Dto9", "float"},
        {"V_MA_ARTICULOS", "CODIGOBARRA4", "char(25)"},
        {"V_MA_PRECIOS", "DESCRIPCIONARTICULO", "varchar(150)"},
        {"V_MA_PRECIOS", "IDLISTA", "char(4)"},
        {"V_MA_PRECIOS", "TIPOLISTA", "char(1)"},
        {"V_MA_PRECIOS", "Precio", "money"},
        {"V_MA_PRECIOS", "ConIVA", "bit"},
        {"V_MA_PRECIOSCAB", "Nombre", "varchar(50)"},
        {"VT_MA_PRECIOS_ARTICULOS", "Exento", "bit"},
        {"VT_MA_PRECIOS_ARTICULOS", "coniva", "bit"},
        {"VT_MA_PRECIOS_ARTICULOS", "IdMoneda", "char(4)"},
        {"VT_MA_PRECIOS_ARTICULOS", "PRECIO3", "money"},
        {"VT_MA_PRECIOS_ARTICULOS", "fhofertahasta", "datetime"},
        {"VT_MA_ARTICULOS", "SUSPENDIDO", "bit"},
        {"VT_MA_ARTICULOS", "Stock", "money"},
        {"STK_MA_ARTICULOS", "PuntoPedido", "money"},
        {"STK_MA_ARTICULOS", "Deposito", "char(4)"},
        {"vt_pl_articulos", "IdArticulo", "char(25)"},
        {"V_TA_RUBROS", "IdRubro", "char(4)"},
        {"V_TA_RUBROS", "pesable", "bit"},
        {"V_TA_TipoArticulo", "IdTipo", "char(4)"},
        {"V_TA_UNIDAD", "IdUnidad", "char(4)"},
        {"V_TA_FAMILIAS", "IdFamilia", "varchar(12)"},
        {"V_TA_Cajas", "IdCajas", "char(4)"},
        {"V_TA_DEPOSITO", "IdDeposito", "char(4)"},
        {"TA_MONEDAS", "CODIGO", "char(4)"},
        {"ta_cotizacion", "fecha_hora", "datetime"},
        {"ta_cotizacion", "moneda5", "money"},
        {"TA_CONFIGURACION", "ValorAux", "text"},
        {"TA_CONFIGURACION", "Descripcion", "char(25)"},
        {"TA_USUARIOS", "Administrador", "int"},
        {"TA_USUARIOS", "UNegocio", "char(4)"},
        {"TA_TAREAS", "TAREA", "varchar(50)"},
        {"TA_MENU", "Proceso", "varchar(255)"},
        {"TA_CONFIG_FORM", "id", "integer"},
        {"TA_CONFIG_FORM", "FORMULARIO", "varchar(100)"},
        {"TA_CONFIG_FORM", "VALOR", "text"},
        {"Control_Acceso", "ID", "integer"},
        {"AUX_ERR", "Descripcion", "varchar(250)"},
        {"AUX_ERR", "Sql", "text"},
        {"AUX_ERR", "Error", "int"},
        {"V_MV_CPTEACCIONES", "SYSTEMUSER", "varchar(255)"},
        {"V_MV_CPTEACCIONES", "IdComplemento", "int"},
        {"V_MV_FALTANTES", "FechaHora", "datetime"},
        {"S_TA_EQUIV", "COEFICIENTE", "numeric(18,4)"},
        {"S_TA_EQUIV", "PARATODOS", "bit"},
        {"MA_CUENTAS", "Codigo", "varchar(15)"},
        {"MA_CUENTAS", "TIPOVISTA", "varchar(2)"},
        {"VT_PROVEEDORES", "RAZON_SOCIAL", "varchar(100)"},
        {"VT_PROVEEDORES", "Dada_De_Baja", "bit"},
        {"VT_CLIENTES", "NUMERO_DOCUMENTO", "varchar(20)"},
        {"VT_CLIENTESvs", "CODIGO", "varchar(15)"},
        {"MA_CONTACTOS", "idContacto", "integer"},
        {"V_TA_TPV", "INTERNET", "int"},
        {"V_TA_TPV", "OL_ExceptoTablas", "bit"},
        {"V_TA_TPV", "ULTIMA_DETECCION", "datetime"},
        {"V_TA_TPV", "PEND_PRECIOS", "bit"},
        {"SS_MA_CUENTAS", "DESCRIPCION", "varchar(100)"},
        {"SS_V_TA_DEPOSITO", "IdDeposito", "char(4)"},
        {"SS_V_TA_FAMILIAS", "IdFamilia", "varchar(12)"},
        {"SS_V_TA_CAJAS", "IdCajas", "char(4)"},
        {"SS_MV_ASIENTOS", "CUENTA", "varchar(15)"},
        {"SS_AC_CUENTASDIARIO", "CUENTA", "varchar(15)"},
        {"SS_AC_CUENTAS_DIARIO_CCOSTO", "CCOSTO", "varchar(15)"},
        {"MA_CUENTAS_USUARIOS", "GrupoUser", "varchar(50)"},
        {"V_TA_VENDEDORES", "IDVENDEDOR", "char(4)"},
        {"V_TA_UnidadNegocio", "Codigo", "char(4)"},
        {"TA_CCOSTO", "CODIGO", "varchar(15)"},
    };
    // EXPECT rather than ASSERT, so one run lists all the columns whose type has drifted.
    for (const Case &c : cases)
        EXPECT_EQ(db->declaredType(c.object, c.column).toLower().toStdString(), c.type) << c.object << "." << c.column;
}

TEST_F(Schema, ObjectsAreOfTheirKindAndNamesIgnoreCase)
{
    // Gives the kind recorded in SQLite's catalogue, or an empty text when no object has that
    // name, which the last check of this test relies on. NOCASE is needed because the names asked
    // for, such as ta_usuarios, need not be spelled as in the schema.
    auto kind = [&](const char *name) {
        return db->value(QStringLiteral("SELECT type FROM sqlite_master WHERE name = '%1' COLLATE NOCASE").arg(name))
            .toString();
    };
    // Being views, these accept writes only through INSTEAD OF triggers. Turning one into a table
    // would leave its base table, MA_ARTICULOS for V_MA_ARTICULOS, without the rows.
    for (const char *view : {"V_MA_ARTICULOS", "V_MA_PRECIOS", "V_MA_PRECIOSCAB", "V_TA_RUBROS", "V_TA_TipoArticulo",
                             "V_TA_UNIDAD", "V_TA_FAMILIAS", "V_TA_Cajas", "V_TA_TPV", "V_MV_FALTANTES",
                             "V_MV_CPTEACCIONES", "VT_MA_ARTICULOS", "SS_MA_CUENTAS"})
        EXPECT_EQ(kind(view), "view") << view;
    for (const char *table : {"MA_ARTICULOS", "TA_Rubros", "TA_TipoArticulo", "TA_CONFIGURACION", "ta_usuarios"})
        EXPECT_EQ(kind(table), "table") << table;
    // The program writes one object in several casings.
    EXPECT_EQ(db->exec("INSERT INTO v_ta_tipoArticulo (idTipo, descripcion) VALUES ('   9', 'X')"), "");
    // The row went in under one spelling of the view and is counted under another, so both must
    // resolve to the same object.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM V_ta_TIPOARTICULO"), 1);
    // The planilla views belong to the program's own script files.
    EXPECT_EQ(kind("VT_PLANILLA_PRECIOS_RESUMIDO"), "");
}

TEST_F(Schema, StatisticsDatabaseHoldsOnlyItsSettings)
{
    const QString stats = home.file("data/RX_BALDOSINERAS.db");
    // The same loader builds a different schema according to the kind; the count below must be 1,
    // the settings table alone.
    ado::CreateEmbeddedDatabase(stats, ado::EmbeddedKind::Statistics, false);
    Db s(stats);
    // The planner's statistics table (sqlite_stat1) is SQLite's own.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite%'"),
              1);
    // Both databases must give the settings table the same columns, so a column added to one
    // schema has to be added to the other as well.
    EXPECT_EQ(s.columns("TA_CONFIGURACION"), db->columns("TA_CONFIGURACION"));
}

TEST_F(Schema, TextColumnsCompareAsSqlServerAlsoThroughViews)
{
    // Stored as 'Café Molido'; the comparisons below vary its case and the trailing blanks without
    // touching the row.
    ASSERT_EQ(db->exec(kArticle), "");
    // case and trailing blanks ignored; accents and leading blanks count
    for (const char *view : {"V_MA_ARTICULOS", "VT_MA_ARTICULOS", "MA_ARTICULOS"}) {
        // SQLite's built-in NOCASE folds only the ASCII letters and keeps trailing blanks, so it
        // would match neither É with é nor the three blanks at the end. The columns need their own
        // collation, and the views must pass it on.
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Descripcion = 'CAFÉ MOLIDO   '").arg(view)), 1)
            << view;
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdArticulo = '                        7  '")
                                .arg(view)), 1)
            << view;
        // Leading blanks are part of the key: a bare '7' is a different code from the padded one,
        // so code that forgets the padding finds nothing.
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IdArticulo = '7'").arg(view)), 0) << view;
    }
    // Only the article has been inserted, with no stock data, and the stock view must still show
    // its row.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM STK_MA_ARTICULOS WHERE DESCRIPCION = 'café molido'"), 1);
}

// A text longer than its column fails with the named check the engine turns
// into SQL Server's "data would be truncated"; the full width itself fits.
TEST_F(Schema, DeclaredSizesAreEnforcedByNamedChecks)
{
    // The price list row must exist before the cases run. The check fires per updated row, so the
    // UPDATE case on an empty view would succeed and prove nothing.
    ASSERT_EQ(db->exec("INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'L', 'V')"), "");
    struct Case {
        const char *sql, *check;
    };
    // The cases go just past their limits: printf('%051d', 0) yields 51 zeros for a width of 50,
    // and the account code has 16 digits for 15. The unit ' UD  ' has 5 characters for 4, which
    // shows that trailing blanks count towards the length although comparisons ignore them.
    const Case tooLong[] = {
        {"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('                         26', 'x', "
         "'  UD')", "CK_LEN_IdArticulo"},
        {"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('1', 'x', ' UD  ')",
         "CK_LEN_IdUnidad"},
        {"INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('   1', printf('%051d', 0))", "CK_LEN_Descripcion"},
        {"UPDATE V_MA_PRECIOSCAB SET Nombre = printf('%051d', 0)", "CK_LEN_Nombre"},
        {"INSERT INTO AUX_ERR (Descripcion) VALUES (printf('%251d', 0))", "CK_LEN_Descripcion"},
        {"INSERT INTO TA_CONFIG_FORM (FORMULARIO) VALUES (printf('%101d', 0))", "CK_LEN_FORMULARIO"},
        {"INSERT INTO V_MV_CPTEACCIONES (Tipo_accion) VALUES ('ERR')", "CK_LEN_Tipo_accion"},
        {"INSERT INTO MA_CUENTAS (Codigo) VALUES ('1234567890123456')", "CK_LEN_Codigo"},
    };
    // The check's name is searched for inside the message, so the wording around it is free. The
    // second exec, in the failure text, runs only when the expectation fails.
    for (const Case &c : tooLong)
        EXPECT_TRUE(db->exec(c.sql).contains(QLatin1String(c.check))) << c.sql << " -> " << db->exec(c.sql).toStdString();

    // The other side of the limit: a code of 25 characters, a description of exactly 150 and a
    // unit of 4 must all be accepted together.
    EXPECT_EQ(db->exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES "
                       "('                        1', printf('%0150d', 0), '  UD')"),
              "");
    // A key of four blanks is accepted too; the length check sets an upper bound and does not ask
    // for visible characters.
    EXPECT_EQ(db->exec("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('    ', printf('%050d', 0))"), "");
    EXPECT_EQ(db->exec("INSERT INTO MA_CUENTAS (Codigo) VALUES ('123456789012345')"), "");
}

// The program writes these views; each statement must reach the base rows.
TEST_F(Schema, WrittenViewsInsertUpdateAndDeleteTheirBaseRows)
{
    // The statements run in the order insert, update, remove. base is the table behind the view,
    // counted after the insert and the removal; check counts the base rows that carry the updated
    // value.
    struct Case {
        const char *insert, *update, *remove, *base, *check;
    };
    // The statements vary the casing of the views on purpose. Two checks also look at columns the
    // insert left out, pesable for the rubros and INTERNET and BAJA for the TPV row, so they cover
    // the stored defaults as well as the update.
    const Case cases[] = {
        {kArticle, "UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'B' WHERE IDARTICULO = '                        7'",
         "DELETE FROM V_MA_ARTICULOS WHERE IdArticulo = '                        7'", "MA_ARTICULOS",
         "SELECT COUNT(*) FROM MA_ARTICULOS WHERE TalleDefault = 'B'"},
        {"INSERT INTO V_MA_PRECIOS (IDLISTA, NOMBRE, IDARTICULO, COSTO, PRECIO1, IDMONEDA, TIPOLISTA) VALUES "
         "('   1', 'L', '                        7', 10, 12.5, '1', 'V')",
         "UPDATE V_MA_PRECIOS SET PRECIO1 = 13.75 WHERE IDARTICULO = '                        7' AND IDLISTA = '   1'",
         "DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '                        7' AND IDLISTA='   1'", "MA_PRECIOS",
         "SELECT COUNT(*) FROM MA_PRECIOS WHERE PRECIO1 = 13.75"},
        {"insert into v_ta_rubros(idrubro,descripcion) values(' 013','BEBIDAS')",
         "update v_ta_rubros set descripcion = 'GASEOSAS' where idrubro = ' 013'",
         "DELETE FROM V_TA_RUBROS WHERE IdRubro = ' 013'", "TA_Rubros",
         "SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'GASEOSAS' AND pesable = 0"},
        {"insert into V_TA_TipoArticulo(idtipo,descripcion) values('A001','MARCA')",
         "update v_ta_TipoArticulo set descripcion = 'OTRA' where idTipo = 'A001'",
         "DELETE FROM V_TA_TipoArticulo WHERE IdTipo = 'A001'", "TA_TipoArticulo",
         "SELECT COUNT(*) FROM TA_TipoArticulo WHERE Descripcion = 'OTRA'"},
        {"INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('UD', 'UNIDAD')",
         "UPDATE v_ta_Unidad SET Descripcion = 'UNIDADES' WHERE IdUnidad = 'UD'",
         "DELETE FROM V_TA_UNIDAD WHERE IdUnidad = 'UD'", "TA_UNIDAD",
         "SELECT COUNT(*) FROM TA_UNIDAD WHERE Descripcion = 'UNIDADES'"},
        {"insert into v_ta_familias(idfamilia,descripcion) values('0101','ALMACEN')",
         "UPDATE V_TA_FAMILIAS SET Descripcion = 'SECOS' WHERE IdFamilia = '0101'",
         "DELETE FROM V_TA_FAMILIAS WHERE IdFamilia = '0101'", "TA_FAMILIAS",
         "SELECT COUNT(*) FROM TA_FAMILIAS WHERE Descripcion = 'SECOS'"},
        {"INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES ('   1','CAJA 1')",
         "UPDATE V_TA_CAJAS SET Descripcion = 'CAJA UNO' WHERE IdCajas = '   1'",
         "DELETE FROM V_TA_Cajas WHERE IdCajas = '   1'", "TA_CAJAS",
         "SELECT COUNT(*) FROM TA_CAJAS WHERE Descripcion = 'CAJA UNO'"},
        {"INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario) VALUES ('   1', 'T', 'h', 'TPV', 'u')",
         "UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '2025-03-01 10:00:00' WHERE CODIGO = '   1'",
         "DELETE FROM V_TA_TPV WHERE CODIGO = '   1'", "TA_TPV",
         "SELECT COUNT(*) FROM TA_TPV WHERE CONECTADO = 0 AND INTERNET = 0 AND BAJA = 0"},
    };
    // A case begins with its base table empty and leaves it empty, so the counts of 1 and 0 are
    // exact. The writes use ASSERT because the later steps of a case mean nothing once an earlier
    // one has failed.
    for (const Case &c : cases) {
        ASSERT_EQ(db->exec(c.insert), "") << c.insert;
        // Exactly one row: a trigger that did nothing would give 0, and one that inserted twice
        // would give 2.
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.base)), 1) << c.insert;
        ASSERT_EQ(db->exec(c.update), "") << c.update;
        // An UPDATE that matches no row also ends without an error, so success alone proves
        // nothing; the new value has to be found in the base table.
        EXPECT_EQ(db->count(c.check), 1) << c.update;
        ASSERT_EQ(db->exec(c.remove), "") << c.remove;
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.base)), 0) << c.remove;
    }
    // The audit views are only added to.
    EXPECT_EQ(db->exec(" INSERT INTO V_MV_CPTEACCIONES (TC,IdComprobante,IdComplemento,Tipo_accion,FECHAHORA,Usuario,"
                       "PC,SYSTEMUSER,Proceso,ProcesoLote,Cuenta) VALUES ('    ','',0,'A','2025-03-01 10:00:00','ANA',"
                       "'PC1','Intento de inicio de sesion fallido','maestro','','')"),
              "");
    EXPECT_EQ(db->exec("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
                       "values('2025-03-01 10:00:00','                        7','CAFE','demo')"),
              "");
    // One row in each of the two base tables, 1 + 1 = 2.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM MV_CPTEACCIONES") + db->count("SELECT COUNT(*) FROM MV_FALTANTES"), 2);
}

// Inserts through a view leave out the defaulted columns (the edit forms
// never write Suspendido); the trigger must still store the defaults, and
// the base table's constraints still apply.
TEST_F(Schema, ArticleViewKeepsDefaultsIdentityAndConstraints)
{
    ASSERT_EQ(db->exec(kArticle), "");
    ASSERT_EQ(db->exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('                        8', "
                       "'Te', '  UD')"),
              "");
    // ID is column 0 and the six flags are columns 1 to 6, the range of the loop below. ORDER BY
    // ID makes r[0] the first article inserted and r[1] the second.
    const auto r = db->rows("SELECT ID, Exento, Suspendido, Pesable, UsaSerie, UsaLote, DESDETRIGGER FROM "
                            "V_MA_ARTICULOS ORDER BY ID");
    // Must stop the test on a mismatch, since the next lines index both rows.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0].toLongLong(), 1);
    EXPECT_EQ(r[1][0].toLongLong(), 2);
    // Compared as a QVariant because toLongLong would turn a NULL into 0 and hide a default the
    // trigger failed to store. In a trigger on a view an omitted column arrives as NULL, so the
    // trigger itself has to supply the value.
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(r[1][c], QVariant(qlonglong(0))) << c;

    // A write-back of the whole row keeps its identity.
    ASSERT_EQ(db->exec("UPDATE V_MA_ARTICULOS SET Descripcion = 'TE VERDE', desdetrigger = 1, Imagen = NULL "
                       "WHERE IDARTICULO = '                        8'"),
              "");
    // Here count returns the selected ID, not a number of rows: 2 means the second article kept
    // its identity through the update. The lower case search text also relies on the column's
    // collation.
    EXPECT_EQ(db->count("SELECT ID FROM MA_ARTICULOS WHERE Descripcion = 'te verde' AND DESDETRIGGER = 1"), 2);

    // The same article code a second time must be refused by the base table's unique key, with the
    // error passing out through the view's trigger.
    EXPECT_TRUE(db->exec(kArticle).contains("UNIQUE"));
    // Descripcion is left out and has no default to fall back on, so the insert must fail instead
    // of storing an empty text.
    EXPECT_TRUE(db->exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, IdUnidad) VALUES ('                        9', '  UD')")
                    .contains("NOT NULL"));
    // On update a NULL is an explicit value and must be refused, unlike on insert, where the flags
    // left out are filled with their defaults.
    EXPECT_TRUE(db->exec("UPDATE V_MA_ARTICULOS SET Suspendido = NULL").contains("NOT NULL"));
    // Deleting the last identity does not hand it out again.
    ASSERT_EQ(db->exec("DELETE FROM V_MA_ARTICULOS WHERE ID = 2"), "");
    ASSERT_EQ(db->exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('                       10', "
                       "'Mate', '  UD')"),
              "");
    // IDs 1 and 2 were used and 2 was deleted, so the new row must get 3. A plain SQLite integer
    // key would take the highest remaining value plus one, which is 2 again; AUTOINCREMENT
    // prevents that.
    EXPECT_EQ(db->count("SELECT MAX(ID) FROM MA_ARTICULOS"), 3);
}

// A price row is identified by list, list type and article together. The three rows share the
// article and differ in the other two, so an update trigger that matched on fewer columns would
// change a neighbour's price.
TEST_F(Schema, PriceRowUpdateTouchesOnlyItsList)
{
    for (const char *l : {"   1", "   2"})
        ASSERT_EQ(db->exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES "
                                          "('%1', 'V', '                        7', 10)").arg(l)),
                  "");
    // Same list and article as the first row but type 'C', which the unique key must allow.
    ASSERT_EQ(db->exec("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES "
                       "('   1', 'C', '                        7', 5)"),
              "");
    ASSERT_EQ(db->exec("UPDATE V_MA_PRECIOS SET PRECIO1 = 11 WHERE IDLISTA = '   2' AND TIPOLISTA = 'V'"), "");
    // The sort fixes the positions: list 1 type C with 5, list 1 type V with 10, list 2 type V
    // with 11. Only the last may have moved, from 10 to 11.
    const auto r = db->rows("SELECT IDLISTA, TIPOLISTA, PRECIO1 FROM MA_PRECIOS ORDER BY IDLISTA, TIPOLISTA");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][2].toDouble(), 5);
    EXPECT_EQ(r[1][2].toDouble(), 10);
    EXPECT_EQ(r[2][2].toDouble(), 11);
    // 'v' collides with the stored 'V' because the key compares without regard to case.
    EXPECT_TRUE(db->exec("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO) VALUES "
                         "('   1', 'v', '                        7')")
                    .contains("UNIQUE"));
}

TEST_F(Schema, SecurityViewsAnswerWithTheirTablesRows)
{
    // One exec call runs the whole script, and an empty result means that all seven statements
    // succeeded. Each of the seven views below is then expected to show one row.
    ASSERT_EQ(db->exec("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION, TIPOVISTA) VALUES ('2001', 'PROV', 'PR');"
                       "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   1', 'D');"
                       "INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'F');"
                       "INSERT INTO V_TA_Cajas (IdCajas, Descripcion) VALUES ('   1', 'C');"
                       "INSERT INTO MV_ASIENTOS (CUENTA) VALUES ('4');"
                       "INSERT INTO AC_CUENTASDIARIO (FECHA, CUENTA) VALUES ('2025-01-01 00:00:00', '4');"
                       "INSERT INTO AC_CUENTASDIARIO_CCOSTO (FECHA, CUENTA, CCOSTO) VALUES ('2025-01-01 00:00:00', "
                       "'4', '01');"),
              "");
    for (const char *view : {"SS_MA_CUENTAS", "SS_V_TA_DEPOSITO", "SS_V_TA_FAMILIAS", "SS_V_TA_CAJAS", "SS_MV_ASIENTOS",
                             "SS_AC_CUENTASDIARIO", "SS_AC_CUENTAS_DIARIO_CCOSTO"})
        EXPECT_EQ(db->count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(view)), 1) << view;
    // The security view must offer the same columns as its table, so a column added to MA_CUENTAS
    // has to appear here too.
    EXPECT_EQ(db->columns("SS_MA_CUENTAS"), db->columns("MA_CUENTAS"));
    // The account was stored with TIPOVISTA 'PR', which places it among the suppliers, its
    // DESCRIPCION showing as RAZON_SOCIAL. Dada_De_Baja was not written and must read as 0, not
    // NULL, or this filter would drop the row.
    EXPECT_EQ(db->value("SELECT RAZON_SOCIAL FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0").toString(), "PROV");
    // The same account must not show up as a client.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM VT_CLIENTES"), 0);
}

TEST_F(Schema, ConfigFormIdsFollowInsertionOrder)
{
    // Three identical rows are accepted, so these columns form no unique key and id alone tells
    // the rows apart. They receive the ids 1 to 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(db->exec("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, "
                           "VALOR) VALUES ('FrmArtAlta', 'ANA', 'TextBox', 'txt', 'Text', '0', 'v')"),
                  "");
    ASSERT_EQ(db->exec("DELETE FROM TA_CONFIG_FORM WHERE id = 3"), "");
    ASSERT_EQ(db->exec("INSERT INTO TA_CONFIG_FORM (FORMULARIO) VALUES ('FrmArtAlta')"), "");
    // The highest id, 3, was deleted before the last insert; the new row must get 4 and not 3
    // again, or ordering by id would no longer be a reliable record of insertion.
    EXPECT_EQ(db->count("SELECT MAX(id) FROM TA_CONFIG_FORM"), 4);
}

TEST(EmbeddedDatabase, FixtureRunsAfterTheSchemaAndAFailureLeavesNoFile)
{
    testenv::TempHome home;
    const QString path = home.file("data/FIX.db");
    ado::EmbeddedOptions o;
    // The fixture writes through a view, so the views and their triggers must already exist when
    // it runs. The comment line checks that the script is split into statements correctly.
    o.fixtureSql = "INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UD', 'UNIDAD');\n"
                   "-- a comment between statements\n"
                   "INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  KG', 'KILO');";
    ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, o);
    {
        Db db(path);
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM TA_UNIDAD"), 2);
    }

    // A failing fixture names its statement and keeps the earlier file.
    o.fixtureSql = "INSERT INTO V_TA_UNIDAD (IdUnidad) VALUES ('  LT');\nINSERT INTO NO_SUCH_TABLE VALUES (1);";
    // A try block instead of EXPECT_THROW, because the message has to be read: it must show which
    // statement failed.
    try {
        ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, o);
        FAIL() << "no error";
    } catch (const ado::EmbeddedDatabaseError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("NO_SUCH_TABLE")) << e.what();
    }
    Db db(path);
    // Still the two units of the first creation, UD and KG. A count of 3 would mean that LT had
    // been added to the existing file, and an error that the file had been lost.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM TA_UNIDAD"), 2);
    // No working file under this name may stay behind after the failure.
    EXPECT_FALSE(QFileInfo::exists(path + ".creating"));

    // Asking again replaces the file with a fresh one.
    ado::CreateEmbeddedDatabase(path, ado::EmbeddedKind::Main, false);
    // A new connection is needed, since db was opened on the file as it was before this creation.
    Db fresh(path);
    // No fixture this time: 0 units shows that rows are not carried over from the replaced file.
    EXPECT_EQ(fresh.count("SELECT COUNT(*) FROM TA_UNIDAD"), 0);
}

TEST(EmbeddedDatabase, FilesAreNamedAfterTheDatabaseAndTextsAreCompiledIn)
{
    // The database name is trimmed and put in capitals, then joined to the folder: ' tpv_centro '
    // becomes TPV_CENTRO.db.
    EXPECT_EQ(ado::EmbeddedDatabaseFile("/d", " tpv_centro "), "/d/TPV_CENTRO.db");
    EXPECT_TRUE(ado::EmbeddedSqlText("schema_main.sql").contains("CREATE VIEW V_MA_ARTICULOS"));
    // An unknown text name must throw; an empty result could pass for a script with nothing in it.
    EXPECT_THROW(ado::EmbeddedSqlText("nothing.sql"), ado::EmbeddedDatabaseError);
}

// The program's lookups must find an index: a collation or partial-index
// condition the planner cannot match would turn each into a full scan.
TEST_F(Schema, LookupsTheProgramMakesUseAnIndex)
{
    // SQLite uses a partial index only when the query's own conditions imply the index's
    // condition, so the WHERE clauses must stay as the program writes them. In the S_TA_EQUIV
    // query the '<>' on the article cannot drive an index search, which leaves IDUNIDAD_EQUIV and
    // PARATODOS to do it.
    const char *lookups[] = {
        "SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = '                        7'",
        "SELECT * FROM V_MA_ARTICULOS WHERE CodigoBarra = '            7790000000010'",
        "SELECT * FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '           17790000000055'",
        "SELECT * FROM V_MA_ARTICULOS WHERE CODIGOBARRA3 = '            7790000000010'",
        "select idarticulo from v_ma_articulos where cuentaproveedor= '2001' and codigoartproveedor='                 "
        "1-000005'",
        "SELECT * FROM V_MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='                        7'",
        "SELECT * FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '                 1-000005' AND IDLISTA = '  11' AND "
        "TIPOLISTA = 'C'",
        "SELECT * FROM VT_MA_PRECIOS_ARTICULOS WHERE IDARTICULO = '                        7' AND IDLISTA = '   1' AND "
        "TIPOLISTA = 'V'",
        "SELECT * FROM S_TA_EQUIV WHERE IDARTICULO <> '                        7' AND IDUNIDAD_EQUIV = '  UD' AND "
        "PARATODOS = 1",
        "SELECT VALOR, valoraux FROM ta_configuracion WHERE CLAVE = 'PIVA'",
        "SELECT * FROM MA_CUENTAS WHERE CodigoOpcional = 'P-ALM'",
        "SELECT * FROM ta_usuarios WHERE NOMBRE = 'ADMIN'",
        "select * from ta_cotizacion where fecha_hora < '2025-03-01 00:00:00' order by fecha_hora desc limit 1",
        "SELECT * FROM TA_CONFIG_FORM WHERE FORMULARIO = 'x' AND USUARIO = 'y' AND NOMBRE = 'z' ORDER BY id",
    };
    for (const char *sql : lookups) {
        QStringList plan;
        // The last column of EXPLAIN QUERY PLAN holds the readable step, such as 'SEARCH ... USING
        // INDEX ...'.
        for (const auto &r : db->rows(QStringLiteral("EXPLAIN QUERY PLAN %1").arg(sql)))
            plan << r.last().toString();
        const QString text = plan.join(" | ");
        // Also fails on an empty plan, which the loop below would let through.
        EXPECT_TRUE(text.contains("USING")) << sql << "\n  " << text.toStdString();
        // A view that joins tables yields several steps, and one good search must not hide a scan
        // in another. 'SCAN ... USING INDEX' is refused as well, because it still walks the whole
        // index.
        for (const QString &step : plan)
            EXPECT_FALSE(step.startsWith("SCAN")) << sql << "\n  " << text.toStdString();
    }
}
