// The grid control's loading: field discovery, the row count and page
// list, one page into the inner grid, column fitting, decoration and row
// numbers; the page buttons, selector and page size.
#include "grid/forms/QvDbGrid.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "startup/forms/CargaViva.h"
#include "platform/ado/Recordset.h"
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

// The bar is painted by the next pass of the event loop (the statement
// pump gives one every 40 ms). The bar's own synchronous repaint would also
// flush the grid's pending paint at every step of a load.
void progreso(ctl::ProgressBar *p, int v)
{
    p->setUpdatesEnabled(false);
    p->setValue(qBound(p->Min(), v, p->Max()));
    p->setUpdatesEnabled(true);
}

constexpr long kTiempoAgotado = -2147217871; // HYT00

int CampoClave(const ado::Recordset &rs, const QString &clave)
{
    const ado::Fields f = rs.Fields();
    for (long i = 0; i < f.Count(); ++i)
        if (NombreLlano(f.Item(i).Name()) == NombreLlano(clave))
            return int(i);
    return -1;
}

// The first and last keys of a page read, nothing when it lacks the key.
void ClavesDePagina(ado::Recordset &rs, const QString &clave, QVariant &primera, QVariant &ultima)
{
    const int k = CampoClave(rs, clave);
    if (k < 0)
        return;
    rs.MoveFirst();
    primera = rs.Fields(long(k)).Value();
    rs.MoveLast();
    ultima = rs.Fields(long(k)).Value();
    rs.MoveFirst();
}

} // namespace

struct QvDbGrid::EstadoCarga {
    QString sql, camposSel, orderBy, sqlExportar, listaCamposSel, filtro, ultimaSentencia, buscar;
    QStringList campos, listaCampos, columnasFecha, nombresCampos, itemsFiltro;
    int indiceFiltro = -1;
    bool columnas = false, ocultarOrdenar = false, fallida = false, sinCampos = false;
    long paginaActual = 1, ultimaPagina = 0, total = 0;
    int columnaOrden = 0;
    QString cabeceraOrden;
    TablaAlias alias;
    PaseoPaginas paseo;
};

// The outermost load keeps the state; an interrupted one puts it back.
class QvDbGrid::Operacion {
public:
    explicit Operacion(QvDbGrid &g) : g_(g)
    {
        if (g_.operaciones_++ == 0) {
            g_.interrumpida_ = false;
            g_.GuardaEstado();
            g_.fallida_ = false;
        }
    }
    ~Operacion()
    {
        if (--g_.operaciones_ == 0) {
            if (g_.interrumpida_)
                g_.RestauraEstado();
            g_.previo_.reset();
        }
    }

private:
    QvDbGrid &g_;
};

void QvDbGrid::GuardaEstado()
{
    auto e = std::make_shared<EstadoCarga>();
    e->sql = sqlCargada_.isNull() ? sql_ : sqlCargada_;
    e->camposSel = camposSel_;
    e->orderBy = orderBy_;
    e->sqlExportar = sqlExportar_;
    e->listaCamposSel = listaCamposSel_;
    e->filtro = filtroBusqueda_;
    e->ultimaSentencia = ultimaSentencia_;
    e->buscar = txtBuscar->text();
    e->campos = campos_;
    e->listaCampos = listaCampos_;
    e->columnasFecha = columnasFecha_;
    e->nombresCampos = nombresCampos_;
    for (int i = 0; i < CboFiltroCampo->count(); ++i)
        e->itemsFiltro << CboFiltroCampo->itemText(i);
    e->indiceFiltro = CboFiltroCampo->currentIndex();
    e->columnas = columnas_;
    e->ocultarOrdenar = ocultarOrdenar_;
    e->fallida = fallida_;
    e->sinCampos = sinCampos_;
    e->paginaActual = paginaActual_;
    e->ultimaPagina = ultimaPagina_;
    e->total = totalRegistros_;
    e->columnaOrden = columnaOrden_;
    e->cabeceraOrden = cabeceraOrden_;
    e->alias = alias_;
    e->paseo = paseo_;
    previo_ = e;
}

