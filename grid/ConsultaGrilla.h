#pragma once
// The host's statement as the grid pages through it: its clauses found at
// the outer level (outside literals, bracketed names and parentheses), and
// the statements built from it for field discovery, the row count, one page
// and the export.
//
// Every page, the count and the export use the same row condition: the
// host's own WHERE, the search filter and, when the host limits itself with
// TOP, the keys of the rows that TOP keeps. So the pages together hold
// exactly the rows the host's statement (narrowed by the filter) returns.
// The key column is the last sort key of every page, which makes pages
// stable when the sort leaves ties.
#include <QString>
#include <QStringList>

enum class MotorPaginado { SqlServer, Oracle };

// One item of an ORDER BY list.
struct ClaveOrden {
    QString expresion;
    bool descendente = false;
    bool explicito = false; // written with ASC or DESC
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
    // The host's ORDER BY items text, without the keywords ("" when none).
    QString OrdenHost() const { return orden_; }

    // The statement with no rows but all its columns: its own TOP becomes
    // TOP 0. A statement that is not a SELECT is returned whole.
    QString SentenciaCampos() const;

    // The row condition (without WHERE) of pages, count and export; "" when
    // nothing limits the rows.
    QString Condiciones(const QString &filtro) const;

    // Order keys of a page: those of the clause (" Order by ..." text, or
    // empty) and then the key column when the clause lacks it.
    QString OrdenPagina(const QString &orderBy) const;

    // One page, numbered from 1, of pageSize rows with the select list lista.
    QString SentenciaPagina(const QString &lista, const QString &filtro, const QString &orderBy, long pageSize,
                            long pagina, MotorPaginado motor) const;
    // "SELECT COUNT(*) ..." of the rows the pages show; "" for an EXEC
    // statement, whose rows can only be counted by reading them.
    QString SentenciaCuenta(const QString &filtro) const;
    // The host's statement narrowed by the filter (the host's itself when
    // there is no filter): what the export writes.
    QString SentenciaExportar(const QString &filtro) const;
    // The statement of an unpaged host with the filter added to its WHERE.
    QString SentenciaSinPaginar(const QString &filtro) const;

private:
    QString condicionesSinCota(const QString &filtro) const;
    QString cotaTop(MotorPaginado motor) const;
    QString sinOrden() const;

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
