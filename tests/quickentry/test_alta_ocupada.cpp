// The quick-entry form while its save runs: an F2 or a close that comes in
// between the save's statements starts nothing inside it; the form shows
// what the one save did, and a close asked for is carried out after it.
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
    enum Queued { F2, F2Twice, Close };
    const struct {
        const char *caso;
        Queued queued;
        bool commitFails;
    } casos[] = {
        {"a second F2", F2, false},
        {"F2 held so it repeats", F2Twice, false},
        {"a close", Close, false},
        {"a second F2, the COMMIT failing", F2, true},
        {"a close, the COMMIT failing", Close, true},
    };
    for (const auto &c : casos) {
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
        QLineEdit *caja = f.txtFields(1);
        if (c.queued == Close) {
            QCoreApplication::postEvent(&f, new QCloseEvent);
        } else {
            for (int i = 0; i < (c.queued == F2Twice ? 2 : 1); ++i)
                QCoreApplication::postEvent(caja, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        }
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
        EXPECT_EQ(bool(vivo), c.queued != Close);
        if (vivo)
            f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Cuenta(P, guardadas), guardados)
            << "something was saved after the form's save";
    }
}

} // namespace
