// The grid control's loading: field discovery, the row count and page
// list, one page into the inner grid, column fitting, decoration and row
// numbers; the page buttons, selector and page size.
#include "grid/forms/QvDbGrid.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "grid/forms/CargaViva.h"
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

// A key value as a literal of the statement, "" when it cannot be written
// exactly (the page is then read by row number).
QString LiteralClave(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toString();
    case QMetaType::QString:
        return LiteralSql(v.toString());
    default:
        return QString();
    }
}

int CampoClave(const ado::Recordset &rs, const QString &clave)
{
    const ado::Fields f = rs.Fields();
    for (long i = 0; i < f.Count(); ++i)
        if (NombreLlano(f.Item(i).Name()) == NombreLlano(clave))
            return int(i);
    return -1;
}

} // namespace

struct QvDbGrid::EstadoCarga {
    QString sql, camposSel, orderBy, sqlExportar, listaCamposSel, filtro, ultimaSentencia, buscar;
    QStringList campos, listaCampos, columnasFecha, nombresCampos, camposRango, itemsFiltro;
    int indiceFiltro = -1;
    bool columnas = false, ocultarOrdenar = false;
    long paginaActual = 1, ultimaPagina = 0, total = 0;
    int columnaOrden = 0;
    TablaAlias alias;
    ConsultaGrilla consulta;
    AnclaPagina ancla;
};

