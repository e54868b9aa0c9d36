// The grid control's loading: field discovery, the row count and page
// list, one page into the inner grid, column fitting, decoration and row
// numbers; the page buttons, selector and page size.
#include "grid/forms/QvDbGrid.h"

#include "data/DB_Dll.h"
#include "grid/ColumnasGuardadas.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Clock.h"
#include "platform/vb/ErrorTail.h"
#include "startup/TrataError.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

const ctl::OLE_COLOR kOrdenAsc = ctl::RGB(217, 246, 210);
const ctl::OLE_COLOR kOrdenDesc = ctl::RGB(238, 214, 238);

void progreso(ctl::ProgressBar *p, int v)
{
    p->setValue(qBound(p->Min(), v, p->Max()));
}

} // namespace

MotorPaginado QvDbGrid::Motor() const
{
    return gConexion->Dialecto().EsOracle() ? MotorPaginado::Oracle : MotorPaginado::SqlServer;
}

void QvDbGrid::HabilitaPaginado(bool on)
{
    FrmComandos->setEnabled(on);
    FrmFiltros->setEnabled(on);
}

void QvDbGrid::LoadQvDBGrid()
{
    consulta_ = ConsultaGrilla(sql_, primaryKey_);
    if (consulta_.TieneJoinOGroupBy()) {
        columnas_ = false;
        ocultarOrdenar_ = true;
    }
    alias_.Equias(sql_);
    setEnabled(true);
    cmdColumnas->setVisible(columnas_);
    for (QWidget *w : {static_cast<QWidget *>(ImgOrdenAsc), static_cast<QWidget *>(ImgOrdenDesc),
                       static_cast<QWidget *>(ImgOrdenN), static_cast<QWidget *>(Toolbar2)})
        w->setVisible(!ocultarOrdenar_);
    totalRegistros_ = 0;
    paginaActual_ = 1;
    ultimaPagina_ = 0;
    filtroBusqueda_.clear();
    columnaOrden_ = 0;
    columnasFecha_.clear();
    CargarCampos();
    cancelarCarga_ = false;
    if (!cmdColumnas->isHidden())
        LeerCampos();
    CargarPaginas();
}

void QvDbGrid::CargarCampos()
{
    txtBuscar->setText(kPlaceholder);
    listaCampos_.clear();
    CboFiltroCampo->clear();
    CboFiltroCampo->addItem(QStringLiteral("Todos"));
    vb::Tail tail(QString(), TrataErrorTail);
    ado::Recordset rs;
    tail.step([&] { gConexion->AbrirRecordset(consulta_.SentenciaCampos(), rs, ado::Connection::Nothing(), 0, 1, -1, true); });
    std::vector<CampoConsulta> campos;
    if (!tail.step([&] {
            const ado::Fields f = rs.Fields();
            for (long i = 0; i < f.Count(); ++i)
                campos.push_back({f.Item(i).Name(), f.Item(i).Type(), f.Item(i).DefinedSize()});
        }))
        return;
    const ListasCampos l = ::CargarCampos(campos, alias_, primaryKey_, formatDate_);
    campos_ = l.campos;
    listaCampos_ = l.listaCampos;
    columnasFecha_ = l.columnasFecha;
    nombresCampos_.clear();
    for (const CampoConsulta &c : campos)
        nombresCampos_ << c.nombre;
    CboFiltroCampo->addItems(l.camposBusqueda.mid(1));
    tail.step([&] { gConexion->CierraRecordset(rs); });
}

void QvDbGrid::LlenaSelector()
{
    const QSignalBlocker b(cboPagSelect);
    cboPagSelect->clear();
    QStringList paginas;
    paginas.reserve(qsizetype(ultimaPagina_));
    for (long i = 1; i <= ultimaPagina_; ++i)
        paginas << QString::number(i);
    cboPagSelect->addItems(paginas);
}

void QvDbGrid::CargarPaginas()
{
    if (cargando_)
        return; // never a count inside a running load
    Pbar->setMin(0);
    Pbar->setMax(100);
    vb::DoEvents();
    progreso(Pbar, 30);
    CmdCancel->show();
    if (cancelarCarga_)
        return;
    ++cargando_;
    HabilitaPaginado(false);
    auto fin = qScopeGuard([this] {
        if (--cargando_ == 0)
            HabilitaPaginado(true);
        CmdCancel->hide();
    });
    vb::Tail tail(QStringLiteral("CargarPaginas"), TrataErrorTail);

    if (totalRegistros_ == 0) {
        ui::SetMousePointer(ui::pointer::Hourglass);
        vb::DoEvents();
        const QString cuenta = consulta_.SentenciaCuenta(filtroBusqueda_);
        sqlExportar_ = consulta_.SentenciaExportar(filtroBusqueda_);
        ado::Recordset rs;
        long total = 0;
        tail.step([&] {
            gConexion->AbrirRecordset(cuenta.isEmpty() ? sql_ : cuenta, rs, ado::Connection::Nothing(), 0, 1, -1, true);
        });
        tail.step([&] {
            if (rs.State() != ado::adStateOpen)
                return;
            total = cuenta.isEmpty() ? rs.RecordCount() : (rs.Eof() ? 0L : long(rs.Fields(0L).Value().toLongLong()));
        });
        tail.step([&] { gConexion->CierraRecordset(rs); });
        ui::SetMousePointer(ui::pointer::Default);
        vb::DoEvents();
        if (tail.left())
            return;
        totalRegistros_ = total;
        if (cancelarCarga_)
            return; // cancelled during the count: the page list stays as it was
    }
    progreso(Pbar, 70);
    const long tam = qMax(1L, pageSize_);
    const long paginas = consulta_.Paginable() ? qMax(1L, (totalRegistros_ + tam - 1) / tam) : 1L;
    progreso(Pbar, 90);
    ultimaPagina_ = paginas;
    if (paginaActual_ > paginas)
        paginaActual_ = paginas;
    LlenaSelector();
    vb::DoEvents();
    progreso(Pbar, 100);
    MostrarNroPagina();
    --cargando_;
    CargarGrid();
    ++cargando_;
}

