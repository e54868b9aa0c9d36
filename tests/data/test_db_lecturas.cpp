// Recordsets and statements through the security views, existence checks,
// single-value lookups and schema checks, on the embedded engine.
#include "tests/support/BaseDePrueba.h"
#include "data/GrabacionUnica.h"

#include <functional>

#include "platform/vb/Constants.h"
#include "platform/vb/Regional.h"
#include "platform/ado/EngineFactory.h"

namespace {

QString Articulo(const char *codigo)
{
    return data::AlinearDerecha(QString::fromLatin1(codigo), 25);
}

} // namespace

class Lecturas : public BaseDePrueba {
protected:
    QString Fixture() const override
    {
        return QStringLiteral(
            "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ('O''NEIL', 'Con apostrofo');\n"
            "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES (' LEJOS', NULL);\n");
    }
    static long Filas(const QString &sql)
    {
        QString s = sql;
        ado::Recordset rs;
        gConexion->AbrirRecordset(s, rs);
        return rs.RecordCount();
    }
};

TEST_F(Lecturas, UnUsuarioComunLeeSusVistasYElMarcadorLeeLaTabla)
{
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    ASSERT_FALSE(gConexion->gEsAdmin);
    QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo <> 'x'");
    ado::Recordset rs;
    gConexion->AbrirRecordset(sql, rs);
    EXPECT_EQ(sql, QStringLiteral("SELECT Codigo FROM SS_MA_CUENTAS WHERE Codigo <> 'x'"));
    EXPECT_EQ(rs.RecordCount(), 1);
    // The table name last in the text is mapped too.
    EXPECT_EQ(Filas(QStringLiteral("SELECT Codigo FROM MA_CUENTAS")), 1);
    EXPECT_EQ(Filas(QStringLiteral("SELECT Codigo FROM dbo.ma_cuentas")), 1);
    QString marcada = QStringLiteral("SELECT Codigo FROM @Admin_MA_CUENTAS A");
    gConexion->AbrirRecordset(marcada, rs);
    EXPECT_EQ(marcada, QStringLiteral("SELECT Codigo FROM MA_CUENTAS A"));
    EXPECT_EQ(rs.RecordCount(), 4);

    // Writes reach the tables as written.
    QString update = QStringLiteral("UPDATE MA_CUENTAS SET CONTACTO = 'z'");
    long filas = 0;
    gConexion->EjecutaConsultaSQL(update, &filas);
    EXPECT_EQ(filas, 4);

    data::LiberaInstancias();
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("ADMIN"));
    EXPECT_EQ(Filas(QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE 1=1")), 4);
}

TEST_F(Lecturas, EjecutaConsultaSQLNoLevantaErroresYNoBorraLaTruncacion)
{
    Abre(*gConexion);
    gConexion->EjecutaConsultaSQL(QStringLiteral("SELEC * FORM MA_CUENTAS"));
    EXPECT_GT(gConexion->gCnn.Errors().Count(), 0);
    // Data that would be truncated is a failure the caller must see.
    gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('1234567890123456789')"));
    ASSERT_GT(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_EQ(gConexion->gCnn.Errors()(0).NativeError(), 8152);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")).toInt(), 4);
    ado::Recordset rs;
    gConexion->EjecutaConsultaSQL(QStringLiteral("SELECT Codigo FROM MA_CUENTAS ORDER BY Codigo"), nullptr, &rs);
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_EQ(rs.RecordCount(), 4);
}

TEST_F(Lecturas, CierraRecordset)
{
    Abre(*gConexion);
    ado::Recordset rs;
    gConexion->CierraRecordset(rs);  // already closed: nothing
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs);
    gConexion->CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    ado::Recordset nada = ado::Recordset::Nothing();
    ui::Script s;
    s.expectMsgBox(vb::vbAbort, QStringLiteral("(91)"));
    gConexion->CierraRecordset(nada);
    EXPECT_TRUE(s.msgBoxes()[0].title.contains(QStringLiteral("CierraRecordset")));
}

TEST_F(Lecturas, ExisteEnTablaYExisteEnTablaST)
{
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    DB_Dll &db = *gConexion;
    const QString T = QStringLiteral("MA_CUENTAS"), C = QStringLiteral("Codigo");
    // ST compares exactly and reads the table itself; the other trims and reads the view.
    EXPECT_FALSE(db.ExisteEnTablaST(T, QStringLiteral("LEJOS"), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTablaST(T, QStringLiteral(" LEJOS"), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTablaST(T, QStringLiteral("OCULTA"), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTablaST(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("OCULTA"), C, nullptr, 8));
    EXPECT_FALSE(db.ExisteEnTabla(T, QStringLiteral("OCULTA"), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("OCULTA"), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral(" LEJOS "), C, nullptr, 8));
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("O'NEIL"), C, nullptr, 8));
    // A condition with or without its own WHERE.
    EXPECT_TRUE(db.ExisteEnTabla(T, QString(), C, nullptr, 8, QStringLiteral("Codigo = 'VISIBLE'")));
    EXPECT_TRUE(db.ExisteEnTabla(T, QString(), C, nullptr, 8, QStringLiteral(" WHERE Codigo = 'VISIBLE'")));
    // The matching row stays open for the caller.
    ado::Recordset rs;
    EXPECT_TRUE(db.ExisteEnTabla(T, QStringLiteral("VISIBLE"), C, &rs, 8, QString(), true));
    EXPECT_EQ(rs.Fields(QStringLiteral("DESCRIPCION")).Value().toString(), QStringLiteral("Cuenta del grupo"));

    // ST searches the main database whatever object it is called on.
    CreaBase(QStringLiteral("OTRA"), QString());
    Abre(*gConexionQV, QStringLiteral("OTRA"));
    EXPECT_TRUE(gConexionQV->ExisteEnTablaST(T, QStringLiteral("VISIBLE"), C, nullptr, 8));
    EXPECT_FALSE(gConexionQV->ExisteEnTabla(T, QStringLiteral("VISIBLE"), C, nullptr, 8));
}

// The trimmed check finds a code whatever blanks surround it in the column,
// in any case, up to the column's full width, through the view as through
// the table.
TEST_F(Lecturas, ExisteEnTablaRecortadoHallaCadaFormaDelCodigo)
{
    Abre(*gConexion);
    DB_Dll &db = *gConexion;
    const QString lleno = QString(25, QLatin1Char('9'));
    for (const QString &codigo : {Articulo("77"), QStringLiteral("ab"), QStringLiteral("  cd   "), lleno,
                                  QStringLiteral(" x'y")})
        db.gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES (%1, 'x', '   1')")
                            .arg(data::DialectoSql::LiteralTexto(codigo)));
    const struct {
        const char *buscado;
        bool hallado;
    } casos[] = {
        {"77", true},  {"                       77", true}, {" 77 ", true}, {"AB", true}, {"cd", true},
        {"x'y", true}, {"7", false},                        {"777", false}, {"c", false}, {"", false},
    };
    for (const QString &tabla : {QStringLiteral("MA_ARTICULOS"), QStringLiteral("V_MA_ARTICULOS")}) {
        for (const auto &c : casos)
            EXPECT_EQ(db.ExisteEnTabla(tabla, QString::fromLatin1(c.buscado), QStringLiteral("IdArticulo"), nullptr, 8),
                      c.hallado)
                << tabla.toStdString() << " '" << c.buscado << "'";
        EXPECT_TRUE(db.ExisteEnTabla(tabla, lleno, QStringLiteral("IdArticulo"), nullptr, 8));
        ado::Recordset rs;
        ASSERT_TRUE(db.ExisteEnTabla(tabla, QStringLiteral("cd"), QStringLiteral("IDARTICULO"), &rs, 8, QString(), true));
        EXPECT_EQ(rs.Fields(QStringLiteral("IdArticulo")).Value().toString().trimmed(), QStringLiteral("cd"));
        EXPECT_EQ(db.DatosTabla(tabla, QStringLiteral("AB"), QStringLiteral("Descripcion"), QStringLiteral("IdArticulo"), 8,
                                QStringLiteral("IdUnidad = '   1'"), true)
                      .toString(),
                  QStringLiteral("x"));
    }
}

// An existence check that could not read answers "no" but counts as a
// failure, so a save that depends on it refuses instead of going on.
TEST_F(Lecturas, UnaComprobacionQueNoPudoLeerEsUnFallo)
{
    Abre(*gConexion);
    DB_Dll &db = *gConexion;
    const QString T = QStringLiteral("NO_EXISTE"), C = QStringLiteral("Codigo");
    using Comprueba = std::function<bool(ado::Recordset *)>;
    const Comprueba comprobaciones[] = {
        [&](ado::Recordset *rs) { return db.ExisteEnTabla(T, QStringLiteral("X"), C, rs, 8); },
        [&](ado::Recordset *rs) { return db.ExisteEnTablaST(T, QStringLiteral("X"), C, rs, 8); },
    };
    for (const Comprueba &comprueba : comprobaciones) {
        for (const int respuesta : {vb::vbIgnore, vb::vbAbort}) {
            for (const bool conRecordset : {false, true}) {
                ado::Recordset rs;
                ui::Script s;
                s.expectMsgBox(respuesta, QString(), vb::vbAbortRetryIgnore);
                const long antes = db.Fallos();
                EXPECT_FALSE(comprueba(conRecordset ? &rs : nullptr));
                EXPECT_EQ(db.Fallos(), antes + 1) << respuesta << " " << conRecordset;
            }
        }
    }
    const long antes = db.Fallos();
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("VISIBLE"), C, nullptr, 8));
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("NADIE"), C, nullptr, 8));
    EXPECT_EQ(db.Fallos(), antes);

    {
        data::GrabacionUnica g;
        ui::Script s;
        s.expectMsgBox(vb::vbIgnore, QString(), vb::vbAbortRetryIgnore);
        if (!db.ExisteEnTabla(T, QStringLiteral("X"), C, nullptr, 8))
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('N1')"));
        EXPECT_FALSE(g.Termina());
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'N1'")).toInt(), 0);
}

