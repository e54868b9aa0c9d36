// The grid's live load on an Oracle connection (its statements translated
// on the way, run by the ODBC engine; here unixODBC and the SQLite ODBC
// driver on a file whose views answer the Oracle forms the grid sends):
// while the count runs the window processes its events and the cancel
// stops the statement, leaving the grid as it was, as on the embedded
// engine.
#include "grid/forms/QvDbGrid.h"
#include "startup/forms/Dll_Display.h"
#include "tests/support/BaseOracle.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CargaOracle : public BaseOracle {
protected:
    void SetUp() override
    {
        BaseOracle::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ROWNUM is a column of each view (always 1), so the fields read
        // (TOP 0: ROWNUM <= 0) ends at once. Counting V_LENTA walks a
        // recursive CTE of 5 million steps: seconds.
        gConexion->gCnn.Execute(QStringLiteral(
            "CREATE VIEW V_PEQUENA AS WITH RECURSIVE C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 25) "
            "SELECT X AS ID, 'Nombre ' || X AS NOMBRE, 1 AS ROWNUM FROM C"));
        gConexion->gCnn.Execute(QStringLiteral(
            "CREATE VIEW V_LENTA AS WITH RECURSIVE C (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000000) "
            "SELECT X AS ID, X AS NOMBRE, 1 AS ROWNUM FROM C"));
        grilla = std::make_unique<QvDbGrid>();
        grilla->resize(900, 500);
        grilla->show();
        grilla->setPageSize(10);
        grilla->setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_PEQUENA "));
        grilla->LoadQvDBGrid();
        grilla->cmdSiguiente_Click();
        ASSERT_EQ(grilla->PaginaActual(), 2);
        ASSERT_EQ(grilla->MsFlexGrid->TextMatrix(1, 1), QStringLiteral("11"));
        antes = Foto();
    }

    void TearDown() override
    {
        gCartel.CartelCerrar();
        grilla.reset();
        if (script)
            script->verify();
        script.reset();
        BaseOracle::TearDown();
    }

    QStringList Foto() const
    {
        QStringList f{grilla->Sql(), QString::number(grilla->PaginaActual()), QString::number(grilla->UltimaPagina()),
                      QString::number(grilla->TotalRegistros())};
        for (int r = 0; r < grilla->MsFlexGrid->Rows(); ++r)
            for (int c = 0; c < grilla->MsFlexGrid->Cols(); ++c)
                f << grilla->MsFlexGrid->TextMatrix(r, c);
        return f;
    }

    std::unique_ptr<ui::Script> script = std::make_unique<ui::Script>();
    std::unique_ptr<QvDbGrid> grilla;
    QStringList antes;
};

TEST_F(CargaOracle, TheCountIsPumpedAndTheNoticesCancelStopsIt)
{
    gCartel.CartelInicio(QStringLiteral("Cargando"), true);
    grilla->CancelacionExterna = [] { return gCartel.Cancelado(); };
    int pulsos = 0;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] { ++pulsos; });
    latido.start(20);
    bool otroPulsado = false;
    QPushButton otro(QStringLiteral("Otra orden"));
    otro.show();
    QObject::connect(&otro, &QPushButton::clicked, [&] { otroPulsado = true; });
    qint64 pulsadoEn = -1;
    QElapsedTimer reloj;
    QTimer::singleShot(300, [&] {
        QTest::mouseClick(&otro, Qt::LeftButton);
        pulsadoEn = reloj.elapsed();
        QTest::mouseClick(gCartel.Ventana()->CmdDisplayCancelar, Qt::LeftButton);
    });
    reloj.start();
    grilla->setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA "));
    grilla->LoadQvDBGrid();
    const qint64 vuelta = reloj.elapsed();
    ASSERT_GE(pulsadoEn, 0);       // the timer ran while the statement did
    EXPECT_LT(vuelta - pulsadoEn, 1000); // and the cancel answered at once
    EXPECT_GT(pulsos, 5);
    EXPECT_FALSE(otroPulsado);
    EXPECT_TRUE(grilla->CargaInterrumpida());
    EXPECT_FALSE(grilla->Cargando());
    EXPECT_EQ(Foto(), antes);
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
    // Still usable: the next page of what is shown loads.
    grilla->CancelacionExterna = nullptr;
    grilla->cmdSiguiente_Click();
    EXPECT_EQ(grilla->PaginaActual(), 3);
    EXPECT_EQ(grilla->MsFlexGrid->TextMatrix(1, 1), QStringLiteral("21"));
}

TEST_F(CargaOracle, TheGridsOwnCancelButtonAnswersToo)
{
    bool visible = false;
    QTimer::singleShot(300, [&] {
        visible = grilla->CmdCancel->isVisible();
        QTest::mouseClick(grilla->CmdCancel, Qt::LeftButton);
    });
    QElapsedTimer reloj;
    reloj.start();
    grilla->setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_LENTA "));
    grilla->LoadQvDBGrid();
    EXPECT_TRUE(visible);
    EXPECT_TRUE(grilla->CargaInterrumpida());
    EXPECT_EQ(Foto(), antes);
    EXPECT_TRUE(grilla->CmdCancel->isHidden());
}

} // namespace
