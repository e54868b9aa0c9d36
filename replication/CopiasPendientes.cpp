#include "replication/CopiasPendientes.h"

#include "data/DB_Dll.h"
#include "data/GrabacionUnica.h"
#include "data/VistasSeguridad.h"
#include "platform/ado/Field.h"
#include "platform/vb/ErrorTail.h"
#include "replication/ActualizaGEmpresas.h"
#include "startup/InstallationSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replicacion {

namespace {

// The last header line: a record without it was cut short while being
// written, before the change it names could be stored.
constexpr char kRegistrada[] = "registrada";
// Why a walk left the record owed: its last line of this key says.
constexpr char kFinal[] = "final";
constexpr char kCancelada[] = "cancelada";
constexpr char kFallida[] = "fallida";
// A record left half-written by a run of an earlier version that ended.
constexpr char kTemporal[] = ".tmp";
// A record being written: "<name>.<process id>.nuevo", of its writer alone
// until that process is gone.
constexpr char kNuevo[] = ".nuevo";
// An unlocked record being written whose process id answers is taken for
// abandoned only this long after it was made (the id may have been given to
// another program); its writer locks it at once.
constexpr qint64 kSegundosNuevo = 3600;
// The mark of a stored change in the main database: a row of the program's
// own kept values under a form name no form has.
constexpr char kPrefijoMarca[] = "COPIA_PENDIENTE_";
constexpr char kFormularioMarca[] = "@CopiasPendientes";
constexpr char kObjetoMarca[] = "@CopiaPendiente";
// The widest article code a quick-entry save registers.
constexpr int kLargoCodigo = 25;

QByteArray Codifica(const QString &v) { return QUrl::toPercentEncoding(v); }
QString Decodifica(const QByteArray &v) { return QUrl::fromPercentEncoding(v); }

bool MismaBasePrincipal(const QString &servidor, const QString &base)
{
    return servidor.trimmed().compare(gConexion->gServidor.trimmed(), Qt::CaseInsensitive) == 0 &&
           base.trimmed().compare(gConexion->gDBName.trimmed(), Qt::CaseInsensitive) == 0;
}

// The key columns of a mark's row, as literals in their order.
QString FilaMarca(const QString &marca)
{
    return data::DialectoSql::LiteralTexto(QLatin1String(kFormularioMarca)) + QStringLiteral(", '', ") +
           data::DialectoSql::LiteralTexto(QLatin1String(kObjetoMarca)) + QStringLiteral(", ") +
           data::DialectoSql::LiteralTexto(marca);
}

QString CondicionMarca(const QString &marca)
{
    return QStringLiteral("FORMULARIO = ") + data::DialectoSql::LiteralTexto(QLatin1String(kFormularioMarca)) +
           QStringLiteral(" AND TIPOOBJETO = ") + data::DialectoSql::LiteralTexto(QLatin1String(kObjetoMarca)) +
           QStringLiteral(" AND NOMBRE = ") + data::DialectoSql::LiteralTexto(marca);
}

// The path still names the file open as fd (nobody removed or replaced it).
bool MismoArchivo(int fd, const QString &ruta)
{
    struct stat abierto {}, nombrado {};
    return ::fstat(fd, &abierto) == 0 && ::stat(QFile::encodeName(ruta).constData(), &nombrado) == 0 &&
           abierto.st_dev == nombrado.st_dev && abierto.st_ino == nombrado.st_ino;
}

// The entries of the records' folder. A folder that is not there holds no
// record; one that is there and cannot be listed is not taken for empty.
struct Listado {
    bool leida = true;
    QString motivo;       // why it could not be listed
    QStringList archivos; // its regular files, by name
};

QString MotivoCarpeta(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("no hay permiso para leerla");
    if (error == ENOTDIR)
        return QStringLiteral("no es una carpeta");
    if (error == ELOOP)
        return QStringLiteral("sus enlaces simbólicos forman un ciclo");
    if (error == EIO)
        return QStringLiteral("error de lectura del disco");
    return QStringLiteral("error %1 del sistema").arg(error);
}

Listado ListaCarpeta(const QString &carpeta)
{
    Listado l;
    DIR *d = ::opendir(QFile::encodeName(carpeta).constData());
    if (!d) {
        if (errno != ENOENT) {
            l.leida = false;
            l.motivo = MotivoCarpeta(errno);
        }
        return l;
    }
    for (;;) {
        errno = 0;
        const dirent *e = ::readdir(d);
        if (!e) {
            if (errno != 0) {
                l.leida = false;
                l.motivo = MotivoCarpeta(errno);
            }
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            l.leida = false;
            l.motivo = MotivoCarpeta(errno);
            break;
        }
        if (S_ISREG(st.st_mode))
            l.archivos << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
    l.archivos.sort();
    return l;
}

void SincronizaCarpeta(const QString &carpeta)
{
    const int d = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

} // namespace

QString CopiaPendiente::Carpeta()
{
    return QDir(InstallationSettings::Current().dataFolder()).filePath(QStringLiteral("copias-pendientes"));
}

bool CopiaPendiente::Escribe(const QByteArray &texto)
{
    qsizetype hecho = 0;
    while (hecho < texto.size()) {
        const ssize_t n = ::write(fd_, texto.constData() + hecho, size_t(texto.size() - hecho));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        hecho += n;
    }
    return ::fsync(fd_) == 0;
}

QString CopiaPendiente::HuellaDe(const QString &tabla, const QStringList &valores, const QString &where)
{
    QString v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = valores.value(i);
    const QString seleccion = Seleccion(data::QuitaMarcasAdmin(tabla), v, where);
    if (seleccion.trimmed().isEmpty())
        return QString();
    // Every column of the table, whoever is logged in: no security view.
    const long fallos = gConexion->FallosSinReconexiones();
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM @Admin_") + data::QuitaMarcasAdmin(tabla) + seleccion, rs,
                              ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (gConexion->FallosSinReconexiones() != fallos || rs.State() != ado::adStateOpen)
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    long filas = 0;
    try {
        while (!rs.Eof()) {
            const ado::Fields f = rs.Fields();
            for (long i = 0; i < f.Count(); ++i) {
                const QVariant valor = f.Item(i).Value();
                h.addData(f.Item(i).Name().toUpper().toUtf8());
                h.addData(QByteArrayView("=", 1));
                // Null apart from an empty text; bytes as they are.
                if (valor.isNull() || !valor.isValid())
                    h.addData(QByteArrayView("\x01", 1));
                else if (valor.typeId() == QMetaType::QByteArray)
                    h.addData(valor.toByteArray().toHex());
                else
                    h.addData(data::TextoCampo(valor).toUtf8());
                h.addData(QByteArrayView("\n", 1));
            }
            ++filas;
            rs.MoveNext();
        }
    } catch (const vb::ErrorVB &) {
        gConexion->CierraRecordset(rs);
        return QString();
    }
    gConexion->CierraRecordset(rs);
    if (gConexion->FallosSinReconexiones() != fallos)
        return QString();
    return QString::number(filas) + QLatin1Char(':') + QString::fromLatin1(h.result().toHex());
}

std::shared_ptr<CopiaPendiente> CopiaPendiente::Registra(const QString &tabla, long operacion, const QStringList &valores,
                                                         const QString &where, QString *error)
{
    const QString carpeta = Carpeta();
    auto falla = [&](const QString &por) {
        if (error)
            *error = por;
        return std::shared_ptr<CopiaPendiente>();
    };
    const QString huella = HuellaDe(tabla, valores, where);
    if (huella.isEmpty())
        return falla(QStringLiteral("no se pudo leer el cambio en la base de datos principal"));
    if (!QDir().mkpath(carpeta))
        return falla(QStringLiteral("no se pudo crear la carpeta ") + carpeta);
    std::shared_ptr<CopiaPendiente> c(new CopiaPendiente());
    // Written under a name of this process, which no start takes up while
    // the process lives, and locked before anything is in it. A file that is
    // not ours once locked (removed or replaced meanwhile) is given up for
    // another name.
    QString temporal, nombre;
    const QString proceso = QString::number(qlonglong(::getpid()));
    for (int intento = 0; intento < 5 && c->fd_ < 0; ++intento) {
        nombre = QUuid::createUuid().toString(QUuid::WithoutBraces);
        temporal = QDir(carpeta).filePath(nombre + QLatin1Char('.') + proceso + QLatin1String(kNuevo));
        const int fd = ::open(QFile::encodeName(temporal).constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC,
                              0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return falla(QStringLiteral("no se pudo crear el archivo ") + temporal);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool tomado = errno == EWOULDBLOCK;
            ::close(fd);
            if (!tomado)
                return falla(QStringLiteral("no se pudo bloquear el archivo ") + temporal);
            continue;
        }
        if (!MismoArchivo(fd, temporal)) {
            ::close(fd);
            continue;
        }
        c->fd_ = fd;
    }
    if (c->fd_ < 0)
        return falla(QStringLiteral("no se pudo bloquear un archivo nuevo en ") + carpeta);
    c->ruta_ = temporal;
    c->tabla_ = tabla;
    c->operacion_ = operacion;
    c->where_ = where;
    c->valores_ = valores;
    c->huella_ = huella;
    c->marca_ = QLatin1String(kPrefijoMarca) + QString(nombre).remove(QLatin1Char('-')).toUpper();
    while (c->valores_.size() < 6)
        c->valores_ << QString();
    QByteArray t = "servidor=" + Codifica(gConexion->gServidor) + "\nbase=" + Codifica(gConexion->gDBName) +
                   "\ntabla=" + Codifica(tabla) + "\noperacion=" + QByteArray::number(qlonglong(operacion)) + '\n';
    for (int i = 0; i < 6; ++i)
        t += "valor" + QByteArray::number(i + 1) + '=' + Codifica(c->valores_[i]) + '\n';
    t += "where=" + Codifica(where) + "\nhuella=" + Codifica(huella) + "\nmarca=" + Codifica(c->marca_) + '\n' +
         kRegistrada + '\n';
    if (!c->Escribe(t)) {
        c->Termina();
        return falla(QStringLiteral("no se pudo escribir el archivo ") + temporal);
    }
    const QString final = QDir(carpeta).filePath(nombre + QStringLiteral(".txt"));
    if (::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(final).constData()) != 0) {
        c->Termina();
        return falla(QStringLiteral("no se pudo renombrar el archivo ") + temporal);
    }
    c->ruta_ = final;
    SincronizaCarpeta(carpeta);
    // The mark, in the change's transaction: only its COMMIT keeps it.
    const long fallos = gConexion->Fallos();
    gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, "
                                                 "PROPIEDAD, DATAFIELD, VALOR) VALUES (") +
                                  FilaMarca(c->marca_) + QStringLiteral(", 'Marca', '', ") +
                                  data::DialectoSql::LiteralTexto(QSysInfo::machineHostName()) + QLatin1Char(')'));
    if (gConexion->Fallos() != fallos) {
        c->Termina();
        return falla(QStringLiteral("no se pudo anotar la copia en la base de datos principal"));
    }
    c->marcaEscrita_ = true;
    return c;
}

