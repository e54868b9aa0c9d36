#pragma once
// The quick search: the text a user typed is looked for with LIKE in a
// table's search column (from its record of the query-definition file,
// whose filter joins the condition), the rows are listed through gClsCons3
// and the chosen value comes back. Clients, suppliers, articles, contacts,
// accounts, streets, localities, recipients, e-mail, livestock batches and
// technicians have rules of their own; any other table the general one.
//
// Tabla: "STK_MA_ARTICULOS" searches articles; on return Tabla holds what
//   the caller passed.
// Texto: the typed text (enters the statement only as a quoted literal);
//   a text equal to gTituloClientes or gTituloProveedores counts as empty;
//   in the article contains-search by description its blanks become "%".
// Resultado: the chosen value trimmed, empty when cancelled; left as it was
//   when the routine refuses the search (a notice was shown).
// PorCodigo: the article search looks in IdArticulo among articles not
//   suspended.
// Condicion: SQL text of the program (never typed text), may be empty.
// Sucursal, Auxiliar, Cliente: recipients only, the parts of the chosen
//   identifier.
// Run-time errors go to TrataError under "SubConsultaLike".
#include <QString>

void SubConsultaLike(QString &Tabla, QString &Texto, QString &Resultado, long SinUso = 0, bool PorCodigo = false,
                     const QString &Condicion = QString(), QString *Sucursal = nullptr, QString *Auxiliar = nullptr,
                     QString *Cliente = nullptr);
// The same for a text the caller does not keep.
void SubConsultaLike(QString &Tabla, const QString &Texto, QString &Resultado, long SinUso = 0, bool PorCodigo = false,
                     const QString &Condicion = QString(), QString *Sucursal = nullptr, QString *Auxiliar = nullptr,
                     QString *Cliente = nullptr);
