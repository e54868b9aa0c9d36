// The grid's loading: field discovery, the row count and page list, one
// page, the search through the trigram tables, and what an interrupted
// load puts back.
#include "grid/CargaGrilla.h"

#include "data/BusquedaTrigramas.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "grid/ColumnasGuardadas.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Ocupado.h"
#include "platform/vb/Clock.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/ErrorVB.h"
#include "startup/TrataError.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace {

constexpr long kTiempoAgotado = -2147217871; // HYT00

// The gathering of the pages' starts: rows per stretch (some tens of
// milliseconds on the embedded engine), and its waits, in milliseconds,
// after a page is shown and while other work runs.
constexpr long kFilasTramo = 20000;
constexpr int kEsperaInicios = 20;
constexpr int kEsperaOcupada = 100;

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

// Conditions a row alone decides: no function (the time, chance), no
// variable and no subquery, so the rows they keep change by writes alone.
bool SoloDeLaFila(const QString &condiciones)
{
    const ado::SqlToken *previo = nullptr;
    const std::vector<ado::SqlToken> t = ado::TokenizeSql(condiciones);
    for (const ado::SqlToken &k : t) {
        if (!k.significant())
            continue;
        if (k.kind == ado::SqlToken::Variable || k.isWord(QLatin1StringView("SELECT")) ||
            (k.kind == ado::SqlToken::Word && k.text.startsWith(QLatin1String("CURRENT_"), Qt::CaseInsensitive)))
            return false;
        // a name before "(" calls a function; a word that joins terms opens a group
        if (k.kind == ado::SqlToken::LParen && previo &&
            (previo->kind == ado::SqlToken::Name ||
             (previo->kind == ado::SqlToken::Word && !previo->isWord(QLatin1StringView("AND")) &&
              !previo->isWord(QLatin1StringView("OR")) && !previo->isWord(QLatin1StringView("NOT")) &&
              !previo->isWord(QLatin1StringView("IN")))))
            return false;
        previo = &k;
    }
    return true;
}

// A search's term added to the filter of the searches before it.
QString UneFiltro(const QString &previo, const QString &termino)
{
    return previo.trimmed().isEmpty() ? termino : previo + QStringLiteral(" and ") + termino;
}

// Each row of an open recordset to the reader's callback, as values, until
// it says stop.
void PasaFilas(ado::Recordset &rs, const std::function<bool(const QVariantList &)> &fila)
{
    for (; !rs.Eof(); rs.MoveNext()) {
        const ado::Fields f = rs.Fields();
        QVariantList valores;
        valores.reserve(f.Count());
        for (long i = 0; i < f.Count(); ++i)
            valores << f.Item(i).Value();
        if (!fila(valores))
            break;
    }
}

} // namespace

struct CargaGrilla::EstadoCarga {
    QString sql, camposSel, orderBy, sqlExportar, listaCamposSel, filtro, ultimaSentencia;
    QStringList campos, listaCampos, columnasFecha, nombresCampos;
    bool columnas = false, ocultarOrdenar = false, fallida = false, sinCampos = false;
    long paginaActual = 1, ultimaPagina = 0, total = 0;
    TablaAlias alias;
    PaseoPaginas paseo;
};

// The outermost load keeps the state; an interrupted one puts it back.
class CargaGrilla::Operacion {
public:
    explicit Operacion(CargaGrilla &c) : c_(c)
    {
        if (c_.operaciones_++ == 0) {
            c_.interrumpida_ = false;
            c_.GuardaEstado();
            c_.fallida_ = false;
        }
    }
    ~Operacion()
    {
        if (--c_.operaciones_ == 0) {
            if (c_.interrumpida_)
                c_.RestauraEstado();
            c_.previo_.reset();
            // A cancel stops the load it came in; left set, it would stop
            // the next page move at its first wait.
            c_.cancelarCarga_ = false;
        }
    }

private:
    CargaGrilla &c_;
    // The load is work of its own: what the operator does in between its
    // statements (DoEvents, the reads' pumps) starts nothing inside it.
    ui::Ocupado ocupado_;
};

CargaGrilla::CargaGrilla(VistaCarga &vista) : vista_(vista) {}

CargaGrilla::~CargaGrilla() = default;

