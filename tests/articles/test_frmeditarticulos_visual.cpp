// The main window as the operator sees it, offscreen on a fixture database,
// at the two usual screen sizes and after a price list is chosen: captions
// and values inside their controls in their fonts, no control outside its
// parent or over another, the status panels from the left edge. With
// QV_SCREENSHOT_DIR set each state is saved as a PNG.
#include "tests/articles/VentanaDePrueba.h"

#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/StatusBar.h"
#include "tests/support/FormChecks.h"
#include "platform/util/UtilTexto.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

namespace {

using formchecks::Foto;
using formchecks::Recortes;
using formchecks::Solapes;

class VentanaVisible : public BaseVentana {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n");
    }

    bool ErroresDeScriptFallan() const override { return false; }

    static void Revisa(FrmEditArticulos &w, const QString &que)
    {
        QApplication::processEvents();
        Foto(w, QStringLiteral("FrmEditArticulos_") + que);
        QWidget &centro = *w.centralWidget();
        EXPECT_EQ(Recortes(centro).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        // The grid control's designed stacks: the white box behind the page
        // caption, the progress bar on its status bar.
        const QList<QPair<QString, QString>> apilados = {{QStringLiteral("Shape1"), QStringLiteral("lblPaginas")},
                                                         {QStringLiteral("StatusBar1"), QStringLiteral("Pbar")},
                                                         {QStringLiteral("StatusBar1"), QStringLiteral("CmdCancel")}};
        EXPECT_EQ(Solapes(centro, apilados).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        // The grid control ends above the status bar, inside the window.
        EXPECT_LE(w.QvDbGrid1->geometry().bottom(), centro.height()) << que.toStdString();
        EXPECT_LE(w.QvDbGrid1->geometry().right(), centro.width()) << que.toStdString();
        // ...by the designed 90 twips (6 pixels), not by a band as tall as
        // a title bar that the window manager draws, or has not drawn yet.
        if (!w.isMaximized()) {
            const int fin = w.QvDbGrid1->mapTo(&w, QPoint(0, w.QvDbGrid1->height())).y();
            EXPECT_NEAR(w.sbStatusBar->geometry().top() - fin, 6, 1) << que.toStdString();
        }
        EXPECT_LT(w.CmbAcciones->geometry().right(), centro.width()) << que.toStdString();
        // The panels run from the left edge; the message panel takes the rest.
        int izquierda = w.width(), derecha = 0;
        for (const QLabel *panel : w.sbStatusBar->findChildren<QLabel *>()) {
            izquierda = std::min(izquierda, panel->x());
            derecha = std::max(derecha, panel->geometry().right());
        }
        EXPECT_LE(izquierda, 8) << que.toStdString();
        EXPECT_GE(derecha, w.sbStatusBar->width() - 8) << que.toStdString();
        EXPECT_EQ(w.sbStatusBar->Panels(1).Key(), QStringLiteral("VERSION"));
        EXPECT_EQ(w.sbStatusBar->Panels(6).Key(), QStringLiteral("MENSAJE"));
    }
};

TEST_F(VentanaVisible, FitsAtBothScreenSizesAndAfterChoosingAList)
{
    ui::Script s;
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    w.setWindowState(Qt::WindowNoState);
    w.show();
    s.verify();
    // The long caption takes two lines inside its label.
    EXPECT_GT(w.Label1->heightForWidth(w.Label1->width()), w.Label1->fontMetrics().height());
    // The action list opens about as wide as its box, its captions whole.
    for (int i = 0; i < w.CmbAcciones->count(); ++i)
        EXPECT_FALSE(w.CmbAcciones->itemText(i).contains(QStringLiteral("  "))) << i;
    EXPECT_LE(w.CmbAcciones->view()->sizeHintForColumn(0), 2 * w.CmbAcciones->width());
    // The chosen action stays shown while it asks: each caption whole in the closed box.
    for (int i = 0; i < w.CmbAcciones->count(); ++i) {
        QStyleOptionComboBox o;
        o.initFrom(w.CmbAcciones);
        o.editable = false;
        const QRect texto = w.CmbAcciones->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField,
                                                                   w.CmbAcciones);
        EXPECT_LE(w.CmbAcciones->fontMetrics().horizontalAdvance(w.CmbAcciones->itemText(i)), texto.width())
            << w.CmbAcciones->itemText(i).toStdString();
    }
    // Its designed size (not maximised) first: the widened action list once
    // ran past the right edge there.
    for (const QSize tam : {QSize(10965 / 15, 6360 / 15), QSize(1024, 768), QSize(1280, 800), QSize(1600, 1000)}) {
        w.resize(tam);
        Revisa(w, QStringLiteral("%1x%2").arg(tam.width()).arg(tam.height()));
    }
    ASSERT_GT(w.CmbListas->count(), 0);
    w.CmbListas->setCurrentIndex(0);
    w.CmbListas_Click();
    s.verify();
    EXPECT_GT(w.QvDbGrid1->MsFlexGrid->Rows(), 1);
    Revisa(w, QStringLiteral("lista"));
}

} // namespace
