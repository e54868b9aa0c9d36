#pragma once
// Replication of one master-data change: the rows of a table that changed
// in the main database are copied to (or deleted from) every active point
// of sale of V_TA_TPV that receives that class of table and, when the table
// is configured for it, to the company-group database, over the one
// replication connection gConexionGrupo reconnected to each target in turn.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace data {
class DialectoSql;
}

// Tabla: the table or view, the same name in every database ("@ADMIN_"
// markers removed). Operacion 1 or 2: each selected row is inserted where
// the target lacks it and its differing columns updated where it has it;
// 3: the selected rows are deleted; any other value: the targets are only
// checked and connected. Valor1 to Valor6: complete SQL literals compared
// with the table's key columns 1 to 6 (empty: no condition on that key).
// Where: an extra condition, or a whole clause when it holds "WHERE ".
// A change that selects no rows (no key value and no condition) runs
// nothing anywhere. Problems are told to the operator; the walk goes on
// with the next target unless the operator aborts. Each target takes the
// change whole or not at all; a point of sale that misses it is named in a
// box and flagged pending (see Replica). A call made while one
// runs (from an event handled during its waits) runs right after it.
void ActualizaGEmpresas(const QString &Tabla, long Operacion, const QString &Valor1 = QString(),
                        const QString &Valor2 = QString(), const QString &Valor3 = QString(),
                        const QString &Valor4 = QString(), const QString &Valor5 = QString(),
                        const QString &Valor6 = QString(), const QString &Where = QString());

namespace replicacion {

// What became of one change. A point of sale that missed it (down, or
// failing part-way, when its writes are rolled back) has been named to the
// operator and, for an article or price change, flagged in V_TA_TPV
// (PEND_ARTICULOS or PEND_PRECIOS = 1).
struct ResultadoReplicacion {
    QStringList puntosPendientes;  // descriptions of the points of sale that missed it
    bool grupoPendiente = false;   // the company group should have had it and did not
    bool diferida = false;         // called while one ran: it runs right after, no result here
};

// ActualizaGEmpresas with its outcome; the same messages are shown.
ResultadoReplicacion Replica(const QString &Tabla, long Operacion, const QString &Valor1 = QString(),
                             const QString &Valor2 = QString(), const QString &Valor3 = QString(),
                             const QString &Valor4 = QString(), const QString &Valor5 = QString(),
                             const QString &Valor6 = QString(), const QString &Where = QString());

class CopiaPendiente;

// Replica of a change registered beforehand (CopiaPendiente::Registra,
// before the main database stored it), called once it is stored (its mark
// then goes with the record): each target is noted in the record
// as it takes the change or is flagged pending, and the record goes once
// nothing is owed. A run that ends on the way leaves it for the next start.
ResultadoReplicacion ReplicaRegistrada(const std::shared_ptr<CopiaPendiente> &registro);

// At start, once logged in: the changes runs that ended left owed to this
// main database. A point of sale not done is flagged pending for the
// change's class (PEND_ARTICULOS, PEND_PRECIOS; a class without a flag gets
// the copy again), the company group gets the copy again; one box tells
// what was found and why it was owed (a run that ended on the way, the
// operator's Cancelar, a target that failed). What could be neither flagged nor copied stays for the
// next start. A record whose change was never stored (its mark is not in
// the main database: the run ended before its COMMIT) is dropped untold,
// whatever became of the rows since; one that cannot be taken (unwritable,
// or no quick-entry save's change) stays and is named. A folder of records
// that cannot be listed is named in a box and left as it is.
void RetomaCopiasPendientes();

// The class of tables a point of sale can be kept from (its V_TA_TPV
// exception column); Configuracion reaches every point of sale, Ninguna
// none.
enum class ClaseTabla { Ninguna, Articulos, Precios, Cuentas, Tablas, Configuracion };
ClaseTabla ClaseDe(const QString &Tabla);

// The row selection of a change: the condition and the key values bound to
// the key columns. Empty when nothing is selected; valida is false when a
// key value has no key column to bind to.
QString Seleccion(const QString &Tabla, const QString Valores[6], const QString &Where, bool *valida = nullptr);

// The literal of a column's value, chosen by the column's data type and
// written for the target's engine: Null as NULL, numbers unquoted with a
// decimal point, booleans 0 or 1, dates in the engine's unambiguous form,
// texts quoted with their quotes doubled.
QString LiteralDeCampo(const QVariant &v, int tipo, const data::DialectoSql &dialecto);

// True when a target (its server, port dropped, and database name) is the
// main database itself: the same name on the same machine (its local
// aliases alike), or the same name alone where one engine serves every
// database by name (soloNombre). Such a target never receives a change:
// its deletes would remove the main database's own rows.
bool MismaBase(const QString &servidor, const QString &base, const QString &servidorPrincipal,
               const QString &basePrincipal, bool soloNombre);

// Closes the progress notice before a database-error message (the forms
// install gCartel's).
void EstableceCierreCartel(std::function<void()> f);

// The wait of one target's copy, as a window shows it: the object made
// for a target (named for "Esperando ...": "al Punto de ventas ..." or "a
// la base de datos del grupo de empresas") lives while that target is
// connected, read and written. A statement that waits under it (a target another program has
// locked) shows the notice with its Cancelar; Cancelar stops that target's
// statements, and the target is given up as one that is down: a point of
// sale is flagged, the group's copy kept owed, and the box says the
// operator cancelled that copy (no connection failed) and that the change
// stays pending.
using EsperaDeDestino = std::function<std::shared_ptr<void>(const QString &destino)>;

// Installs the wait for the copies made while it lives (nested: the
// innermost).
class EsperaPorDestino {
public:
    explicit EsperaPorDestino(EsperaDeDestino crea);
    ~EsperaPorDestino();
    EsperaPorDestino(const EsperaPorDestino &) = delete;
    EsperaPorDestino &operator=(const EsperaPorDestino &) = delete;

private:
    EsperaDeDestino anterior_;
};

} // namespace replicacion
