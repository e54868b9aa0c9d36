// The program's own view scripts, run as the main window runs them on a
// fresh embedded database: the three views exist afterwards and give the
// grid its columns, with their types, for a list and without one.
#include "tests/replication/EntornoScript.h"

#include "platform/ado/AdoConstants.h"
#include "replication/ScriptSql.h"
#include "replication/ScriptsPrograma.h"

namespace {

QByteArray Fuente(const QString &nombre)
{
    QFile f(testenv::TempHome::sourceDir() + QStringLiteral("/sql/scripts/") + nombre);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class VistasPlanilla : public EntornoScript {
protected:
    // Two sale lists and a purchase list; an article with category and
    // brand in list 1 (sale and purchase), one without them, one suspended.
    QString Fixture() const override
    {
        return QStringLiteral(
            "INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UD', 'UNIDAD');\n"
            "INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('   1', 'ALMACEN');\n"
            "INSERT INTO V_TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   1', 'DON ALFREDO');\n"
            "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'LISTA GENERAL', 'V'),"
            " ('   2', 'MAYORISTA', 'V'), ('  11', 'COMPRAS', 'C');\n"
            "INSERT INTO MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, PRECIO1, PRECIO2,"
            " TalleDefault, Suspendido) VALUES"
            " (10, '                        1', 'ACEITE DE GIRASOL', '  UD', '   1', '   1', 1.5, 1.6, 'C', 0),"
            " (20, '                        2', 'AGUA MINERAL', '  UD', NULL, NULL, 2.5, 2.6, NULL, 0),"
            " (30, '                        3', 'DADO DE BAJA', '  UD', '   1', NULL, 3.5, 3.6, 'B', 1);\n"
            "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, PRECIO2) VALUES"
            " ('   1', 'V', '                        1', 110, 120),"
            " ('  11', 'C', '                        1', 90, 95),"
            " ('   1', 'V', '                        2', 210, 220),"
            " ('   2', 'V', '                        2', 310, 320),"
            " ('   1', 'V', '                        3', 410, 420);\n");
    }

    // Writes both scripts to the program folder and runs them as the main
    // window does: no form, every batch, destructive commands allowed, batches.
    void CreaVistas()
    {
        for (const QString &n : {ScriptsPrograma::kPlanillaPrecios, ScriptsPrograma::kPlanillaResumido}) {
            const QByteArray texto = Fuente(n);
            ASSERT_FALSE(texto.isEmpty()) << n.toStdString();
            QFile f(ScriptsPrograma::Ruta(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(texto);
            f.close();
            Ejecutar(ScriptsPrograma::Ruta(n), nullptr, QString(), true, false);
        }
    }
};

} // namespace

TEST_F(VistasPlanilla, CreanLasTresVistasDeLaGrilla)
{
    ui::Script s;
    for (const char *v : {"VT_PLANILLA_PRECIOS", "VT_PLANILLA_PRECIOS_RESUMIDO", "VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA"})
        EXPECT_FALSE(Existe(QString::fromLatin1(v))) << v;
    CreaVistas();
    for (const char *v : {"VT_PLANILLA_PRECIOS", "VT_PLANILLA_PRECIOS_RESUMIDO", "VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA"})
        EXPECT_TRUE(Existe(QString::fromLatin1(v))) << v;
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    EXPECT_TRUE(avisos.empty());

    // The full sheet holds every price row, sale and purchase.
    EXPECT_EQ(Cuenta("VT_PLANILLA_PRECIOS"), 5);
    EXPECT_EQ(Valor("SELECT NOMBRELISTA FROM VT_PLANILLA_PRECIOS WHERE TIPOLISTA = 'C'").toString(),
              QStringLiteral("COMPRAS"));

    // Run again over existing views: made afresh, nothing logged.
    CreaVistas();
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    EXPECT_EQ(Cuenta("VT_PLANILLA_PRECIOS_RESUMIDO"), 3);
}

TEST_F(VistasPlanilla, GrillaDeUnaLista)
{
    ui::Script s;
    CreaVistas();
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   "
                                             "PRECIO2, IDLISTA, DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE "
                                             "IDLISTA='   1' ORDER BY ID"),
                              rs);
    ASSERT_TRUE(rs.State() != 0);
    // The sale rows of the list; the suspended article and the purchase row stay out.
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 10);
    EXPECT_EQ(rs.Fields("IDARTICULO").Value().toString(), QStringLiteral("                        1"));
    EXPECT_EQ(rs.Fields("DESCRIPCION").Value().toString(), QStringLiteral("ACEITE DE GIRASOL"));
    EXPECT_EQ(rs.Fields("IDUNIDAD").Value().toString(), QStringLiteral("  UD"));
    EXPECT_EQ(rs.Fields("RUBRO").Value().toString(), QStringLiteral("ALMACEN"));
    EXPECT_EQ(rs.Fields("MARCA").Value().toString(), QStringLiteral("DON ALFREDO"));
    // The list's price, not the article's own.
    EXPECT_DOUBLE_EQ(rs.Fields("PRECIO2").Value().toDouble(), 120);
    EXPECT_EQ(rs.Fields("IDLISTA").Value().toString(), QStringLiteral("   1"));
    EXPECT_EQ(rs.Fields("DESTINO").Value().toString(), QStringLiteral("C"));
    // Declared types reach the grid and the write layer.
    EXPECT_EQ(rs.Fields("IDARTICULO").Type(), ado::adChar);
    EXPECT_EQ(rs.Fields("IDARTICULO").DefinedSize(), 25);
    EXPECT_EQ(rs.Fields("PRECIO2").Type(), ado::adCurrency);
    EXPECT_EQ(rs.Fields("IDLISTA").DefinedSize(), 4);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 20);
    EXPECT_FALSE(rs.Fields("RUBRO").Value().isValid());
    EXPECT_FALSE(rs.Fields("MARCA").Value().isValid());
    EXPECT_DOUBLE_EQ(rs.Fields("PRECIO2").Value().toDouble(), 220);

    // Codes compare as the suite's collation does.
    EXPECT_EQ(Cuenta("VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA = '   2  '"), 1);
}

