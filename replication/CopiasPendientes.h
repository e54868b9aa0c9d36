#pragma once
// The record of a change owed to the copy targets, kept in a small file of
// the installation's data folder ("copias-pendientes") from before the main
// database stores the change until every target took it or was flagged
// pending. A run that ends on the way (killed, or ended at the operator's
// word) leaves the file; the next start takes it up (RetomaCopiasPendientes
// in ActualizaGEmpresas.h), so no target misses a change silently.
//
// One file per change, written and flushed to disk before the change is
// stored, one line per target done appended (and flushed) as it is done.
// The running program holds a lock on its files (released by the system
// when the process dies), so a start never takes up the copy another
// running program is still making.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace replicacion {

class CopiaPendiente {
public:
    // The change as ActualizaGEmpresas takes it, owed to the targets of the
    // main database open as gConexion. nullptr when the file could not be
    // written and flushed (the reason in *error).
    static std::shared_ptr<CopiaPendiente> Registra(const QString &tabla, long operacion, const QStringList &valores,
                                                    const QString &where, QString *error = nullptr);
    // The records of this main database left by runs that ended, each
    // locked by this program from now on.
    static std::vector<std::shared_ptr<CopiaPendiente>> Abandonadas();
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

    static QString Punto(const QString &codigo) { return QStringLiteral("TPV ") + codigo; }
    static QString TodosLosPuntos() { return QStringLiteral("TPV *"); }
    static QString Grupo() { return QStringLiteral("GRUPO"); }

private:
    CopiaPendiente() = default;
    bool Escribe(const QByteArray &texto);

    int fd_ = -1;
    QString ruta_;
    QString tabla_, where_;
    long operacion_ = 0;
    QStringList valores_;
    QStringList hechos_;
};

} // namespace replicacion