TEST_F(Lecturas, DatosTabla)
{
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    DB_Dll &db = *gConexion;
    const QString T = QStringLiteral("@Admin_MA_CUENTAS");
    const QString D = QStringLiteral("DESCRIPCION"), C = QStringLiteral("Codigo");
    EXPECT_EQ(db.DatosTabla(T, QStringLiteral("O'NEIL"), D, C, 8, QString(), true), QVariant(QStringLiteral("Con apostrofo")));
    EXPECT_EQ(db.DatosTabla(T, QStringLiteral("NO HAY"), D, C, 8), QVariant(QString()));
    EXPECT_EQ(db.DatosTabla(T, QStringLiteral(" LEJOS"), D, C, 8), QVariant(QString()));  // Null column
    EXPECT_EQ(db.DatosTabla(T, QStringLiteral("OCULTA"), D, C, QStringLiteral("'")), QVariant(QStringLiteral("Cuenta de otro grupo")));
    // Without the marker the view hides the row.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("OCULTA"), D, C, 8), QVariant(QString()));
    // A number kind reads the digits a text starts with.
    EXPECT_EQ(db.DatosTabla(QStringLiteral("TA_USUARIOS"), QStringLiteral("1abc"), QStringLiteral("NOMBRE"),
                            QStringLiteral("Administrador"), 3),
              QVariant(QStringLiteral("ADMIN")));
    EXPECT_EQ(db.DatosTabla(QStringLiteral("TA_USUARIOS"), QStringLiteral("0"), QStringLiteral("NOMBRE"),
                            QStringLiteral("Administrador"), 3, QStringLiteral("NOMBRE <> 'x'")),
              QVariant(QStringLiteral("VENDEDOR")));
    // With IgnoraError a bad column gives "" and no box.
    EXPECT_EQ(db.DatosTabla(T, QStringLiteral("x"), QStringLiteral("NO_EXISTE"), C, 8, QString(), false, true),
              QVariant(QString()));
    // A read given up is told once (not again as a closed recordset read)
    // and counts as a failure.
    for (const int respuesta : {vb::vbIgnore, vb::vbAbort}) {
        ui::Script s;
        s.expectMsgBox(respuesta, QString(), vb::vbAbortRetryIgnore);
        const long antes = db.Fallos();
        EXPECT_EQ(db.DatosTabla(QStringLiteral("NO_EXISTE"), QStringLiteral("X"), D, C, 8), QVariant()) << respuesta;
        EXPECT_EQ(s.msgBoxes().size(), 1u) << respuesta;
        EXPECT_GT(db.Fallos(), antes) << respuesta;
    }
}

