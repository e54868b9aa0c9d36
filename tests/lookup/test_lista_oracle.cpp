// The lookup list on an Oracle connection (its statement translated on the
// way, run by the ODBC engine; here unixODBC and the SQLite ODBC driver on a
// file): a query still running after a moment shows the notice, whose
// Cancelar stops it and leaves the list empty, as on the embedded engine.
#include "lookup/Lib_ClsCons3.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "startup/forms/Dll_Display.h"
#include "tests/lookup/CancelaAviso.h"
#include "tests/support/BaseOracle.h"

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

class ListaOracle : public BaseOracle {
protected:
    void SetUp() override
    {
        BaseOracle::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The settings the lookup service reads (none set), and a view
        // whose walk takes seconds: 50 million steps (a fast machine walks
        // 5 million before the notice's Cancelar at 900 ms).
        gConexion->gCnn.Execute(QStringLiteral("CREATE TABLE TA_CONFIGURACION (Grupo varchar(50), Clave varchar(50), ValorAux varchar(255), "
                                               "Valor varchar(255))"));
        gConexion->gCnn.Execute(QStringLiteral(
            "CREATE VIEW V_LENTA AS WITH RECURSIVE C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 50000000) "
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
        BaseOracle::TearDown();
    }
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