void QvDbGrid::RestauraEstado()
{
    if (!previo_)
        return;
    const EstadoCarga &e = *previo_;
    sql_ = e.sql;
    camposSel_ = e.camposSel;
    orderBy_ = e.orderBy;
    sqlExportar_ = e.sqlExportar;
    listaCamposSel_ = e.listaCamposSel;
    filtroBusqueda_ = e.filtro;
    ultimaSentencia_ = e.ultimaSentencia;
    campos_ = e.campos;
    listaCampos_ = e.listaCampos;
    columnasFecha_ = e.columnasFecha;
    nombresCampos_ = e.nombresCampos;
    columnas_ = e.columnas;
    ocultarOrdenar_ = e.ocultarOrdenar;
    fallida_ = e.fallida;
    sinCampos_ = e.sinCampos;
    paginaActual_ = e.paginaActual;
    ultimaPagina_ = e.ultimaPagina;
    totalRegistros_ = e.total;
    columnaOrden_ = e.columnaOrden;
    cabeceraOrden_ = e.cabeceraOrden;
    alias_ = e.alias;
    paseo_ = e.paseo;
    {
        const QSignalBlocker b(CboFiltroCampo);
        CboFiltroCampo->clear();
        CboFiltroCampo->addItems(e.itemsFiltro);
        CboFiltroCampo->setCurrentIndex(e.indiceFiltro);
    }
    txtBuscar->setText(e.buscar);
    cmdColumnas->setVisible(columnas_);
    for (QWidget *w : {static_cast<QWidget *>(ImgOrdenAsc), static_cast<QWidget *>(ImgOrdenDesc),
                       static_cast<QWidget *>(ImgOrdenN), static_cast<QWidget *>(Toolbar2)})
        w->setVisible(!ocultarOrdenar_);
    LlenaSelector();
    MostrarNroPagina();
    StatusBar1->Panels(1).setText(QStringLiteral(" Orden: ") + orderBy_);
    progreso(Pbar, 0);
}

QvDbGrid::Apertura QvDbGrid::AbreSentencia(const QString &sentencia, ado::Recordset &rs, bool cuenta)
{
    const bool mostrado = CmdCancel->isVisible();
    CmdCancel->show();
    CmdCancel->setEnabled(true);
    // The database-access object's read, translated there for Oracle: a
    // lost link is reconnected before its report, and the operator's answer
    // decides. Only the window stays alive while the statement runs (never
    // while a report is shown), on every engine; a cancel or a timeout comes
    // back here.
    const long numero = gConexion->AbrirRecordsetPropio(
        sentencia, rs,
        [this](const std::function<void()> &abre) {
            CargaViva viva([this] { return cancelarCarga_ || (CancelacionExterna && CancelacionExterna()); });
            abre();
        },
        [](long n) { return n == ado::kOperationCanceled || n == kTiempoAgotado; });
    if (!mostrado)
        CmdCancel->hide();
    if (numero == ado::kOperationCanceled) {
        gConexion->gCnn.Errors().Clear();
        interrumpida_ = true;
        return Apertura::Cancelada;
    }
    if (numero == kTiempoAgotado) {
        gConexion->gCnn.Errors().Clear();
        interrumpida_ = true;
        ui::SetMousePointer(ui::pointer::Default);
        const long segundos = gConexion->gCnn.CommandTimeout();
        ui::MsgBox((cuenta ? QStringLiteral("El recuento de las filas de la grilla no terminó en el tiempo de espera de "
                                            "la base de datos (%1 segundos).")
                           : QStringLiteral("La lectura de la página de la grilla no terminó en el tiempo de espera de la "
                                            "base de datos (%1 segundos)."))
                           .arg(segundos) +
                       QStringLiteral("\nLa lista puede ser muy grande: busque un texto para acotarla o vuelva a "
                                      "intentarlo.\nLa grilla sigue mostrando lo que mostraba."),
                   vb::vbExclamation, QStringLiteral("Aviso al Usuario"));
        return Apertura::Vencida;
    }
    return rs.State() == ado::adStateOpen ? Apertura::Abierta : Apertura::Fallida;
}

const data::DialectoSql &QvDbGrid::Motor() const
{
    return gConexion->Dialecto();
}

void QvDbGrid::HabilitaPaginado(bool on)
{
    FrmComandos->setEnabled(on);
    FrmFiltros->setEnabled(on);
}