std::optional<bool> CopiaPendiente::MarcaGuardada() const
{
    if (marca_.isEmpty())
        return true;
    const long fallos = gConexion->FallosSinReconexiones();
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT id FROM TA_CONFIG_FORM WHERE ") + CondicionMarca(marca_),
                              rs, ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (gConexion->FallosSinReconexiones() != fallos || rs.State() != ado::adStateOpen)
        return std::nullopt;
    const bool hay = !rs.Eof();
    gConexion->CierraRecordset(rs);
    return hay;
}

namespace {

// Why the record at ruta cannot be opened for writing.
QString MotivoApertura(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("no se puede escribir (permisos del archivo o de la carpeta)");
    return QStringLiteral("no se pudo abrir (error %1 del sistema)").arg(error);
}

// What a quick-entry save registers: its article's code as one text
// literal, nothing else. Anything else in a record (another table, a
// delete, a condition of its own) is no copy this program owes.
bool EsCopiaDeAlta(const CopiaPendiente &c)
{
    if (data::QuitaMarcasAdmin(c.Tabla()).compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) != 0 ||
        c.Operacion() != 2 || !c.Where().isEmpty())
        return false;
    const QStringList &v = c.Valores();
    for (qsizetype i = 1; i < v.size(); ++i)
        if (!v[i].isEmpty())
            return false;
    const QString &codigo = v.value(0);
    if (codigo.size() < 2 || !codigo.startsWith(QLatin1Char('\'')) || !codigo.endsWith(QLatin1Char('\'')))
        return false;
    const QString dentro = codigo.mid(1, codigo.size() - 2);
    if (dentro.trimmed().isEmpty() || QString(dentro).remove(QStringLiteral("''")).contains(QLatin1Char('\'')))
        return false;
    for (const QChar ch : dentro)
        if (ch.category() == QChar::Other_Control)
            return false;
    return QString(dentro).replace(QStringLiteral("''"), QStringLiteral("'")).size() <= kLargoCodigo;
}

