// Work the operator cannot get inside: keys reach only the cancel buttons
// while a pump runs, a close asked for is carried out after the work and
// never from a box's own loop, the program's own closes and the boxes the
// work shows go through as usual.
#include "platform/ui/Ocupado.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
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

// Type-ahead: what the operator types into a field while the work runs is
// given to that same field, in order, once the work has ended; commands and
// clicks are refused with the beep and the window's busy line; a field gone
// or disabled by then gets the beep.
class TecleoDuranteElTrabajo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ventana.resize(300, 120);
        a = new QLineEdit(&ventana);
        b = new QLineEdit(&ventana);
        boton = new QPushButton(QStringLiteral("Otro"), &ventana);
        b->move(0, 40);
        boton->move(0, 80);
        ui::EstableceLineaEstado(&ventana, [this](const QString &t) { lineas << t; });
        ventana.show();
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        a->setFocus();
    }
    // Runs trabajo inside a work, pumped as a statement's wait pumps.
    template <class F>
    static void EnElTrabajo(F trabajo)
    {
        ui::Ocupado ocupado;
        trabajo();
        ui::Bombea();
    }
    static void Termina() { QTest::qWait(20); }

    QWidget ventana;
    QLineEdit *a = nullptr, *b = nullptr;
    QPushButton *boton = nullptr;
    QStringList lineas;
};

TEST_F(TecleoDuranteElTrabajo, TextReachesItsOwnFieldInOrderAfterTheWork)
{
    a->setText(QStringLiteral("x"));
    a->end(false);
    int clics = 0;
    QObject::connect(boton, &QPushButton::clicked, [&] { ++clics; });
    const int rechazos = ui::Rechazos();
    EnElTrabajo([&] {
        QTest::keyClicks(a, QStringLiteral("12"));
        QTest::keyClicks(b, QStringLiteral("ab"));
        QTest::keyClick(a, Qt::Key_Backspace);
        QTest::keyClick(a, Qt::Key_3);
        QTest::keyClick(a, Qt::Key_F2);          // a command: refused
        QTest::mouseClick(boton, Qt::LeftButton); // refused
        ui::Bombea();
        EXPECT_EQ(a->text(), QStringLiteral("x")) << "a key was taken inside the work";
        EXPECT_EQ(b->text(), QString());
        EXPECT_EQ(ui::TeclasRetenidas(), 6);
    });
    EXPECT_GE(ui::Rechazos() - rechazos, 2);
    ASSERT_FALSE(lineas.isEmpty()) << "nothing said the program was busy";
    EXPECT_EQ(lineas.first(), ui::MensajeOcupado());
    Termina();
    EXPECT_EQ(a->text(), QStringLiteral("x13"));
    EXPECT_EQ(b->text(), QStringLiteral("ab"));
    EXPECT_EQ(clics, 0) << "a click refused during the work was carried out after it";
    EXPECT_EQ(lineas.last(), QString()) << "the busy line stays after the work";
    EXPECT_EQ(ui::TeclasRetenidas(), 0);
    // Typed after the work: straight in.
    QTest::keyClick(a, Qt::Key_4);
    EXPECT_EQ(a->text(), QStringLiteral("x134"));
}

TEST_F(TecleoDuranteElTrabajo, AFieldGoneOrDisabledByThenGetsTheBeep)
{
    for (const bool borrado : {false, true}) {
        SCOPED_TRACE(borrado ? "gone" : "disabled");
        QLineEdit *c = new QLineEdit(&ventana);
        c->move(150, 0);
        c->show();
        c->setFocus();
        QPointer<QLineEdit> vivo(c);
        EnElTrabajo([&] { QTest::keyClicks(c, QStringLiteral("99")); });
        if (borrado)
            delete c;
        else
            c->setEnabled(false);
        const int rechazos = ui::Rechazos();
        Termina();
        EXPECT_EQ(ui::Rechazos() - rechazos, 2);
        EXPECT_EQ(a->text() + b->text(), QString()) << "the keys went to another field";
        if (vivo) {
            EXPECT_EQ(c->text(), QString());
            delete c;
        }
    }
}

TEST_F(TecleoDuranteElTrabajo, AScanIntoABarcodeBoxReplacesItsTextTypingAddsToIt)
{
    ui::MarcaLectora(a);
    QStringList buscados;
    QObject::connect(a, &QLineEdit::returnPressed, [&] { buscados << a->text(); });
    const struct {
        const char *caso;
        int entreTeclasMs;
        const char *queda;
    } casos[] = {
        {"a scanner's burst", 0, "7791234567890"},
        {"typed by hand", 90, "previo7791"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        buscados.clear();
        a->setText(QStringLiteral("previo"));
        a->end(false);
        const QString tecleado = QString::fromLatin1(c.queda).remove(QStringLiteral("previo"));
        EnElTrabajo([&] {
            QTest::keyClicks(a, tecleado, Qt::NoModifier, c.entreTeclasMs);
            QTest::keyClick(a, Qt::Key_Return, Qt::NoModifier, c.entreTeclasMs);
        });
        Termina();
        EXPECT_EQ(a->text(), QString::fromLatin1(c.queda));
        EXPECT_EQ(buscados, QStringList{QString::fromLatin1(c.queda)}) << "Enter delivered once, after the text";
    }
    // In an ordinary field a fast burst is typing like any other.
    b->setText(QStringLiteral("1"));
    b->end(false);
    EnElTrabajo([&] { QTest::keyClicks(b, QStringLiteral("23456")); QTest::keyClick(b, Qt::Key_Return); });
    Termina();
    EXPECT_EQ(b->text(), QStringLiteral("123456"));
}

TEST_F(TecleoDuranteElTrabajo, AClickOnACloseCommandIsACloseHeldUntilTheWorkEnds)
{
    ui::MarcaCierre(boton, &ventana);
    ui::MarcaTeclaCierre(&ventana, Qt::Key_F10);
    for (const bool tecla : {false, true}) {
        SCOPED_TRACE(tecla ? "its key" : "its button");
        int clics = 0;
        auto c = QObject::connect(boton, &QPushButton::clicked, [&] { ++clics; });
        EnElTrabajo([&] {
            if (tecla)
                QTest::keyClick(a, Qt::Key_F10);
            else
                QTest::mouseClick(boton, Qt::LeftButton);
            ui::Bombea();
            EXPECT_TRUE(ventana.isVisible()) << "closed inside the work";
            EXPECT_EQ(ui::CierresRetenidos(), 1);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ventana.isVisible(); }, 2000));
        EXPECT_EQ(clics, 0);
        QObject::disconnect(c);
        ventana.show();
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    }
}

// Work that lasts a moment tells its listeners, so that the controls that
// take nothing meanwhile look disabled; its end tells them again.
TEST(Ocupado, LongWorkIsToldAtItsStartAndItsEnd)
{
    QObject dueno;
    QList<bool> avisos;
    ui::AvisoTrabajoLargo(&dueno, [&](bool largo) { avisos << largo; });
    {
        ui::Ocupado corto;
        ui::Bombea();
    }
    QTest::qWait(10);
    EXPECT_TRUE(avisos.isEmpty()) << "a short work flickers the controls";
    {
        ui::Ocupado largo;
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 400)
            ui::Bombea();
        EXPECT_EQ(avisos, QList<bool>{true});
    }
    QTest::qWait(10);
    EXPECT_EQ(avisos, (QList<bool>{true, false}));
}
