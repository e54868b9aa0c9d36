#pragma once
// Per-user security views: for a user who is not an administrator some
// tables are read through views of the same data filtered for that user.
// A table written with the "@Admin_" marker keeps its own table; the marker
// itself never reaches the database.
#include <QString>

namespace data {

struct OpcionesVistas {
    bool esAdmin = false;          // the connection's gEsAdmin
    bool confidencialidad = false; // setting SS_CONFIDENCIALIDAD = "SI"
    QString programa;              // the running executable's name, no extension
};

// The sibling programs whose own reads keep the plain tables.
inline constexpr const char *kProgramasStock[] = {"FICHASTOCK", "INFORMESTOCK"};
inline constexpr const char *kProgramasFamilias[] = {"TRANSFERENCIAS", "PEDIDOSSUCURSAL"};

// Every "@Admin_" marker (any case) that opens an object name removed;
// text inside literals and comments is never touched.
QString QuitaMarcasAdmin(const QString &sql);
bool TieneMarcaAdmin(const QString &sql);

// The statement with the security views in place of their tables and every
// marker removed. Names are replaced wherever they stand as a whole name
// (also bracketed, quoted, owner-qualified or used as a column qualifier),
// never inside a longer name, a literal or a comment.
QString MapeaVistasSeguridad(const QString &sql, const OpcionesVistas &op);

} // namespace data
