#pragma once
// The record of a change owed to the copy targets, kept in a small file of
// the installation's data folder ("copias-pendientes") from before the main
// database stores the change until every target took it or was flagged
// pending. A run that ends on the way (killed, or ended at the operator's
// word) leaves the file; the next start takes it up (RetomaCopiasPendientes
// in ActualizaGEmpresas.h), so no target misses a change silently.
//
// One file per change, written whole and flushed to disk under a name no
// start takes up (".tmp"), locked before anything is in it, then renamed
// to its own (".txt") before the change is stored; one line per target
// done appended (and flushed) as it is done. The running program holds the
// lock on its files (released by the system when the process dies), so a
// start never takes up the copy another running program is still making.
// The record holds a fingerprint of the rows as the change's transaction
// left them: a start drops, without flagging anyone, a record whose change
// the main database does not hold (the run ended before its COMMIT).
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace replicacion {

class CopiaPendiente {
public:
    // The change as ActualizaGEmpresas takes it, owed to the targets of the
    // main database open as gConexion. nullptr when the file could not be
    // written, locked and flushed, or the rows could not be read for its
    // fingerprint (the reason in *error).
    static std::shared_ptr<CopiaPendiente> Registra(const QString &tabla, long operacion, const QStringList &valores,
                                                    const QString &where, QString *error = nullptr);
    // The records of this main database left by runs that ended, each
    // locked by this program from now on. Only the change a quick-entry
    // save registers is taken (V_MA_ARTICULOS, operation 2, one article's
    // code); a record that cannot be opened, read or taken is left in place
    // and named in noTomados ("<file>: <reason>").
    static std::vector<std::shared_ptr<CopiaPendiente>> Abandonadas(QStringList *noTomados = nullptr);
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
    // Nothing more is owed (every target done, or the main save not
    // stored): the file goes.
    void Termina();

    const QString &Tabla() const { return tabla_; }
    long Operacion() const { return operacion_; }
    const QStringList &Valores() const { return valores_; } // six, as Valor1 to Valor6
    const QString &Where() const { return where_; }
    // Empty for a record written before records held one.
    const QString &Huella() const { return huella_; }

    static QString Punto(const QString &codigo) { return QStringLiteral("TPV ") + codigo; }
    static QString TodosLosPuntos() { return QStringLiteral("TPV *"); }
    static QString Grupo() { return QStringLiteral("GRUPO"); }

private:
    CopiaPendiente() = default;
    bool Escribe(const QByteArray &texto);

    int fd_ = -1;
    QString ruta_;
    QString tabla_, where_, huella_;
    long operacion_ = 0;
    QStringList valores_;
    QStringList hechos_;
};

} // namespace replicacion