void QvDbGrid::LoadQvDBGrid()
{
    if (cargando_)
        return; // never a load inside a running one
    Operacion op(*this);
    paseo_ = PaseoPaginas(ConsultaGrilla(sql_, primaryKey_));
    if (paseo_.Consulta().TieneJoinOGroupBy()) {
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
    cabeceraOrden_.clear();
    encabezadoFallo_ = false;
    columnasFecha_.clear();
    CargarCampos();
    if (fallida_) {
        sqlCargada_ = sql_;
        // Reported by the statement itself: nothing of the statement shown
        // before stays on view, and nothing more is asked of the database.
        sinCampos_ = true;
        sqlExportar_ = paseo_.Consulta().SentenciaExportar(QString()); // never the rows shown before
        MuestraFallo(true);
        return;
    }
    sinCampos_ = false;
    cancelarCarga_ = false;
    if (!cmdColumnas->isHidden())
        LeerCampos();
    CargarPaginas();
    if (!interrumpida_)
        sqlCargada_ = sql_;
}

void QvDbGrid::CargarCampos()
{
    txtBuscar->setText(kPlaceholder);
    listaCampos_.clear();
    CboFiltroCampo->clear();
    CboFiltroCampo->addItem(QStringLiteral("Todos"));
    vb::Tail tail(QString(), TrataErrorTail);
    ado::Recordset rs;
    tail.step([&] { gConexion->AbrirRecordset(paseo_.Consulta().SentenciaCampos(), rs, ado::Connection::Nothing(), 0, 1, -1, true); });
    if (rs.State() != ado::adStateOpen) {
        // Refused and already told: reading its fields would only report
        // the closed recordset again.
        nombresCampos_.clear();
        fallida_ = true;
        return;
    }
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
    QStringList rango;
    for (const CampoConsulta &c : campos) {
        nombresCampos_ << c.nombre;
        switch (c.tipo) {
        case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
        case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt: case ado::adNumeric:
        case ado::adDate: case ado::adDBDate: case ado::adDBTimeStamp:
            rango << NombreLlano(c.nombre);
            break;
        default:
            break;
        }
    }
    paseo_.FijaColumnasRango(rango);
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
    Operacion op(*this);
    ++cargando_;
    HabilitaPaginado(false);
    auto fin = qScopeGuard([this] {
        if (--cargando_ == 0)
            HabilitaPaginado(true);
        CmdCancel->hide();
    });
    vb::Tail tail(QStringLiteral("CargarPaginas"), TrataErrorTail);

    if (totalRegistros_ == 0) {
        paseo_.Recuenta();
        const ConsultaGrilla &consulta = paseo_.Consulta();
        const long cota = consulta.Paginable() ? consulta.CotaTop() : 0;
        if (cota > 0 && cota <= qMax(1L, pageSize_)) {
            // The host's bound fits on the first page: the rows that page
            // reads, filtered or not, are the count, and no statement counts
            // them first (a search over a large list reads it once, not twice).
            sqlExportar_ = consulta.SentenciaExportar(filtroBusqueda_);
            totalRegistros_ = cota;
            cuentaEnPagina_ = true;
        }
    }
    auto sinCuentaEnPagina = qScopeGuard([this] { cuentaEnPagina_ = false; });
    if (totalRegistros_ == 0) {
        ui::SetMousePointer(ui::pointer::Hourglass);
        vb::DoEvents();
        QString leido = filtroBusqueda_;
        const bool acotada = AcotaBusqueda(leido, nullptr, Lector());
        if (interrumpida_ || fallida_) {
            ui::SetMousePointer(ui::pointer::Default);
            if (fallida_)
                MuestraFallo(true);
            return;
        }
        QString cuenta = paseo_.Consulta().SentenciaCuenta(leido, Motor());
        const QString exportar = paseo_.Consulta().SentenciaExportar(filtroBusqueda_);
        ado::Recordset rs;
        long total = 0;
        Apertura a = AbreSentencia(cuenta.isEmpty() ? sql_ : cuenta, rs, true);
        if (acotada && a == Apertura::Abierta && rs.State() == ado::adStateOpen &&
            (rs.Eof() || rs.Fields(0L).Value().toLongLong() < paseo_.Consulta().CotaTop())) {
            // Fewer than the TOP up to the bound: the whole filter counts.
            gConexion->CierraRecordset(rs);
            cuenta = paseo_.Consulta().SentenciaCuenta(filtroBusqueda_, Motor());
            a = AbreSentencia(cuenta, rs, true);
        }
        if (a == Apertura::Cancelada || a == Apertura::Vencida) {
            ui::SetMousePointer(ui::pointer::Default);
            return;
        }
        sqlExportar_ = exportar;
        if (a == Apertura::Fallida || fallida_) {
            // Refused and already told: no page is asked for on top of it.
            ui::SetMousePointer(ui::pointer::Default);
            MuestraFallo(true);
            return;
        }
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
    paseo_.OlvidaAncla(); // the pages may have a new size
    const long tam = qMax(1L, pageSize_);
    const long paginas = paseo_.Consulta().Paginable() ? qMax(1L, (totalRegistros_ + tam - 1) / tam) : 1L;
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

void QvDbGrid::Releer()
{
    if (cargando_ || !isEnabled())
        return;
    if (sinCampos_) {
        LoadQvDBGrid();
        return;
    }
    // The sort is rebuilt from the current column at every load: the
    // column it was built from becomes current again.
    if (columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols()) {
        const QSignalBlocker b(MsFlexGrid);
        MsFlexGrid->setCol(columnaOrden_);
    }
    totalRegistros_ = 0;
    cancelarCarga_ = false;
    // The user stays on the row they were on: the page loaded marks it.
    filaReleida_ = MsFlexGrid->Row();
    paginaReleida_ = paginaActual_;
    auto olvida = qScopeGuard([this] { filaReleida_ = 0; });
    CargarPaginas();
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
    // A failed load's headers stand in other places than the page's
    // columns: the sort stays on the column marked on the last page shown.
    if (!encabezadoFallo_)
        columnaOrden_ = MsFlexGrid->Col();
    if (ordenSent_ == 0) {
        orderBy_ = OrdenNatural(paseo_.Consulta().OrdenHost());
    } else if (ordenSent_ == 1 || ordenSent_ == 2) {
        const QString cabecera = encabezadoFallo_ ? cabeceraOrden_
                                 : columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols() && MsFlexGrid->Rows() > 0
                                     ? MsFlexGrid->TextMatrix(0, columnaOrden_)
                                     : QString();
        if (!cabecera.trimmed().isEmpty()) {
            orderBy_ = ::ArmarOrderBy(orderBy_, cabecera, ordenSent_, order_, alias_);
            cabeceraOrden_ = cabecera;
        }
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

void QvDbGrid::MuestraFallo(bool sinPaginas)
{
    fallida_ = true;
    encabezadoFallo_ = true;
    {
        const QSignalBlocker b(MsFlexGrid);
        SoloEncabezados(nombresCampos_.isEmpty() ? QStringList{QString()} : nombresCampos_);
    }
    if (sinPaginas) {
        totalRegistros_ = 0;
        paginaActual_ = 1;
        ultimaPagina_ = 1; // the selector keeps its one entry
        LlenaSelector();
        MostrarNroPagina();
    }
    progreso(Pbar, 0);
}

void QvDbGrid::CargarGrid()
{
    if (cargando_)
        return; // the controls are off while a load runs
    Operacion op(*this);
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
    QString lista;
    std::optional<QString> planeada;
    const LectorFilas lee = Lector();
    bool acotada = false;
    if (!tail.step([&] {
            const QStringList items = camposSel_.trimmed().isEmpty() ? campos_ : PartirLista(camposSel_);
            lista = alias_.ListaCamposAlias(items).join(QLatin1String(", "));
            PedidoPagina pedido = Pedido(lista);
            // The first page of a search, its rows the lowest IDs found.
            acotada = pedido.pagina == 1 && pedido.total > 0 && pedido.total <= paseo_.Consulta().CotaTop() &&
                      AcotaBusqueda(pedido.filtro, &pedido.orderBy, lee);
            if (!interrumpida_)
                planeada = paseo_.Sentencia(pedido, lee);
        }))
        return;
    if (!planeada || interrumpida_)
        return;
    if (fallida_) {
        MuestraFallo(false);
        return;
    }
    QString sentencia = *planeada;
    progreso(Pbar, 50);

    auto salta = vb::Tail::Skipping(QStringLiteral("CargarGrid"));
    ado::Recordset rs;
    ultimaSentencia_ = sentencia;
    Apertura a = Apertura::Fallida;
    salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
    if (a == Apertura::Cancelada || a == Apertura::Vencida)
        return;
    if (acotada && a == Apertura::Abierta && rs.State() == ado::adStateOpen &&
        rs.RecordCount() < qMin(totalRegistros_, qMax(1L, pageSize_))) {
        // The bounded part of the match list holds fewer rows than the page
        // (when the page counts them, than the TOP): the page is read under
        // the whole filter.
        gConexion->CierraRecordset(rs);
        planeada = paseo_.Sentencia(Pedido(lista), lee);
        if (!planeada || interrumpida_)
            return;
        sentencia = *planeada;
        ultimaSentencia_ = sentencia;
        salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return;
    }
    if (cuentaEnPagina_) {
        cuentaEnPagina_ = false;
        totalRegistros_ = a == Apertura::Abierta && rs.State() == ado::adStateOpen ? rs.RecordCount() : 0;
    }
    if (a == Apertura::Abierta && rs.State() == ado::adStateOpen && paseo_.Incompleta(Pedido(lista), rs.RecordCount())) {
        // The row the page was read from, or one of its keys, is gone since
        // it was found: by row number, and the rows found are forgotten.
        gConexion->CierraRecordset(rs);
        sentencia = paseo_.PorNumero(Pedido(lista));
        ultimaSentencia_ = sentencia;
        salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return;
    }
    progreso(Pbar, 60);
    bool sinPaginar = false;
    ado::Errors &errores = gConexion->gCnn.Errors();
    if (errores.Count() > 0 && errores(0).NativeError() == 207) {
        // A column the page cannot name: the host's statement as it is.
        errores.Clear();
        ultimaSentencia_ = sql_;
        // Unpaged, it may read a great many rows: as stoppable as a page.
        salta.step([&] { a = AbreSentencia(sql_, rs, false); });
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return;
        sinPaginar = true;
    }
    if (rs.State() != ado::adStateOpen || fallida_) {
        // Refused and already told: the rows of another page or statement
        // do not stay on view under this one.
        gConexion->CierraRecordset(rs);
        paseo_.OlvidaAncla();
        MuestraFallo(false);
        cancelarCarga_ = false;
        return;
    }
    paseo_.OlvidaAncla();
    if (rs.State() == ado::adStateOpen) {
        salta.step([&] {
            if (rs.Bof() && rs.Eof()) {
                QStringList nombres;
                const ado::Fields f = rs.Fields();
                for (long i = 0; i < f.Count(); ++i)
                    nombres << f.Item(i).Name();
                SoloEncabezados(nombres);
                // An empty result drops the search: the next one starts
                // afresh instead of narrowing a filter that matches nothing.
                filtroBusqueda_.clear();
                totalRegistros_ = 0;
            } else {
                if (paseo_.DeVecinos() && !sinPaginar) {
                    QVariant primera, ultima;
                    ClavesDePagina(rs, paseo_.Consulta().Clave(), primera, ultima);
                    paseo_.Mostrada(Pedido(lista), primera, ultima, lee);
                }
                MsFlexGrid->setDataSource(rs);
            }
            encabezadoFallo_ = false;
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
    if (filaReleida_ > 0 && paginaActual_ == paginaReleida_ && filaReleida_ < MsFlexGrid->Rows()) {
        const QSignalBlocker b(MsFlexGrid);
        MsFlexGrid->setRow(filaReleida_);
    }
    filaReleida_ = 0;
    long pagina = paginaActual_;
    emit PaginaCargada(pagina);
    paginaActual_ = pagina;
    progreso(Pbar, 0);
}

LectorFilas QvDbGrid::Lector()
{
    return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
        ado::Recordset rs;
        const Apertura a = AbreSentencia(sentencia, rs, false);
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return false;
        if (a == Apertura::Fallida)
            fallida_ = true; // told once: the load stops where it checks
        if (rs.State() == ado::adStateOpen)
            while (!rs.Eof()) {
                const ado::Fields f = rs.Fields();
                QVariantList valores;
                valores.reserve(f.Count());
                for (long i = 0; i < f.Count(); ++i)
                    valores << f.Item(i).Value();
                if (!fila(valores))
                    break;
                rs.MoveNext();
            }
        gConexion->CierraRecordset(rs);
        return true;
    };
}

PedidoPagina QvDbGrid::Pedido(const QString &lista) const
{
    PedidoPagina p;
    p.pagina = paginaActual_;
    p.tam = qMax(1L, pageSize_);
    p.total = totalRegistros_;
    p.lista = lista;
    p.filtro = filtroBusqueda_;
    p.orderBy = orderBy_;
    p.dialecto = &Motor();
    return p;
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
    const long long base = (paginaActual_ - 1LL) * qMax(1L, pageSize_);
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