void CargaGrilla::GuardaEstado()
{
    auto e = std::make_shared<EstadoCarga>();
    e->sql = sqlCargada_.isNull() ? props_.sql : sqlCargada_;
    e->camposSel = props_.camposSel;
    e->orderBy = props_.orderBy;
    e->sqlExportar = sqlExportar_;
    e->listaCamposSel = listaCamposSel_;
    e->filtro = filtroBusqueda_;
    e->ultimaSentencia = ultimaSentencia_;
    e->campos = props_.campos;
    e->listaCampos = listaCampos_;
    e->columnasFecha = columnasFecha_;
    e->nombresCampos = nombresCampos_;
    e->columnas = props_.columnas;
    e->ocultarOrdenar = props_.ocultarOrdenar;
    e->fallida = fallida_;
    e->sinCampos = sinCampos_;
    e->paginaActual = paginaActual_;
    e->ultimaPagina = ultimaPagina_;
    e->total = totalRegistros_;
    e->alias = alias_;
    e->paseo = paseo_;
    previo_ = e;
    vista_.GuardaVista();
}

void CargaGrilla::RestauraEstado()
{
    if (!previo_)
        return;
    const EstadoCarga &e = *previo_;
    props_.sql = e.sql;
    props_.camposSel = e.camposSel;
    props_.orderBy = e.orderBy;
    sqlExportar_ = e.sqlExportar;
    listaCamposSel_ = e.listaCamposSel;
    filtroBusqueda_ = e.filtro;
    ultimaSentencia_ = e.ultimaSentencia;
    props_.campos = e.campos;
    listaCampos_ = e.listaCampos;
    columnasFecha_ = e.columnasFecha;
    nombresCampos_ = e.nombresCampos;
    props_.columnas = e.columnas;
    props_.ocultarOrdenar = e.ocultarOrdenar;
    fallida_ = e.fallida;
    sinCampos_ = e.sinCampos;
    paginaActual_ = e.paginaActual;
    ultimaPagina_ = e.ultimaPagina;
    totalRegistros_ = e.total;
    alias_ = e.alias;
    paseo_ = e.paseo;
    vista_.RestauraVista(props_.columnas, props_.ocultarOrdenar, props_.orderBy);
    vista_.LlenaSelector(ultimaPagina_);
    MostrarNroPagina();
    vista_.Progreso(0);
}

void CargaGrilla::AbreConexion(const QString &cadena)
{
    if (!gConexion->gOpenFlag)
        gConexion->OpenServerADODB(false, 3, cadena, true, true);
}

const data::DialectoSql &CargaGrilla::Motor() const
{
    return gConexion->Dialecto();
}

bool CargaGrilla::Cancelada() const
{
    return cancelarCarga_ || vista_.CancelaHost();
}

