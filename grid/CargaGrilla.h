#pragma once
// The loading of the paged grid, without its window: the statement and the
// page walk over it, the fields it reads, the row count and the page list,
// the page shown, the search filter, the cancel and the failures (a refused
// statement, a timeout, a page that cannot name a column). It runs every
// statement of a load itself and tells a view what to show through
// VistaCarga, so the control paints and owns none of this state, and a
// test drives a load with no window at all.
#include "grid/CamposGrilla.h"
#include "grid/PaseoPaginas.h"
#include "platform/ado/Engine.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace ado {
class Recordset;
}

// What a load asks of the control that shows it. Called on the thread the
// load runs on, in the order the load passes its steps.
class VistaCarga {
public:
    virtual ~VistaCarga() = default;

    // The progress bar: set to 0..100 when a load starts, then each step.
    virtual void IniciaProgreso() = 0;
    virtual void Progreso(int valor) = 0;
    // The cancel button: shown (and enabled) while a statement runs.
    virtual bool CancelarVisible() const = 0;
    virtual void MuestraCancelar(bool visible) = 0;
    // Runs `trabajo` with the window kept alive; `cancelada` is read while
    // it runs and true stops the statement.
    virtual void Espera(const std::function<bool()> &cancelada, const std::function<void()> &trabajo) = 0;
    // The host's own cancel (its loading notice, for instance).
    virtual bool CancelaHost() const = 0;
    // The page buttons, selector and filter bar: off while a load runs.
    virtual void HabilitaPaginado(bool on) = 0;
    // The page selector with pages 1..paginas, and the page shown.
    virtual void LlenaSelector(long paginas) = 0;
    virtual void MuestraPagina(long actual, long ultima) = 0;

    // A new statement: the column chooser and the sort controls as they
    // now stand, the sort column forgotten, the control enabled.
    virtual void NuevaSentencia(bool columnas, bool ocultarOrdenar) = 0;
    // The search field list: emptied to "Todos" before the fields are
    // read, then the fields a search may name.
    virtual void VaciaCamposBusqueda() = 0;
    virtual void CamposBusqueda(const QStringList &campos) = 0;
    // Both at once, with nothing read in between (a view may then keep a
    // list that already holds just these fields).
    virtual void RehaceCamposBusqueda(const QStringList &campos)
    {
        VaciaCamposBusqueda();
        CamposBusqueda(campos);
    }
    // The sort the page is read in, built from the column the user marked
    // (it sets the loader's OrderBy).
    virtual void ArmaOrden() = 0;

    // The rows of the page read (the recordset is left at its end).
    virtual void MuestraFilas(ado::Recordset &rs) = 0;
    // A page with no rows: the statement's headers and one empty row.
    virtual void MuestraEncabezados(const QStringList &nombres) = 0;
    // A load refused (already reported): the bare headers, no rows.
    virtual void MuestraFallo(const QStringList &nombres) = 0;
    // The page shown: its columns fitted, decorated and numbered (the bar
    // passes 70..100 there).
    virtual void PaginaLista() = 0;
    // The page is loaded: the host hears of it and may move to another
    // page, which is returned.
    virtual long TerminaPagina(long pagina) = 0;

    // What the control shows of a load (search text, search fields, sort
    // column), kept when a load starts and put back when it is interrupted.
    virtual void GuardaVista() = 0;
    virtual void RestauraVista(bool columnas, bool ocultarOrdenar, const QString &orderBy) = 0;
};

// The published properties a load reads, held here so a load that is
// interrupted can put back those it changed.
struct PropiedadesCarga {
    QString sql;
    QString primaryKey = QStringLiteral("ID");
    long pageSize = 4000;
    QString camposSel;
    QStringList campos;
    QString orderBy;
    short formatDate = 103;
    bool columnas = false;
    bool ocultarOrdenar = false;
};

class CargaGrilla {
public:
    explicit CargaGrilla(VistaCarga &vista);
    ~CargaGrilla();
    CargaGrilla(const CargaGrilla &) = delete;
    CargaGrilla &operator=(const CargaGrilla &) = delete;

    PropiedadesCarga &Propiedades() { return props_; }
    const PropiedadesCarga &Propiedades() const { return props_; }

