#pragma once
// One object per database engine answers every engine-specific question of
// the program: how a date or a number is written as a literal, how a
// statement or a script in SQL Server's dialect is adapted before it is
// sent, how the grid reads a page and counts its rows, how a search text
// is matched, how the script placeholders write dates and how a connection
// string is built. The program writes SQL Server's dialect, so the base
// class answers with SQL Server's forms; an engine overrides what differs.
// A new engine is one new class (and its case in Para).
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace data {

// A page of the grid read by row number: the rows numbered in the page's
// order, those after `salto` up to `hasta` (row numbers from 1).
struct PaginaNumerada {
    QString lista;       // the select list
    QString desde;       // the source (table or view, with its alias)
    QString condiciones; // the row condition, without WHERE ("" when none)
    QString orden;       // the ORDER BY items of the page
    long long salto = 0;
    long long hasta = 0;
};

// The values a connection string is built from. An empty proveedor is the
// engine's own.
struct DatosConexion {
    QString proveedor;
    QString servidor;
    QString base;
    QString usuario;
    QString clave;
    QString extendido; // attributes appended as written (SQL Server form)
};

class DialectoSql {
public:
    enum class Motor { SqlServer, Embebido, Oracle };

    virtual ~DialectoSql() = default;
    virtual Motor motor() const = 0;
    bool EsOracle() const { return motor() == Motor::Oracle; }

    // Date and date-time texts (QDateTime formats) the engine reads the same
    // way whatever its language or date settings: the literals and the
    // script placeholders are written with them.
    virtual QString FormatoFecha() const = 0;
    virtual QString FormatoFechaHora() const = 0;
    // A date and time as a literal of the engine.
    virtual QString LiteralFecha(const QDateTime &fecha) const;
    // Number with "." as decimal separator and no thousands separator.
    static QString LiteralNumero(double valor);
    // Text between single quotes, each quote inside doubled.
    static QString LiteralTexto(const QString &texto);

    // The statement as this engine must receive it (identity except Oracle).
    virtual QString Traduce(const QString &sql) const { return sql; }

    // " LIKE '%text%'" with only the quotes doubled: the %, _ and [...] the
    // user typed are the LIKE's own wildcards and sets, as the lookup
    // dialogs read them (Oracle has no sets: a [ is a character there). A [
    // that no ] closes matches nothing on SQL Server and on the embedded
    // engine; the statement still runs.
    static QString PatronContiene(const QString &texto);

    // Grid pages are read from a neighbouring row (keyset, TOP statements
    // in SQL Server's dialect); otherwise every page is read by row number.
    virtual bool PaginaPorVecinos() const { return true; }
    // A host TOP sorted on a column may be read as the range up to the
    // TOP-th value of that column instead of sorting the whole source.
    virtual bool AcotaTopPorRango() const { return false; }
    virtual QString SentenciaPaginaNumerada(const PaginaNumerada &p) const;
    // "SELECT COUNT(*) ..." of at most `tope` rows of the source under the
    // condition ("" when none); clave is a column every row has.
    virtual QString SentenciaCuentaAcotada(const QString &desde, const QString &condiciones, const QString &clave,
                                           const QString &tope) const;

    // The OLE DB provider name of the engine's connection strings.
    virtual QString Proveedor() const;
    // The connection string; every value quoted where it could end its
    // attribute.
    virtual QString CadenaConexion(const DatosConexion &d) const;

    static const DialectoSql &Para(Motor m);
};

// A strict date or date-time text: d/m/yyyy, d/m/yy, yyyy-mm-dd, each with an
// optional time hh:mm[:ss[.fff]], or yyyymmdd hh:mm:ss. tieneHora tells
// whether a time was written.
std::optional<QDateTime> LeeFechaEstricta(const QString &texto, bool *tieneHora = nullptr);

// One step of a script run on an Oracle connection.
struct PasoScriptOracle {
    enum Tipo { Iniciar, Confirmar, Deshacer, Sentencia };
    Tipo tipo = Sentencia;
    QString sql;  // the statement as it was cut from the script (not yet translated)
};

class DialectoOracle : public DialectoSql {
public:
    Motor motor() const override { return Motor::Oracle; }
    QString FormatoFecha() const override;
    QString FormatoFechaHora() const override;
    // TO_DATE(..., 'DD/MM/YYYY HH24:MI:SS')
    QString LiteralFecha(const QDateTime &fecha) const override;
    QString Traduce(const QString &sql) const override;  // the ORACLE_Dicc rules
    bool PaginaPorVecinos() const override { return false; }
    QString SentenciaPaginaNumerada(const PaginaNumerada &p) const override;
    // ROWNUM bounds the count.
    QString SentenciaCuentaAcotada(const QString &desde, const QString &condiciones, const QString &clave,
                                   const QString &tope) const override;
    QString Proveedor() const override;
    // Data Source is the base; no server and no extended attributes.
    QString CadenaConexion(const DatosConexion &d) const override;

    // The script normalised and cut into statements at its statement
    // keywords, outside literals and comments.
    static std::vector<PasoScriptOracle> PartirScript(const QString &script);
    // "" for statements without Oracle meaning (SET NOCOUNT, IF NOT EXISTS).
    static QString LimpiaSentencia(const QString &sentencia);
    // The TOP query form of the shared module (limit always by WHERE).
    static QString AdaptaTop(const QString &sql);
};

class DialectoSqlServer : public DialectoSql {
public:
    Motor motor() const override { return Motor::SqlServer; }
    QString FormatoFecha() const override;     // yyyyMMdd
    QString FormatoFechaHora() const override; // yyyyMMdd HH:mm:ss
};

// SQLite behind the SQL Server rewriter: SQL Server's forms, ISO dates.
class DialectoEmbebido : public DialectoSql {
public:
    Motor motor() const override { return Motor::Embebido; }
    QString FormatoFecha() const override;     // yyyy-MM-dd
    QString FormatoFechaHora() const override; // yyyy-MM-dd HH:mm:ss
    // Its planner sorts the whole source for a TOP otherwise.
    bool AcotaTopPorRango() const override { return true; }
};

} // namespace data
