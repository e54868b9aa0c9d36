// The start-up windows as the operator sees them: the connection dialog,
// the progress notice and the notice box, shown with realistic content.
// With QV_SCREENSHOT_DIR set each window is also saved there as a PNG.
#include "startup/BasesTxt.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmAcceso.h"
#include "startup/forms/frmMsgBox.h"
#include "tests/startup/BaseInicio.h"
#include "tests/support/FormChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

using formchecks::Foto;
using formchecks::Recortes;
using formchecks::Solapes;





class FormulariosInicio : public BaseInicio {
protected:
    void TearDown() override
    {
        frmAcceso::Descarga();
        gCartel.CartelCerrar();
        BaseInicio::TearDown();
    }
};

TEST_F(FormulariosInicio, DialogoDeAcceso)
{
    {
        QFile f(startup::RutaBasesTxt());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TIENDA CENTRAL / SRV-TIENDAS,tienda_central,sa,X,srv-tiendas:1500\r\n"
                "HOTEL / SRV2,hotel,sa,X,srv2\r\n"
                "RESTAURANTE DEL PUERTO / SRV3\\SQLEXPRESS,restaurante,sa,X,srv3\\sqlexpress\r\n");
    }
    frmAcceso &f = frmAcceso::Instancia();
    f.show();
    Foto(f, QStringLiteral("frmAcceso"));
    // "Crear Acceso Directo" is wider than its button in these fonts.
    EXPECT_EQ(Recortes(f).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(Solapes(f).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_LE(f.CmdLineaComando->geometry().right(), f.lstBases->geometry().right());
    // Each empty box's prompt is shown whole, as the box draws it (the
    // server's lost its last word: "...servidor e instan...").
    for (QLineEdit *t : {f.TxtUserId, f.TxtDbName, f.TxtServidor}) {
        ASSERT_FALSE(t->placeholderText().isEmpty()) << t->objectName().toStdString();
        QStyleOptionFrame o;
        o.initFrom(t);
        o.lineWidth = t->hasFrame() ? t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, t) : 0;
        const QRect texto = t->style()->subElementRect(QStyle::SE_LineEditContents, &o, t)
                                .marginsRemoved(t->textMargins())
                                .adjusted(2, 0, -2, 0); // the box's own margin
        EXPECT_LE(t->fontMetrics().horizontalAdvance(t->placeholderText()), texto.width())
            << t->objectName().toStdString() << ": " << t->placeholderText().toStdString();
    }
    f.TxtUserId->setText(QStringLiteral("operador"));
    f.TxtUserPassword->setText(QStringLiteral("secreto"));
    Foto(f, QStringLiteral("frmAcceso_lleno"));
    EXPECT_EQ(Recortes(f).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(FormulariosInicio, CartelDeProgreso)
{
    gCartel.CartelInicio(QStringLiteral("Calculando precios"), true);
    bool cancelado = false;
    gCartel.CartelMostrar(cancelado, QStringLiteral("Calculando precios de venta"),
                          QStringLiteral("Lista 2: Mayoristas"), QStringLiteral("Articulo 1234 de 5678"));
    Lbf_CtrlDisplay *v = gCartel.Ventana();
    ASSERT_NE(v, nullptr);
    Foto(*v, QStringLiteral("Lbf_CtrlDisplay"));
    EXPECT_EQ(Recortes(*v).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(FormulariosInicio, CajaDeAviso)
{
    // A database error text runs to several lines: the box grows to show it
    // whole, with the buttons below it; the check box's caption is wider
    // than the room left of the box's edge.
    frmMsgBox caja(QStringLiteral("Error en la sentencia: UPDATE MA_PRECIOS SET PRECIO = 1 WHERE IDLISTA = 2. "
                                  "El servidor respondio: la columna PRECIO no existe en la tabla MA_PRECIOS. "
                                  "Se escribieron los errores en C:\\Temp\\ERRORES.LOG"),
                   16, QStringLiteral("Scripts"), 0);
    caja.show();
    Foto(caja, QStringLiteral("frmMsgBox_largo"));
    EXPECT_EQ(Recortes(caja).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(Solapes(caja).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_GT(caja.height(), 71);
    EXPECT_GT(caja.cmdSi->y(), caja.lblTexto->geometry().bottom());

    // The script runner's notice, with the check box whole: its indicator
    // and caption were cut at the box's bottom edge.
    frmMsgBox aviso(QStringLiteral("Se detectaron errores, consulte el archivo /tmp/maestro/temp/Script42745.TXT"), 0,
                    QStringLiteral("ATENCION"), 2);
    aviso.show();
    Foto(aviso, QStringLiteral("frmMsgBox_script"));
    EXPECT_EQ(Recortes(aviso).join(QStringLiteral("; ")).toStdString(), "");
    const QSize pide = aviso.chkMostrar->sizeHint();
    EXPECT_GE(aviso.chkMostrar->height(), pide.height());
    EXPECT_GE(aviso.chkMostrar->width(), pide.width());
    EXPECT_TRUE(aviso.rect().contains(aviso.chkMostrar->geometry()));

    // A short one keeps the designed size and places.
    frmMsgBox corta(QStringLiteral("Comando no permitido"), 0, QString(), 0);
    corta.show();
    Foto(corta, QStringLiteral("frmMsgBox_corto"));
    EXPECT_EQ(Recortes(corta).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(corta.size(), QSize(312, 71));
    EXPECT_EQ(corta.lblTexto->geometry(), QRect(6, 6, 240, 38));
    EXPECT_EQ(corta.cmdSi->geometry(), QRect(23, 49, 49, 22));
    EXPECT_EQ(corta.cmdNO->geometry(), QRect(79, 49, 49, 22));
}

} // namespace
