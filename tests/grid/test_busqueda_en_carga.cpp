// A search asked for while the grid loads (Enter in the search box, or a
// timer's call reaching the grid between the load's statements) does not
// change the filter the running load reads with; after the load it runs
// (what was typed then reaches the box once the load has ended).
#include "grid/forms/QvDbGrid.h"
#include "tests/grid/BaseGrilla.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

class BusquedaEnCarga : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        grilla.resize(900, 500);
        grilla.show();
        grilla.setPageSize(10);
        grilla.setSql(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA "));
    }

    QvDbGrid grilla;
};

TEST_F(BusquedaEnCarga, ASearchAskedForDuringALoadChangesNothingInsideIt)
{
    const struct {
        const char *caso;
        bool tecla;
    } casos[] = {{"Enter in the search box", true}, {"a timer's call", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        bool corrio = false;
        if (c.tecla) {
            // Typed into the search box while the load runs.
            grilla.txtBuscar->clear();
            for (const QChar ch : QStringLiteral("Nombre A"))
                QCoreApplication::postEvent(grilla.txtBuscar,
                                            new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch)));
            QCoreApplication::postEvent(grilla.txtBuscar, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        } else {
            grilla.txtBuscar->setText(QStringLiteral("Nombre A"));
            QTimer::singleShot(0, &grilla, [&] {
                corrio = true;
                grilla.txtBuscar_KeyDown(13, 0);
            });
        }
        grilla.LoadQvDBGrid();
        if (!c.tecla) {
            ASSERT_TRUE(corrio) << "the timer did not come inside the load";
        }
        EXPECT_EQ(grilla.FiltroBusqueda(), QString());
        EXPECT_EQ(grilla.TotalRegistros(), 25);
        EXPECT_FALSE(grilla.Cargando());
        QCoreApplication::processEvents();
        // What was typed reaches the box after the load, as typed: the
        // search runs then. A call inside the load is not carried over.
        EXPECT_EQ(grilla.TotalRegistros(), c.tecla ? 6 : 25);
        if (c.tecla) {
            grilla.txtBuscar->clear();
            grilla.LoadQvDBGrid();
        }
    }
    // Asked again once the load has ended, the search runs.
    grilla.txtBuscar->setText(QStringLiteral("Nombre A"));
    grilla.txtBuscar_KeyDown(13, 0);
    EXPECT_NE(grilla.FiltroBusqueda(), QString());
    EXPECT_EQ(grilla.TotalRegistros(), 6);
}

} // namespace