TEST_F(Lecturas, BuscaMaximoSaltaLosCodigosQueEmpiezanConCero)
{
    Abre(*gConexion);
    DB_Dll &db = *gConexion;
    for (const char *c : {"123", "0999", "0500"})
        db.gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('%1', 'x', '   1')")
                            .arg(Articulo(c)));
    QString condicion;
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"), std::nullopt, &condicion).toDouble(), 123.0);
    EXPECT_EQ(condicion, QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    QString otra = QStringLiteral("Descripcion = 'x'");
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"), std::nullopt, &otra).toDouble(), 123.0);
    EXPECT_EQ(otra, QStringLiteral("Descripcion = 'x' and substring(ltrim(idarticulo),1,1)<>'0'"));
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO")).toDouble(), 123.0);
    db.gCnn.Execute(QStringLiteral("DELETE FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Articulo("123")));
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO")).toDouble(), 0.0);
    // Empty tables give 0; Tipo 7 an empty value.
    const QString vacia = QStringLiteral("V_TA_RUBROS");
    EXPECT_EQ(db.BuscaMaximo(vacia, QStringLiteral("IdRubro")).toDouble(), 0.0);
    EXPECT_EQ(db.BuscaMaximo(vacia, QStringLiteral("IdRubro"), 7), QVariant(QString()));
    EXPECT_EQ(db.BuscaMinimo(vacia, QStringLiteral("IdRubro")).toDouble(), 0.0);
    EXPECT_EQ(db.BuscaUltimoCodigo(vacia, QStringLiteral("IdRubro")).toDouble(), 0.0);
    EXPECT_EQ(db.BuscaMinimo(QStringLiteral("TA_USUARIOS"), QStringLiteral("Administrador")).toDouble(), 0.0);
    EXPECT_EQ(db.BuscaUltimoCodigo(QStringLiteral("TA_USUARIOS"), QStringLiteral("Administrador"), std::nullopt,
                                   QStringLiteral("NOMBRE <> 'ADMIN'")).toDouble(), 0.0);
    // No error handling of their own: a bad column reaches the caller.
    EXPECT_THROW(db.BuscaMaximo(vacia, QStringLiteral("NO_EXISTE")), vb::ErrorVB);
}

TEST_F(Lecturas, EsquemaTablasVistasYColumnas)
{
    Abre(*gConexion);
    DB_Dll &db = *gConexion;
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral(" ta_usuarios ")));
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("V_MA_ARTICULOS")));
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS")));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("descripcion")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("NUEVA")));
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("NUEVA"), true, QStringLiteral("int"), true, 0));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("NUEVA")));
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT NUEVA FROM MA_CUENTAS WHERE Codigo = 'VISIBLE'")).toInt(), 0);
    EXPECT_TRUE(db.VerCampoDB(QStringLiteral("NO_EXISTE"), QStringLiteral("X"), true, QStringLiteral("int")));
    EXPECT_FALSE(db.ExisteTablaDB(QStringLiteral("NO_EXISTE")));
}

