// The edit form while it saves: an F2 or a close that comes in between the
// save's statements starts nothing inside it; the form shows what the one
// save did, and a close asked for is carried out after it.
#include "tests/support/EnGrabacion.h"
#include "tests/articles/FormularioDePrueba.h"
#include "tests/support/Respondedor.h"

#include "platform/ado/FaultInjection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

class EdicionOcupada : public BaseFormulario {
protected:
    void TearDown() override
    {
        ado::fault::Reset();
        CierraFormulario();
        BaseArticulos::TearDown();
    }
};

TEST_F(EdicionOcupada, KeysAndClosesQueuedDuringTheSaveStartNothingInsideIt)
{
    for (const testenv::EnGrabacion &c : testenv::kEnGrabacion) {
        SCOPED_TRACE(c.caso);
        testenv::Respondedor r;
        const QString antes = Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod("102") + "'").toString();
        const QString descripcion = QStringLiteral("Leche ") + QString::fromLatin1(c.caso);
        FrmEditArt &f = AbreArticulo(FrmEditArt::Instancia(), QStringLiteral("102"), QString(), QString());
        CajaDe(f, QStringLiteral("descripcion"))->setText(descripcion);
        int guardados = 0;
        QObject::connect(&f, &FrmEditArt::ArticuloGuardado, [&] { ++guardados; });
        QPointer<FrmEditArt> vivo(&f);
        // Delivered by the first event pump the save runs.
        testenv::Encola(c, &f, CajaDe(f, QStringLiteral("PRECIO1")));
        if (c.commitFails)
            ado::fault::FailAt(ado::fault::Call::Commit, 1, ado::fault::Kind::IoErr);
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        ado::fault::Reset();
        ASSERT_TRUE(vivo) << "the form went while its save ran";
        const QString guardada =
            Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod("102") + "'").toString();
        if (c.commitFails) {
            EXPECT_EQ(guardada, antes);
            EXPECT_EQ(guardados, 0) << "told the main window of a save that stored nothing";
            EXPECT_TRUE(f.HayError());
            EXPECT_FALSE(f.pAceptar);
            EXPECT_EQ(Caja(f, "descripcion"), descripcion) << "the form was cleared";
        } else {
            EXPECT_EQ(guardada, descripcion);
            EXPECT_EQ(guardados, 1);
            EXPECT_FALSE(f.HayError());
            EXPECT_TRUE(f.pAceptar);
        }
        // After the save, what it held back: the close is carried out.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bool(vivo), c.queued != testenv::EnGrabacion::Close);
        CierraFormulario();
    }
}

} // namespace
