// Work the operator cannot get inside: keys reach only the cancel buttons
// while a pump runs, a close asked for is carried out after the work and
// never from a box's own loop, the program's own closes and the boxes the
// work shows go through as usual.
#include "platform/ui/Ocupado.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void Escribe(QWidget *w, Qt::Key k, const char *texto)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, QString::fromLatin1(texto)));
}

TEST(Ocupado, KeysDuringAPumpReachOnlyTheCancelButtonsAndABoxTheWorkShows)
{
    QLineEdit formulario, cancelar, caja;
    ui::MarcaCancelable(&cancelar);
    {
        ui::Ocupado trabajo;
        Escribe(&formulario, Qt::Key_A, "a");
        Escribe(&cancelar, Qt::Key_A, "a");
        ui::Bombea();
        EXPECT_EQ(formulario.text(), QString()) << "a key started something inside the work";
        EXPECT_EQ(cancelar.text(), QStringLiteral("a"));
        {
            // A box shown by the work, with its own loop.
            ui::CajaAbierta abierta;
            Escribe(&caja, Qt::Key_B, "b");
            QCoreApplication::processEvents();
            EXPECT_EQ(caja.text(), QStringLiteral("b"));
            // Work started from inside the box is guarded again.
            ui::Ocupado otro;
            Escribe(&caja, Qt::Key_C, "c");
            ui::Bombea();
            EXPECT_EQ(caja.text(), QStringLiteral("b"));
        }
    }
    // Nothing left in place once the work has ended.
    Escribe(&formulario, Qt::Key_D, "d");
    QCoreApplication::processEvents();
    EXPECT_EQ(formulario.text(), QStringLiteral("d"));
}

TEST(Ocupado, ACloseAskedForDuringTheWorkIsCarriedOutAfterItAndNotFromABoxLoop)
{
    QLineEdit formulario, aviso;
    formulario.show();
    aviso.show();
    {
        ui::Ocupado trabajo;
        QCoreApplication::postEvent(&formulario, new QCloseEvent);
        ui::Bombea();
        EXPECT_TRUE(formulario.isVisible()) << "closed inside the work";
        EXPECT_EQ(ui::CierresRetenidos(), 1);
        // Between statements the program closes its own windows at once.
        aviso.close();
        EXPECT_FALSE(aviso.isVisible());
    }
    // The code that ended the work shows a box: its loop does not close the
    // window under that code.
    QEventLoop caja;
    QTimer::singleShot(150, &caja, &QEventLoop::quit);
    caja.exec();
    EXPECT_TRUE(formulario.isVisible()) << "closed from a box's loop";
    // Back in the loop the close was asked in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !formulario.isVisible(); }, 2000));
    EXPECT_EQ(ui::CierresRetenidos(), 0);
}

} // namespace
