#pragma once
// The replication targets: whether a table goes to the company-group
// database, the key columns of a replicated table, a table's columns as one
// connection sees them, and the replication connection gConexionGrupo
// pointed at one target (a point of sale or the company group).
#include <QString>

class DB_Dll;

// True when Tabla is copied to the company-group database (settings
// GRP_Deshabilitado, GRP_Tablas, GRP_CHECKS of the main database). *leida:
// false when a setting could not be read (the answer is then unknown).
bool ReplicaTablaGrupo(const QString &Tabla, bool *leida = nullptr);

// The eight key columns of a table, in the order the replication pairs
// them with its key values; a position without a key is empty.
struct ClavesTabla {
    QString Clave[8];
    bool Vacia() const;
};
ClavesTabla CamposClaveTabla(const QString &Tabla);
void CamposClaveTabla(const QString &Tabla, QString &Clave1, QString &Clave2, QString &Clave3, QString &Clave4,
                      QString &Clave5, QString &Clave6, QString &Clave7, QString &Clave8);

// The columns of Tabla on Conexion, joined by "," (bracketed with
// ConCorchetes), without the five excluded names (case ignored); Tipos
// receives their data-type numbers joined the same way. Errors go to
// TrataError ("VerificaCampos"): Retry repeats, Ignore goes on, any other
// answer returns "".
QString VerificaCampos(const QString &Tabla, DB_Dll &Conexion, const QString &Excluir1, const QString &Excluir2,
                       const QString &Excluir3, const QString &Excluir4, bool ConCorchetes, QString &Tipos,
                       const QString &Excluir5 = QString());

// Closes gConexionGrupo and opens it on the target. With RellenaDelGrupo an
// empty server, database or user is taken from GRP_Server, GRP_Base and
// GRP_User (and written back); a point of sale passes false, so a blank
// value of its row is never redirected to the company-group database. The
// port after ":" is dropped. The outcome is in gConexionGrupo->gOpenFlag.
void ConectaBaseGrupo(QString &Servidor, QString &Base, QString &Usuario, const QString &Clave,
                      bool RellenaDelGrupo = true);
