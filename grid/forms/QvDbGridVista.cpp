// What the loader asks of the grid control: the progress bar and cancel
// button, the page list, the rows or bare headers of a page, the finish of
// a page shown, and what the control puts back after an interrupted load.
#include "grid/forms/QvDbGrid.h"

#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "startup/forms/CargaViva.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

// How long a load runs before its frames show it (milliseconds).
constexpr int kEsperaApagado = 150;

} // namespace

void QvDbGrid::IniciaProgreso()
{
    Pbar->setMin(0);
    Pbar->setMax(100);
}

// The bar is painted by a pass of the event loop (the statement pump gives
// one every 40 ms), so the value is set there too: the last of the steps
// asked before it, and no more often than a frame is shown, so that a
// short load does not pay for steps nobody sees. The empty bar, at a
// load's end, is set at once: nothing of the load stays on it. The bar's
// own synchronous repaint would also flush the grid's pending paint.
void QvDbGrid::Progreso(int valor)
{
    constexpr int kCuadroMs = 16;
    progresoPendiente_ = qMax(0, valor);
    if (progresoPendiente_ == 0) {
        if (progresoLuego_)
            progresoLuego_->stop();
        PonProgreso();
        return;
    }
    if (progresoPedido_ || (progresoLuego_ && progresoLuego_->isActive()))
        return;
    const qint64 desde = progresoPuesto_.isValid() ? progresoPuesto_.elapsed() : kCuadroMs;
    if (desde >= kCuadroMs) {
        progresoPedido_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                progresoPedido_ = false;
                PonProgreso();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!progresoLuego_) {
        progresoLuego_ = new QTimer(this);
        progresoLuego_->setSingleShot(true);
        connect(progresoLuego_, &QTimer::timeout, this, [this] { PonProgreso(); });
    }
    progresoLuego_->start(int(kCuadroMs - desde));
}

void QvDbGrid::PonProgreso()
{
    const int v = std::exchange(progresoPendiente_, -1);
    if (v < 0)
        return;
    progresoPuesto_.start();
    const int valor = qBound(Pbar->Min(), v, Pbar->Max());
    if (Pbar->Value() == valor)
        return;
    Pbar->setUpdatesEnabled(false);
    Pbar->setValue(valor);
    Pbar->setUpdatesEnabled(true);
}

bool QvDbGrid::CancelarVisible() const
{
    return CmdCancel->isVisible();
}

void QvDbGrid::MuestraCancelar(bool visible)
{
    if (!visible) {
        CmdCancel->hide();
        return;
    }
    CmdCancel->show();
    CmdCancel->setEnabled(true);
}

void QvDbGrid::Espera(const std::function<bool()> &cancelada, const std::function<void()> &trabajo)
{
    CargaViva viva(cancelada);
    trabajo();
}

bool QvDbGrid::CancelaHost() const
{
    return CancelacionExterna && CancelacionExterna();
}

// The operator's keys and clicks wait for the end of a load anyway (the
// load is work of its own): the frames show it off only once it lasts long
// enough to be seen. A short one neither flashes them nor pays the change
// of every control in them, twice.
void QvDbGrid::HabilitaPaginado(bool on)
{
    if (!apagaPaginado_) {
        apagaPaginado_ = new QTimer(this);
        apagaPaginado_->setSingleShot(true);
        apagaPaginado_->setInterval(kEsperaApagado);
        connect(apagaPaginado_, &QTimer::timeout, this, [this] {
            FrmComandos->setEnabled(false);
            FrmFiltros->setEnabled(false);
        });
    }
    if (!on) {
        if (!apagaPaginado_->isActive() && FrmComandos->isEnabled())
            apagaPaginado_->start();
        return;
    }
    apagaPaginado_->stop();
    FrmComandos->setEnabled(true);
    FrmFiltros->setEnabled(true);
}

void QvDbGrid::LlenaSelector(long paginas)
{
    const QSignalBlocker b(cboPagSelect);
    // Only this fills it: the same count, first and last mean the same
    // pages, and a refill would only put the selection back on the first.
    if (paginas > 0 && cboPagSelect->count() == paginas && cboPagSelect->itemText(0) == QLatin1String("1") &&
        cboPagSelect->itemText(int(paginas - 1)) == QString::number(paginas)) {
        cboPagSelect->setCurrentIndex(0);
        return;
    }
    cboPagSelect->clear();
    QStringList lista;
    lista.reserve(qsizetype(paginas));
    for (long i = 1; i <= paginas; ++i)
        lista << QString::number(i);
    cboPagSelect->addItems(lista);
}