// The outermost load keeps the state; an interrupted one puts it back.
class QvDbGrid::Operacion {
public:
    explicit Operacion(QvDbGrid &g) : g_(g)
    {
        if (g_.operaciones_++ == 0) {
            g_.interrumpida_ = false;
            g_.GuardaEstado();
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
    e->camposRango = camposRango_;
    for (int i = 0; i < CboFiltroCampo->count(); ++i)
        e->itemsFiltro << CboFiltroCampo->itemText(i);
    e->indiceFiltro = CboFiltroCampo->currentIndex();
    e->columnas = columnas_;
    e->ocultarOrdenar = ocultarOrdenar_;
    e->paginaActual = paginaActual_;
    e->ultimaPagina = ultimaPagina_;
    e->total = totalRegistros_;
    e->columnaOrden = columnaOrden_;
    e->alias = alias_;
    e->consulta = consulta_;
    e->ancla = ancla_;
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
    camposRango_ = e.camposRango;
    columnas_ = e.columnas;
    ocultarOrdenar_ = e.ocultarOrdenar;
    paginaActual_ = e.paginaActual;
    ultimaPagina_ = e.ultimaPagina;
    totalRegistros_ = e.total;
    columnaOrden_ = e.columnaOrden;
    alias_ = e.alias;
    consulta_ = e.consulta;
    ancla_ = e.ancla;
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
    if (Motor().TraduceSentencias()) {
        gConexion->AbrirRecordset(sentencia, rs, ado::Connection::Nothing(), 0, 1, -1, true);
        return rs.State() == ado::adStateOpen ? Apertura::Abierta : Apertura::Fallida;
    }
    const bool mostrado = CmdCancel->isVisible();
    CmdCancel->show();
    CmdCancel->setEnabled(true);
    long numero = 0;
    try {
        gConexion->CierraRecordset(rs);
        rs = ado::Recordset();
        gConexion->gCnn.Errors().Clear();
        const QString texto = gConexion->SS_TSinonimos(sentencia);
        CargaViva viva([this] { return cancelarCarga_ || (CancelacionExterna && CancelacionExterna()); });
        rs.Open(texto, gConexion->gCnn, 0, 1, -1);
    } catch (const vb::ErrorVB &e) {
        numero = e.Number();
    }
    if (!mostrado)
        CmdCancel->hide();
    if (numero == 0)
        return Apertura::Abierta;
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
    // Reported, and retried on the operator's word, as every statement is.
    gConexion->AbrirRecordset(sentencia, rs, ado::Connection::Nothing(), 0, 1, -1, true);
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
    ancla_ = AnclaPagina();
    indice_ = IndicePaginas();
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
    camposRango_.clear();
    for (const CampoConsulta &c : campos) {
        nombresCampos_ << c.nombre;
        switch (c.tipo) {
        case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
        case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt: case ado::adNumeric:
        case ado::adDate: case ado::adDBDate: case ado::adDBTimeStamp:
            camposRango_ << NombreLlano(c.nombre);
            break;
        default:
            break;
        }
    }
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
        ancla_ = AnclaPagina();
        indice_ = IndicePaginas(); // counted again: the rows may have changed
        consulta_.OlvidaCota();
        const long cota = consulta_.Paginable() ? consulta_.CotaTop() : 0;
        if (cota > 0 && cota <= qMax(1L, pageSize_)) {
            // The host's bound fits on the first page: the rows that page
            // reads, filtered or not, are the count, and no statement counts
            // them first (a search over a large list reads it once, not twice).
            sqlExportar_ = consulta_.SentenciaExportar(filtroBusqueda_);
            totalRegistros_ = cota;
            cuentaEnPagina_ = true;
        }
    }
    auto sinCuentaEnPagina = qScopeGuard([this] { cuentaEnPagina_ = false; });
    if (totalRegistros_ == 0) {
        ui::SetMousePointer(ui::pointer::Hourglass);
        vb::DoEvents();
        const QString cuenta = consulta_.SentenciaCuenta(filtroBusqueda_, Motor());
        const QString exportar = consulta_.SentenciaExportar(filtroBusqueda_);
        ado::Recordset rs;
        long total = 0;
        const Apertura a = AbreSentencia(cuenta.isEmpty() ? sql_ : cuenta, rs, true);
        if (a == Apertura::Cancelada || a == Apertura::Vencida) {
            ui::SetMousePointer(ui::pointer::Default);
            return;
        }
        sqlExportar_ = exportar;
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
    ancla_ = AnclaPagina(); // the pages may have a new size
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

void QvDbGrid::Releer()
{
    if (cargando_ || !isEnabled())
        return;
    // The sort is rebuilt from the current column at every load: the
    // column it was built from becomes current again.
    if (columnaOrden_ > 0 && columnaOrden_ < MsFlexGrid->Cols()) {
        const QSignalBlocker b(MsFlexGrid);
        MsFlexGrid->setCol(columnaOrden_);
    }
    totalRegistros_ = 0;
    cancelarCarga_ = false;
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
    QString sentencia, lista;
    bool vecinos = false;
    if (!tail.step([&] {
            const QStringList items = camposSel_.trimmed().isEmpty() ? campos_ : PartirLista(camposSel_);
            lista = alias_.ListaCamposAlias(items).join(QLatin1String(", "));
            sentencia = SentenciaDePagina(lista, vecinos);
        }))
        return;
    if (interrumpida_)
        return;
    progreso(Pbar, 50);

    auto salta = vb::Tail::Skipping(QStringLiteral("CargarGrid"));
    ado::Recordset rs;
    ultimaSentencia_ = sentencia;
    Apertura a = Apertura::Fallida;
    salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
    if (a == Apertura::Cancelada || a == Apertura::Vencida)
        return;
    if (cuentaEnPagina_) {
        cuentaEnPagina_ = false;
        totalRegistros_ = a == Apertura::Abierta && rs.State() == ado::adStateOpen ? rs.RecordCount() : 0;
    }
    if (vecinos && a == Apertura::Abierta && rs.Bof() && rs.Eof() && totalRegistros_ > 0) {
        // The row the page was read from is gone since it was found: by row
        // number, and the rows found are forgotten.
        gConexion->CierraRecordset(rs);
        indice_ = IndicePaginas();
        ancla_ = AnclaPagina();
        vecinos = false;
        sentencia = consulta_.SentenciaPagina(lista, filtroBusqueda_, orderBy_, qMax(1L, pageSize_), paginaActual_, Motor());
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
        salta.step([&] { gConexion->AbrirRecordset(sql_, rs, ado::Connection::Nothing(), 0, 1, -1, true); });
        sinPaginar = true;
    }
    ancla_ = AnclaPagina();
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
                if (vecinos && !sinPaginar)
                    LeeAncla(rs);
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

QString QvDbGrid::SentenciaDePagina(const QString &lista, bool &vecinos)
{
    const long tam = qMax(1L, pageSize_);
    vecinos = Motor().PaginaPorVecinos() && consulta_.PorVecinos() &&
              totalRegistros_ > 0;
    if (!vecinos)
        return consulta_.SentenciaPagina(lista, filtroBusqueda_, orderBy_, tam, paginaActual_, Motor());
    const QList<ClaveOrden> claves = PartirOrden(consulta_.OrdenPagina(orderBy_));
    if (Motor().AcotaTopPorRango() && !claves.isEmpty() &&
        camposRango_.contains(NombreLlano(claves.first().expresion)) && consulta_.PideCota(filtroBusqueda_, orderBy_)) {
        // Once per sort on numbers or dates (prices: a text column is
        // either read over its index already or has none the range could
        // use): whether its pages may be read from the first key's range
        // (see ConsultaGrilla::SentenciaCotaUsable).
        ado::Recordset rs;
        const Apertura a = AbreSentencia(consulta_.SentenciaCotaUsable(filtroBusqueda_, orderBy_), rs, false);
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return QString();
        long long noNulos = 0, nulos = 1;
        if (rs.State() == ado::adStateOpen && !rs.Eof()) {
            noNulos = rs.Fields(0L).Value().toLongLong();
            nulos = rs.Fields(1L).Value().toLongLong();
        }
        gConexion->CierraRecordset(rs);
        consulta_.FijaCota(filtroBusqueda_, orderBy_, noNulos, nulos);
    }
    PasoPagina paso = consulta_.PlanPagina(paginaActual_, tam, totalRegistros_, orderBy_, filtroBusqueda_, ancla_);
    if (!indice_.Vale(orderBy_, filtroBusqueda_, tam, totalRegistros_))
        indice_ = IndicePaginas{orderBy_, filtroBusqueda_, tam, totalRegistros_, {}};
    if (paso.salto > 0) {
        // A walk is done once: it keeps the first row of every page it
        // passes, so any of those pages is read later from its own first row.
        if (!indice_.inicios.count(paginaActual_) && !AmpliaIndice(paginaActual_, paso.salto / tam + 1))
            return QString();
        const auto it = indice_.inicios.find(paginaActual_);
        if (it != indice_.inicios.end()) {
            paso.desde = it->second;
            paso.incluida = true;
            paso.reverso = false;
            paso.salto = 0;
        }
    }
    if (paso.salto > 0) {
        // The page's first row, found over the keys and order values only.
        ado::Recordset rs;
        const Apertura a = AbreSentencia(consulta_.SentenciaLimite(paso, filtroBusqueda_, orderBy_), rs, false);
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return QString();
        FilaAncla fila;
        if (rs.State() == ado::adStateOpen && !rs.Eof()) {
            const ado::Fields f = rs.Fields();
            fila.clave = LiteralClave(f.Item(0L).Value());
            for (long i = 1; i < f.Count(); ++i)
                fila.nulos << f.Item(i).IsNull();
        }
        gConexion->CierraRecordset(rs);
        if (!fila.Valida()) {
            vecinos = false; // rows changed since the count: by row number
            return consulta_.SentenciaPagina(lista, filtroBusqueda_, orderBy_, tam, paginaActual_, Motor());
        }
        paso.desde = fila;
        paso.incluida = true;
        paso.salto = 0;
    }
    return consulta_.SentenciaPaso(lista, filtroBusqueda_, orderBy_, paso);
}

// Walks to page `pagina` from the nearest page whose first row is known
// (or from the start, or the end), keeping the first row of every page on
// the way; nothing when that walk is longer than `limite` pages. False when
// the walk was cancelled or timed out.
bool QvDbGrid::AmpliaIndice(long pagina, long long limite)
{
    const long long tam = qMax(1L, indice_.tam);
    const long long total = indice_.total;
    const std::map<long, FilaAncla> &inicios = indice_.inicios;
    // Forwards from the start of the nearest page before (page 1: the start).
    const auto despues = inicios.upper_bound(pagina);
    const long antes = despues == inicios.begin() ? 0 : std::prev(despues)->first;
    long long mejor = pagina - qMax(1L, antes);
    FilaAncla desde = antes > 0 ? std::prev(despues)->second : FilaAncla();
    long base = qMax(1L, antes);
    bool reverso = false, delFinal = false;
    // Backwards from the start of the nearest page after.
    if (despues != inicios.end() && despues->first - pagina < mejor) {
        mejor = despues->first - pagina;
        desde = despues->second;
        base = despues->first;
        reverso = true;
    }
    // Backwards from the last row.
    const long long ultima = (total + tam - 1) / tam;
    if (consulta_.FinLeible(long(total)) && ultima - pagina < mejor) {
        mejor = ultima - pagina;
        desde = FilaAncla();
        reverso = delFinal = true;
    }
    if (mejor > limite)
        return true;
    long long filas, resto;
    if (!reverso) {
        filas = (pagina - base) * tam + 1;
        resto = -1; // a start every tam rows from the first
    } else if (!delFinal) {
        filas = (base - pagina) * tam;
        resto = 0; // the row before a start is the last of the page before
    } else {
        filas = total - (pagina - 1LL) * tam;
        resto = -total;
    }
    ado::Recordset rs;
    const Apertura a = AbreSentencia(
        consulta_.SentenciaInicios(desde, reverso, filas, resto, long(tam), filtroBusqueda_, orderBy_), rs, false);
    if (a == Apertura::Cancelada || a == Apertura::Vencida)
        return false;
    std::map<long, FilaAncla> nuevas;
    bool completa = rs.State() == ado::adStateOpen;
    for (; completa && !rs.Eof(); rs.MoveNext()) {
        const ado::Fields f = rs.Fields();
        const long n = f.Count();
        FilaAncla fila;
        fila.clave = LiteralClave(f.Item(0L).Value());
        for (long i = 1; i + 1 < n; ++i)
            fila.nulos << f.Item(i).IsNull();
        const long long numero = f.Item(n - 1).Value().toLongLong();
        const long long p = !reverso ? base + (numero - 1) / tam : !delFinal ? base - numero / tam : (total - numero) / tam + 1;
        completa = fila.Valida() && p >= 1;
        nuevas[long(p)] = fila;
    }
    gConexion->CierraRecordset(rs);
    // A walk forward from a start finds that start first.
    if (!completa || (desde.Valida() && !reverso && (nuevas.empty() || nuevas.begin()->second.clave != desde.clave)))
        return true; // rows changed or a key that cannot be written: nothing kept
    for (auto &[p, fila] : nuevas)
        indice_.inicios[p] = fila;
    return true;
}

// The page's first and last rows, so the pages beside it are read from them.
void QvDbGrid::LeeAncla(ado::Recordset &rs)
{
    const int k = CampoClave(rs, consulta_.Clave());
    if (k < 0)
        return;
    rs.MoveFirst();
    const QString primera = LiteralClave(rs.Fields(long(k)).Value());
    rs.MoveLast();
    const QString ultima = LiteralClave(rs.Fields(long(k)).Value());
    rs.MoveFirst();
    if (primera.isEmpty() || ultima.isEmpty())
        return;
    ado::Recordset filas;
    if (AbreSentencia(consulta_.SentenciaFilas(filtroBusqueda_, orderBy_, {primera, ultima}), filas, false) !=
        Apertura::Abierta)
        return;
    AnclaPagina a;
    a.pagina = paginaActual_;
    a.orderBy = orderBy_;
    a.filtro = filtroBusqueda_;
    for (; !filas.Eof(); filas.MoveNext()) {
        const ado::Fields f = filas.Fields();
        FilaAncla fila;
        fila.clave = LiteralClave(f.Item(0L).Value());
        for (long i = 1; i < f.Count(); ++i)
            fila.nulos << f.Item(i).IsNull();
        if (fila.clave == primera)
            a.primera = fila;
        if (fila.clave == ultima)
            a.ultima = fila;
    }
    gConexion->CierraRecordset(filas);
    if (a.primera.Valida() && a.ultima.Valida()) {
        ancla_ = a;
        if (indice_.Vale(orderBy_, filtroBusqueda_, qMax(1L, pageSize_), totalRegistros_))
            indice_.inicios[paginaActual_] = a.primera;
    }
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
