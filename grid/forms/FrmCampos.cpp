#include "grid/forms/FrmCampos.h"

#include "grid/ConsultaGrilla.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Twips.h"
#include "platform/ui/qt/FuenteFormularios.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {

// Laid out for "MS Sans Serif" 8.25, as the grid control.
QFont FuenteDialogo()
{
    return ui::FuenteFormularios();
}

// The arrow and close pictures are the style's, which every machine has.
void Imagen(QToolButton *b, QStyle::StandardPixmap cual, int lado)
{
    b->setIcon(b->style()->standardIcon(cual));
    b->setIconSize(QSize(lado, lado));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
}

QString sinCorchetes(QString s)
{
    return s.remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed();
}

} // namespace

FrmCampos::FrmCampos(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FrmCampos"));
    setModal(true);
    setFont(FuenteDialogo());
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    resize(ctl::Px(3645), ctl::Px(6315));

    Label1 = new QLabel(QStringLiteral("Seleccionar Columnas"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setItalic(true);
    Label1->setFont(f);
    Label1->setAlignment(Qt::AlignCenter);
    // Down to the second label's top and left of the close picture (the
    // designed 3360 x 390 twips ran under both).
    ctl::Coloca(Label1, 75, 60, 3150, 315);
    Label2 = new QLabel(QStringLiteral("Control o Mayúscula para selección Múltiple"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    // A line of this font, down to the list's top.
    ctl::Coloca(Label2, 60, 375, 3360, 225);
    LstLista = new ctl::ListView(this);
    LstLista->setObjectName(QStringLiteral("LstLista"));
    LstLista->setCheckBoxes(true);
    LstLista->AddColumnHeader(QStringLiteral("Columna"), 3000);
    ctl::Coloca(LstLista, 120, 600, 3375, 5295);
    ImgSube = new QToolButton(this);
    ImgSube->setObjectName(QStringLiteral("ImgSube"));
    Imagen(ImgSube, QStyle::SP_ArrowUp, 12);
    ImgSube->setAutoRaise(true);
    ImgSube->setCursor(Qt::PointingHandCursor);
    ctl::Coloca(ImgSube, 120, 6000, 180, 180);
    ImgBaja = new QToolButton(this);
    ImgBaja->setObjectName(QStringLiteral("ImgBaja"));
    Imagen(ImgBaja, QStyle::SP_ArrowDown, 12);
    ImgBaja->setAutoRaise(true);
    ImgBaja->setCursor(Qt::PointingHandCursor);
    ctl::Coloca(ImgBaja, 405, 6000, 180, 180);
    CmdAll = new QPushButton(QStringLiteral("Todos"), this);
    CmdAll->setObjectName(QStringLiteral("CmdAll"));
    ctl::Coloca(CmdAll, 720, 5940, 975, 315);
    CmdAplica = new QPushButton(QStringLiteral("Aplicar"), this);
    CmdAplica->setObjectName(QStringLiteral("CmdAplica"));
    ctl::Coloca(CmdAplica, 1800, 5940, 1575, 315);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    ctl::Coloca(Shape1, 3225, 0, 210, 210);
    ImgCancelar = new QToolButton(this);
    ImgCancelar->setObjectName(QStringLiteral("ImgCancelar"));
    Imagen(ImgCancelar, QStyle::SP_TitleBarCloseButton, 14);
    ImgCancelar->setToolTip(QStringLiteral("Cerrar"));
    ImgCancelar->setAutoRaise(true);
    ImgCancelar->setCursor(Qt::PointingHandCursor);
    // Inside the window's top edge, over its backing.
    ctl::Coloca(ImgCancelar, 3210, 0, 240, 240);

    connect(CmdAplica, &QPushButton::clicked, this, &FrmCampos::CmdAplica_Click);
    connect(CmdAll, &QPushButton::clicked, this, &FrmCampos::CmdAll_Click);
    connect(ImgSube, &QToolButton::clicked, this, &FrmCampos::ImgSube_Click);
    connect(ImgBaja, &QToolButton::clicked, this, &FrmCampos::ImgBaja_Click);
    connect(ImgCancelar, &QToolButton::clicked, this, &FrmCampos::ImgCancelar_Click);
    // The close picture's backing shows while the pointer is over it.
    connect(ImgCancelar, &QToolButton::pressed, this, [this] { Shape1->setStyleSheet(QStringLiteral("background: palette(mid);")); });
}

void FrmCampos::Form_Load()
{
    cancelar = false;
    LstLista->ClearListItems();
    QStringList elegidas;
    if (!gCamposSel.trimmed().isEmpty()) {
        for (const QString &item : PartirLista(gCamposSel)) {
            const QString n = sinCorchetes(item);
            if (!n.isEmpty() && NombreLlano(n) != NombreLlano(ColumnaClave))
                elegidas << n;
        }
    }
    for (const QString &n : elegidas)
        LstLista->AddListItem(n).setChecked(true);
    for (const QString &c : gCampos) {
        const QString n = sinCorchetes(c);
        if (!elegidas.contains(n, Qt::CaseInsensitive) && NombreLlano(n) != NombreLlano(ColumnaClave))
            LstLista->AddListItem(n);
    }
}

void FrmCampos::showModal()
{
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    exec();
}

void FrmCampos::CmdAplica_Click()
{
    cancelar = false;
    QStringList sel;
    QStringList pos;
    for (int i = 1; i <= LstLista->ListItemCount(); ++i) {
        const ctl::ListItem it = LstLista->ListItems(i);
        if (it.Checked()) {
            sel << QLatin1Char('[') + it.Text() + QLatin1Char(']');
            pos << QString::number(i);
        }
    }
    gCamposSel = sel.isEmpty() ? QString() : sel.join(QLatin1String(", ")) + QStringLiteral(", [") + ColumnaClave + QLatin1Char(']');
    gOrdinalSel = pos.isEmpty() ? QString() : pos.join(QLatin1Char('|')) + QLatin1Char('|');
    hide();
    done(QDialog::Accepted);
}

void FrmCampos::CmdAll_Click()
{
    for (int i = 1; i <= LstLista->ListItemCount(); ++i)
        LstLista->ListItems(i).setChecked(true);
    CmdAplica_Click();
}

void FrmCampos::Mueve(int desde, int hasta)
{
    // The item itself moves, so it keeps its check.
    QTreeWidgetItem *it = LstLista->takeTopLevelItem(desde);
    LstLista->insertTopLevelItem(hasta, it);
    LstLista->clearSelection();
    LstLista->setCurrentItem(it);
    it->setSelected(true);
}

void FrmCampos::ImgSube_Click()
{
    const ctl::ListItem it = LstLista->SelectedItem();
    if (it.IsNothing() || it.Index() <= 1)
        return;
    Mueve(it.Index() - 1, it.Index() - 2);
}

void FrmCampos::ImgBaja_Click()
{
    const ctl::ListItem it = LstLista->SelectedItem();
    if (it.IsNothing() || it.Index() >= LstLista->ListItemCount())
        return;
    Mueve(it.Index() - 1, it.Index());
}

void FrmCampos::ImgCancelar_Click()
{
    cancelar = true;
    hide();
    done(QDialog::Rejected);
}

void FrmCampos::reject()
{
    cancelar = true;
    QDialog::reject();
}