void QvDbGrid::MuestraPagina(long actual, long ultima)
{
    lblPaginas->setText(QStringLiteral("        Página        %1 de %2").arg(actual).arg(ultima));
    const QSignalBlocker b(cboPagSelect);
    if (actual - 1 < cboPagSelect->count())
        cboPagSelect->setCurrentIndex(int(actual - 1));
}

void QvDbGrid::MuestraControles(bool columnas, bool ocultarOrdenar)
{
    cmdColumnas->setVisible(columnas);
    for (QWidget *w : {static_cast<QWidget *>(ImgOrdenAsc), static_cast<QWidget *>(ImgOrdenDesc),
                       static_cast<QWidget *>(ImgOrdenN), static_cast<QWidget *>(Toolbar2)})
        w->setVisible(!ocultarOrdenar);
}

void QvDbGrid::NuevaSentencia(bool columnas, bool ocultarOrdenar)
{
    setEnabled(true);
    MuestraControles(columnas, ocultarOrdenar);
    columnaOrden_ = 0;
    cabeceraOrden_.clear();
    encabezadoFallo_ = false;
}

void QvDbGrid::VaciaCamposBusqueda()
{
    txtBuscar->setText(kPlaceholder);
    CboFiltroCampo->clear();
    CboFiltroCampo->addItem(QStringLiteral("Todos"));
}

void QvDbGrid::CamposBusqueda(const QStringList &campos)
{
    CboFiltroCampo->addItems(campos);
}

void QvDbGrid::RehaceCamposBusqueda(const QStringList &campos)
{
    bool iguales = CboFiltroCampo->count() == campos.size() + 1 && CboFiltroCampo->itemText(0) == QLatin1String("Todos");
    for (int i = 0; iguales && i < campos.size(); ++i)
        iguales = CboFiltroCampo->itemText(i + 1) == campos[i];
    if (!iguales) {
        VaciaCamposBusqueda();
        CamposBusqueda(campos);
        return;
    }
    // the list it would be made again: "Todos" chosen, as after a refill
    if (txtBuscar->text() != kPlaceholder)
        txtBuscar->setText(kPlaceholder);
    CboFiltroCampo->setCurrentIndex(0);
}

void QvDbGrid::MuestraFilas(ado::Recordset &rs)
{
    MsFlexGrid->setDataSource(rs);
    encabezadoFallo_ = false;
}

void QvDbGrid::MuestraEncabezados(const QStringList &nombres)
{
    SoloEncabezados(nombres);
    encabezadoFallo_ = false;
}

void QvDbGrid::MuestraFallo(const QStringList &nombres)
{
    encabezadoFallo_ = true;
    const QSignalBlocker b(MsFlexGrid);
    SoloEncabezados(nombres);
}

void QvDbGrid::PaginaLista()
{
    Progreso(70);
    if (!anchoColFijo_)
        AjustarColumnas();
    Progreso(80);
    DecorarGrilla();
    Progreso(90);
    AsignarOrdinal();
    Progreso(100);
}

long QvDbGrid::TerminaPagina(long pagina)
{
    if (filaReleida_ > 0 && pagina == paginaReleida_ && filaReleida_ < MsFlexGrid->Rows()) {
        const QSignalBlocker b(MsFlexGrid);
        MsFlexGrid->setRow(filaReleida_);
    }
    filaReleida_ = 0;
    emit PaginaCargada(pagina);
    return pagina;
}

void QvDbGrid::GuardaVista()
{
    VistaGuardada &v = vistaPrevia_;
    v.buscar = txtBuscar->text();
    v.itemsFiltro.clear();
    for (int i = 0; i < CboFiltroCampo->count(); ++i)
        v.itemsFiltro << CboFiltroCampo->itemText(i);
    v.indiceFiltro = CboFiltroCampo->currentIndex();
    v.columnaOrden = columnaOrden_;
    v.cabeceraOrden = cabeceraOrden_;
}

void QvDbGrid::RestauraVista(bool columnas, bool ocultarOrdenar, const QString &orderBy)
{
    const VistaGuardada &v = vistaPrevia_;
    columnaOrden_ = v.columnaOrden;
    cabeceraOrden_ = v.cabeceraOrden;
    {
        const QSignalBlocker b(CboFiltroCampo);
        CboFiltroCampo->clear();
        CboFiltroCampo->addItems(v.itemsFiltro);
        CboFiltroCampo->setCurrentIndex(v.indiceFiltro);
    }
    txtBuscar->setText(v.buscar);
    MuestraControles(columnas, ocultarOrdenar);
    StatusBar1->Panels(1).setText(QStringLiteral(" Orden: ") + orderBy);
}