    // Opens the main connection on the host's string when none is open.
    void AbreConexion(const QString &cadena);
    // The connection's engine.
    const data::DialectoSql &Motor() const;

    // ---- loads (each does nothing while another runs)
    // The statement from the start: its fields, count and first page.
    void Carga();
    // The statement's fields and the search field list.
    void CargarCampos();
    // The count (when not known) and page list, then the page.
    void CargarPaginas();
    // The page shown, read again.
    void CargarGrid();
    // Counted again on the same page, sort and search.
    void Releer();
    // The Actualizar command: the search dropped, counted again (or the
    // statement loaded whole when its fields were never read).
    void Actualiza();
    // Page `cual` (1..UltimaPagina), read when it is another.
    void CargarPagina(int cual);
    // The page the selector names, shown and read.
    void EligePagina(long pagina);
    // The page size changed (Propiedades().pageSize): the page list made
    // again, an earlier cancel forgotten.
    void NuevoTamPagina();
    // The label and selector set to the page shown (at least 1 of 1).
    void MostrarNroPagina();

    // ---- the search
    // A search term added to the filter (narrowed through the trigram
    // tables on the embedded engine); false when the operator cancelled
    // folding the articles written since the last search.
    bool AgregaBusqueda(const QString &texto, const QString &campo, const QStringList &cabeceras,
                        const QString &termino);
    // The rows under the filter counted and the first page read.
    void Busca();

    // ---- cancel
    void Cancela() { cancelarCarga_ = true; }

    // ---- the starts of every page of a long list, gathered a stretch at a
    // time once a page is shown, while nothing else runs (the embedded
    // engine): a jump is then read from its page's own first row.
    // Whether some are still to be gathered for the pages listed.
    bool ReuniendoInicios() const;
    // Gathers the rest now (tests and tools).
    void CompletaInicios();

    // ---- the chosen columns, stored per user and form
    void LeerCampos();
    void GrabaCampos();
    void FijaListaCamposSel(const QString &lista) { listaCamposSel_ = lista; }

    // ---- what a load left
    const ConsultaGrilla &Consulta() const { return paseo_.Consulta(); }
    const TablaAlias &Alias() const { return alias_; }
    long PaginaActual() const { return paginaActual_; }
    long UltimaPagina() const { return ultimaPagina_; }
    void FijaPaginaActual(long pagina) { paginaActual_ = pagina; }
    long TotalRegistros() const { return totalRegistros_; }
    QString SqlExportar() const { return sqlExportar_; }
    // What the Excel button exports: SqlExportar in the order of the pages.
    QString SentenciaExportacion() const;
    QString FiltroBusqueda() const { return filtroBusqueda_; }
    const QStringList &ListaCampos() const { return listaCampos_; }
    QString ListaCamposSel() const { return listaCamposSel_; }
    QStringList ColumnasFecha() const { return columnasFecha_; }
    bool Cargando() const { return cargando_ > 0; }
    // Any of its work runs (the fields' read, a count, a page, a search).
    bool EnCurso() const { return operaciones_ > 0; }
    QString UltimaSentencia() const { return ultimaSentencia_; }
    bool CargaInterrumpida() const { return interrumpida_; }
    bool CargaFallida() const { return fallida_; }
    // The statement's fields were never read: a refresh loads it whole.
    bool SinCampos() const { return sinCampos_; }

private:
    // A count or page statement, run with the window kept alive and its
    // cancel and timeout answered here; other failures are reported (and
    // retried) as every statement is.
    enum class Apertura { Abierta, Cancelada, Vencida, Fallida };
    Apertura AbreSentencia(const QString &sentencia, ado::Recordset &rs, bool cuenta);
    bool Cancelada() const;
    // The statements of the page walk, read as every page statement is.
    LectorFilas Lector();
    // A statement of a moment (the file's version before and after a page):
    // reported and retried as every read is, with no cancel button and no
    // wait of its own.
    LectorFilas LectorCorto();
    // Small statements read with no wait, no cancel button and no report
    // (a failure reads as stopped): the file's version and the gathering.
    static LectorFilas LectorQuieto();
    // The file's version: LectorQuieto, then LectorCorto when that failed.
    LectorFilas LectorDeVersion();
    // Nothing else runs: a stretch of the gathering may run now.
    bool Quieta() const;
    void ProgramaInicios(int ms);
    void SigueInicios();
    // The page shown, as the walk is asked for it.
    PedidoPagina Pedido(const QString &lista) const;
    // A statement of the load refused (already reported once): the grid
    // shows no rows, the page list too when the count is lost.
    void MuestraFallo(bool sinPaginas);
    // Folds the articles written since the last search into the search
    // tables; false when the operator cancelled it.
    bool PliegaNotas();
    // The filter of the last search through the trigram tables (on the
    // embedded engine, under a host TOP), as one statement about to read
    // under it needs it: the statement that counts (orderBy null), or the
    // first page in key order. From the articles up to the ID where the
    // article texts' table finds twice the TOP (its match list is then
    // built only that far), or, when it finds fewer, with the IDs it found.
    // True when the filter was bounded: the statement must then find the
    // TOP's rows, or the whole filter decides. False too when the read was
    // stopped (interrumpida_).
    bool AcotaBusqueda(QString &filtroLeido, const QString *orderBy, const LectorFilas &lee);

