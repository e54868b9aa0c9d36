#pragma once
// The host's statement as the grid pages through it: its clauses found at
// the outer level (outside literals, bracketed names and parentheses), and
// the statements built from it for field discovery, the row count, one page
// and the export.
//
// Every page, the count and the export read the same rows: the host's
// source (the table or view after FROM) with its own WHERE and the search
// filter, so a sort or a search reaches every row of the list. A host TOP
// bounds only the count and so the pages: they hold the first TOP rows of
// the source in the page's order (filtered and sorted first, then cut).
// The key column is the last sort key of every page, which makes the order
// total: a page is then read from a neighbouring row (keyset) at the same
// cost at any depth.
#include "data/DialectoSql.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One item of an ORDER BY list.
struct ClaveOrden {
    QString expresion;
    bool descendente = false;
    bool explicito = false; // written with ASC or DESC
};

// A row a page is read from: its key as a literal and, for each order key
// of the page (OrdenPagina), whether the row's value there is NULL.
struct FilaAncla {
    QString clave;
    QList<bool> nulos;
    bool Valida() const { return !clave.isEmpty(); }
};

// The page last shown, known by its first and last rows, under the order
// and filter it was read with.
struct AnclaPagina {
    long pagina = 0; // 0: none
    FilaAncla primera, ultima;
    QString orderBy, filtro;
};

// How one page is read: `cuantos` rows from the start of the order (or of
// the reversed order), or from a row (after it, or from it when incluida),
// passing over `salto` rows first.
struct PasoPagina {
    bool reverso = false;
    FilaAncla desde;
    bool incluida = false;
    long long salto = 0;
    long cuantos = 0;
};

class ConsultaGrilla {
public:
    ConsultaGrilla() = default;
    ConsultaGrilla(const QString &sql, const QString &primaryKey);

    const QString &Sql() const { return sql_; }
    // The key column, "ID" when none was given.
    const QString &Clave() const { return clave_; }

    // A plain SELECT on one source: paged by key. EXEC, joins, GROUP BY and
    // UNION statements are shown whole on one page.
    bool Paginable() const { return paginable_; }
    bool EsSelect() const { return esSelect_; }
    bool TieneJoinOGroupBy() const { return joinOGroup_; }
    // The first name after FROM ("" when none).
    QString NombreTabla() const { return tabla_; }
    QString Desde() const { return desde_; }
    QString Donde() const { return donde_; }
    QString Top() const { return top_; }
    // The host's TOP as a number (0 when none, or not a plain number).
    long CotaTop() const { return topN_.toLong(); }
    // The host's ORDER BY items text, without the keywords ("" when none).
    QString OrdenHost() const { return orden_; }

    // The statement with no rows but all its columns: its own TOP becomes
    // TOP 0. A statement that is not a SELECT is returned whole.
    QString SentenciaCampos() const;

    // The row condition (without WHERE) of pages, count and export: the
    // host's WHERE and the filter; "" when nothing limits the rows.
    QString Condiciones(const QString &filtro) const;

    // Order keys of a page: those of the clause (" Order by ..." text, or
    // empty) but the columns the host's WHERE fixes to one value, then the
    // key column, when the clause lacks it, in the direction of its last key.
    QString OrdenPagina(const QString &orderBy) const;

    // One page, numbered from 1, of pageSize rows with the select list lista,
    // by row number (no neighbour needed) in the engine's form. Past the
    // last page it is empty.
    QString SentenciaPagina(const QString &lista, const QString &filtro, const QString &orderBy, long pageSize,
                            long pagina, const data::DialectoSql &dialecto) const;

