// Start-up settings loaded once, and the VAT-rate check.
#include "tests/startup/BaseInicio.h"

#include "platform/ado/FaultInjection.h"
#include "tests/support/Respondedor.h"

namespace {

// Loads the start-up settings with CargaConfiguracion and checks the globals it sets from
// TA_CONFIGURACION and from the user's row in TA_USUARIOS. Fixture supplies one user with a
// UNegocio and one with NULL, and Pone adds a setting; rows and gUsuarioLogeado must be in place
// before the load. The last test skips the load and checks EsTasaIVA against the stored rates.
class CargaConfig : public BaseInicio {
protected:
    QString Fixture() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, UNegocio) VALUES ('ANA', 'kt412vx', '1');\n"
            "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, UNegocio) VALUES ('LUIS', 'kt412vx', NULL);\n");
    }
    void Pone(const QString &clave, const QString &valor)
    {
        // Key and value go into the SQL text as they are, so neither may contain a single quote.
        Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('%1', '%2')").arg(clave, valor));
    }
};

TEST_F(CargaConfig, TablaVaciaDaLosValoresPorDefecto)
{
    // This user has no row, so gUNegocio falls back to "   1", padded on the left to four
    // characters.
    gUsuarioLogeado = QStringLiteral("NADIE");
    CargaConfiguracion(QStringLiteral("/x/"));
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_FALSE(gMostrarStockenConsultas || gExigeClaveConsultaLike || gSSConfidencialidad || gUsaMultilesMonedas
                 || gRazonSocialPorUneg || gUtilizarFechaDia || gAsignacionLoteING || gAsignacionLoteINGOP);
    // The defaults differ: a missing number of decimals gives one space, a missing title an empty
    // string.
    EXPECT_EQ(gCantidadDecimales, QStringLiteral(" "));
    EXPECT_EQ(gTituloClientes, QString());
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));
    EXPECT_EQ(gCFondo, 16776960L);
}

TEST_F(CargaConfig, CadaReglaLeeSuValor)
{
    // Letter case does not matter: si, SI and Si each switch a setting on.
    Pone(QStringLiteral("MostrarStockenConsultas"), QStringLiteral("si"));
    Pone(QStringLiteral("EXIGECLAVECONSULTALIKEARTICULOS"), QStringLiteral(" SI"));
    Pone(QStringLiteral("RazonSocialPorUneg"), QStringLiteral(" SI "));
    Pone(QStringLiteral("SS_CONFIDENCIALIDAD"), QStringLiteral("Si"));
    Pone(QStringLiteral("TituloClientes"), QStringLiteral("  Clientes  "));
    // This value keeps its spaces when loaded, unlike the title above, which is trimmed.
    Pone(QStringLiteral("CantidadDecimales"), QStringLiteral(" 3 "));
    Pone(QStringLiteral("CFondo"), QStringLiteral("255"));
    Pone(QStringLiteral("UNIDADDEMEDIDA_KG"), QStringLiteral(" KG "));
    gUsuarioLogeado = QStringLiteral("ANA");
    CargaConfiguracion(QStringLiteral("/x/"));
    EXPECT_TRUE(gMostrarStockenConsultas);
    EXPECT_FALSE(gExigeClaveConsultaLike); // the untrimmed rule
    EXPECT_TRUE(gRazonSocialPorUneg);      // the trimmed rule
    EXPECT_TRUE(gSSConfidencialidad);
    EXPECT_EQ(gTituloClientes, QStringLiteral("Clientes"));
    EXPECT_EQ(gCantidadDecimales, QStringLiteral(" 3 "));
    EXPECT_EQ(gCFondo, 255L);
    EXPECT_EQ(gUnidadMedidaKG, QStringLiteral("KG"));
    EXPECT_EQ(gUNegocio, QStringLiteral("1   ")); // stored unpadded: a char(4) reads back padded, untrimmed
}

TEST_F(CargaConfig, UnidadNulaOConexionCerradaDaUnoYCian)
{
    gUsuarioLogeado = QStringLiteral("LUIS");
    CargaConfiguracion(QStringLiteral("/x/"));
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));

    // Settings are loaded once, so without this reset the second call would not read again over
    // the closed connection.
    startup::ReiniciaValoresInicio();
    gConexion->gOpenFlag = false;
    gConexion->gCnn.Close();
    ui::Script s;
    s.expectMsgBox(vb::vbAbort); // the data layer reports the users-table read
    CargaConfiguracion(QStringLiteral("/x/"));
    s.verify();
    EXPECT_EQ(gUNegocio, QStringLiteral("   1"));
    EXPECT_EQ(gCFondo, 16776960L);
    EXPECT_FALSE(gMostrarStockenConsultas);
    // Unread, the entries stay behind the security views.
    EXPECT_TRUE(gSSConfidencialidad);
}

// A confidentiality setting that cannot be read cannot say the accounting
// entries are open to every user: they stay behind the security views.
TEST_F(CargaConfig, ConfidencialidadIlegibleQuedaActiva)
{
    // The stored value is NO, so a true result can come only from the failed read.
    Pone(QStringLiteral("SS_CONFIDENCIALIDAD"), QStringLiteral("NO"));
    gUsuarioLogeado = QStringLiteral("ANA");
    testenv::Respondedor r;
    ado::fault::Reset();
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("'SS_CONFIDENCIALIDAD'"));
    // Reconnecting has to fail as well, or a retry could read the NO after all.
    ado::fault::FailNextOpens(1000);
    CargaConfiguracion(QStringLiteral("/x/"));
    ado::fault::Reset();
    EXPECT_FALSE(r.cajas.empty()); // the failed read was reported
    EXPECT_TRUE(gSSConfidencialidad);
}

TEST_F(CargaConfig, TasaDeIvaSeComparaACuatroDecimales)
{
    // The three rates cover a whole number, a decimal comma and a decimal point.
    Pone(QStringLiteral("PIVA"), QStringLiteral("21"));
    Pone(QStringLiteral("PIVAREC"), QStringLiteral("10,5"));
    Pone(QStringLiteral("PIVADIF2"), QStringLiteral("10.7"));
    struct Caso {
        float tasa;
        bool es;
    };
    // As a float 10.7 is about 10.6999998, so it equals the stored 10.7 only after rounding to
    // four decimals. No row has 27, so that one is refused.
    for (const Caso c : {Caso{21.0f, true}, Caso{10.5f, true}, Caso{10.7f, true}, Caso{27.0f, false}})
        EXPECT_EQ(EsTasaIVA(c.tasa), c.es) << c.tasa;
}

} // namespace
