#pragma once
// How the lookup service turns a table name or a statement into the one
// query its dialog lists. Widget-free and database-free: the table's own
// columns come through a callback.
#include <QString>
#include <QStringList>

#include <functional>

namespace lookup {

// Where the statement came from.
enum class Camino {
    Mascara,   // the table's record of the query-definition file
    Preparada, // the caller's SELECT
    Opcional,  // the caller's SentenciaOpcional
    Columnas,  // a fixed column list or the table's own columns
};

struct PedidoConsulta {
    QString Sql;               // table or view name, or a SELECT
    QString CampoBusqueda;     // search column, may be empty
    QString Where;             // SQL condition from the program, may be empty
    QString SentenciaOpcional; // statement for a table without a record
    bool usarMascaras = false; // gUsarMascarasConsultas
    QString rutaMascaras;      // gRutaMascaraConsultas
    int top = 1000;            // row limit of statements built from a table name
    // The table's column names in its own order (empty when they cannot be read).
    std::function<QStringList(const QString &tabla)> columnasPropias;
};

struct ConsultaArmada {
    QString sentencia;
    QString campoBusqueda; // as written back to the caller
    QString where;         // as written back to the caller
    Camino camino = Camino::Columnas;
    // The table's record names no column: the service refuses the lookup.
    bool rechazada = false;
};

ConsultaArmada ArmaConsulta(const PedidoConsulta &pedido);

// " (" + w + ") " for a condition longer than one character that does not
// begin with "("; anything else unchanged.
QString NormalizaWhere(const QString &where);
// The row limit from the setting TopConsArt: its leading number rounded half
// to even; 1000 when that is 0 (missing, blank, not numeric).
int TopConsulta(const QString &topConsArt);

// Whether sql names the identifier as a whole name (letter case ignored,
// quoted literals skipped; "x.V_MA_ARTICULOS" and "V_MA_ARTICULOS.col"
// count, "VT_MA_ARTICULOS" does not).
bool NombraIdentificador(const QString &sql, const QString &nombre);
// Every whole-name occurrence replaced.
QString ReemplazaIdentificador(const QString &sql, const QString &nombre, const QString &por);

// The select list and search column of the fallback road from a table's own
// columns (see the rules of the fallback in ArmaConsulta.cpp); the list ends
// with ",", the search column is empty when no column was taken.
void ColumnasPropias(const QString &tabla, const QStringList &campos, QString &lista, QString &campoBusqueda);

} // namespace lookup
