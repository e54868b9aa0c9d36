// The lookup list on an Oracle connection (its statement translated on the
// way, run by the ODBC engine; here unixODBC and the SQLite ODBC driver on a
// file): a query still running after a moment shows the notice, whose
// Cancelar stops it and leaves the list empty, as on the embedded engine.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ui/Script.h"
#include "startup/forms/Dll_Display.h"
#include "tests/lookup/CancelaAviso.h"
#include "tests/support/OdbcSqlite.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

Lib_FrmCons3 &Dialogo(ui::ModalDialog &d)
{
    return dynamic_cast<Lib_FrmCons3 &>(d);
}

class ListaOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testenv::UsaOdbcSqliteComoOracle(home.file(QStringLiteral("oracle.db"))))
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        data::ReiniciaSesion();
        data::LiberaInstancias();
        gConexion->OpenServerADODB(false, 3, testenv::CadenaOracle(), false, true);
        ASSERT_TRUE(gConexion->gOpenFlag);
        ASSERT_TRUE(gConexion->Dialecto().EsOracle());
        // The settings the lookup service reads (none set), and a view
        // whose walk takes seconds.
        gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE TA_CONFIGURACION (Grupo varchar(50), Clave varchar(50), ValorAux varchar(255), "
                                               "Valor varchar(255))"));
        gConexion->gCnn.Execute(QStringLiteral(
            "CREATE VIEW V_LENTA AS WITH RECURSIVE C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000000) "
            "SELECT X AS ID, X AS NOMBRE FROM C"));
        gClsCons3.Libera();
        gClsCons3->gUsarMascarasConsultas = false;
        anterior_ = lookup::EstableceDialogoLista({});
        lookup::InstalaDialogosConsulta();
    }
    void TearDown() override
    {
        gCartel.CartelCerrar();
        lookup::EstableceDialogoLista(anterior_);
        gClsCons3.Libera();
        data::LiberaInstancias();
        data::ReiniciaSesion();
        ado::SetEngineSettings(ado::EngineSettings());
    }
    testenv::TempHome home;
    lookup::FabricaDialogoLista anterior_;
};

TEST_F(ListaOracle, ConsultaLargaMuestraElAvisoYSuCancelarLaDetiene)
{
    ui::Script script;
    qint64 mostrado = -1;
    CancelaAviso cancela(900);
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [&](ui::ModalDialog &d) {
        mostrado = cancela.Reloj().elapsed();
        Lib_FrmCons3 &f = Dialogo(d);
        EXPECT_EQ(f.ListView1->ListItemCount(), 0);
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("ID");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA WHERE NOMBRE = 0"));
    EXPECT_TRUE(cancela.avisoVisible);
    ASSERT_GE(cancela.pulsadoEn, 0);
    EXPECT_LT(mostrado - cancela.pulsadoEn, 2000); // the cancel answered at once
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.msgBoxes().empty());
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString(), QString());
}

} // namespace
