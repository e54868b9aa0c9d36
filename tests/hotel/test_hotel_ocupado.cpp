// The hotel form while it saves: an F2 or a close that comes in between the
// save's statements starts nothing inside it, and the close is carried out
// after the one save.
#include "tests/articles/FormularioDePrueba.h"
#include "tests/support/Respondedor.h"

#include "hotel/forms/FrmEditArtHotel.h"
#include "platform/ado/FaultInjection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The class adds only the clean-up. A failed ASSERT_TRUE in the test returns before the closing
// steps at the end of its loop, so an open form or an armed failure has to be dealt with here.
class HotelOcupado : public BaseFormulario {
protected:
    void TearDown() override
    {
        // The failure goes first: left armed, it could strike a COMMIT made while the form and the
        // database are being taken down.
        ado::fault::Reset();
        if (FrmEditArtHotel::Existe())
            FrmEditArtHotel::Instancia().Unload();
        CierraFormulario();
        BaseArticulos::TearDown();
    }
};

// Each round opens article 101, raises a price by one, queues a key or a close and then saves. The
// checks come in two stages: right after the save, when the form must still exist, and after the
// event queue has been emptied, when only a close may have removed it.
TEST_F(HotelOcupado, KeysAndClosesQueuedDuringTheSaveStartNothingInsideIt)
{
    const struct {
        const char *caso;
        bool cierra;
        bool commitFails;
    } casos[] = {
        {"a second F2", false, false},
        {"a close", true, false},
        {"a second F2, the COMMIT failing", false, true},
        {"a close, the COMMIT failing", true, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        testenv::Respondedor r;
        const QString sql = "SELECT PRECIO1 FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod("101") + "'";
        // Read anew in each round, because a round whose COMMIT succeeds leaves the price one
        // higher for the next.
        const double antes = Dato(sql).toDouble();
        FrmEditArtHotel &f = AbreArticulo(FrmEditArtHotel::Instancia(), QStringLiteral("101"), QStringLiteral("1"),
                                          QStringLiteral("4"));
        f.txtFields(2)->setText(QString::number(antes + 1));
        int guardados = 0;
        QObject::connect(&f, &FrmEditArt::ArticuloGuardado, [&] { ++guardados; });
        // The pointer turns null when the form is destroyed, so the test can ask whether the form
        // is alive without touching f.
        QPointer<FrmEditArtHotel> vivo(&f);
        // postEvent only queues the event and takes ownership of it. Delivery waits until events
        // are next processed, be it within the save or at processEvents below.
        if (c.cierra)
            QCoreApplication::postEvent(&f, new QCloseEvent);
        else
            QCoreApplication::postEvent(f.txtFields(2), new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
        // Armed only now, so that the opening of the form runs without it.
        if (c.commitFails)
            ado::fault::FailAt(ado::fault::Call::Commit, 1, ado::fault::Kind::IoErr);
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        ado::fault::Reset();
        ASSERT_TRUE(vivo) << "the form went while its save ran";
        EXPECT_DOUBLE_EQ(Dato(sql).toDouble(), c.commitFails ? antes : antes + 1);
        // One signal for each stored save: an F2 that started a second save would bring the count
        // to 2.
        EXPECT_EQ(guardados, c.commitFails ? 0 : 1);
        EXPECT_EQ(f.HayError(), c.commitFails);
        if (c.commitFails)
            EXPECT_EQ(f.txtFields(2)->text(), QString::number(antes + 1)) << "the form was cleared";
        QCoreApplication::processEvents();
        // Deferred deletions are asked for by type, since processEvents called outside a running
        // event loop may leave them waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bool(vivo), !c.cierra);
        EXPECT_EQ(FrmEditArtHotel::Existe(), !c.cierra) << "the instance outlived its form or went before it";
        if (FrmEditArtHotel::Existe())
            FrmEditArtHotel::Instancia().Unload();
        CierraFormulario();
    }
}

} // namespace