    // Keyset reading (SQL Server dialect, also the embedded engine's): for
    // every paged statement.
    bool PorVecinos() const { return paginable_; }
    // The cheapest way to page `pagina` of `paginas`, from the nearest of
    // the first page, the last one and the page last shown (when it was read
    // under the same order and filter).
    PasoPagina PlanPagina(long pagina, long pageSize, long total, const QString &orderBy, const QString &filtro,
                          const AnclaPagina &ancla) const;
    // The row the page starts from when the plan passes over rows: its key
    // as QV_K and its order values as QV_O1, QV_O2 ... (one row or none).
    // The embedded engine's by OFFSET, the others' by a reversed TOP.
    QString SentenciaLimite(const PasoPagina &paso, const QString &filtro, const QString &orderBy,
                            const data::DialectoSql &dialecto =
                                data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer)) const;
    // A walk over `filas` rows in the page order (or its reverse) from a
    // row (included forwards, not backwards; from the start or the end when
    // it is not valid), giving as QV_K, QV_O1 ... the rows whose number in
    // the walk, QV_FILA (from 1), plus `resto` is a multiple of the page
    // size: the first rows of the pages it passes, each read later from
    // its own first row.
    QString SentenciaInicios(const FilaAncla &desde, bool reverso, long long filas, long long resto, long pageSize,
                             const QString &filtro, const QString &orderBy) const;
    // Whether the source ends where the pages end, for `total` rows counted:
    // not when the host's TOP cut them. The last pages may then be read
    // backwards from the end.
    bool FinLeible(long total) const;
    // The rows changed since they were counted: the end is no longer where
    // the count puts it, so no page is read from it and the last page holds
    // a whole page (as its OFFSET slice does).
    void FijaFinIncierto(bool si) { finIncierto_ = si; }
    // The page of a plan whose salto is 0, its rows in the page's order.
    QString SentenciaPaso(const QString &lista, const QString &filtro, const QString &orderBy,
                          const PasoPagina &paso) const;
    // The keys (QV_K) of `filas` rows in the page order from a row (itself
    // included; from the start when it is not valid), one sort of the rows
    // and nothing but the key read: the pages from there are then read by
    // their keys.
    QString SentenciaOrdenClaves(const FilaAncla &desde, const QString &filtro, const QString &orderBy,
                                 long long filas) const;
    // The rows of the given key literals, in the page's order.
    QString SentenciaDeClaves(const QString &lista, const QString &filtro, const QString &orderBy,
                              const QStringList &claves) const;
    // The rows of the given key literals as QV_K, QV_O1 ... (to learn which
    // of their order values are NULL).
    QString SentenciaFilas(const QString &filtro, const QString &orderBy, const QStringList &claves) const;
    // The page order is the key alone: a row's anchor is its key, with no
    // read (SentenciaFilas would hand back the key itself).
    bool OrdenSoloClave(const QString &orderBy) const;
    // A result row of SentenciaLimite or SentenciaFilas as an anchor.
    FilaAncla Ancla(const QString &claveLiteral, const QList<bool> &nulos) const { return {claveLiteral, nulos}; }
    // The number of order keys of a page (the key column included).
    int ClavesOrden(const QString &orderBy) const;
    // A host TOP sorted on a plain column first: every page lies within
    // the TOP first rows of that column's own order, so the pages may be
    // read from the rows up to the value at that depth (an index range)
    // instead of sorting the whole source. It holds exactly when those rows
    // are not NULL there and, ascending, no row is (NULLs sort first): the
    // form asks SentenciaCotaUsable once per order and filter (its two
    // numbers: non-NULL rows up to the TOP, and whether any row is NULL)
    // and tells the answer with FijaCota. The embedded engine only. Once
    // known, a descending read from a row is bounded by that row's value;
    // the depth's value itself bounds only a search read from a row.
    bool PideCota(const QString &filtro, const QString &orderBy) const;
    QString SentenciaCotaUsable(const QString &filtro, const QString &orderBy) const;
    void FijaCota(const QString &filtro, const QString &orderBy, long long noNulos, long long nulos);
    void OlvidaCota()
    {
        cota_ = Cota();
        nulos_ = Nulos();
    }

    // The embedded engine compares row values: a read from a row whose
    // order keys all run one way then seeks (values, key) in the order's
    // index, where the comparisons key by key only bound the first value
    // (or nothing, descending), and a column of few values makes the read
    // pass over its ties one by one. Descending, NULLs sort last, outside
    // that range: the form is then used only once SentenciaNulos (asked
    // once per order) found none among the host's rows. PideNulos: whether
    // a read from a row in the order (or its reverse) needs that answer.
    void FijaComparaFilas(bool si) { comparaFilas_ = si; }
    bool PideNulos(const QString &orderBy, bool reverso) const;
    // One row, QV_NULOS: not 0 when a row of the host's (the search aside)
    // is NULL in an order column.
    QString SentenciaNulos(const QString &orderBy) const;
    void FijaNulos(const QString &orderBy, bool hay) { nulos_ = Nulos{orderBy, true, hay}; }

    // "SELECT COUNT(*) ..." of the rows the pages show, at most the host's
    // TOP; "" for an EXEC
    // statement, whose rows can only be counted by reading them.
    QString SentenciaCuenta(const QString &filtro, const data::DialectoSql &dialecto =
                                                       data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer)) const;
    // The host's statement narrowed by the filter (the host's itself when
    // there is no filter), with its TOP and order: what the export writes.
    QString SentenciaExportar(const QString &filtro) const;
    // The statement of an unpaged host with the filter added to its WHERE.
    QString SentenciaSinPaginar(const QString &filtro) const;

