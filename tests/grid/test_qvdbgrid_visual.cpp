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

bool Propio(const QWidget *w, const QWidget &ventana)
{
    const QString n = w->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_")) && w->isVisibleTo(&ventana) && w->parentWidget()
           && !w->parentWidget()->inherits("QAbstractScrollArea") && !w->parentWidget()->inherits("QComboBox")
           && !w->parentWidget()->inherits("QStatusBar");
}

// Controls drawn cut or with glyphs their font lacks.
QStringList Recortes(const QWidget &ventana)
{
    QStringList out;
    for (const QWidget *w : ventana.findChildren<QWidget *>()) {
        if (!Propio(w, ventana))
            continue;
        const QString n = w->objectName();
        if (!w->parentWidget()->rect().contains(w->geometry()))
            out << n + QStringLiteral(" outside ") + w->parentWidget()->objectName();
        const QFontMetrics fm(w->font());
        const int marco = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        auto glifos = [&](const QString &t) {
            for (const QChar c : t)
                if (!c.isSpace() && !fm.inFont(c))
                    out << n + QStringLiteral(" has no glyph for U+") + QString::number(c.unicode(), 16);
        };
        if (auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty()) {
            glifos(l->text());
            // Drawn as the labels draw themselves: wrapped when they wrap, the
            // page caption with single blanks and wrapped.
            const bool pagina = n == QLatin1String("lblPaginas");
            const QString t = pagina ? l->text().simplified() : l->text();
            const int banderas = (l->wordWrap() || pagina) ? Qt::TextWordWrap : 0;
            const QRect c = l->contentsRect();
            const QRect r = fm.boundingRect(QRect(0, 0, c.width(), 10000), banderas, t);
            if (r.width() > c.width() || r.height() > c.height())
                out << n + QStringLiteral(" caption clipped (%1x%2 in %3x%4)").arg(r.width()).arg(r.height()).arg(c.width()).arg(c.height());
        } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
            glifos(b->text());
            if (fm.horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 2 * marco + 4 > b->width()
                || fm.height() + 2 > b->height())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *t = qobject_cast<const QToolButton *>(w)) {
            if (t->toolButtonStyle() != Qt::ToolButtonIconOnly || t->icon().isNull())
                glifos(t->text());
            if (t->icon().isNull() && !t->text().isEmpty() && fm.horizontalAdvance(t->text()) > t->width())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
            if (fm.height() + (e->hasFrame() ? 2 * marco : 0) > e->height())
                out << n + QStringLiteral(" text clipped");
        } else if (auto *cb = qobject_cast<const QComboBox *>(w)) {
            QStyleOptionComboBox o;
            o.initFrom(cb);
            o.editable = cb->isEditable();
            o.rect = cb->rect();
            const QRect campo = cb->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, cb);
            if (fm.height() > campo.height())
                out << n + QStringLiteral(" text clipped");
            // An editable box shows its value in the field beside the arrow.
            if (cb->isEditable())
                for (int i = 0; i < cb->count(); ++i)
                    if (fm.horizontalAdvance(cb->itemText(i)) + 4 > campo.width())
                        out << n + QStringLiteral(" value clipped: ") + cb->itemText(i);
        }
    }
    return out;
}

// Siblings over each other, leaving out the pairs the design stacks.
QStringList Solapes(const QWidget &ventana, const QList<QPair<QString, QString>> &disenados)
{
    QStringList out;
    const QList<QWidget *> todos = ventana.findChildren<QWidget *>();
    for (qsizetype i = 0; i < todos.size(); ++i)
        for (qsizetype j = i + 1; j < todos.size(); ++j) {
            const QWidget *a = todos[i], *b = todos[j];
            if (a->parentWidget() != b->parentWidget() || !Propio(a, ventana) || !Propio(b, ventana))
                continue;
            const QRect x = a->geometry().intersected(b->geometry());
            if (x.width() <= 1 || x.height() <= 1)
                continue;
            bool previsto = false;
            for (const auto &p : disenados)
                previsto = previsto || (p.first == a->objectName() && p.second == b->objectName())
                           || (p.first == b->objectName() && p.second == a->objectName());
            if (!previsto)
                out << a->objectName() + QStringLiteral(" covers ") + b->objectName();
        }
    return out;
}

void Foto(QWidget &w, const QString &nombre)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(nombre + QStringLiteral(".png"))));
}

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
