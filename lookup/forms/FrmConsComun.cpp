/*
 * Builds the controls of a lookup dialog from positions in twips and carries a lookup from typing
 * to result. The panel has to exist before the label, the boxes and the list, which take it as
 * parent, and the tab order is set after all of them. Typing or picking in a box reaches the
 * derived dialog through CmbSearch_Change. Accepting runs the derived dialog's steps, which can
 * fill Valores and ValorDevuelto through LeeEleccion, while cancelling clears both. Once the list
 * has columns, ColocaCajas gives the total width that AjustaAColumnas needs.
 */
#include "lookup/forms/FrmConsComun.h"

#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/ui/qt/QtBackend.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

FrmConsComun::FrmConsComun(const QString &nombre)
    : nombre_(nombre)
{
    setObjectName(nombre);
    setWindowTitle(QStringLiteral("Consulta..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

void FrmConsComun::DisenoExterior(int l, int t, int w, int h)
{
    // The position is passed on as it is and only the size loses the border: an outer 7260 x 5115
    // becomes a client area of 7140 x 4740 twips.
    setGeometry(ctl::Twips(l, t, w - kMarcoAncho, h - kMarcoAlto));
}

int FrmConsComun::Width() const
{
    return ctl::Tw(width()) + kMarcoAncho;
}

// The derived dialog is already gone here and CmbSearch_Change is pure virtual again, while the
// boxes are deleted later, with QWidget's children. A signal from one of them in between must not
// reach the lambdas of NuevaCaja.
FrmConsComun::~FrmConsComun()
{
    // The boxes outlive the dialog's own part: nothing of theirs reaches it.
    for (QComboBox *c : CmbSearch)
        c->disconnect(this);
}

void FrmConsComun::showModal()
{
    ui::qt::RunModal(*this);
}

// --------------------------------------------------------------- controls

void FrmConsComun::CreaPanel(int l, int t, int w, int h)
{
    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    picFields->setGeometry(ctl::Twips(l, t, w, h));
}

void FrmConsComun::CreaEtiquetaCampo()
{
    lblFieldName = new QLabel(picFields);
    lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
    lblFieldName->setFont(ui::FuenteFormularios(8));
    lblFieldName->hide();
}

// The index is fixed in the lambdas and in the "Index" property, while the box goes to the end of
// CmbSearch. Boxes must therefore be created in the order 0, 1, 2..., or a handler would look up
// the wrong box.
QComboBox *FrmConsComun::NuevaCaja(int index, QComboBox::InsertPolicy orden)
{
    auto *c = new QComboBox(picFields);
    c->setObjectName(QStringLiteral("CmbSearch(%1)").arg(index));
    c->setEditable(true);
    c->setInsertPolicy(orden);
    c->setProperty("Index", index);
    connect(c, &QComboBox::editTextChanged, this, [this, index] { CmbSearch_Change(index); });
    // Picking the entry whose text is already in the box changes no text, so activated is needed
    // to search again.
    connect(c, &QComboBox::activated, this, [this, index] { CmbSearch_Change(index); });
    CmbSearch.push_back(c);
    return c;
}

QComboBox *FrmConsComun::EscuchaTeclas(QComboBox *caja)
{
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    caja->installEventFilter(this);
    // The edit line is a separate object with its own events, so it needs the filter too. It
    // exists because NuevaCaja made the box editable; on a box that is not editable lineEdit() is
    // null.
    caja->lineEdit()->installEventFilter(this);
    return caja;
}

QPushButton *FrmConsComun::CreaBotonera(const Botonera &b)
{
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(ctl::Twips(b.l, b.t, b.w, b.h));
    const auto boton = [&](const char *nombre, const QString &texto, int izquierda) {
        // Button positions are relative to Frame1, not to the window.
        const QRect r = ctl::Twips(izquierda, 0, 1695, b.alto);
        if (b.formularios)
            return ctl::Boton(Frame1, nombre, texto, r, {.fuente = ui::FuenteFormularios(8)});
        return ctl::Boton(Frame1, nombre, texto, r);
    };
    CmdAceptar = boton("CmdAceptar", QStringLiteral("&Aceptar"), b.aceptar);
    CmdAceptar->setDefault(true);
    CmdCancelar = boton("CmdCancelar", QStringLiteral("&Cancelar"), b.cancelar);
    QPushButton *nueva = b.nueva ? boton("CmdNueva", QStringLiteral("&Nueva Busqueda"), *b.nueva) : nullptr;
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    return nueva;
}

QMenu *FrmConsComun::CreaMenuEmergente()
{
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("MNU_Emergente"));
    m->addAction(QStringLiteral("Llenar Con Posibles Valores"))->setObjectName(QStringLiteral("MNU_Llena"));
    m->addSeparator()->setObjectName(QStringLiteral("MNU_Separador"));
    m->addAction(QStringLiteral("Cancelar"))->setObjectName(QStringLiteral("MNU_Cancelar"));
    return m;
}

void FrmConsComun::OrdenTabulacion(QWidget *vista, QWidget *nueva)
{
    setTabOrder(CmbSearch[0], vista);
    setTabOrder(vista, CmdAceptar);
    setTabOrder(CmdAceptar, CmdCancelar);
    setTabOrder(CmdCancelar, nueva);
}

// ------------------------------------------------------- keys, accept, cancel

bool FrmConsComun::PasaALaVista(short &KeyCode, QWidget *vista)
{
    if (KeyCode != ctl::vbKey::Down && KeyCode != ctl::vbKey::Up && KeyCode != ctl::vbKey::PageDown &&
        KeyCode != ctl::vbKey::PageUp)
        return false;
    // A zeroed code tells the caller that the key has been used up.
    KeyCode = 0;
    vista->setFocus();
    return true;
}

void FrmConsComun::Acepta(const vb::ReportFn &informe, std::initializer_list<std::function<void()>> pasos)
{
    vb::Tail tail(QStringLiteral("CmdAceptar_Click"), informe);
    if (tail.run(pasos))
        hide();
}

void FrmConsComun::CmdCancelar_Click()
{
    // Cancelling leaves Valores without a list, whereas accepting through LeeEleccion with nothing
    // chosen leaves an empty one. CmpsDevueltos goes too, so it has to be set again before another
    // lookup.
    ValorDevuelto = QString();
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

void FrmConsComun::reject()
{
    CmdCancelar_Click();
}

void FrmConsComun::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    Form_Resize();
}

// ------------------------------------------------------------------ lists

ctl::ListView *FrmConsComun::CreaLista(int l, int t, int w, int h)
{
    auto *lista = new ctl::ListView(picFields);
    lista->setObjectName(QStringLiteral("ListView1"));
    lista->setGeometry(ctl::Twips(l, t, w, h));
    return lista;
}

QScrollBar *FrmConsComun::CreaBarra(int l, int t, int w, int h)
{
    // The bar's parent is the dialog, not the panel, so it stays in place when scrolling moves the
    // panel.
    auto *barra = new QScrollBar(Qt::Horizontal, this);
    barra->setObjectName(QStringLiteral("HScroll1"));
    barra->setGeometry(ctl::Twips(l, t, w, h));
    barra->setSingleStep(480);
    barra->setPageStep(480);
    return barra;
}

void FrmConsComun::SeleccionaFila(ctl::ListView &lista, long k)
{
    // Busqueda gives 0 when no row matches.
    if (k == 0)
        return;
    ctl::ListItem fila = lista.ListItems(int(k));
    lista.setSelectedItem(fila);
    fila.EnsureVisible();
}

QString FrmConsComun::ValorFila(ctl::ListView &lista, const ctl::ListItem &fila, const QString &columna,
                                const QString &previo)
{
    return ctl::ListView::ValueIn(fila, lista.ColumnIndex(columna), previo);
}

void FrmConsComun::LeeEleccion(ctl::ListView &lista, const LecturaEleccion &como)
{
    // Values are appended to a list that is already there, so whoever wants a fresh one empties it
    // beforehand.
    if (!Valores)
        Valores = QVariantList();
    if (CheckBoxes) {
        // This writes the header text into CampoDevuelto itself, so the name stays there after the
        // call.
        if (como.primeraColumnaSinCampo && CampoDevuelto.isEmpty())
            CampoDevuelto = lista.ColumnHeaderText(1);
        // A name that is no column reads an empty value.
        for (int i = 1; i <= lista.ListItemCount(); ++i) {
            const ctl::ListItem f = lista.ListItems(i);
            if (f.Checked())
                Valores->append(ValorFila(lista, f, CampoDevuelto, QString()));
        }
        return;
    }
    const ctl::ListItem f = lista.SelectedItem();
    if (f.IsNothing())
        return;
    // v carries the last value read. With CmpsDevueltos A and B holding 7 and 9, Valores gets 7
    // and 9, and a blank CampoDevuelto makes ValorDevuelto 9. A CampoDevuelto that is no column
    // gives 9 with campoAusenteGuardaPrevio and empty without it.
    QString v;
    if (CmpsDevueltos)
        for (const QString &c : *CmpsDevueltos) {
            v = ValorFila(lista, f, c, QString());
            Valores->append(v);
        }
    if (!CampoDevuelto.trimmed().isEmpty())
        v = ValorFila(lista, f, CampoDevuelto, como.campoAusenteGuardaPrevio ? v : QString());
    ValorDevuelto = v;
}

void FrmConsComun::OrdenaPorColumna(ctl::ListView &lista, int ColumnIndex)
{
    // Columns count from 1 and sort keys from 0, so column 3 is key 2. The direction belongs to
    // the list, not to the column: clicking column 2 after an ascending sort on column 1 sorts
    // descending.
    lista.setSortKey(ColumnIndex - 1);
    lista.setSortOrder(lista.SortOrder() == ctl::ListView::lvwAscending ? ctl::ListView::lvwDescending
                                                                         : ctl::ListView::lvwAscending);
    lista.setSorted(true);
}

double FrmConsComun::ColocaCajas(ctl::ListView &lista)
{
    double total = 0;
    for (int i = 1; i <= lista.ColumnHeaderCount(); ++i) {
        // There may be more columns than boxes; those without a box still count in the total. A
        // column of 30 twips would give a box width of -20, hence the minimum of one pixel.
        if (size_t(i - 1) < CmbSearch.size()) {
            QComboBox *c = CmbSearch[size_t(i - 1)];
            c->setGeometry(ctl::PxCercano(lista.ColumnHeaderLeft(i)), c->y(), std::max(1, ctl::PxCercano(lista.ColumnHeaderWidth(i) - 50)),
                           c->height());
        }
        total += lista.ColumnHeaderWidth(i);
    }
    return total;
}

// For a total of 6000 the panel and list get 6360, the bar's maximum is about (6360 + 480) * 0.6 =
// 4104, and on a screen of 19200 the result is 6640. For a total of 40000 the maximum stops at
// 32700 and the result is 19200 - 480 = 18720. The result includes the border, so kMarcoAncho
// comes off before it is given to resize.
double FrmConsComun::AjustaAColumnas(ctl::ListView &lista, QScrollBar *barra, double total)
{
    const double ancho = total + 360;
    picFields->resize(ctl::PxCercano(std::nearbyint(total) + 360), picFields->height());
    lista.resize(ctl::PxCercano(ancho), lista.height());
    barra->resize(ctl::PxCercano(total), barra->height());
    // Read back after the resize above, so the maximum follows the panel's real width in whole
    // pixels.
    const double panel = ctl::Tw(picFields->width());
    barra->setMaximum(panel > 32700 ? 32700 : int(std::nearbyint((panel + 480) * 0.6)));
    const double anchoPantalla = AnchoPantalla();
    return ancho + 360 < anchoPantalla ? ancho + 280 : anchoPantalla - 480;
}

double FrmConsComun::AnchoPantalla() const
{
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    return pantalla ? ctl::Tw(pantalla->geometry().width()) : 1e9;
}
