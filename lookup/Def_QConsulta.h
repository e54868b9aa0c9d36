#pragma once
// Lookup of a code knowing only the table's name: fixed rules give the
// description, code and extra columns of about sixty tables and a few
// families of names; one lookup through gClsCons3 returns the chosen code.
#include <QString>

// Tabla may be rewritten (the voucher tables become "VT_TA_Cpte").
// After the call CampoCodigo holds the chosen code (empty: cancelled or not
// shown) and, on the definition-file road, CampoExtra the extra column's
// value. Condicion is SQL text of the program, written after the table name.
// Without the definition file (or under an excluded executable name) the
// statement is run directly when SelectDirecto, else nothing is shown and
// the arguments keep the column names.
void ConsultaPorTabla(QString &Tabla, QString &CampoDescripcion, QString &CampoCodigo, QString &CampoExtra,
                      bool SelectDirecto, QString &Condicion);

namespace lookup {
// The column rules alone (arguments as above, before any lookup).
void ReglasConsultaPorTabla(QString &Tabla, QString &CampoDescripcion, QString &CampoCodigo, QString &CampoExtra);
// Executable names that skip the definition file (installation setting
// "ProgramasSinDefiniciones" of the program group, "pralex" by default).
QStringList ProgramasSinDefiniciones();
} // namespace lookup