void QvDbGrid::MostrarNroPagina()
{
    if (paginaActual_ < 1)
        paginaActual_ = 1;
    if (ultimaPagina_ < 1)
        ultimaPagina_ = 1;
    lblPaginas->setText(QStringLiteral("        Página        %1 de %2").arg(paginaActual_).arg(ultimaPagina_));
    const QSignalBlocker b(cboPagSelect);
    if (paginaActual_ - 1 < cboPagSelect->count())
        cboPagSelect->setCurrentIndex(int(paginaActual_ - 1));
}

void QvDbGrid::cboPagSelect_Click()
{
    if (cargando_)
        return;
    paginaActual_ = cboPagSelect->currentText().toLong();
    MostrarNroPagina();
    if (!bloqueoPagina_)
        CargarGrid();
}

void QvDbGrid::CargarPagina(int Cual)
{
    if (Cual > ultimaPagina_ || Cual < 1 || cargando_)
        return;
    const bool cambia = Cual != paginaActual_;
    paginaActual_ = Cual;
    MostrarNroPagina();
    if (cambia)
        CargarGrid();
}

void QvDbGrid::cmdPrimero_Click()
{
    if (paginaActual_ > 1)
        CargarPagina(1);
}

void QvDbGrid::cmdAnterior_Click()
{
    if (paginaActual_ > 1)
        CargarPagina(int(paginaActual_ - 1));
}

void QvDbGrid::cmdSiguiente_Click()
{
    if (paginaActual_ < ultimaPagina_)
        CargarPagina(int(paginaActual_ + 1));
}

void QvDbGrid::cmdUltimo_Click()
{
    if (paginaActual_ < ultimaPagina_)
        CargarPagina(int(ultimaPagina_));
}

void QvDbGrid::CboRegistros_Click()
{
    bool ok = false;
    const long v = CboRegistros->currentText().trimmed().toLong(&ok);
    if (ok)
        pageSize_ = v;
    cancelarCarga_ = false;
    CargarPaginas();
}

void QvDbGrid::CboRegistros_KeyPress(short &KeyAscii)
{
    if (KeyAscii < '0' || KeyAscii > '9')
        KeyAscii = 0;
}

void QvDbGrid::CboRegistros_KeyDown(short KeyCode, short)
{
    if (KeyCode != ctl::vbKey::Return)
        return;
    const long v = long(qMin(1e9, qMax(-1e9, CboRegistros->currentText().trimmed().toDouble())));
    if (v < 1) {
        ui::MsgBox(QStringLiteral("El tamaño de la página en registos no puede ser menor a 1 por página."),
                   vb::vbInformation, QStringLiteral("Aviso al Usuario"));
        pageSize_ = 1;
    } else if (v > 2000) {
        ui::MsgBox(QStringLiteral("El tamaño de la página en registros no puede superar los 2000 por página."),
                   vb::vbInformation, QStringLiteral("Aviso al Usuario"));
        pageSize_ = 2000;
    } else {
        pageSize_ = v;
    }
    cancelarCarga_ = false;
    CargarPaginas();
    MsFlexGrid->setFocus();
}

void QvDbGrid::CmdCancel_Click()
{
    cancelarCarga_ = true;
}

