// The grid control and its column chooser as the operator sees them,
// offscreen: every caption and value inside its control in the control's
// font, every glyph in that font, no control outside its parent, no two
// controls over each other but the designed backings, and the grid above
// its command bar. With QV_SCREENSHOT_DIR set each one is saved as a PNG.
#include "grid/forms/FrmCampos.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "tests/support/FormChecks.h"
#include "tests/grid/BaseGrilla.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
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

const QList<QPair<QString, QString>> kApilados = {
    {QStringLiteral("Shape1"), QStringLiteral("lblPaginas")}, // the white box behind the caption
    {QStringLiteral("StatusBar1"), QStringLiteral("Pbar")},   // the progress bar sits on the status bar
    {QStringLiteral("StatusBar1"), QStringLiteral("CmdCancel")},
};

class GrillaVisible : public BaseGrilla {};

TEST_F(GrillaVisible, CaptionsValuesAndPlacesFitAtDesignAndWideSizes)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, CODIGO, NOMBRE, PRECIO, FECHA FROM V_GRILLA "));
    g.setPageSize(2);
    g.LoadQvDBGrid();
    g.CboRegistros->setEditText(QStringLiteral("2000"));
    ASSERT_EQ(g.UltimaPagina(), 13);
    g.CargarPagina(12);
    for (const QSize tam : {QSize(602, 400), QSize(1000, 600)}) {
        g.resize(tam);
        g.show();
        QApplication::processEvents();
        const QString que = QStringLiteral("%1x%2").arg(tam.width()).arg(tam.height());
        Foto(g, QStringLiteral("QvDbGrid_") + que);
        EXPECT_EQ(Recortes(g).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        EXPECT_EQ(Solapes(g, kApilados).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        // The grid, scroll bar included, stays above the command bar.
        EXPECT_LE(g.MsFlexGrid->geometry().bottom(), g.FrmComandos->y()) << que.toStdString();
        EXPECT_GE(g.MsFlexGrid->y(), g.FrmFiltros->geometry().bottom()) << que.toStdString();
        EXPECT_LE(g.FrmComandos->geometry().bottom(), g.StatusBar1->y()) << que.toStdString();
    }
    // The caption text itself is the paging code's; only its drawing changed.
    EXPECT_EQ(g.lblPaginas->text(), QStringLiteral("        Página        12 de 13"));
    // The picture controls show pictures, with their texts as tool tips.
    EXPECT_FALSE(g.Image1->pixmap().isNull());
    for (QToolButton *b : {g.BtnBuscar, g.BtnActualizar, g.BtnAjustaCol, g.BtnExcel, g.Toolbar2, g.ImgOrdenAsc,
                           g.ImgOrdenDesc, g.ImgOrdenN}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
    EXPECT_EQ(g.BtnAjustaCol->toolTip(), QStringLiteral("Ajustar Columnas"));
    // The status bar's panel starts at the left, clear of the progress bar.
    g.Pbar->show();
    const QWidget *panel = g.StatusBar1->findChildren<QLabel *>().value(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->mapTo(&g, QPoint(0, 0)).x(), 4);
}

TEST_F(GrillaVisible, LongPageNumbersStillFitTheCaptionBox)
{
    // Five-digit page counts take the caption to two lines inside its box.
    QvDbGrid g;
    g.lblPaginas->setText(QStringLiteral("        Página        32000 de 32767"));
    g.show();
    QApplication::processEvents();
    Foto(g, QStringLiteral("QvDbGrid_paginas_largas"));
    EXPECT_EQ(Recortes(*g.FrmComandos).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(GrillaVisible, ColumnChooser)
{
    FrmCampos f;
    f.gCampos = {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION_LARGA_DEL_ARTICULO"), QStringLiteral("PRECIO"),
                 QStringLiteral("ID")};
    f.ColumnaClave = QStringLiteral("ID");
    f.Form_Load();
    f.show();
    QApplication::processEvents();
    Foto(f, QStringLiteral("FrmCampos"));
    EXPECT_EQ(Recortes(f).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(Solapes(f, {{QStringLiteral("Shape1"), QStringLiteral("ImgCancelar")}}).join(QStringLiteral("; ")).toStdString(),
              "");
    for (QToolButton *b : {f.ImgSube, f.ImgBaja, f.ImgCancelar})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

} // namespace
