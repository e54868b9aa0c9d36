#pragma once
// A read the operator may have to wait on (a lookup's list, a tree's rows):
// the database-access object's read (a lost link reconnected, a failure
// reported once, retried on the operator's word), with the delayed notice
// and its Cancelar while the statement runs on any engine. The window stays
// alive only while the statement runs, never while a report is shown.
#include <QString>

class AvisoEspera;
class DB_Dll;
namespace ado {
class Recordset;
}

// False when the operator stopped the statement: rs is left closed, nothing
// is told and the connection's error list is left empty. True otherwise
// (a refused statement has been reported as AbrirRecordset reports it).
bool LeeConAviso(DB_Dll &db, const QString &sql, ado::Recordset &rs, const QString &titulo, const QString &linea);

// The same under the caller's notice, which goes on after the read for the
// work that follows it (the rows made into a tree): one wait, one notice,
// one Cancelar.
bool LeeConAviso(DB_Dll &db, const QString &sql, ado::Recordset &rs, AvisoEspera &aviso);
