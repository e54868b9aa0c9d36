// The status bar's panels and the cash desk's row.
#include "startup/forms/BarraEstado.h"
#include "tests/startup/BaseInicio.h"

#include "platform/ado/FaultInjection.h"
#include "platform/controls/StatusBar.h"
#include "tests/support/Respondedor.h"

namespace {

// Runs ActualizaBarraEstado on bars of named panels and checks the panel texts, gCaja and the rows
// of TA_CAJAS. The fixture adds the panels to barra before each test, and a test sets gCaja and,
// where it matters, gUsuarioLogeado before the call, because the texts and the row come from them.
// A bar is filled once, so a test that needs another first fill makes its own StatusBar.
class BarraEstado : public BaseInicio {
protected:
    void SetUp() override
    {
        BaseInicio::SetUp();
        for (const char *k : {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA", "MENSAJE"})
            barra.AddPanel(QString::fromLatin1(k));
    }
    QString Texto(const char *k) { return barra.Panels(QString::fromLatin1(k)).Text(); }
    ctl::StatusBar barra;
};

TEST_F(BarraEstado, PrimeraLlamadaLlenaYAgregaLaCaja)
{
    // With no cash desk set, the call falls back to "1" and writes that back to the global.
    gCaja.clear();
    gUsuarioLogeado = QStringLiteral("ANA");
    ActualizaBarraEstado(barra, QStringLiteral("Listo"));
    EXPECT_EQ(Texto("MENSAJE"), QStringLiteral("Listo"));
    EXPECT_EQ(Texto("SERVER"), QStringLiteral("Srv: local"));
    EXPECT_EQ(Texto("USUARIO"), QStringLiteral("Uid: ANA"));
    EXPECT_EQ(Texto("BASEDEDATOS"), QStringLiteral("Db: PRUEBA"));
    EXPECT_EQ(barra.Panels(QStringLiteral("BASEDEDATOS")).ToolTipText(), QStringLiteral("Db: PRUEBA"));
    EXPECT_EQ(gCaja, QStringLiteral("1"));
    EXPECT_EQ(Texto("CAJA"), QStringLiteral("1 CAJA 1"));
    EXPECT_EQ(barra.Panels(QStringLiteral("CAJA")).ToolTipText(), QStringLiteral("1 CAJA 1"));
    EXPECT_TRUE(Texto("VERSION").startsWith(QStringLiteral("V.")));
    // The key is stored right-aligned in four characters, "1" as "   1", while gCaja and the panel
    // keep the short form.
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT IdCajas FROM TA_CAJAS")).toString(), QStringLiteral("   1"));

    // Later calls change only the message.
    gConexion->gServidor = QStringLiteral("otro");
    ActualizaBarraEstado(barra, QStringLiteral("Cargando"));
    EXPECT_EQ(Texto("MENSAJE"), QStringLiteral("Cargando"));
    EXPECT_EQ(Texto("SERVER"), QStringLiteral("Srv: local"));
}

TEST_F(BarraEstado, CajaExistenteNoSeRepiteYUsuarioDelLogin)
{
    // The key must be padded like a stored one, or the lookup for "7" would miss it and add a
    // second row.
    Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_CAJAS (IdCajas, Descripcion) VALUES ('   7', 'Caja del bar')"));
    gCaja = QStringLiteral("7");
    // Without a logged-in user the panel shows the connection's own user, sa.
    gUsuarioLogeado.clear();
    ActualizaBarraEstado(barra, QString());
    EXPECT_EQ(Texto("CAJA"), QStringLiteral("7 Caja del bar"));
    EXPECT_EQ(Texto("USUARIO"), QStringLiteral("Uid: sa"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM TA_CAJAS")).toLongLong(), 1);
}

// The cash desk's row there, its read failing (SQLite's error, a busy
// lock, no memory, an I/O error): no insert is tried for it.
TEST_F(BarraEstado, UnaCajaNoLeidaNoSeAgrega)
{
    using ado::fault::Kind;
    Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_CAJAS (IdCajas, Descripcion) VALUES ('   7', 'Caja del bar')"));
    gCaja = QStringLiteral("7");
    ado::fault::Reset();
    {
        // This pass reads the row without a fault, with the same two panels as the loop, so the
        // statement counts can be compared.
        ctl::StatusBar limpia;
        for (const char *k : {"SERVER", "CAJA"})
            limpia.AddPanel(QString::fromLatin1(k));
        ActualizaBarraEstado(limpia, QString());
    }
    const int sentencias = ado::fault::ExecuteCalls();
    for (const Kind k : {Kind::Error, Kind::Busy, Kind::NoMem, Kind::IoErr}) {
        SCOPED_TRACE(ado::fault::Name(k));
        // A bar filled before would skip the cash desk's read and the fault would not be reached.
        ctl::StatusBar otra;
        for (const char *p : {"SERVER", "CAJA"})
            otra.AddPanel(QString::fromLatin1(p));
        testenv::Respondedor r;
        ado::fault::Reset();
        ado::fault::FailRowOf(QStringLiteral("TA_Cajas"), 1, k);
        ActualizaBarraEstado(otra, QString());
        // An equal count shows that no insert was even tried; the row count below could not tell
        // that from an insert that failed.
        EXPECT_EQ(ado::fault::ExecuteCalls(), sentencias) << r.Titulos().toStdString();
        ado::fault::Reset();
        EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM TA_CAJAS")).toLongLong(), 1);
    }
}

TEST_F(BarraEstado, PanelFaltanteSeSalta)
{
    ctl::StatusBar corta;
    corta.AddPanel(QStringLiteral("MENSAJE"));
    corta.AddPanel(QStringLiteral("SERVER"));
    // The quote must survive the SQL text of the insert. The row is added although this bar has no
    // CAJA panel.
    gCaja = QStringLiteral("O'2");
    ActualizaBarraEstado(corta, QStringLiteral("m"));
    EXPECT_EQ(corta.Panels(QStringLiteral("SERVER")).Text(), QStringLiteral("Srv: local"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT Descripcion FROM TA_CAJAS")).toString(), QStringLiteral("CAJA O'2"));
}

} // namespace