void QvDbGrid::ArmarOrderBy()
{
    columnaOrden_ = MsFlexGrid->Col();
    if (ordenSent_ == 0) {
        orderBy_ = OrdenNatural(consulta_.OrdenHost());
    } else if (ordenSent_ == 1 || ordenSent_ == 2) {
        const QString cabecera = columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols() && MsFlexGrid->Rows() > 0
                                     ? MsFlexGrid->TextMatrix(0, columnaOrden_)
                                     : QString();
        if (!cabecera.trimmed().isEmpty())
            orderBy_ = ::ArmarOrderBy(orderBy_, cabecera, ordenSent_, order_, alias_);
    }
    StatusBar1->Panels(1).setText(QStringLiteral(" Orden: ") + orderBy_);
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

void QvDbGrid::CargarGrid()
{
    if (cargando_)
        return; // the controls are off while a load runs
    ++cargando_;
    HabilitaPaginado(false);
    auto fin = qScopeGuard([this] {
        if (--cargando_ == 0)
            HabilitaPaginado(true);
    });
    Pbar->setMin(0);
    Pbar->setMax(100);
    progreso(Pbar, 10);
    vb::Tail tail(QStringLiteral("CargarGrid"), TrataErrorTail);
    tail.step([&] { ArmarOrderBy(); });
    progreso(Pbar, 30);
    QString sentencia;
    if (!tail.step([&] {
            const QStringList items = camposSel_.trimmed().isEmpty() ? campos_ : PartirLista(camposSel_);
            const QString lista = alias_.ListaCamposAlias(items).join(QLatin1String(", "));
            sentencia = consulta_.SentenciaPagina(lista, filtroBusqueda_, orderBy_, qMax(1L, pageSize_), paginaActual_,
                                                  Motor());
        }))
        return;
    progreso(Pbar, 50);

    auto salta = vb::Tail::Skipping(QStringLiteral("CargarGrid"));
    ado::Recordset rs;
    ultimaSentencia_ = sentencia;
    salta.step([&] { gConexion->AbrirRecordset(sentencia, rs, ado::Connection::Nothing(), 0, 1, -1, true); });
    progreso(Pbar, 60);
    bool sinPaginar = false;
    ado::Errors &errores = gConexion->gCnn.Errors();
    if (errores.Count() > 0 && errores(0).NativeError() == 207) {
        // A column the page cannot name: the host's statement as it is.
        errores.Clear();
        ultimaSentencia_ = sql_;
        salta.step([&] { gConexion->AbrirRecordset(sql_, rs, ado::Connection::Nothing(), 0, 1, -1, true); });
        sinPaginar = true;
    }
    if (rs.State() == ado::adStateOpen) {
        salta.step([&] {
            if (rs.Bof() && rs.Eof()) {
                QStringList nombres;
                const ado::Fields f = rs.Fields();
                for (long i = 0; i < f.Count(); ++i)
                    nombres << f.Item(i).Name();
                SoloEncabezados(nombres);
            } else {
                MsFlexGrid->setDataSource(rs);
            }
        });
    }
    salta.step([&] { gConexion->CierraRecordset(rs); });
    if (sinPaginar) {
        paginaActual_ = 1;
        ultimaPagina_ = 1;
        LlenaSelector();
        MostrarNroPagina();
    }
    progreso(Pbar, 70);
    if (!anchoColFijo_)
        AjustarColumnas();
    progreso(Pbar, 80);
    DecorarGrilla();
    progreso(Pbar, 90);
    AsignarOrdinal();
    progreso(Pbar, 100);
    cancelarCarga_ = false;
    long pagina = paginaActual_;
    emit PaginaCargada(pagina);
    paginaActual_ = pagina;
    progreso(Pbar, 0);
}

void QvDbGrid::AjustarColumnas()
{
    ctl::FlexGrid *g = MsFlexGrid;
    for (int c = 1; c < g->Cols(); ++c) {
        qsizetype largo = 0;
        for (int r = 0; r < g->Rows(); ++r)
            largo = qMax(largo, g->TextMatrix(r, c).size());
        // Room for the longest text and a margin, however long it is.
        g->setColWidth(c, g->TextWidth(QString(largo, QLatin1Char('X'))) + 500);
    }
}

void QvDbGrid::DecorarGrilla()
{
    {
        const QSignalBlocker b(CboRegistros);
        CboRegistros->setEditText(QString::number(pageSize_));
    }
    if (CboFiltroCampo->currentIndex() < 0 && CboFiltroCampo->count() > 0)
        CboFiltroCampo->setCurrentIndex(0);
    ctl::FlexGrid *g = MsFlexGrid;
    if (g->Rows() == 0 || g->Cols() == 0)
        return;
    if (columnaOrden_ > 0 && columnaOrden_ < g->Cols() && (ordenSent_ == 1 || ordenSent_ == 2)) {
        const QSignalBlocker b(g);
        const int fila = g->Row(), col = g->Col();
        g->setRow(0);
        g->setCol(columnaOrden_);
        g->setCellBackColor(ordenSent_ == 1 ? kOrdenAsc : kOrdenDesc);
        g->setRow(fila);
        g->setCol(col);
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
    const long long base = (paginaActual_ - 1LL) * qMax(1L, pageSize_);
    {
        const QSignalBlocker b(g);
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

void QvDbGrid::LeerCampos()
{
    columnas::LeerCampos(*gConexion, camposSel_);
    // The chosen names, so the chooser shows the stored set checked.
    QStringList nombres;
    for (const QString &item : PartirLista(camposSel_)) {
        QString n = item;
        const qsizetype a = n.lastIndexOf(QLatin1Char('['));
        if (n.endsWith(QLatin1Char(']')) && a >= 0)
            n = n.mid(a);
        nombres << n;
    }
    listaCamposSel_ = nombres.join(QLatin1String(", "));
}

void QvDbGrid::GrabaCampos()
{
    columnas::GrabaCampos(*gConexion, camposSel_);
}