// The process that is writing a record, from its name; 0 when the name
// holds none.
pid_t ProcesoDe(const QString &nombre)
{
    const QString sin = nombre.left(nombre.size() - qsizetype(std::strlen(kNuevo)));
    bool ok = false;
    const qlonglong pid = sin.mid(sin.lastIndexOf(QLatin1Char('.')) + 1).toLongLong(&ok);
    return ok && pid > 0 ? pid_t(pid) : 0;
}

bool ProcesoVivo(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// A record's file a run left before finishing it: its change was never
// stored (the save waits for the rename). One still locked is being
// written; one being written by a process that lives is its writer's (it
// may not hold its lock yet), unless it is far older than any write.
void LimpiaTemporales(const QDir &carpeta, const QStringList &archivos)
{
    for (const QString &nombre : archivos) {
        const bool viejo = nombre.endsWith(QLatin1String(kTemporal));
        const bool nuevo = nombre.endsWith(QLatin1String(kNuevo));
        if (!viejo && !nuevo)
            continue;
        const QString ruta = carpeta.filePath(nombre);
        if (nuevo) {
            // Its writer's while it lives: not even locked by a start, so
            // its own lock is never refused.
            struct stat st {};
            if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
                continue;
            const bool antiguo = QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) > kSegundosNuevo;
            if (!antiguo && ProcesoVivo(ProcesoDe(nombre)))
                continue;
        }
        const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && MismoArchivo(fd, ruta))
            QFile::remove(ruta);
        ::close(fd);
    }
}

} // namespace

