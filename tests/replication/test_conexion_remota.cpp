// The point-of-sale check: its connection, the state it records in V_TA_TPV
// and the remote statistics server road.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ConexionRemota.h"
#include "platform/ado/FaultInjection.h"
#include "tests/support/Respondedor.h"
#include "startup/Configuracion.h"

#include <QRegularExpression>

using namespace entorno;

namespace {

class ConexionRemota : public Entorno {
protected:
    const QString A = QStringLiteral("   1");
    bool ChequeaA()
    {
        return ConexionBaseRemota(QStringLiteral("tcp/servidor-a:1433"), QStringLiteral("TPV_A"),
                                  QStringLiteral("usr_a"), QStringLiteral("clave-a"), A, QString());
    }
};

} // namespace

TEST_F(ConexionRemota, PuntoQueRespondeQuedaConectado)
{
    ui::Script s;
    EXPECT_TRUE(ChequeaA());
    DB_Dll &r = *gConexionRemota;
    EXPECT_TRUE(r.gOpenFlag);
    // Only the name is used of a prefixed server with a port.
    EXPECT_EQ(r.gServidor, QStringLiteral("servidor-a"));
    EXPECT_EQ(r.gCnn.DefaultDatabase().toUpper(), QStringLiteral("TPV_A"));
    EXPECT_EQ(r.gCnn.CommandTimeout(), 360);
    EXPECT_EQ(Tpv(A, "CONECTADO").toBool(), true);
    EXPECT_TRUE(Tpv(A, "ULTIMA_DETECCION").isNull());
    // The other point of sale's row is not touched.
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "CONECTADO").isNull());

    // Already connected: the row is not written again, whether the caller
    // tells the state or it is read.
    Directo("PRINCIPAL", QStringLiteral("CREATE TABLE LOG_TPV (n int); CREATE TRIGGER T_LOG_TPV AFTER UPDATE ON TA_TPV "
                                        "BEGIN INSERT INTO LOG_TPV VALUES (1); END;"));
    EXPECT_TRUE(ChequeaA());
    EXPECT_TRUE(ConexionBaseRemota(QStringLiteral("servidor-a"), QStringLiteral("TPV_A"), QStringLiteral("usr_a"),
                                   QStringLiteral("clave-a"), A, QString(), true));
    EXPECT_EQ(Cuenta(QStringLiteral("PRINCIPAL"), QStringLiteral("LOG_TPV")), 0);
}

TEST_F(ConexionRemota, PuntoQueNoRespondeRegistraElFalloYSusPendientes)
{
    struct Caso {
        const char *programa;
        const char *lista;  // installation setting naming the program
        QStringList marcadas;
    };
    const Caso casos[] = {
        {"MaestroArticulos", nullptr, {}},
        {"CLIENTES32", "ProgramasClientes", {"PEND_CLIENTES", "PEND_PROVEEDORES"}},
        {"vendedores", "ProgramasTablas", {"PEND_TABLAS"}},
        {"Articulos2", "ProgramasArticulos", {"PEND_ARTICULOS", "PEND_PRECIOS"}},
        {"FICHAS", "ProgramasFichas", {"PEND_ARTICULOS", "PEND_PRECIOS"}},
    };
    const char *const pendientes[] = {"PEND_CLIENTES", "PEND_PROVEEDORES", "PEND_TABLAS", "PEND_ARTICULOS",
                                      "PEND_PRECIOS"};
    Apaga("TPV_A");
    for (const Caso &c : casos) {
        Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1, ULTIMA_DETECCION = NULL, "
                                                            "PEND_CLIENTES = NULL, PEND_PROVEEDORES = NULL, "
                                                            "PEND_TABLAS = NULL, PEND_ARTICULOS = NULL, PEND_PRECIOS = NULL"));
        data::EstableceNombreEjecutable(QString::fromLatin1(c.programa));
        if (c.lista)
            InstallationSettings::Current().setValue(QStringLiteral("program"), QString::fromLatin1(c.lista),
                                                     QStringLiteral("otro, ") + QString::fromLatin1(c.programa).toUpper());
        ui::Script s;
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
        EXPECT_FALSE(ChequeaA()) << c.programa;
        EXPECT_FALSE(gConexionRemota->gOpenFlag);
        EXPECT_EQ(Tpv(A, "CONECTADO").toBool(), false) << c.programa;
        const QDateTime cuando = Tpv(A, "ULTIMA_DETECCION").toDateTime();
        EXPECT_TRUE(cuando.isValid() && cuando >= antes && cuando <= QDateTime::currentDateTime().addSecs(2))
            << c.programa << " " << Tpv(A, "ULTIMA_DETECCION").toString().toStdString();
        for (const char *p : pendientes)
            EXPECT_EQ(Tpv(A, p).isNull() ? 0 : Tpv(A, p).toInt(), c.marcadas.contains(QLatin1String(p)) ? 1 : 0)
                << c.programa << " " << p;
    }
}

