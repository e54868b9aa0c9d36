// The notice box: its caption, icon, answers and fresh state per call.
#include "startup/forms/frmMsgBox.h"

#include "platform/ui/Script.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(NoticeBox, MuestraElMensajeYSeCierraConSiONo)
{
    ui::Script s;
    bool opcion = false;
    s.expectModal(QStringLiteral("frmMsgBox"), [&](ui::ModalDialog &d) {
        auto &b = static_cast<frmMsgBox &>(d);
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Aviso al Usuario"));
        EXPECT_EQ(b.lblTexto->text(), QStringLiteral("Se detectaron errores"));
        EXPECT_EQ(b.cmdSi->text(), QStringLiteral("Si"));
        EXPECT_EQ(b.cmdNO->text(), QStringLiteral("No"));
        EXPECT_EQ(b.chkMostrar->text(), QStringLiteral("No volver a mostrar"));
        EXPECT_FALSE(b.Image1->pixmap().isNull());
        EXPECT_EQ(b.Titulo, QStringLiteral("Titulo propio"));
        b.chkMostrar->click();
        EXPECT_TRUE(b.chkMostrar->isChecked());
        b.show();
        b.cmdSi->click();
        opcion = b.Opcion;
        EXPECT_FALSE(b.isVisible());
    });
    s.expectModal(QStringLiteral("frmMsgBox"), [&](ui::ModalDialog &d) {
        auto &b = static_cast<frmMsgBox &>(d);
        EXPECT_FALSE(b.chkMostrar->isChecked()); // a fresh box
        EXPECT_FALSE(b.Opcion);
        b.cmdNO->click();
        EXPECT_FALSE(b.Opcion);
    });
    MsgTemporal(QStringLiteral("Se detectaron errores"), 16, QStringLiteral("Titulo propio"), 2);
    MsgTemporal(QStringLiteral("Otro"), 0, QString(), 0);
    s.verify();
    EXPECT_TRUE(opcion);
}

// A message is shown as the text it is: a database error or a name that
// holds markup neither breaks into lines nor loses its tags.
TEST(NoticeBox, UnMensajeConMarcasSeMuestraTalCual)
{
    const QString conMarcas = QStringLiteral("Invalid object name '<br><br><br><br><br><br><b>X</b>'.");
    frmMsgBox b(conMarcas, 16, QString(), 0);
    frmMsgBox llano(QString(conMarcas).replace(QLatin1Char('<'), QLatin1Char('>')), 16, QString(), 0);
    EXPECT_EQ(b.lblTexto->text(), conMarcas);
    EXPECT_EQ(b.height(), llano.height());
    EXPECT_EQ(b.lblTexto->sizeHint(), llano.lblTexto->sizeHint());
}

// The keyboard answers it: Enter is "Si" wherever the focus is in the box,
// Escape closes it as "No".
TEST(NoticeBox, EnterYEscapeLaCierran)
{
    const struct {
        const char *caso;
        Qt::Key tecla;
        bool enCasilla;
        bool opcion;
    } casos[] = {
        {"Enter", Qt::Key_Return, false, true},
        {"Enter en la casilla", Qt::Key_Return, true, true},
        {"Intro del teclado numérico", Qt::Key_Enter, false, true},
        {"Escape", Qt::Key_Escape, false, false},
    };
    for (const auto &c : casos) {
        frmMsgBox b(QStringLiteral("Se detectaron errores"), 16, QString(), 0);
        b.show();
        QApplication::setActiveWindow(&b);
        if (c.enCasilla)
            b.chkMostrar->setFocus();
        QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : &b;
        QTest::keyClick(foco, c.tecla);
        EXPECT_FALSE(b.isVisible()) << c.caso;
        EXPECT_EQ(b.Opcion, c.opcion) << c.caso;
    }
}

TEST(NoticeBox, UnIconoPorEstilo)
{
    const QImage pregunta = frmMsgBox::IconoDeEstilo(32).toImage();
    EXPECT_EQ(pregunta.size(), QSize(32, 32));
    EXPECT_EQ(frmMsgBox::IconoDeEstilo(0).toImage(), pregunta);
    EXPECT_NE(frmMsgBox::IconoDeEstilo(16).toImage(), pregunta);
}

} // namespace