private:
    long long tope(long long filas) const;
    bool primeraClaveAcotable(const QString &orderBy, ClaveOrden *clave) const;
    QString condsPagina(const QString &filtro, const QString &orderBy) const;
    QString condsLectura(const QString &filtro, const QString &orderBy, const FilaAncla &desde, bool incluida,
                         bool reverso) const;
    bool cotaExacta(const QString &filtro, const QString &orderBy) const;
    QStringList columnasFijas() const;
    bool ordenDeFilas(const QString &orderBy) const;
    QString condicionDesde(const FilaAncla &fila, bool incluida, bool reverso, const QString &filtro,
                           const QString &orderBy) const;
    QString ordenTexto(const QString &orderBy, bool reverso, const QString &calificador) const;
    bool ordenSinAlias(const QString &lista, const QString &orderBy) const;
    QStringList columnasAncla(const QString &orderBy) const;
    QString condicionesSinCota(const QString &filtro) const;
    QString paginaDe(const QString &lista, const QString &conds, const QString &orderBy, bool reverso,
                     long long cuantos) const;
    QString sinOrden() const;

    struct Cota {
        QString filtro, orderBy;
        bool decidida = false, usable = false;
    };
    Cota cota_;
    struct Nulos {
        QString orderBy;
        bool decidido = false, hay = true;
    };
    Nulos nulos_;
    // The page texts paginaDe made, shared by the copies of one statement:
    // they depend on nothing but what its parse found.
    struct PaginaHecha {
        QString lista, conds, orderBy;
        bool reverso = false;
        long long cuantos = 0;
        QString texto;
    };
    std::shared_ptr<std::vector<PaginaHecha>> paginasHechas_ = std::make_shared<std::vector<PaginaHecha>>();
    bool comparaFilas_ = false;
    bool finIncierto_ = false;
    QString sql_;
    QString clave_ = QStringLiteral("ID");
    bool esSelect_ = false;
    bool paginable_ = false;
    bool joinOGroup_ = false;
    bool esExec_ = false;
    QString cabeza_;   // SELECT [DISTINCT]
    QString top_;      // "TOP 2000", "" when none
    QString topN_;     // "2000" when a plain number
    QString lista_;
    QString desde_;
    QString donde_;
    QString resto_;    // GROUP BY ... HAVING ...
    QString orden_;
    QString tabla_;
    int posTop_ = -1, finTop_ = -1; // character range of the TOP clause
    int posInsercionTop_ = -1;      // where TOP goes when there is none
    int posOrden_ = -1;             // start of ORDER BY in sql_
    int posDonde_ = -1, finDonde_ = -1; // WHERE keyword start, end of its condition
    int posFinDesde_ = -1;          // end of the FROM clause
};

// Items of a comma list at the outer level ("CONVERT(decimal(14,2),[A]) AS
// [A], [B]" gives two), each trimmed.
QStringList PartirLista(const QString &lista);
// The keys of an ORDER BY text (with or without the words ORDER BY).
QList<ClaveOrden> PartirOrden(const QString &orden);
// A column name as the grid compares it: brackets and blanks gone.
QString NombreLlano(const QString &nombre);
// One plain name, bracketed or not: a column an outer ORDER BY would
// otherwise take for the select list's alias of the same name.
bool NombreSolo(const QString &expresion);
