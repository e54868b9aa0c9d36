// The progress notice: lines, cancel protocol, closing, animation.
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Cartel : ::testing::Test {
    void TearDown() override { gCartel.CartelCerrar(); }
    static QString Linea(int i) { return gCartel.Ventana()->LblCtrol[size_t(i)]->text(); }
};

TEST_F(Cartel, LineasYCancelacion)
{
    gCartel.CartelInicio(QStringLiteral("Calculando"), true);
    Lbf_CtrlDisplay *v = gCartel.Ventana();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Calculando"));
    EXPECT_EQ(v->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    EXPECT_TRUE(v->CmdDisplayCancelar->isVisibleTo(v));
    EXPECT_EQ(v->size(), QSize(523, 186));

    bool cancelado = true;
    gCartel.CartelMostrar(cancelado, QStringLiteral("uno"), QStringLiteral("dos"), QVariant(qlonglong(3)));
    EXPECT_FALSE(cancelado);
    gCartel.CartelMostrar(cancelado, std::nullopt, QVariant());
    EXPECT_EQ(Linea(0), QStringLiteral("uno"));
    EXPECT_EQ(Linea(1), QString());
    EXPECT_EQ(Linea(2), QStringLiteral("3"));

    v->CmdDisplayCancelar->click();
    for (int i = 0; i < 2; ++i) {
        gCartel.CartelMostrar(cancelado);
        EXPECT_TRUE(cancelado);
    }
    // A new start on the open notice keeps the request.
    gCartel.CartelInicio(QStringLiteral("Otro"), true);
    gCartel.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);
    EXPECT_EQ(v->CmdDisplayCancelar->text(), QStringLiteral("Abortado"));

    gCartel.CartelCerrar();
    EXPECT_EQ(gCartel.Ventana(), nullptr);
    gCartel.CartelInicio(QStringLiteral("Nuevo"), false);
    EXPECT_FALSE(gCartel.Ventana()->CmdDisplayCancelar->isVisibleTo(gCartel.Ventana()));
    gCartel.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(Linea(0), QString());
}

// Opened over a modal window (a form shown modal waiting on a server), its
// Cancelar still takes the click; the modal window stays modal.
TEST_F(Cartel, CancelarRespondeSobreUnaVentanaModal)
{
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
    gCartel.CartelInicio(QStringLiteral("Consulta"), true);
    Lbf_CtrlDisplay *v = gCartel.Ventana();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    // As the window system delivers it: to the notice's window, where a
    // window blocked by the modal one would drop it.
    const QPoint centro = v->CmdDisplayCancelar->mapTo(v, v->CmdDisplayCancelar->rect().center());
    QTest::mouseClick(v->windowHandle(), Qt::LeftButton, Qt::NoModifier, centro);
    QApplication::processEvents();
    EXPECT_TRUE(gCartel.Cancelado());
    EXPECT_EQ(QApplication::activeModalWidget(), &modal);
}

TEST_F(Cartel, CerrarSinAbrirNoHaceNada)
{
    gCartel.CartelCerrar();
    gCartel.CartelCerrar();
    EXPECT_EQ(gCartel.Ventana(), nullptr);
}

TEST_F(Cartel, AnimacionRecorreDoceCuadros)
{
    gCartel.CartelInicio(QStringLiteral("T"), false);
    Lbf_CtrlDisplay *v = gCartel.Ventana();
    EXPECT_EQ(v->CuadroMostrado(), 1);
    EXPECT_EQ(v->Timer1->interval(), 100);
    EXPECT_TRUE(v->Timer1->isActive());
    std::vector<int> vistos;
    for (int i = 0; i < 13; ++i) {
        v->Timer1_Timer();
        vistos.push_back(v->CuadroMostrado());
    }
    EXPECT_EQ(vistos, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}));
    EXPECT_FALSE(v->Image1->pixmap().isNull());
}

} // namespace