CargaGrilla::Apertura CargaGrilla::AbreSentencia(const QString &sentencia, ado::Recordset &rs, bool cuenta)
{
    const bool mostrado = vista_.CancelarVisible();
    vista_.MuestraCancelar(true);
    // The database-access object's read, translated there for Oracle: a
    // lost link is reconnected before its report, and the operator's answer
    // decides. Only the window stays alive while the statement runs (never
    // while a report is shown), on every engine; a cancel or a timeout comes
    // back here.
    const long numero = gConexion->AbrirRecordsetPropio(
        sentencia, rs,
        [this](const std::function<void()> &abre) { vista_.Espera([this] { return Cancelada(); }, abre); },
        [](long n) { return n == ado::kOperationCanceled || n == kTiempoAgotado; });
    if (!mostrado)
        vista_.MuestraCancelar(false);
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

void CargaGrilla::Carga()
{
    if (cargando_)
        return; // never a load inside a running one
    Operacion op(*this);
    // The statement as parsed for the last load of the same text and key
    // (a copy taken before any page taught it anything).
    if (!consultaLeida_ || consultaLeida_->Sql() != props_.sql || claveLeida_ != props_.primaryKey) {
        consultaLeida_ = ConsultaGrilla(props_.sql, props_.primaryKey);
        claveLeida_ = props_.primaryKey;
    }
    paseo_ = PaseoPaginas(*consultaLeida_);
    if (Motor().motor() == data::DialectoSql::Motor::Embebido)
        paseo_.FijaVersion(PaseoPaginas::VersionDe(LectorDeVersion()));
    // The event loop the grid waits in: a deeper one is a box's or a
    // dialog's, run from inside other code (1 when loaded before any loop).
    nivelBucle_ = qMax(1, QThread::currentThread()->loopLevel());
    if (paseo_.Consulta().TieneJoinOGroupBy()) {
        props_.columnas = false;
        props_.ocultarOrdenar = true;
    }
    if (!aliasLeido_ || aliasLeido_->first != props_.sql)
        aliasLeido_.emplace(props_.sql, [&] {
            TablaAlias a;
            a.Equias(props_.sql);
            return a;
        }());
    alias_ = aliasLeido_->second;
    vista_.NuevaSentencia(props_.columnas, props_.ocultarOrdenar);
    totalRegistros_ = 0;
    paginaActual_ = 1;
    ultimaPagina_ = 0;
    filtroBusqueda_.clear();
    columnasFecha_.clear();
    CargarCampos();
    if (fallida_) {
        sqlCargada_ = props_.sql;
        // Reported by the statement itself: nothing of the statement shown
        // before stays on view, and nothing more is asked of the database.
        sinCampos_ = true;
        sqlExportar_ = paseo_.Consulta().SentenciaExportar(QString()); // never the rows shown before
        MuestraFallo(true);
        return;
    }
    sinCampos_ = false;
    cancelarCarga_ = false;
    if (props_.columnas)
        LeerCampos();
    CargarPaginas();
    if (!interrumpida_)
        sqlCargada_ = props_.sql;
}

void CargaGrilla::CargarCampos()
{
    listaCampos_.clear();
    vb::Tail tail(QString(), TrataErrorTail);
    const QString sentencia = paseo_.Consulta().SentenciaCampos();
    // The fields the same SELECT gave last hold while no schema the
    // connection reads changed since: read again only then. An EXEC is run
    // every time (it may do more than give rows).
    const std::optional<ado::SchemaMark> marca =
        paseo_.Consulta().EsSelect() ? gConexion->gCnn.ReadSchemaMark() : std::nullopt;
    ado::Recordset rs;
    std::vector<CampoConsulta> campos;
    const bool conocidos =
        marca && camposLeidos_ && camposLeidos_->sentencia == sentencia && camposLeidos_->marca.sameSchema(*marca);
    if (conocidos) {
        campos = camposLeidos_->campos;
    } else {
        vista_.VaciaCamposBusqueda();
        camposLeidos_.reset();
        tail.step([&] { gConexion->AbrirRecordset(sentencia, rs, ado::Connection::Nothing(), 0, 1, -1, true); });
        if (rs.State() != ado::adStateOpen) {
            // Refused and already told: reading its fields would only report
            // the closed recordset again.
            nombresCampos_.clear();
            fallida_ = true;
            return;
        }
        if (!tail.step([&] {
                const ado::Fields f = rs.Fields();
                for (long i = 0; i < f.Count(); ++i)
                    campos.push_back({f.Item(i).Name(), f.Item(i).Type(), f.Item(i).DefinedSize()});
            }))
            return;
        // Read inside a transaction, the schema may yet be rolled back to
        // a version another schema then takes: nothing is kept.
        if (marca && !marca->inTransaction)
            camposLeidos_ = CamposLeidos{sentencia, *marca, campos, std::nullopt};
    }
    // Made again only when the fields, the statement, its key or its date
    // style changed since.
    const CamposLeidos::Listas *listas = nullptr;
    if (conocidos && camposLeidos_->listas && camposLeidos_->listas->sql == props_.sql &&
        camposLeidos_->listas->clave == props_.primaryKey && camposLeidos_->listas->formatoFecha == props_.formatDate)
        listas = &*camposLeidos_->listas;
    std::optional<CamposLeidos::Listas> propias; // when the fields are not kept
    if (!listas) {
        CamposLeidos::Listas &n = camposLeidos_ ? camposLeidos_->listas.emplace() : propias.emplace();
        n = {props_.sql, props_.primaryKey, props_.formatDate,
             ::CargarCampos(campos, alias_, props_.primaryKey, props_.formatDate), {}, {}};
        for (const CampoConsulta &c : campos) {
            n.nombres << c.nombre;
            switch (c.tipo) {
            case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
            case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt: case ado::adNumeric:
            case ado::adDate: case ado::adDBDate: case ado::adDBTimeStamp:
                n.rango << NombreLlano(c.nombre);
                break;
            default:
                break;
            }
        }
        listas = &n;
    }
    props_.campos = listas->listas.campos;
    listaCampos_ = listas->listas.listaCampos;
    columnasFecha_ = listas->listas.columnasFecha;
    nombresCampos_ = listas->nombres;
    paseo_.FijaColumnasRango(listas->rango);
    // a copy: what the combos' signals run may forget the kept lists
    const QStringList busqueda = listas->listas.camposBusqueda.mid(1);
    if (conocidos)
        vista_.RehaceCamposBusqueda(busqueda);
    else
        vista_.CamposBusqueda(busqueda);
    if (rs.State() == ado::adStateOpen)
        tail.step([&] { gConexion->CierraRecordset(rs); });
}

void CargaGrilla::MostrarNroPagina()
{
    if (paginaActual_ < 1)
        paginaActual_ = 1;
    if (ultimaPagina_ < 1)
        ultimaPagina_ = 1;
    vista_.MuestraPagina(paginaActual_, ultimaPagina_);
}

void CargaGrilla::CargarPaginas()
{
    if (cargando_)
        return; // never a count inside a running load
    vista_.IniciaProgreso();
    vb::DoEvents();
    vista_.Progreso(30);
    const bool mostrado = vista_.CancelarVisible();
    vista_.MuestraCancelar(true);
    if (cancelarCarga_) {
        // Cancelled before it began: nothing runs, so nothing stays shown.
        cancelarCarga_ = false;
        if (!mostrado)
            vista_.MuestraCancelar(false);
        vista_.Progreso(0);
        return;
    }
    Operacion op(*this);
    ++cargando_;
    vista_.HabilitaPaginado(false);
    auto fin = qScopeGuard([this] {
        if (--cargando_ == 0)
            vista_.HabilitaPaginado(true);
        vista_.MuestraCancelar(false);
    });
    vb::Tail tail(QStringLiteral("CargarPaginas"), TrataErrorTail);

    if (totalRegistros_ == 0) {
        paseo_.Recuenta();
        const ConsultaGrilla &consulta = paseo_.Consulta();
        const long cota = consulta.Paginable() ? consulta.CotaTop() : 0;
        if (cota > 0 && cota <= qMax(1L, props_.pageSize)) {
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
        // The rows the same count gave last, while no row or schema the
        // connection reads changed since (told with no statement), when
        // the rows it counts change by writes alone (asked again once
        // counted, for the schema counted). A count kept for the same text
        // tells that already for the same schema.
        const bool guardada = !acotada && cuentaLeida_ && cuentaLeida_->sentencia == cuenta;
        const bool fija = guardada || (!acotada && !cuenta.isEmpty() && paseo_.Consulta().Paginable() &&
                                       SoloDeLaFila(paseo_.Consulta().Condiciones(leido)) &&
                                       gConexion->gCnn.RowsByWritesAlone(paseo_.Consulta().Desde()));
        const std::optional<ado::SchemaMark> marca = fija ? gConexion->gCnn.ReadSchemaMark(true) : std::nullopt;
        const bool contada = marca && guardada && cuentaLeida_->marca.sameRows(*marca);
        if (!contada)
            cuentaLeida_.reset();
        // The version the count holds at, for the page walk: the kept
        // count's, or the file's now, read before the count (quietly: a
        // lost link is the count's to report, once).
        std::optional<VersionArchivo> version;
        if (contada) {
            version = cuentaLeida_->version;
            paseo_.FijaVersionCuenta(version);
        } else {
            version = paseo_.VersionCuenta(PaseoPaginas::VersionDe(LectorQuieto()));
        }
        ado::Recordset rs;
        long total = contada ? cuentaLeida_->total : 0;
        Apertura a = contada ? Apertura::Abierta : AbreSentencia(cuenta.isEmpty() ? props_.sql : cuenta, rs, true);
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
        if (!contada) {
            tail.step([&] {
                if (rs.State() != ado::adStateOpen)
                    return;
                total = cuenta.isEmpty() ? rs.RecordCount() : (rs.Eof() ? 0L : long(rs.Fields(0L).Value().toLongLong()));
            });
            tail.step([&] { gConexion->CierraRecordset(rs); });
            // Counted outside a transaction (a rollback moves no mark back)
            // over one table, or a view kept in one, read after the count
            // so that its kept table is known for the schema counted.
            if (!tail.left() && marca && !marca->inTransaction && rs.State() != ado::adStateOpen &&
                gConexion->gCnn.RowsByWritesAlone(paseo_.Consulta().Desde()))
                cuentaLeida_ = CuentaLeida{cuenta, *marca, total, version};
        }
        ui::SetMousePointer(ui::pointer::Default);
        // A count its statement read was pumped for as that read ended
        // (every open pumps): a second pump at once would find nothing.
        if (contada)
            vb::DoEvents();
        if (tail.left())
            return;
        totalRegistros_ = total;
        if (cancelarCarga_)
            return; // cancelled during the count: the page list stays as it was
    }
    vista_.Progreso(70);
    paseo_.OlvidaAncla(); // the pages may have a new size
    const long tam = qMax(1L, props_.pageSize);
    const long paginas = paseo_.Consulta().Paginable() ? qMax(1L, (totalRegistros_ + tam - 1) / tam) : 1L;
    vista_.Progreso(90);
    ultimaPagina_ = paginas;
    if (paginaActual_ > paginas)
        paginaActual_ = paginas;
    vista_.LlenaSelector(ultimaPagina_);
    vb::DoEvents();
    vista_.Progreso(100);
    MostrarNroPagina();
    --cargando_;
    CargarGrid();
    ++cargando_;
}

void CargaGrilla::Releer()
{
    totalRegistros_ = 0;
    cancelarCarga_ = false;
    CargarPaginas();
}

void CargaGrilla::Actualiza()
{
    if (sinCampos_) {
        Carga(); // its fields were never read
        return;
    }
    filtroBusqueda_.clear();
    totalRegistros_ = 0;
    cancelarCarga_ = false;
    CargarPaginas();
}

void CargaGrilla::CargarPagina(int cual)
{
    if (cual > ultimaPagina_ || cual < 1 || cargando_)
        return;
    const bool cambia = cual != paginaActual_;
    paginaActual_ = cual;
    MostrarNroPagina();
    if (cambia)
        CargarGrid();
}

void CargaGrilla::EligePagina(long pagina)
{
    paginaActual_ = pagina;
    MostrarNroPagina();
}

void CargaGrilla::NuevoTamPagina()
{
    cancelarCarga_ = false;
    CargarPaginas();
}

void CargaGrilla::MuestraFallo(bool sinPaginas)
{
    fallida_ = true;
    vista_.MuestraFallo(nombresCampos_.isEmpty() ? QStringList{QString()} : nombresCampos_);
    if (sinPaginas) {
        totalRegistros_ = 0;
        paginaActual_ = 1;
        ultimaPagina_ = 1; // the selector keeps its one entry
        vista_.LlenaSelector(ultimaPagina_);
        MostrarNroPagina();
    }
    vista_.Progreso(0);
}

void CargaGrilla::CargarGrid()
{
    if (cargando_)
        return; // the controls are off while a load runs
    Operacion op(*this);
    ++cargando_;
    vista_.HabilitaPaginado(false);
    auto fin = qScopeGuard([this] {
        if (--cargando_ == 0)
            vista_.HabilitaPaginado(true);
    });
    vista_.IniciaProgreso();
    vista_.Progreso(10);
    vb::Tail tail(QStringLiteral("CargarGrid"), TrataErrorTail);
    tail.step([&] { vista_.ArmaOrden(); });
    vista_.Progreso(30);
    QString lista;
    std::optional<QString> planeada;
    const LectorFilas lee = Lector();
    bool acotada = false;
    if (!tail.step([&] {
            const QStringList items = props_.camposSel.trimmed().isEmpty() ? props_.campos : PartirLista(props_.camposSel);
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
    vista_.Progreso(50);

    auto salta = vb::Tail::Skipping(QStringLiteral("CargarGrid"));
    ado::Recordset rs;
    ultimaSentencia_ = sentencia;
    Apertura a = Apertura::Fallida;
    salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
    if (a == Apertura::Cancelada || a == Apertura::Vencida)
        return;
    if (acotada && a == Apertura::Abierta && rs.State() == ado::adStateOpen &&
        rs.RecordCount() < qMin(totalRegistros_, qMax(1L, props_.pageSize))) {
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
    if (a == Apertura::Abierta && rs.State() == ado::adStateOpen &&
        (paseo_.Incompleta(Pedido(lista), rs.RecordCount()) || !paseo_.Vigente())) {
        // The row the page was read from, or one of its keys, is gone since
        // it was found, or the file changed while the page was planned and
        // read: by row number, and the rows found are forgotten.
        gConexion->CierraRecordset(rs);
        sentencia = paseo_.PorNumero(Pedido(lista));
        ultimaSentencia_ = sentencia;
        salta.step([&] { a = AbreSentencia(sentencia, rs, false); });
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return;
    }
    vista_.Progreso(60);
    bool sinPaginar = false;
    ado::Errors &errores = gConexion->gCnn.Errors();
    if (errores.Count() > 0 && errores(0).NativeError() == 207) {
        // A column the page cannot name: the host's statement as it is.
        errores.Clear();
        ultimaSentencia_ = props_.sql;
        // Unpaged, it may read a great many rows: as stoppable as a page.
        salta.step([&] { a = AbreSentencia(props_.sql, rs, false); });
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
                vista_.MuestraEncabezados(nombres);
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
                vista_.MuestraFilas(rs);
            }
        });
    }
    salta.step([&] { gConexion->CierraRecordset(rs); });
    if (sinPaginar) {
        paginaActual_ = 1;
        ultimaPagina_ = 1;
        vista_.LlenaSelector(ultimaPagina_);
        MostrarNroPagina();
    }
    vista_.PaginaLista();
    cancelarCarga_ = false;
    paginaActual_ = vista_.TerminaPagina(paginaActual_);
    vista_.Progreso(0);
    if (!fallida_)
        ProgramaInicios(kEsperaInicios);
}

LectorFilas CargaGrilla::LectorQuieto()
{
    return [](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
        try {
            ado::Recordset rs = gConexion->gCnn.Execute(sentencia);
            if (rs.State() == ado::adStateOpen)
                PasaFilas(rs, fila);
            return true;
        } catch (const vb::ErrorVB &) {
            gConexion->gCnn.Errors().Clear();
            return false;
        }
    };
}

void CargaGrilla::ProgramaInicios(int ms)
{
    if (!paseo_.PideInicios(Pedido(QString())))
        return;
    if (!inicios_) {
        inicios_ = std::make_unique<QTimer>();
        inicios_->setSingleShot(true);
        QObject::connect(inicios_.get(), &QTimer::timeout, [this] { SigueInicios(); });
    }
    inicios_->start(ms);
}

bool CargaGrilla::Quieta() const
{
    // Nothing of other code's on the way: no load, save or search, no pump
    // or DoEvents between two of its statements, no box or dialog shown
    // from inside it (their loops run deeper than the grid's), no transaction
    // another handler left open.
    return !cargando_ && operaciones_ == 0 && !ui::Ocupado::Activo() && !ui::Bombeando() && !vb::InDoEvents() &&
           !ui::CajaAbierta::Alguna() && QThread::currentThread()->loopLevel() <= nivelBucle_ &&
           !(gConexion.Existe() && gConexion->gCnn.TransactionLevel() > 0);
}

void CargaGrilla::SigueInicios()
{
    // Never inside other work: a stretch's statements would change
    // @@ROWCOUNT and clear the connection's errors under it.
    if (!Quieta()) {
        ProgramaInicios(kEsperaOcupada);
        return;
    }
    if (!fallida_ && paseo_.ReuneInicios(Pedido(QString()), LectorQuieto(), kFilasTramo))
        ProgramaInicios(0);
}

bool CargaGrilla::ReuniendoInicios() const
{
    return !fallida_ && paseo_.PideInicios(Pedido(QString()));
}

void CargaGrilla::CompletaInicios()
{
    if (inicios_)
        inicios_->stop();
    while (!cargando_ && !fallida_ && paseo_.ReuneInicios(Pedido(QString()), LectorQuieto(), kFilasTramo)) {
    }
}

LectorFilas CargaGrilla::Lector()
{
    return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
        ado::Recordset rs;
        const Apertura a = AbreSentencia(sentencia, rs, false);
        if (a == Apertura::Cancelada || a == Apertura::Vencida)
            return false;
        if (a == Apertura::Fallida)
            fallida_ = true; // told once: the load stops where it checks
        if (rs.State() == ado::adStateOpen)
            PasaFilas(rs, fila);
        gConexion->CierraRecordset(rs);
        return true;
    };
}

LectorFilas CargaGrilla::LectorDeVersion()
{
    LectorFilas corto = LectorCorto();
    return [corto](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
        // Straight on the connection (the data layer's reader costs more
        // than the statement); a failure is read again the data layer's
        // way, which reports a lost link and retries.
        return LectorQuieto()(sentencia, fila) || corto(sentencia, fila);
    };
}

LectorFilas CargaGrilla::LectorCorto()
{
    return [this](const QString &sentencia, const std::function<bool(const QVariantList &)> &fila) {
        ado::Recordset rs;
        const long numero = gConexion->AbrirRecordsetPropio(
            sentencia, rs, [](const std::function<void()> &abre) { abre(); },
            [](long n) { return n == ado::kOperationCanceled || n == kTiempoAgotado; });
        if (numero != 0) {
            gConexion->gCnn.Errors().Clear();
            return false;
        }
        if (rs.State() != ado::adStateOpen) {
            fallida_ = true; // told once: the load stops where it checks
            return true;
        }
        PasaFilas(rs, fila);
        gConexion->CierraRecordset(rs);
        return true;
    };
}

PedidoPagina CargaGrilla::Pedido(const QString &lista) const
{
    PedidoPagina p;
    p.pagina = paginaActual_;
    p.tam = qMax(1L, props_.pageSize);
    p.total = totalRegistros_;
    p.lista = lista;
    p.filtro = filtroBusqueda_;
    p.orderBy = props_.orderBy;
    p.dialecto = &Motor();
    return p;
}

// A host TOP keeps the first rows of the pages' order: unsorted, the
// export would hold other rows than those listed.
QString CargaGrilla::SentenciaExportacion() const
{
    const ConsultaGrilla &q = paseo_.Consulta();
    if (sqlExportar_.trimmed().isEmpty() || !q.Paginable() || !q.OrdenHost().trimmed().isEmpty())
        return sqlExportar_;
    return sqlExportar_.trimmed() + QStringLiteral(" ORDER BY ") + q.OrdenPagina(props_.orderBy);
}

void CargaGrilla::LeerCampos()
{
    columnas::LeerCampos(*gConexion, props_.camposSel);
    // The chosen names, so the chooser shows the stored set checked.
    QStringList nombres;
    for (const QString &item : PartirLista(props_.camposSel)) {
        QString n = item;
        const qsizetype a = n.lastIndexOf(QLatin1Char('['));
        if (n.endsWith(QLatin1Char(']')) && a >= 0)
            n = n.mid(a);
        nombres << n;
    }
    listaCamposSel_ = nombres.join(QLatin1String(", "));
}

void CargaGrilla::GrabaCampos()
{
    columnas::GrabaCampos(*gConexion, props_.camposSel);
}

// ---- the search

bool CargaGrilla::PliegaNotas()
{
    const bool notadas = data::trigramas::HayPendientes(gConexion->gCnn);
    if (!notadas || cargando_)
        return true;
    // A fold takes up to 20000 articles (seconds after a large import): the
    // window stays alive with the grid's cancel, as a load does. A cancel
    // rolls the fold back, and the articles stay noted.
    ++cargando_;
    vista_.HabilitaPaginado(false);
    const bool mostrado = vista_.CancelarVisible();
    vista_.MuestraCancelar(true);
    cancelarCarga_ = false;
    ui::SetMousePointer(ui::pointer::Hourglass);
    // Not folded (a file opened read only, or cancelled): noted articles
    // are still found as noted.
    vista_.Espera([this] { return Cancelada(); }, [] { data::trigramas::PliegaPendientes(gConexion->gCnn); });
    ui::SetMousePointer(ui::pointer::Default);
    if (!mostrado)
        vista_.MuestraCancelar(false);
    if (--cargando_ == 0)
        vista_.HabilitaPaginado(true);
    const bool plegadas = !cancelarCarga_;
    cancelarCarga_ = false; // the cancel was for the fold
    return plegadas;
}

bool CargaGrilla::AgregaBusqueda(const QString &texto, const QString &campo, const QStringList &cabeceras,
                                 const QString &termino)
{
    QString t = termino;
    acotable_.reset();
    // The embedded engine reads the rows of a text with 3 characters
    // or more through the trigram tables first (a database made
    // before them has none and is searched as before).
    if (!t.isEmpty() && Motor().motor() == data::DialectoSql::Motor::Embebido) {
        const ConsultaGrilla &q = paseo_.Consulta();
        const QString previo = PrefiltroArticulos(texto, campo, cabeceras, alias_, q.NombreTabla(), q.Clave(), q.Donde());
        if (!previo.isEmpty() && data::trigramas::TablasAlDia(gConexion->gCnn)) {
            // The articles written since the last search go into the
            // tables first; where they cannot (a file opened read
            // only) they stay noted, and noted they are still found.
            if (!PliegaNotas())
                return false; // cancelled: the grid and the search box stay as they were
            acotable_ = BusquedaAcotable{q.Sql(), QString(), filtroBusqueda_, texto, campo, t, cabeceras};
            t = QLatin1Char('(') + previo + QStringLiteral(" AND ") + t + QLatin1Char(')');
        }
    }
    if (!t.isEmpty())
        filtroBusqueda_ = UneFiltro(filtroBusqueda_, t);
    if (acotable_)
        acotable_->filtro = filtroBusqueda_;
    return true;
}

void CargaGrilla::Busca()
{
    totalRegistros_ = 0;
    cancelarCarga_ = false;
    CargarPaginas();
}

bool CargaGrilla::AcotaBusqueda(QString &filtroLeido, const QString *orderBy, const LectorFilas &lee)
{
    const ConsultaGrilla &q = paseo_.Consulta();
    const long cota = q.CotaTop();
    if (!acotable_ || acotable_->filtro != filtroLeido || acotable_->sql != q.Sql() ||
        Motor().motor() != data::DialectoSql::Motor::Embebido ||
        !q.Paginable() || cota <= 0)
        return false;
    // Rows read ascending on the key alone: the first TOP rows are then
    // those of the lowest IDs, all found below any ID past which as many
    // lie. Their number is the TOP in any order.
    const QList<ClaveOrden> orden = orderBy ? PartirOrden(q.OrdenPagina(*orderBy)) : QList<ClaveOrden>();
    if (orderBy &&
        (orden.size() != 1 || orden.first().descendente || NombreLlano(orden.first().expresion) != NombreLlano(q.Clave())))
        return false;
    const BusquedaAcotable &b = *acotable_;
    const QString sonda = SondaPrefiltro(b.texto, b.campo, b.cabeceras, alias_, q.NombreTabla(), q.Clave(), q.Donde(), 2 * cota);
    if (sonda.isEmpty())
        return false;
    long long halladas = 0, hasta = 0;
    QString claves;
    if (!lee(sonda, [&](const QVariantList &fila) {
            if (fila.size() >= 3) {
                halladas = fila[0].toLongLong();
                hasta = fila[1].toLongLong();
                claves = fila[2].isNull() ? QString() : fila[2].toString();
            }
            return false;
        }))
        return false;
    const auto filtro = [&](long long h, const std::optional<QList<qint64>> &articulos) {
        const QString previo =
            PrefiltroArticulos(b.texto, b.campo, b.cabeceras, alias_, q.NombreTabla(), q.Clave(), q.Donde(), h, articulos);
        return previo.isEmpty() ? QString()
                                : UneFiltro(b.previo, QLatin1Char('(') + previo + QStringLiteral(" AND ") + b.termino +
                                                          QLatin1Char(')'));
    };
    if (halladas < 2LL * cota) {
        // Few matches: the table found them all, and the page reads them by
        // key rather than search the table again (a text of common
        // trigrams, such as a code's digits, costs as much to find once as
        // it found).
        if (halladas > kSondaConClaves || (halladas > 0 && claves.isEmpty()))
            return false;
        QList<qint64> ids;
        for (const QString &k : claves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            ids << k.trimmed().toLongLong(&ok);
            if (!ok)
                return false;
        }
        if (ids.size() != halladas)
            return false;
        const QString exacto = filtro(0, ids);
        if (!exacto.isEmpty())
            filtroLeido = exacto;
        return false; // the whole filter, in another form: nothing to read again
    }
    if (hasta <= 0)
        return false;
    const QString acotado = filtro(hasta, std::nullopt);
    if (acotado.isEmpty())
        return false;
    filtroLeido = acotado;
    return true;
}
