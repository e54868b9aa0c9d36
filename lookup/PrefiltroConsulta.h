#pragma once
// The embedded engine's narrowing of an article search by LIKE: instead of
// reading every article, the keys the trigram tables of article texts find
// for the pattern, and those written since the tables were brought up to
// date. The search's own LIKE still decides the rows.
#include <QString>

namespace lookup {

// "<tabla>.ID IN (...)" for a search of columna (optionally qualified by
// the table) with the LIKE pattern patron (as written inside the quotes,
// its wildcards live) on the article view tabla (V_MA_ARTICULOS or
// VT_MA_ARTICULOS). "" when it cannot stand for the search: another table,
// a column the tables do not hold as the view shows it, or a pattern with no
// run of 3 printable ASCII characters outside its wildcards.
QString PrefiltroBusquedaArticulos(const QString &tabla, const QString &columna, const QString &patron);

} // namespace lookup
