// The settings store on the main and the statistics database.
#include "tests/startup/BaseInicio.h"

namespace {

class Configuracion : public BaseInicio {
protected:
    QString Fixture() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor, ValorAux) VALUES ('DATOS', 'RUTAIMAGENES', 'Imagenes\\', 'aux');\n"
            "INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('NULO', NULL);\n"
            "INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('VACIO', '');\n"
            "INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('THEME', '  ');\n"
            "INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('[FECHA DESDE]', '01/01/2024');\n");
    }
    long Filas(const QString &clave)
    {
        return long(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Clave = '") + clave
                                          + QStringLiteral("'"))
                        .toLongLong());
    }
};

TEST_F(Configuracion, LecturaDistingueFaltanteVacioYValor)
{
    struct Caso {
        const char *clave;
        const char *valor;
        const char *aux;
    };
    const Caso casos[] = {
        {"RutaImagenes", "Imagenes\\", "aux"},
        {"  rutaimagenes  ", "Imagenes\\", "aux"}, // blanks around, any case
        {"NO_EXISTE", " ", ""},
        {"NULO", "", ""},
        {"VACIO", "", ""},
        {"THEME", "1", ""},
        {"[fecha desde]", "01/01/2024", ""},
    };
    for (const Caso &c : casos) {
        QString aux = QStringLiteral("previo");
        EXPECT_EQ(Cfg(QString::fromLatin1(c.clave), aux), QString::fromLatin1(c.valor)) << c.clave;
        EXPECT_EQ(aux, QString::fromLatin1(c.aux)) << c.clave;
    }
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));
}

// A read not made on a closed connection is a failure, never a value: a
// caller that asks tells it from an empty setting, and a save that follows
// sees it in the connection's count.
TEST_F(Configuracion, ConexionCerradaLeeVacioSinTocarAuxYCuentaElFallo)
{
    gConexion->gOpenFlag = false;
    long antes = gConexion->FallosSinReconexiones();
    QString aux = QStringLiteral("previo");
    EXPECT_EQ(Cfg(QStringLiteral("RutaImagenes"), aux), QString());
    EXPECT_EQ(aux, QStringLiteral("previo"));
    EXPECT_GT(gConexion->FallosSinReconexiones(), antes);

    antes = gConexion->FallosSinReconexiones();
    QString valor = QStringLiteral("previo");
    EXPECT_FALSE(CfgLeida(QStringLiteral("RutaImagenes"), valor));
    EXPECT_EQ(valor, QString());
    EXPECT_GT(gConexion->FallosSinReconexiones(), antes);

    gConexion->gOpenFlag = true;
    antes = gConexion->FallosSinReconexiones();
    EXPECT_TRUE(CfgLeida(QStringLiteral("VACIO"), valor));
    EXPECT_EQ(valor, QString());
    EXPECT_EQ(gConexion->FallosSinReconexiones(), antes);
}

TEST_F(Configuracion, GrabaAgregaYReemplazaPorLaClaveRecortada)
{
    GrabaDfg(QStringLiteral(" nueva "), QStringLiteral("  v1  "), QString(), true, QStringLiteral("DATOS"), true, 0);
    EXPECT_EQ(Filas(QStringLiteral("NUEVA")), 1);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT Clave FROM TA_CONFIGURACION WHERE Clave = 'nueva'")).toString(),
              QStringLiteral("NUEVA"));
    EXPECT_EQ(Cfg(QStringLiteral("NUEVA")), QStringLiteral("v1"));

    // The same key written with blanks finds its row: no second one.
    GrabaDfg(QStringLiteral("NUEVA  "), QStringLiteral(" v2 "), QString(), false, QStringLiteral("OTRO"), false, 0);
    EXPECT_EQ(Filas(QStringLiteral("NUEVA")), 1);
    EXPECT_EQ(Cfg(QStringLiteral("NUEVA")), QStringLiteral(" v2 "));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT Grupo FROM TA_CONFIGURACION WHERE Clave = 'NUEVA'")).toString(),
              QStringLiteral("OTRO"));

    // An empty auxiliary value keeps the stored one.
    GrabaDfg(QStringLiteral("RutaImagenes"), QStringLiteral("Fotos\\"), QString(), false, QStringLiteral("DATOS"), true, 0);
    QString aux;
    EXPECT_EQ(Cfg(QStringLiteral("RutaImagenes"), aux), QStringLiteral("Fotos\\"));
    EXPECT_EQ(aux, QStringLiteral("aux"));

    // Quotes in key and value are data, not SQL.
    GrabaDfg(QStringLiteral("O'CLAVE"), QStringLiteral("it's"), QString(), false, QString(), true, 0);
    EXPECT_EQ(Cfg(QStringLiteral("o'clave")), QStringLiteral("it's"));
}

TEST_F(Configuracion, BorrarQuitaSoloUnaFilaExistente)
{
    GrabaDfg(QStringLiteral("RutaImagenes"), QStringLiteral("x"), QString(), false, QString(), true, -1);
    EXPECT_EQ(Filas(QStringLiteral("RUTAIMAGENES")), 0);
    GrabaDfg(QStringLiteral("FALTANTE"), QStringLiteral("x"), QString(), false, QString(), true, -1);
    EXPECT_EQ(Filas(QStringLiteral("FALTANTE")), 0);
}

TEST_F(Configuracion, TablaFaltanteSeInformaComoCfgYLeeVacio)
{
    Ejecuta(*gConexion, QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    ui::Script s;
    s.expectMsgBox(vb::vbAbort).expectMsgBox(vb::vbAbort);
    EXPECT_EQ(Cfg(QStringLiteral("RutaImagenes")), QString());
    s.verify();
    const auto cajas = s.msgBoxes();
    ASSERT_FALSE(cajas.empty());
    EXPECT_TRUE(cajas.back().title.contains(QStringLiteral("Cfg"))) << cajas.back().title.toStdString();
    // A failed write goes on silently past the data layer's own report.
    s.expectMsgBox(vb::vbAbort);
    GrabaDfg(QStringLiteral("X"), QStringLiteral("y"));
    s.verify();
}

TEST_F(Configuracion, EstadisticasGuardaTimeOutConSuAuxiliar)
{
    Abre(*gConexionQV, QStringLiteral("RX_BALDOSINERAS"));
    EXPECT_EQ(CfgQV(QStringLiteral("TimeOut")), QStringLiteral(" "));
    GrabaCfgQV(QStringLiteral("TimeOut"), QVariant(qlonglong(0)), QString(), false, QStringLiteral("BaseDeDatos"), true);
    QString aux = QStringLiteral("previo");
    EXPECT_EQ(CfgQV(QStringLiteral("timeout"), aux), QStringLiteral("0"));
    EXPECT_EQ(aux, QString());
    EXPECT_EQ(Valor(*gConexionQV, QStringLiteral("SELECT Grupo FROM TA_CONFIGURACION WHERE Clave = 'TIMEOUT'")).toString(),
              QStringLiteral("BaseDeDatos"));
    // The main database is not touched.
    EXPECT_EQ(Cfg(QStringLiteral("TimeOut")), QStringLiteral(" "));
}

} // namespace