std::vector<std::shared_ptr<CopiaPendiente>> CopiaPendiente::Abandonadas(QStringList *noTomados,
                                                                         QString *carpetaIlegible)
{
    std::vector<std::shared_ptr<CopiaPendiente>> lista;
    const QDir carpeta(Carpeta());
    auto noTomado = [&](const QString &nombre, const QString &motivo) {
        if (noTomados)
            *noTomados << nombre + QStringLiteral(": ") + motivo;
    };
    const Listado listado = ListaCarpeta(carpeta.path());
    if (!listado.leida) {
        // Nothing taken and nothing removed: what it holds stays owed.
        if (carpetaIlegible)
            *carpetaIlegible = listado.motivo;
        return lista;
    }
    LimpiaTemporales(carpeta, listado.archivos);
    for (const QString &nombre : listado.archivos) {
        if (!nombre.endsWith(QLatin1String(".txt")) || nombre.startsWith(QLatin1Char('.')))
            continue;
        std::shared_ptr<CopiaPendiente> c(new CopiaPendiente());
        c->ruta_ = carpeta.filePath(nombre);
        c->fd_ = ::open(QFile::encodeName(c->ruta_).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (c->fd_ < 0) {
            noTomado(nombre, MotivoApertura(errno));
            continue;
        }
        // Held: the program that registered it is still copying.
        if (::flock(c->fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                noTomado(nombre, QStringLiteral("no se pudo bloquear"));
            continue;
        }
        QFile f;
        if (!f.open(c->fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            noTomado(nombre, QStringLiteral("no se pudo leer"));
            continue;
        }
        const QByteArray todo = f.readAll();
        const bool leido = f.error() == QFileDevice::NoError;
        f.close();
        if (!leido) {
            noTomado(nombre, QStringLiteral("no se pudo leer"));
            continue;
        }
        QString servidor, base;
        bool registrada = false, operacion = false;
        c->valores_ = QStringList(6, QString());
        // A last line without its end was cut short: not taken.
        const QList<QByteArray> lineas = todo.left(todo.lastIndexOf('\n') + 1).split('\n');
        for (const QByteArray &l : lineas) {
            const qsizetype igual = l.indexOf('=');
            const QByteArray clave = igual < 0 ? l : l.left(igual);
            const QByteArray valor = igual < 0 ? QByteArray() : l.mid(igual + 1);
            if (l == kRegistrada)
                registrada = true;
            else if (clave == "servidor")
                servidor = Decodifica(valor);
            else if (clave == "base")
                base = Decodifica(valor);
            else if (clave == "tabla")
                c->tabla_ = Decodifica(valor);
            else if (clave == "operacion")
                c->operacion_ = valor.toLong(&operacion);
            else if (clave == "where")
                c->where_ = Decodifica(valor);
            else if (clave == "huella")
                c->huella_ = Decodifica(valor);
            else if (clave == "marca")
                c->marca_ = Decodifica(valor);
            else if (clave.startsWith("valor") && clave.size() == 6 && clave[5] >= '1' && clave[5] <= '6')
                c->valores_[clave[5] - '1'] = Decodifica(valor);
            else if (clave == "hecho")
                c->hechos_ << Decodifica(valor);
            else if (clave == kFinal)
                // The last walk's word counts; one this version does not
                // know reads as a run cut short.
                c->final_ = valor == kCancelada ? Final::Cancelada
                            : valor == kFallida ? Final::Fallida
                                                : Final::Cortada;
        }
        if (!registrada) {
            // Cut short before the change it names could be stored.
            c->Termina();
            continue;
        }
        if (!MismaBasePrincipal(servidor, base))
            continue; // another main database's, for its own start
        if (!operacion || !EsCopiaDeAlta(*c)) {
            noTomado(nombre, QStringLiteral("no es la copia de un artículo grabado por este programa"));
            continue;
        }
        lista.push_back(c);
    }
    return lista;
}

CopiaPendiente::~CopiaPendiente()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CopiaPendiente::Anota(const QString &destino)
{
    if (hechos_.contains(destino))
        return true;
    if (fd_ < 0 || !Escribe("hecho=" + Codifica(destino) + '\n'))
        return false;
    hechos_ << destino;
    return true;
}

bool CopiaPendiente::AnotaFinal(Final por)
{
    if (por == Final::Cortada)
        return true;
    if (fd_ < 0 || !Escribe(QByteArray(kFinal) + '=' + (por == Final::Cancelada ? kCancelada : kFallida) + '\n'))
        return false;
    final_ = por;
    return true;
}

void CopiaPendiente::Termina()
{
    // A save that reported it was not stored may have been (its COMMIT's
    // answer lost): the mark tells. Read as it is, with no reconnection and
    // no box; when it cannot be read the record stays for the next start,
    // which reads it again.
    if (marcaEscrita_ && !guardada_ && !ruta_.isEmpty() && !data::GrabacionUnica::Activa(&gConexion.get())) {
        bool quiza = true;
        vb::Tail::Skipping().step([&] {
            const ado::Recordset rs =
                gConexion->gCnn.Execute(QStringLiteral("SELECT id FROM TA_CONFIG_FORM WHERE ") + CondicionMarca(marca_));
            quiza = !rs.Eof();
        });
        if (quiza) {
            // Not copied, the run going on: no run that ended on the way.
            AnotaFinal(Final::Fallida);
            ruta_.clear();
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    // The mark goes before the file: a run that ends between the two leaves
    // a record without its mark, which the next start drops (nothing was
    // owed any more). A mark that could not be removed names no record.
    // Inside a save the mark of an earlier attempt went with its rollback.
    if (guardada_ && !marca_.isEmpty() && gConexion->gOpenFlag && !data::GrabacionUnica::Activa(&gConexion.get()))
        vb::Tail::Skipping().step([&] {
            gConexion->EjecutaConsultaSQL(QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE ") + CondicionMarca(marca_));
            gConexion->gCnn.Errors().Clear();
        });
    marca_.clear();
    if (!ruta_.isEmpty())
        QFile::remove(ruta_);
    ruta_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace replicacion
