// A load that takes long: the window goes on processing events, only the
// cancel buttons take clicks, a cancel stops the statement and leaves the
// grid as it was, and a statement past the command timeout is told in the
// operator's words with the grid still usable.
#include "grid/forms/QvDbGrid.h"
#include "platform/vb/Constants.h"
#include "startup/forms/Dll_Display.h"
#include "tests/grid/BaseGrilla.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class CargaLenta : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        // Counting it walks a recursive CTE of 200 million steps: minutes.
        gConexion->gCnn.Execute(QStringLiteral(
            "CREATE VIEW V_LENTA AS WITH C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200000000) "
            "SELECT X AS ID, X AS NOMBRE FROM C"));
        grilla.resize(900, 500);
        grilla.show();
        grilla.setPageSize(10);
        grilla.setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "));
        grilla.LoadQvDBGrid();
        grilla.cmdSiguiente_Click();
        ASSERT_EQ(grilla.PaginaActual(), 2);
        antes = Foto();
    }

    void TearDown() override
    {
        gCartel.CartelCerrar();
        BaseGrilla::TearDown();
    }

    // What the operator sees and what the next page would read.
    QStringList Foto() const
    {
        QStringList f{grilla.Sql(), QString::number(grilla.PaginaActual()), QString::number(grilla.UltimaPagina()),
                      QString::number(grilla.TotalRegistros()), grilla.lblPaginas->text()};
        for (int r = 0; r < grilla.MsFlexGrid->Rows(); ++r)
            for (int c = 0; c < grilla.MsFlexGrid->Cols(); ++c)
                f << grilla.MsFlexGrid->TextMatrix(r, c);
        return f;
    }

    void CargaLaLenta()
    {
        grilla.setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA "));
        reloj.start();
        grilla.LoadQvDBGrid();
    }

    QvDbGrid grilla;
    QStringList antes;
    QElapsedTimer reloj;
};

TEST_F(CargaLenta, CancelFromTheNoticeStopsTheStatementAndKeepsTheGrid)
{
    gCartel.CartelInicio(QStringLiteral("Cargando"), true);
    grilla.CancelacionExterna = [] { return gCartel.Cancelado(); };
    int pulsos = 0;
    bool siguienteHabilitado = true;
    QPushButton otro(QStringLiteral("Otra orden"));
    otro.show();
    bool otroPulsado = false;
    QObject::connect(&otro, &QPushButton::clicked, [&] { otroPulsado = true; });
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { ++pulsos; });
    latido.start(20);
    int cuadros = 0; // the notice's animation frames shown during the load
    QTimer::singleShot(300, [&] {
        cuadros = gCartel.Ventana()->Contador();
        // A click on another command is not taken while the load runs.
        siguienteHabilitado = grilla.cmdSiguiente->isEnabled();
        QTest::mouseClick(grilla.cmdSiguiente, Qt::LeftButton);
        QTest::mouseClick(&otro, Qt::LeftButton);
        QTest::mouseClick(gCartel.Ventana()->CmdDisplayCancelar, Qt::LeftButton);
    });
    CargaLaLenta();
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_GT(pulsos, 5); // timers ran during the statement
    EXPECT_GE(cuadros, 2); // and the notice animated
    EXPECT_FALSE(siguienteHabilitado);
    EXPECT_FALSE(otroPulsado); // no other command starts inside the load
    EXPECT_TRUE(grilla.CargaInterrumpida());
    EXPECT_EQ(Foto(), antes);
    EXPECT_FALSE(grilla.Cargando());
    // Still usable: the next page loads.
    grilla.CancelacionExterna = nullptr;
    grilla.cmdSiguiente_Click();
    EXPECT_EQ(grilla.PaginaActual(), 3);
    EXPECT_FALSE(grilla.CargaInterrumpida());
}

TEST_F(CargaLenta, TheGridsOwnCancelButtonAnswersToo)
{
    QTimer::singleShot(300, [&] {
        ASSERT_TRUE(grilla.CmdCancel->isVisible());
        QTest::mouseClick(grilla.CmdCancel, Qt::LeftButton);
    });
    CargaLaLenta();
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_TRUE(grilla.CargaInterrumpida());
    EXPECT_EQ(Foto(), antes);
    EXPECT_TRUE(grilla.CmdCancel->isHidden());
}

// A page that cannot name a column reads the host's statement unpaged:
// that read stops on the cancel as a page does.
TEST_F(CargaLenta, TheUnpagedReadOfAColumnThePageCannotNameStopsToo)
{
    script->expectMsgBox(vb::vbAbort, QStringLiteral("Invalid column name"));
    grilla.setPrimaryKey(QStringLiteral("CLAVE")); // no such column: the page cannot sort by it
    bool visible = false;
    QTimer::singleShot(300, [&] {
        visible = grilla.CmdCancel->isVisible();
        QTest::mouseClick(grilla.CmdCancel, Qt::LeftButton);
    });
    // Its TOP fits the page: no count first, and it walks the whole view.
    grilla.setSql(QStringLiteral("SELECT TOP 10 ID, NOMBRE FROM V_LENTA WHERE NOMBRE = 0 "));
    reloj.start();
    grilla.LoadQvDBGrid();
    EXPECT_LT(reloj.elapsed(), 20000);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(grilla.CargaInterrumpida());
    EXPECT_FALSE(grilla.Cargando());
}

TEST_F(CargaLenta, PastTheTimeoutTellsWhatAndKeepsTheGrid)
{
    gConexion->gCnn.SetCommandTimeout(1);
    script->expectMsgBox(vb::vbOK, QStringLiteral("El recuento de las filas de la grilla no terminó en el tiempo de "
                                                  "espera de la base de datos (1 segundos)"));
    CargaLaLenta();
    EXPECT_TRUE(grilla.CargaInterrumpida());
    EXPECT_EQ(Foto(), antes);
    // Still usable.
    grilla.cmdAnterior_Click();
    EXPECT_EQ(grilla.PaginaActual(), 1);
    EXPECT_EQ(grilla.MsFlexGrid->TextMatrix(1, 1), QStringLiteral("1"));
}

} // namespace
