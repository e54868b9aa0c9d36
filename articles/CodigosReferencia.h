#pragma once
// Reference codes by description, for the quick-entry save (kept beside the
// article writer that stores them): the code under which a category, brand,
// unit, family, colour or size description is stored, the row created with
// the next free code when no row holds it, and the fixed sex letters.
#include <QString>

namespace quickentry {

// Tabla: "V_TA_TipoArticulo", "v_ta_rubros", "v_ta_familias", "v_ta_Unidad"
// (any case; written into the statements as given), "Color", "Talle" or
// "Sexo". Valor receives the cleaned description (no apostrophes, double
// quotes or commas; for families the trimmed text of the last level).
// Returns the code, or "" when there is none: an unknown kind, an empty
// description, a failed insert (reported in a box), every code used up.
// A read that failed (told by the data layer, and counted in gConexion's
// failures) ends the call with "": no row is made and no code given.
// Run-time errors (a maximum that is not a number) reach the caller.
// With nuevo given, a brand, category or unit description that no row holds
// is not stored: *nuevo is set and the next free code returned, for the
// caller to insert in its own transaction.
QString ElCodigo(const QString &Tabla, QString &Valor, bool *nuevo = nullptr);

// How many times a code is computed again when another workstation took it
// between the maximum and the insert.
constexpr int kReintentosCodigo = 5;

} // namespace quickentry
