// The quick-entry form on the demo database, as README tells to try it: the
// demo's settings point at the demo service, its catalogue holds barcodes
// the demo articles do not have, and a demo article's barcode shows it.
#include "BaseFrmArtAlta.h"

#include "demo/DemoDatabases.h"

#include <QCheckBox>
#include <QLabel>

namespace {

class DemoAltaRapida : public BaseFrmArtAlta {
protected:
    void SetUp() override
    {
        BaseFrmArtAlta::SetUp();
        ado::DemoOptions o;
        o.programDir = Programa();
        ado::CreateDemoDatabases(home.file(QStringLiteral("data")), o);
        Abre(*gConexion, QString::fromLatin1(ado::kDemoMainDatabase));
    }
};

TEST_F(DemoAltaRapida, SettingsPointAtTheServiceAndItsBarcodesAreNew)
{
    EXPECT_EQ(Dato(QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'WSARTICULOS'")).toString(),
              QStringLiteral("http://127.0.0.1:8765/articulos/"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'WSIMAGENES'")).toString(),
              QStringLiteral("http://127.0.0.1:8765"));
    const QStringList codigos = servidor.Codigos();
    ASSERT_GE(codigos.size(), 5);
    for (const QString &c : codigos)
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE '%1' IN (LTRIM(CodigoBarra), "
                                        "LTRIM(CODIGOBARRA1), LTRIM(CODIGOBARRA2), LTRIM(CODIGOBARRA3), "
                                        "LTRIM(CODIGOBARRA4), LTRIM(CODIGOBARRADUN))")
                             .arg(c)),
                  0)
            << c.toStdString();
}

TEST_F(DemoAltaRapida, KnownAndNewBarcodesOfTheDemo)
{
    // The test's own service stands in for port 8765.
    Configura("WSARTICULOS", servidor.Base() + QStringLiteral("/articulos/"));
    Configura("WSIMAGENES", servidor.Base());
    FrmArtAlta &f = Form(QStringLiteral("7790000000010")); // demo article 1, with a picture
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(f.ExisteArticulo());
    EXPECT_EQ(f.CodArtNuevo.trimmed(), QStringLiteral("1"));
    EXPECT_FALSE(Texto(f, "Descripcion").isEmpty());
    EXPECT_FALSE(f.imglogo().isNull()) << "its thumbnail";
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblLista"))->text().trimmed(), QStringLiteral("Lista:    1 LISTA GENERAL"));

    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
    f.inicializa();
    Caja(f, "Codigo")->setText(QStringLiteral("7791234500048"));
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_TRUE(f.EsNuevo());
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("DETERGENTE LIMON 750 ML"));
    // Category and unit found among the demo's own rows, the brand created.
    EXPECT_EQ(Texto(f, "IdRubro").trimmed(), QStringLiteral("7"));
    EXPECT_EQ(Texto(f, "IdUnidad").trimmed(), QStringLiteral("LT"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM V_TA_TipoArticulo WHERE LTRIM(IdTipo) = '%1'")
                       .arg(Texto(f, "IdTipo").trimmed()))
                  .toString(),
              QStringLiteral("BRILLOSOL"));
    EXPECT_FALSE(f.PicLogo()->pixmap().isNull());
}

} // namespace
