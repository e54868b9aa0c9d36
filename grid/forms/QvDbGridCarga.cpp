// The grid control's loading commands, forwarded to its loader, and what
// it paints of a page: column fitting, decoration, row numbers and the
// sort; the page buttons, selector and page size.
#include "grid/forms/QvDbGrid.h"

#include "platform/controls/StatusBar.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

const ctl::OLE_COLOR kOrdenAsc = ctl::RGB(217, 246, 210);
const ctl::OLE_COLOR kOrdenDesc = ctl::RGB(238, 214, 238);

} // namespace

void QvDbGrid::LoadQvDBGrid()
{
    carga_.Carga();
}

void QvDbGrid::CargarCampos()
{
    carga_.CargarCampos();
}

void QvDbGrid::CargarPaginas()
{
    carga_.CargarPaginas();
}

void QvDbGrid::CargarGrid()
{
    carga_.CargarGrid();
}

void QvDbGrid::CargarPagina(int Cual)
{
    carga_.CargarPagina(Cual);
}

void QvDbGrid::LeerCampos()
{
    carga_.LeerCampos();
}

void QvDbGrid::GrabaCampos()
{
    carga_.GrabaCampos();
}

void QvDbGrid::Releer()
{
    if (carga_.Cargando() || !isEnabled())
        return;
    if (carga_.SinCampos()) {
        LoadQvDBGrid();
        return;
    }
    // The sort is rebuilt from the current column at every load: the
    // column it was built from becomes current again.
    if (columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols()) {
        const QSignalBlocker b(MsFlexGrid);
        MsFlexGrid->setCol(columnaOrden_);
    }
    // The user stays on the row they were on: the page loaded marks it.
    filaReleida_ = MsFlexGrid->Row();
    paginaReleida_ = carga_.PaginaActual();
    auto olvida = qScopeGuard([this] { filaReleida_ = 0; });
    carga_.Releer();
}

void QvDbGrid::cboPagSelect_Click()
{
    if (carga_.Cargando())
        return;
    carga_.EligePagina(cboPagSelect->currentText().toLong());
    if (!bloqueoPagina_)
        CargarGrid();
}

void QvDbGrid::cmdPrimero_Click()
{
    if (carga_.PaginaActual() > 1)
        CargarPagina(1);
}

void QvDbGrid::cmdAnterior_Click()
{
    if (carga_.PaginaActual() > 1)
        CargarPagina(int(carga_.PaginaActual() - 1));
}

void QvDbGrid::cmdSiguiente_Click()
{
    if (carga_.PaginaActual() < carga_.UltimaPagina())
        CargarPagina(int(carga_.PaginaActual() + 1));
}

void QvDbGrid::cmdUltimo_Click()
{
    if (carga_.PaginaActual() < carga_.UltimaPagina())
        CargarPagina(int(carga_.UltimaPagina()));
}

void QvDbGrid::CboRegistros_Click()
{
    bool ok = false;
    const long v = CboRegistros->currentText().trimmed().toLong(&ok);
    if (ok)
        carga_.Propiedades().pageSize = v;
    carga_.NuevoTamPagina();
}

void QvDbGrid::CboRegistros_KeyPress(short &KeyAscii)
{
    if (KeyAscii < '0' || KeyAscii > '9')
        KeyAscii = 0;
}

void QvDbGrid::CboRegistros_LostFocus()
{
    // Only a size typed and not yet taken; a box emptied by hand shows the
    // size in force again.
    const QString texto = CboRegistros->currentText().trimmed();
    if (tomandoTam_ || !isEnabled())
        return;
    if (texto.isEmpty()) {
        const QSignalBlocker b(CboRegistros);
        CboRegistros->setEditText(QString::number(carga_.Propiedades().pageSize));
        return;
    }
    if (texto == QString::number(carga_.Propiedades().pageSize))
        return;
    TomaTamPagina(false);
}

void QvDbGrid::CboRegistros_KeyDown(short KeyCode, short)
{
    if (KeyCode != ctl::vbKey::Return)
        return;
    TomaTamPagina(true);
}

void QvDbGrid::TomaTamPagina(bool alGrid)
{
    // The limits' message takes the focus from the box: its leaving is not
    // a second typed size.
    tomandoTam_ = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{tomandoTam_};
    const long v = long(qMin(1e9, qMax(-1e9, CboRegistros->currentText().trimmed().toDouble())));
    if (v < 1) {
        ui::MsgBox(QStringLiteral("El tamaño de la página en registos no puede ser menor a 1 por página."),
                   vb::vbInformation, QStringLiteral("Aviso al Usuario"));
        carga_.Propiedades().pageSize = 1;
    } else if (v > 2000) {
        ui::MsgBox(QStringLiteral("El tamaño de la página en registros no puede superar los 2000 por página."),
                   vb::vbInformation, QStringLiteral("Aviso al Usuario"));
        carga_.Propiedades().pageSize = 2000;
    } else {
        carga_.Propiedades().pageSize = v;
    }
    {
        const QSignalBlocker b(CboRegistros);
        CboRegistros->setEditText(QString::number(carga_.Propiedades().pageSize));
    }
    carga_.NuevoTamPagina();
    if (alGrid)
        MsFlexGrid->setFocus();
}