TEST_F(VistasPlanilla, GrillaSinLista)
{
    ui::Script s;
    CreaVistas();
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  "
                                             "PRECIO1, IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA "),
                              rs);
    ASSERT_TRUE(rs.State() != 0);
    ASSERT_EQ(rs.RecordCount(), 2);
    double precios = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        EXPECT_EQ(rs.Fields("IDLISTA").Value().toString().trimmed(), QString());
        precios += rs.Fields("PRECIO1").Value().toDouble();
    }
    // The articles' own prices.
    EXPECT_DOUBLE_EQ(precios, 1.5 + 2.5);
}

TEST_F(VistasPlanilla, LotesQueSqlServerAcepta)
{
    // SQL Server wants CREATE VIEW first in its batch; cut as the runner cuts.
    for (const QString &n : {ScriptsPrograma::kPlanillaPrecios, ScriptsPrograma::kPlanillaResumido}) {
        const QByteArray bytes = Fuente(n);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes.contains("\r\n") && !bytes.contains("\n\n")) << "CR LF line ends: " << n.toStdString();
        QStringList lotes{QString()};
        for (const QString &l : scriptsql::LeeLineas(bytes)) {
            if (scriptsql::EsSeparadorLote(l))
                lotes << QString();
            else if (!l.trimmed().isEmpty() && !l.trimmed().startsWith(QLatin1String("--")))
                lotes.last() += l + QLatin1Char('\n');
        }
        int vistas = 0;
        for (const QString &lote : lotes) {
            if (lote.contains(QLatin1String("CREATE VIEW"), Qt::CaseInsensitive)) {
                ++vistas;
                EXPECT_TRUE(lote.startsWith(QLatin1String("CREATE VIEW dbo.VT_PLANILLA_PRECIOS"))) << lote.toStdString();
            }
            EXPECT_TRUE(scriptsql::ComandoQuePideClave(lote).isEmpty());
        }
        EXPECT_EQ(vistas, n == ScriptsPrograma::kPlanillaPrecios ? 1 : 2);
    }
}

TEST_F(VistasPlanilla, CopiaLosScriptsIncorporadosAlPrograma)
{
    if (ScriptsPrograma::Incorporado(ScriptsPrograma::kPlanillaPrecios).isEmpty())
        GTEST_SKIP() << "the scripts' resource library is not linked into this build";
    for (const QString &n : {ScriptsPrograma::kPlanillaPrecios, ScriptsPrograma::kPlanillaResumido}) {
        EXPECT_EQ(ScriptsPrograma::Incorporado(n), Fuente(n));
        ASSERT_FALSE(QFile::exists(ScriptsPrograma::Ruta(n)));
        ASSERT_TRUE(ScriptsPrograma::Asegura(n));
        QFile f(ScriptsPrograma::Ruta(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), Fuente(n));
    }
    // A script the installer changed is left as it is.
    QFile f(ScriptsPrograma::Ruta(ScriptsPrograma::kPlanillaPrecios));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-- propio\r\n");
    f.close();
    EXPECT_TRUE(ScriptsPrograma::Asegura(ScriptsPrograma::kPlanillaPrecios));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("-- propio\r\n"));
    EXPECT_FALSE(ScriptsPrograma::Asegura(QStringLiteral("NO_HAY.sql")));
}