TEST(Valores, LiteralesTiposYNombres)
{
    DB_Dll db;
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =D;");
    EXPECT_EQ(db.SQLValue(QStringLiteral("D'ARCO")), QStringLiteral("'D''ARCO'"));
    EXPECT_EQ(db.SQLValue(QVariant(), QStringLiteral("@")), QStringLiteral("0"));
    EXPECT_EQ(db.SQLValue(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(db.SQLValue(QVariant(), QString()), QStringLiteral("NULL"));
    EXPECT_EQ(db.SQLValue(QStringLiteral("12"), QStringLiteral("x")), QStringLiteral("12"));
    EXPECT_EQ(db.SQLValue(QStringLiteral("1,234.5"), QStringLiteral("@")), QStringLiteral("1234.5"));
    // Money as the utility library reads a typed number: either separator,
    // True as -1, and an amount beyond money's range is an overflow.
    EXPECT_EQ(db.SQLValue(QStringLiteral(" 1,5 "), QStringLiteral("@")), QStringLiteral("1.5"));
    EXPECT_EQ(db.SQLValue(true, QStringLiteral("@")), QStringLiteral("-1"));
    try {
        db.SQLValue(QStringLiteral("99999999999999999999"), QStringLiteral("@"));
        ADD_FAILURE() << "no overflow";
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), vb::err::Overflow);
    }
    {
        vb::Regional coma;
        coma.decimal = QLatin1Char(',');
        coma.thousands = QLatin1Char('.');
        vb::ScopedRegional r(coma);
        EXPECT_EQ(db.SQLValue(QStringLiteral("1234,5"), QStringLiteral("@")), QStringLiteral("1234.5"));
        EXPECT_EQ(db.SQLValue(1234.56789, QStringLiteral("@")), QStringLiteral("1234.5679"));
    }
    const QDateTime f(QDate(2024, 2, 29), QTime(8, 0));
    const ado::EngineSettings antes = ado::CurrentEngineSettings();
    ado::EngineSettings odbc = antes;
    odbc.kind = ado::EngineSettings::Kind::Odbc;
    ado::SetEngineSettings(odbc);
    EXPECT_EQ(db.SQLValue(f), QStringLiteral("'20240229 08:00:00'"));
    ado::EngineSettings embebido = antes;
    embebido.kind = ado::EngineSettings::Kind::Sqlite;
    ado::SetEngineSettings(embebido);
    db.gConnString += QLatin1Char(' ');  // a new string: the engine is asked again
    EXPECT_EQ(db.SQLValue(f), QStringLiteral("'2024-02-29 08:00:00'"));
    ado::SetEngineSettings(antes);

    EXPECT_FALSE(DB_Dll::ADONumeric(6));
    EXPECT_FALSE(DB_Dll::ADONumeric(11));
    EXPECT_TRUE(DB_Dll::ADONumeric(131));
    EXPECT_EQ(DB_Dll::ADOComilla(135), QStringLiteral("'"));
    EXPECT_EQ(DB_Dll::ADOComilla(3), QString());
    EXPECT_EQ(DB_Dll::AddBrackets(QStringLiteral("[A B]")), QStringLiteral("[A B]"));
    EXPECT_EQ(DB_Dll::AddBrackets(QStringLiteral("A B")), QStringLiteral("[A B]"));
    EXPECT_EQ(DB_Dll::AddBrackets(QStringLiteral("AB")), QStringLiteral("AB"));
    EXPECT_EQ(DB_Dll::StripFileName(QStringLiteral("archivo.mdb")), QString());
    EXPECT_EQ(DB_Dll::StripFileName(QStringLiteral("C:\\datos\\a.mdb")), QStringLiteral("C:\\datos"));
    EXPECT_EQ(DB_Dll::StripBrackets(QStringLiteral("[T]")), QStringLiteral("T"));
    EXPECT_THROW(DB_Dll::StripBrackets(QStringLiteral("[")), vb::ErrorVB);
    EXPECT_EQ(DB_Dll::StripConnect(QStringLiteral("ab ->c")), QStringLiteral("ab"));
    QString dos = QStringLiteral("a.b.c");
    EXPECT_EQ(DB_Dll::stSTF(dos, 0), QStringLiteral("b.c"));
    EXPECT_EQ(dos, QStringLiteral("b.c"));
    QString uno = QStringLiteral("dbo.T");
    EXPECT_EQ(DB_Dll::stSTF(uno, 0), QStringLiteral("dbo"));
    EXPECT_EQ(DB_Dll::StripOwner(uno), QStringLiteral("T"));
    EXPECT_EQ(uno, QStringLiteral("T"));
}