void QvDbGrid::CmdCancel_Click()
{
    carga_.Cancela();
}

void QvDbGrid::ArmarOrderBy()
{
    // A failed load's headers stand in other places than the page's
    // columns: the sort stays on the column marked on the last page shown.
    if (!encabezadoFallo_)
        columnaOrden_ = MsFlexGrid->Col();
    QString &orderBy = carga_.Propiedades().orderBy;
    if (ordenSent_ == 0) {
        orderBy = OrdenNatural(carga_.Consulta().OrdenHost());
    } else if (ordenSent_ == 1 || ordenSent_ == 2) {
        const QString cabecera = encabezadoFallo_ ? cabeceraOrden_
                                 : columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols() && MsFlexGrid->Rows() > 0
                                     ? MsFlexGrid->TextMatrix(0, columnaOrden_)
                                     : QString();
        if (!cabecera.trimmed().isEmpty()) {
            orderBy = ::ArmarOrderBy(orderBy, cabecera, ordenSent_, order_, carga_.Alias());
            cabeceraOrden_ = cabecera;
        }
    }
    StatusBar1->Panels(1).setText(QStringLiteral(" Orden: ") + orderBy);
}

void QvDbGrid::SoloEncabezados(const QStringList &nombres)
{
    ctl::FlexGrid *g = MsFlexGrid;
    g->setRows(2);
    g->setCols(int(nombres.size()) + 1);
    g->setFixedRows(1);
    g->setFixedCols(1);
    for (int i = 0; i < g->Cols(); ++i) {
        g->setTextMatrix(0, i, i == 0 ? QString() : nombres[i - 1]);
        g->setTextMatrix(1, i, QString());
    }
}

void QvDbGrid::AjustarColumnas()
{
    ctl::FlexGrid *g = MsFlexGrid;
    for (int c = 1; c < g->Cols(); ++c) {
        // Room for the longest text and a margin, however long it is.
        g->setColWidth(c, g->TextWidth(QString(g->ColTextLength(c), QLatin1Char('X'))) + 500);
    }
}

void QvDbGrid::DecorarGrilla()
{
    {
        const QString tam = QString::number(carga_.Propiedades().pageSize);
        const QSignalBlocker b(CboRegistros);
        if (CboRegistros->currentText() != tam)
            CboRegistros->setEditText(tam);
    }
    if (CboFiltroCampo->currentIndex() < 0 && CboFiltroCampo->count() > 0)
        CboFiltroCampo->setCurrentIndex(0);
    ctl::FlexGrid *g = MsFlexGrid;
    if (g->Rows() == 0 || g->Cols() == 0)
        return;
    if (columnaOrden_ > 0 && columnaOrden_ < g->Cols() && (ordenSent_ == 1 || ordenSent_ == 2)) {
        const QSignalBlocker b(g);
        const int fila = g->Row();
        g->setRow(0);
        g->setCol(columnaOrden_);
        g->setCellBackColor(ordenSent_ == 1 ? kOrdenAsc : kOrdenDesc);
        // The sorted column stays current, so the next page sorts by it.
        g->setRow(fila);
    }
    for (int i = 0; i < g->Cols(); ++i)
        if (g->ColWidth(i) == 0)
            g->setColWidth(i, g->TextWidth(QString(2 * g->TextMatrix(0, i).size(), QLatin1Char('X'))));
}

void QvDbGrid::AsignarOrdinal()
{
    ctl::FlexGrid *g = MsFlexGrid;
    if (g->Rows() < 2 || g->Cols() < 1)
        return;
    const long long base = (carga_.PaginaActual() - 1LL) * qMax(1L, carga_.Propiedades().pageSize);
    {
        const QSignalBlocker b(g);
        // One repaint for the whole column, not one per row.
        const bool redibuja = g->Redraw();
        g->setRedraw(false);
        auto vuelve = qScopeGuard([g, redibuja] { g->setRedraw(redibuja); });
        const int fila = g->Row(), col = g->Col();
        bool sombra = false;
        for (int i = 1; i < g->Rows(); ++i) {
            g->setTextMatrix(i, 0, QString::number(base + i));
            if (pColorIntercalado && g->Cols() > 1) {
                if (sombra) {
                    g->setRow(i);
                    g->setCol(1);
                    g->setRowSel(i);
                    g->setColSel(g->Cols() - 1);
                    const int estilo = g->FillStyle();
                    g->setFillStyle(ctl::FlexGrid::flexFillRepeat);
                    g->setCellBackColor(ctl::vbcolor::ButtonFace);
                    g->setFillStyle(estilo);
                }
                sombra = !sombra;
            }
        }
        g->setRow(fila);
        g->setCol(col);
    }
    const QString siguiente = QString::number(base + g->Rows());
    g->setColWidth(0, g->TextWidth(QString(siguiente.size() + 1, QLatin1Char('X'))));
    if (g->Row() == 0)
        g->setRow(1);
    g->setFocus();
}