    // What a load changes, kept when the outermost load starts and put back
    // when it is interrupted.
    struct EstadoCarga;
    class Operacion;
    void GuardaEstado();
    void RestauraEstado();

    VistaCarga &vista_;
    PropiedadesCarga props_;
    long paginaActual_ = 1;
    long ultimaPagina_ = 0;
    long totalRegistros_ = 0;
    QString sqlExportar_;
    QStringList listaCampos_;
    QString listaCamposSel_;
    QStringList columnasFecha_;
    QStringList nombresCampos_; // discovered field names, for the header-only grid
    QString filtroBusqueda_;
    // The last search narrowed through the trigram tables, as it was built,
    // so that the same filter can be built up to an ID.
    struct BusquedaAcotable {
        QString sql;    // the statement searched
        QString filtro; // the search filter it made
        QString previo; // the filter before it
        QString texto, campo, termino;
        QStringList cabeceras;
    };
    std::optional<BusquedaAcotable> acotable_;
    bool cancelarCarga_ = false;
    int cargando_ = 0;
    TablaAlias alias_;
    PaseoPaginas paseo_; // the statement, and what its pages read so far taught
    QString ultimaSentencia_;
    bool cuentaEnPagina_ = false; // the first page, which holds every row, gives the count
    QString sqlCargada_;          // the statement of the last load that ended
    bool interrumpida_ = false;
    bool fallida_ = false;
    bool sinCampos_ = false; // the statement's fields were never read: a refresh loads it whole
    int operaciones_ = 0;
    // The fields the last SELECT read gave, under the schemas' mark read
    // just before it: a later load of the same statement at the same mark
    // reads none.
    struct CamposLeidos {
        QString sentencia;
        ado::SchemaMark marca;
        std::vector<CampoConsulta> campos;
        // The lists made of them, for the statement (its alias table), key
        // and date style they were made with. No member initializer: clang
        // takes a nested struct that has one as not default-constructible
        // inside the class, and optional's emplace() would not compile.
        struct Listas {
            QString sql, clave;
            int formatoFecha;
            ListasCampos listas;
            QStringList nombres, rango;
        };
        std::optional<Listas> listas;
    };
    std::optional<CamposLeidos> camposLeidos_;
    // The rows the last count of a single table or kept view gave, under
    // the mark (rows too) read just before it.
    struct CuentaLeida {
        QString sentencia;
        ado::SchemaMark marca;
        long total = 0;
        std::optional<VersionArchivo> version; // the file's, read just before it (the page walk's)
    };
    std::optional<CuentaLeida> cuentaLeida_;
    std::optional<ConsultaGrilla> consultaLeida_; // the last statement parsed, as parsed
    QString claveLeida_;                          // with this key
    std::optional<std::pair<QString, TablaAlias>> aliasLeido_; // the aliases of the last statement read
    std::shared_ptr<EstadoCarga> previo_;
    std::unique_ptr<QTimer> inicios_; // the next stretch of the gathering
    int nivelBucle_ = 1;              // the event loop level the grid was loaded at
};