TEST_F(ConexionRemota, FechaDelFalloLegibleConCualquierFormatoRegional)
{
    ui::Script s;
    Apaga("TPV_A");
    EXPECT_FALSE(ChequeaA());
    // Stored as the engine's own date text, never in a day/month form.
    const QString guardada = Guardado("PRINCIPAL", QStringLiteral("SELECT ULTIMA_DETECCION FROM TA_TPV WHERE CODIGO = '   1'"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}")).match(guardada).hasMatch())
        << guardada.toStdString();
}

TEST_F(ConexionRemota, Puerto3306NoSeIntenta)
{
    ui::Script s;
    ASSERT_TRUE(ChequeaA());
    Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = NULL"));
    const int abiertas = ado::fault::OpenCalls();
    EXPECT_FALSE(ConexionBaseRemota(QStringLiteral("servidor-a"), QStringLiteral("TPV_A"), QString(), QString(), A,
                                    QStringLiteral(" 3306 ")));
    EXPECT_EQ(ado::fault::OpenCalls(), abiertas);
    EXPECT_TRUE(Tpv(A, "CONECTADO").isNull());
    // An open check connection stays open.
    EXPECT_TRUE(gConexionRemota->gOpenFlag);
}

TEST_F(ConexionRemota, SinCodigoNoSeEscribeNada)
{
    ui::Script s;
    Apaga("TPV_A");
    EXPECT_FALSE(ConexionBaseRemota(QStringLiteral("servidor-a"), QStringLiteral("TPV_A"), QString(), QString(),
                                    QString(), QString()));
    EXPECT_EQ(Cuenta(QStringLiteral("PRINCIPAL"), QStringLiteral("V_TA_TPV WHERE CONECTADO IS NOT NULL "
                                                                 "OR ULTIMA_DETECCION IS NOT NULL")),
              0);
}

TEST_F(ConexionRemota, ServidorDeEstadisticasConSusPredeterminados)
{
    ui::Script s;
    ServidorEstadisticas::Predeterminados p;
    p.servidor1 = QStringLiteral("estad-1");
    p.servidor2 = QStringLiteral("estad-2:1433");
    p.base = QStringLiteral("REMOTA");
    p.usuario = QStringLiteral("lector");
    p.clave = QStringLiteral("secreta");
    ASSERT_TRUE(ServidorEstadisticas::Establece(p));
    // Kept enciphered in the installation settings.
    QFile ini(InstallationSettings::Current().settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("secreta"));
    EXPECT_EQ(ServidorEstadisticas::Lee().clave, QStringLiteral("secreta"));

    // No REMOTA database: both attempts fail, each having written its defaults.
    EXPECT_FALSE(ConexionBaseRemota(QString(), QStringLiteral("TPV_A"), QString(), QString(), A, QString()));
    EXPECT_EQ(CfgQV(QStringLiteral("grServer")), QStringLiteral("estad-1"));
    EXPECT_EQ(CfgQV(QStringLiteral("grServer1")), QStringLiteral("estad-2:1433"));
    for (const char *k : {"grdbname", "grdbname1"})
        EXPECT_EQ(CfgQV(QString::fromLatin1(k)), QStringLiteral("REMOTA")) << k;
    for (const char *k : {"gruser", "gruser1"})
        EXPECT_EQ(CfgQV(QString::fromLatin1(k)), QStringLiteral("lector")) << k;
    EXPECT_EQ(Valor(QString::fromLatin1(ado::kStatisticsDatabase),
                    QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Grupo = 'DATOS'"))
                  .toInt(),
              6);
    // The password never goes into the settings; no point-of-sale row changes.
    EXPECT_EQ(Valor(QString::fromLatin1(ado::kStatisticsDatabase),
                    QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Clave LIKE 'grpass%' OR Valor LIKE '%secreta%'"))
                  .toInt(),
              0);
    EXPECT_TRUE(Tpv(A, "CONECTADO").isNull());

    // The first attempt's database does not answer; the second one's does.
    ASSERT_TRUE(QFile::copy(Archivo("GRUPO"), Archivo("REMOTA")));
    GrabaCfgQV(QStringLiteral("grdbname"), QStringLiteral("NO_ESTA"));
    EXPECT_TRUE(ConexionBaseRemota(QString(), QString(), QString(), QString(), QString(), QString()));
    EXPECT_EQ(gConexionRemota->gServidor, QStringLiteral("estad-2"));
    EXPECT_EQ(gConexionRemota->gDBName, QStringLiteral("REMOTA"));
    EXPECT_EQ(gConexionRemota->gUserPassWord, QStringLiteral("secreta"));
    EXPECT_EQ(gConexionRemota->gCnn.CommandTimeout(), 360);
}

// A configured server whose read fails (SQLite's error, a busy lock, no
// memory, an I/O error) is not taken for a missing one: the default is not
// written over it.
TEST_F(ConexionRemota, UnServidorDeEstadisticasNoLeidoNoSeSobrescribe)
{
    using ado::fault::Kind;
    ServidorEstadisticas::Predeterminados p;
    p.servidor1 = QStringLiteral("estad-1");
    p.servidor2 = QStringLiteral("estad-2");
    p.base = QStringLiteral("REMOTA");
    p.usuario = QStringLiteral("lector");
    ASSERT_TRUE(ServidorEstadisticas::Establece(p));
    for (const Kind k : {Kind::Error, Kind::Busy, Kind::NoMem, Kind::IoErr}) {
        SCOPED_TRACE(ado::fault::Name(k));
        GrabaCfgQV(QStringLiteral("grServer"), QStringLiteral("propio"), QString(), false, QStringLiteral("DATOS"), true);
        {
            testenv::Respondedor r;
            ado::fault::Reset();
            ado::fault::FailRowOf(QStringLiteral("'grServer'"), 1, k);
            ConexionBaseRemota(QString(), QStringLiteral("TPV_A"), QString(), QString(), A, QString());
            ado::fault::Reset();
        }
        EXPECT_EQ(CfgQV(QStringLiteral("grServer")), QStringLiteral("propio"));
    }
}
