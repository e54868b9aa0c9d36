// The grid's live load on an ODBC connection (unixODBC and the SQLite ODBC
// driver): while the statement runs the window processes its events, the
// loading notice animates, only the cancel buttons take clicks, and the
// notice's Cancelar stops the statement with the connection still usable.
#include "startup/forms/CargaViva.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/vb/ErrorVB.h"
#include "startup/forms/Dll_Display.h"
#include "tests/support/OdbcSqlite.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class CargaVivaOdbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testenv::UsaOdbcSqlite())
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        testenv::AbreOdbcSqlite(cn, home.file(QStringLiteral("odbc.db")));
        // Counting it walks a recursive CTE of 200 million steps: minutes.
        cn.Execute(QStringLiteral("CREATE VIEW V_LENTA AS WITH RECURSIVE C (X) AS (SELECT 1 UNION ALL SELECT X + 1 "
                                  "FROM C WHERE X < 200000000) SELECT X AS ID FROM C"));
    }
    void TearDown() override
    {
        gCartel.CartelCerrar();
        if (cn.State() == ado::adStateOpen)
            cn.Close();
        ado::SetEngineSettings(ado::EngineSettings());
    }
    testenv::TempHome home;
    ado::Connection cn;
};

TEST_F(CargaVivaOdbc, TheNoticeAnimatesAndItsCancelStopsTheStatement)
{
    gCartel.CartelInicio(QStringLiteral("Cargando"), true);
    QPushButton otro(QStringLiteral("Otra orden"));
    otro.show();
    bool otroPulsado = false;
    QObject::connect(&otro, &QPushButton::clicked, [&] { otroPulsado = true; });
    int pulsos = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { ++pulsos; });
    latido.start(20);
    int cuadros = 0;
    qint64 pulsadoEn = -1;
    QElapsedTimer reloj;
    QTimer::singleShot(300, [&] {
        cuadros = gCartel.Ventana()->Contador();
        QTest::mouseClick(&otro, Qt::LeftButton);
        pulsadoEn = reloj.elapsed();
        QTest::mouseClick(gCartel.Ventana()->CmdDisplayCancelar, Qt::LeftButton);
    });
    long numero = 0;
    reloj.start();
    try {
        CargaViva viva([] { return gCartel.Cancelado(); });
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID FROM V_LENTA) Cuenta"), cn, ado::adOpenStatic,
                ado::adLockReadOnly);
    } catch (const vb::ErrorVB &e) {
        numero = e.Number();
    }
    const qint64 vuelta = reloj.elapsed();
    EXPECT_EQ(numero, ado::kOperationCanceled);
    ASSERT_GE(pulsadoEn, 0);
    EXPECT_LT(vuelta - pulsadoEn, 1000); // the cancel answers at once
    EXPECT_GT(pulsos, 5);                // timers ran during the statement
    EXPECT_GE(cuadros, 2);               // and the notice animated
    EXPECT_FALSE(otroPulsado);           // no other command inside the load
    // Still usable.
    ado::Recordset rs = cn.Execute(QStringLiteral("SELECT ID FROM V_LENTA LIMIT 3"));
    EXPECT_EQ(rs.RecordCount(), 3);
}

} // namespace
