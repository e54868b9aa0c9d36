#pragma once
// The walk over the pages of a grid statement: which statement gives page
// N, cheapest first. It keeps what the pages read so far taught it (the
// page last shown by its first and last rows, the first row of every page a
// walk passed, whether the first sort key's range bounds the pages) and
// reads the small statements it needs for that (a row found over the keys,
// the starts of the pages between, the keys of a bounded list in order)
// through a reader the caller gives, so the control, a test or a tool
// drive it alike. The caller opens the page statement itself and tells the
// walk its first and last keys.
#include "grid/ConsultaGrilla.h"

#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Runs one statement of the walk and hands each row over (its values in
// column order, a NULL as a null QVariant) until `fila` answers false.
// False when the read was stopped (cancelled, out of time): the walk gives
// up the page. A failure is the reader's to report; it reads as no rows.
using LectorFilas =
    std::function<bool(const QString &sentencia, const std::function<bool(const QVariantList &fila)> &fila)>;

// Where the file stands, as the connection reads it: its own changes so
// far, the other connections' commits and the schema's changes each move
// one of the numbers. Equal numbers mean the rows are as they were.
// `transaccion`: read inside a transaction of the connection's, which may
// yet be rolled back (what is read there is kept under no version).
struct VersionArchivo {
    long long cambios = -1, datos = -1, esquema = -1;
    bool transaccion = false;
    bool operator==(const VersionArchivo &o) const
    {
        return cambios == o.cambios && datos == o.datos && esquema == o.esquema;
    }
};

// The file's version now; none when it cannot be read.
using LectorVersion = std::function<std::optional<VersionArchivo>()>;

// The first row of the pages shown and of those a walk has passed, under the
// order, filter, page size and row count they were found with. A page it
// holds is read from its own first row, at any depth. With a version, it
// holds only while the file is at that version; `reunidas`: the pages from
// the first whose starts were gathered in order (ReuneInicios).
struct IndicePaginas {
    QString orderBy, filtro;
    long tam = 0, total = 0;
    std::map<long, FilaAncla> inicios; // by page number
    std::optional<VersionArchivo> version;
    std::set<long> olvidadas; // pages whose starts were known before the file changed
    long reunidas = 0;
    bool sinReunir = false; // gathering given up for this order and filter
    bool Vale(const QString &o, const QString &f, long t, long n) const
    {
        return tam == t && total == n && orderBy == o && filtro == f;
    }
};

// The keys of a bounded list (a host TOP or a search) in the page order,
// from the first row of page `base` to the end, read in one statement
// under the order, filter, page size and row count they were read with:
// each of those pages is then read by its own keys, so no later statement
// of the walk sorts the rows again. Not usable when a key cannot be
// written as a literal or the rows read are not those counted.
struct ClavesLeidas {
    QString orderBy, filtro;
    long tam = 0, total = 0;
    bool leidas = false, usables = false;
    long base = 1;
    QStringList claves;
    bool Vale(const QString &o, const QString &f, long t, long n) const
    {
        return leidas && tam == t && total == n && orderBy == o && filtro == f;
    }
};

// One page asked for: its number (from 1), the page size, the rows counted,
// the select list, the search filter and the sort, and the engine's dialect
// (whether it reads pages from neighbouring rows, whether a host TOP sorted
// on a number or date column may read its pages from that column's range).
struct PedidoPagina {
    long pagina = 1;
    long tam = 1;
    long total = 0;
    QString lista, filtro, orderBy;
    const data::DialectoSql *dialecto = &data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer);
};

class PaseoPaginas {
public:
    PaseoPaginas() = default;
    explicit PaseoPaginas(const ConsultaGrilla &consulta);

    const ConsultaGrilla &Consulta() const { return consulta_; }
    // The columns (plain names, NombreLlano) of numbers and dates: a sort on
    // one of them may read the first key's range.
    void FijaColumnasRango(const QStringList &columnas) { columnasRango_ = columnas; }

