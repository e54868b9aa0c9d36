#pragma once
// The record of a change owed to the copy targets, kept in a small file of
// the installation's data folder ("copias-pendientes") from before the main
// database stores the change until every target took it or was flagged
// pending. A run that ends on the way (killed, or ended at the operator's
// word) leaves the file; the next start takes it up (RetomaCopiasPendientes
// in ActualizaGEmpresas.h), so no target misses a change silently.
//
// One file per change, written whole and flushed to disk under a name of
// its writer's own ("<name>.<process>.nuevo", which a start removes only
// once that process is gone, or the file an hour old, and it is unlocked),
// locked before anything is in it, then renamed to its own (".txt")
// before the change is stored; one line per target done appended (and
// flushed) as it is done.
// The running program holds the lock on its files (released by the system
// when the process dies), so a start never takes up the copy another
// running program is still making.
// Whether the change was stored is told by a mark only its COMMIT can
// leave: a row of the program's kept values (TA_CONFIG_FORM, form
// "@CopiasPendientes", name "COPIA_PENDIENTE_<name>") written in the
// change's own transaction, removed once nothing more is owed. A start
// drops, without flagging anyone, a record whose mark the main database
// does not hold (the run ended before its COMMIT); later changes of the
// rows by anyone do not matter. Records written before records held a mark
// are judged by their fingerprint of the rows, as then.
// A walk over the targets that ends with some still owed, in a run that
// goes on, says why in a last line ("final=cancelada": the operator
// cancelled a target's copy; "final=fallida": a target failed); a record
// without one was left by a run that ended on the way (killed, crashed, the
// power cut), or written before records said so.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace replicacion {

class CopiaPendiente {
public:
    // The change as ActualizaGEmpresas takes it, owed to the targets of the
    // main database open as gConexion, called inside the change's
    // transaction (its mark is written there). nullptr when the file could
    // not be written, locked and flushed, the rows could not be read for its
    // fingerprint or its mark not written (the reason in *error).
    static std::shared_ptr<CopiaPendiente> Registra(const QString &tabla, long operacion, const QStringList &valores,
                                                    const QString &where, QString *error = nullptr);
    // The records of this main database left by runs that ended, each
    // locked by this program from now on. Only the change a quick-entry
    // save registers is taken (V_MA_ARTICULOS, operation 2, one article's
    // code); a record that cannot be opened, read or taken is left in place
    // and named in noTomados ("<file>: <reason>"). A folder that exists but
    // cannot be listed gives nothing and removes nothing: *carpetaIlegible
    // says why.
    static std::vector<std::shared_ptr<CopiaPendiente>> Abandonadas(QStringList *noTomados = nullptr,
                                                                    QString *carpetaIlegible = nullptr);
    // The fingerprint of the rows the change selects, read now on
    // gConexion (inside the change's transaction when there is one); a
    // null QString when the read failed.
    static QString HuellaDe(const QString &tabla, const QStringList &valores, const QString &where);
    // The folder of the records.
    static QString Carpeta();

    ~CopiaPendiente();
    CopiaPendiente(const CopiaPendiente &) = delete;
    CopiaPendiente &operator=(const CopiaPendiente &) = delete;

    // A target holds the change, or was flagged pending in the main
    // database: "TPV <code>", "TPV *" (every point of sale), "GRUPO".
    // False when it could not be recorded (it stays owed).
    bool Anota(const QString &destino);
    bool Hecho(const QString &destino) const { return hechos_.contains(destino); }
    // Why the record is still owed, as its last walk left it.
    enum class Final {
        Cortada,   // the run ended on the way (or the record says nothing)
        Cancelada, // the operator cancelled a target's copy (or ended the walk)
        Fallida,   // a target failed and the walk went on to its end
    };
    // The walk ended with targets still owed, the run going on: why. False
    // when it could not be written (the record then reads as one cut short).
    bool AnotaFinal(Final por);
    Final ComoQuedo() const { return final_; }
    // Nothing more is owed (every target done, or the main save not
    // stored): the file goes, and the mark too once the save is known to be
    // stored (Guardada). A record of this run whose save was said not to be
    // stored stays (unlocked, for the next start) when its mark is there or
    // cannot be read.
    void Termina();
    // The save is stored: the walk over the targets began after its COMMIT,
    // or a start found its mark.
    void Guardada() { guardada_ = true; }
    // For a record with a mark: whether the main database holds it (its
    // change was stored); nullopt when it could not be read. For one without
    // a mark (written before records held one): true.
    std::optional<bool> MarcaGuardada() const;
    bool TieneMarca() const { return !marca_.isEmpty(); }

    const QString &Tabla() const { return tabla_; }
    long Operacion() const { return operacion_; }
    const QStringList &Valores() const { return valores_; } // six, as Valor1 to Valor6
    const QString &Where() const { return where_; }
    // Empty for a record written before records held one.
    const QString &Huella() const { return huella_; }
    const QString &Marca() const { return marca_; }

    static QString Punto(const QString &codigo) { return QStringLiteral("TPV ") + codigo; }
    static QString TodosLosPuntos() { return QStringLiteral("TPV *"); }
    static QString Grupo() { return QStringLiteral("GRUPO"); }

private:
    CopiaPendiente() = default;
    bool Escribe(const QByteArray &texto);

    int fd_ = -1;
    QString ruta_;
    QString tabla_, where_, huella_, marca_;
    long operacion_ = 0;
    QStringList valores_;
    QStringList hechos_;
    bool guardada_ = false;
    bool marcaEscrita_ = false; // by this run's Registra
    Final final_ = Final::Cortada;
};

} // namespace replicacion
