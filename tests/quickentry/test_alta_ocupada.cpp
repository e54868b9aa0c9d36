// The quick-entry form while its save runs: an F2 or a close that comes in
// between the save's statements starts nothing inside it; the form shows
// what the one save did, and a close asked for is carried out after it.
#include "tests/support/EnGrabacion.h"
#include "tests/support/EntornoReplicacion.h"
#include "tests/support/Respondedor.h"

#include "platform/ado/FaultInjection.h"
#include "quickentry/forms/FrmArtAlta.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace entorno;

namespace {

const QString P = QStringLiteral("PRINCIPAL");

class AltaOcupada : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        if (HasFatalFailure())
            return;
        Ejecuta(P, QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('   1', 'UNIDAD')"));
        Cfg(QStringLiteral("RutaImagenes"), home.file(QStringLiteral("imagenes")));
    }
    void TearDown() override
    {
        ado::fault::Reset();
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Entorno::TearDown();
    }
};

TEST_F(AltaOcupada, KeysAndClosesQueuedDuringTheSaveStartNothingInsideIt)
{
    for (const testenv::EnGrabacion &c : testenv::kEnGrabacion) {
        SCOPED_TRACE(c.caso);
        testenv::Respondedor r;
        const QString descripcion = QStringLiteral("UNA SOLA VEZ ") + QString::fromLatin1(c.caso).toUpper();
        const QString guardadas = QStringLiteral("V_MA_ARTICULOS WHERE Descripcion = '%1'").arg(descripcion);
        FrmArtAlta &f = FrmArtAlta::Instancia();
        f.DesdeConsulta = true; // stays open after the save
        f.txtFields(0);
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        f.txtFields(8)->clear();
        f.txtFields(1)->setText(descripcion);
        f.txtFields(7)->setText(QStringLiteral("10"));
        f.txtFields(2)->setText(QStringLiteral("20"));
        QPointer<FrmArtAlta> vivo(&f);
        // Delivered by the first event pump the save runs.
        testenv::Encola(c, &f, f.txtFields(1));
        if (c.commitFails)
            ado::fault::FailAt(ado::fault::Call::Commit, 1, ado::fault::Kind::IoErr);
        f.CmdAlta_Click();
        ado::fault::Reset();
        ASSERT_TRUE(vivo) << "the form went while its save ran";
        const qlonglong guardados = Cuenta(P, guardadas);
        const QString proceso = f.Etiqueta(QStringLiteral("LblProceso"))->text();
        if (c.commitFails) {
            EXPECT_EQ(guardados, 0);
            EXPECT_TRUE(f.HayError());
            EXPECT_FALSE(proceso.startsWith(QStringLiteral("Se ha grabado"))) << proceso.toStdString();
            EXPECT_EQ(f.txtFields(1)->text(), descripcion) << "the form was cleared";
        } else {
            EXPECT_EQ(guardados, 1);
            EXPECT_FALSE(f.HayError());
            EXPECT_TRUE(proceso.startsWith(QStringLiteral("Se ha grabado"))) << proceso.toStdString();
        }
        // After the save, what it held back: the close is carried out.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bool(vivo), c.queued != testenv::EnGrabacion::Close);
        if (vivo)
            f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Cuenta(P, guardadas), guardados)
            << "something was saved after the form's save";
    }
}

} // namespace