    // The statement that gives the page; none when a read it needed was
    // stopped. The page is read from a neighbouring row when it can be
    // (DeVecinos), by row number otherwise.
    std::optional<QString> Sentencia(const PedidoPagina &p, const LectorFilas &lee);
    // Whether the last statement planned reads the page from a neighbouring row.
    bool DeVecinos() const { return vecinos_; }
    // Whether `filas` rows read by that statement show the rows it was
    // planned on are no longer there (none at all, or for a page read by
    // its keys fewer than its keys): the page is then read by PorNumero.
    bool Incompleta(const PedidoPagina &p, long filas) const;
    // Lists of at most this many rows are read by their keys (0: never).
    void FijaTopeClaves(long filas) { topeClaves_ = filas; }
    // That statement gave no rows though rows were counted: the row it read
    // from is gone since it was found. The page by row number, and every row
    // found is forgotten.
    QString PorNumero(const PedidoPagina &p);
    // The page was shown (first and last keys of its rows, as the reader
    // gives values): the pages beside it are read from those rows next.
    // Null keys, or a page not read from its neighbours, anchor nothing.
    void Mostrada(const PedidoPagina &p, const QVariant &primeraClave, const QVariant &ultimaClave,
                  const LectorFilas &lee);
    // The file's version, read before a page is planned and after it was
    // read (the embedded engine's): what the walk knows is forgotten once
    // the file changed. Without it, what was found holds until Recuenta.
    // Till the count's version is known (VersionCuenta), no page is placed
    // by the count.
    void FijaVersion(LectorVersion version)
    {
        version_ = std::move(version);
        cuentaVieja_ = version_ && !contada_;
    }
    // The version reader over `lee`: one small statement of the embedded
    // engine (its SQL Server transaction count, SQLite's change count, data
    // version and schema version).
    static LectorVersion VersionDe(const LectorFilas &lee);
    // After the page planned last was read: whether the file was at the
    // version it was planned on all along (true without a version reader or
    // when none could be read then). When not, the page is read again by
    // PorNumero.
    bool Vigente();

    // The starts of every page, gathered in order a stretch at a time
    // while the grid waits (the loader's idle work), so any jump is then
    // read from its own first row. Whether it is worth gathering them for
    // `p` and they are not all there yet.
    bool PideInicios(const PedidoPagina &p) const;
    // One stretch of about `filas` rows (whole pages), between two reads of
    // the version: kept only when the file did not change in between.
    // False when nothing more is to be done for `p` (all gathered, given up,
    // or no version to keep them under now: inside a transaction).
    bool ReuneInicios(const PedidoPagina &p, const LectorFilas &lee, long filas);

    // No page shown anchors the next (the page size changed, or nothing was
    // shown).
    void OlvidaAncla()
    {
        ancla_ = AnclaPagina();
        anclaVieja_ = false;
    }
    // The rows are counted again: they may have changed, so nothing found
    // of them holds. The count is held uncertain (no page is placed by it)
    // until its version is known: VersionCuenta, or FijaVersionCuenta.
    void Recuenta();
    // Read just before the rows are counted: the version the count holds
    // at, none without a version reader or when it cannot be read. A write
    // after it, whenever it comes, shows at the next look. Read by `lee`
    // when given (a reader that reports nothing: the count reports a lost
    // link), else by the walk's own.
    std::optional<VersionArchivo> VersionCuenta(const LectorVersion &lee = {});
    // The count is one kept from before, taken at `version` (what
    // VersionCuenta gave then).
    void FijaVersionCuenta(const std::optional<VersionArchivo> &version);

    // What the walk knows, for tests and tools: the page last shown and the
    // starts found.
    const AnclaPagina &Ancla() const { return ancla_; }
    const IndicePaginas &Indice() const { return *indice_; }
    const ClavesLeidas &Claves() const { return *claves_; }

private:
    bool ampliaIndice(const PedidoPagina &p, long long limite, const LectorFilas &lee);
    bool compruebaVersion(const PedidoPagina &p, const LectorVersion &lee, bool siempre = false);
    bool largo(const PedidoPagina &p) const;
    void olvida();
    bool porClaves(const PedidoPagina &p) const;
    bool sabeNulos(const PedidoPagina &p, bool reverso, const LectorFilas &lee);
    bool leeClaves(const PedidoPagina &p, long base, const FilaAncla &desde, const LectorFilas &lee);
    bool conClaves(const PedidoPagina &p) const;
    QString deClaves(const PedidoPagina &p);

    ConsultaGrilla consulta_;
    QStringList columnasRango_;
    AnclaPagina ancla_;
    // Shared by copies: the control puts back an earlier copy when a load is
    // interrupted, and the starts found since hold for the same statement
    // (they are checked against the order, filter, size and count first).
    std::shared_ptr<IndicePaginas> indice_ = std::make_shared<IndicePaginas>();
    std::shared_ptr<ClavesLeidas> claves_ = std::make_shared<ClavesLeidas>();
    LectorVersion version_;
    std::optional<VersionArchivo> planeada_; // the version the last page was planned on
    bool deFila_ = false;                    // that page is read from a row (or keys) found before it
    bool deCuenta_ = false;                  // that page is placed by the count (read from the end, or cut at it)
    bool sinMirar_ = false;                  // that page was planned with no look, on the count's version
    bool cuentaVieja_ = false; // the count may not hold: the file changed since, or its version is not known
    bool anclaVieja_ = false;  // the anchor's rows were read before the file changed
    bool deAnclaVieja_ = false; // the page planned last is read from such an anchor
    std::optional<VersionArchivo> contada_; // the version read just before the count
    long topeClaves_ = 10000;
    long esperadas_ = -1; // rows of the page read by its keys, -1 when not so read
    bool vecinos_ = false;
};
