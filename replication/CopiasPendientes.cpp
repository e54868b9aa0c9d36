#include "replication/CopiasPendientes.h"

#include "data/DB_Dll.h"
#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace replicacion {

namespace {

// The last header line: a record without it was cut short while being
// written, before the change it names could be stored.
constexpr char kRegistrada[] = "registrada";

QByteArray Codifica(const QString &v) { return QUrl::toPercentEncoding(v); }
QString Decodifica(const QByteArray &v) { return QUrl::fromPercentEncoding(v); }

bool MismaBasePrincipal(const QString &servidor, const QString &base)
{
    return servidor.trimmed().compare(gConexion->gServidor.trimmed(), Qt::CaseInsensitive) == 0 &&
           base.trimmed().compare(gConexion->gDBName.trimmed(), Qt::CaseInsensitive) == 0;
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

std::shared_ptr<CopiaPendiente> CopiaPendiente::Registra(const QString &tabla, long operacion, const QStringList &valores,
                                                         const QString &where, QString *error)
{
    const QString carpeta = Carpeta();
    auto falla = [&](const QString &por) {
        if (error)
            *error = por;
        return std::shared_ptr<CopiaPendiente>();
    };
    if (!QDir().mkpath(carpeta))
        return falla(QStringLiteral("no se pudo crear la carpeta ") + carpeta);
    std::shared_ptr<CopiaPendiente> c(new CopiaPendiente());
    c->ruta_ = QDir(carpeta).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt"));
    c->fd_ = ::open(QFile::encodeName(c->ruta_).constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (c->fd_ < 0)
        return falla(QStringLiteral("no se pudo crear el archivo ") + c->ruta_);
    ::flock(c->fd_, LOCK_EX | LOCK_NB);
    c->tabla_ = tabla;
    c->operacion_ = operacion;
    c->where_ = where;
    c->valores_ = valores;
    while (c->valores_.size() < 6)
        c->valores_ << QString();
    QByteArray t = "servidor=" + Codifica(gConexion->gServidor) + "\nbase=" + Codifica(gConexion->gDBName) +
                   "\ntabla=" + Codifica(tabla) + "\noperacion=" + QByteArray::number(qlonglong(operacion)) + '\n';
    for (int i = 0; i < 6; ++i)
        t += "valor" + QByteArray::number(i + 1) + '=' + Codifica(c->valores_[i]) + '\n';
    t += "where=" + Codifica(where) + '\n' + kRegistrada + '\n';
    if (!c->Escribe(t)) {
        c->Termina();
        return falla(QStringLiteral("no se pudo escribir el archivo ") + c->ruta_);
    }
    SincronizaCarpeta(carpeta);
    return c;
}

std::vector<std::shared_ptr<CopiaPendiente>> CopiaPendiente::Abandonadas()
{
    std::vector<std::shared_ptr<CopiaPendiente>> lista;
    const QDir carpeta(Carpeta());
    const QStringList nombres = carpeta.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &nombre : nombres) {
        std::shared_ptr<CopiaPendiente> c(new CopiaPendiente());
        c->ruta_ = carpeta.filePath(nombre);
        c->fd_ = ::open(QFile::encodeName(c->ruta_).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (c->fd_ < 0)
            continue;
        // Held: the program that registered it is still copying.
        if (::flock(c->fd_, LOCK_EX | LOCK_NB) != 0)
            continue;
        QFile f;
        if (!f.open(c->fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            continue;
        const QByteArray todo = f.readAll();
        f.close();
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
            else if (clave.startsWith("valor") && clave.size() == 6 && clave[5] >= '1' && clave[5] <= '6')
                c->valores_[clave[5] - '1'] = Decodifica(valor);
            else if (clave == "hecho")
                c->hechos_ << Decodifica(valor);
        }
        if (!registrada || !operacion || c->tabla_.isEmpty()) {
            // Cut short before the change it names could be stored.
            c->Termina();
            continue;
        }
        if (!MismaBasePrincipal(servidor, base))
            continue; // another main database's, for its own start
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

void CopiaPendiente::Termina()
{
    if (!ruta_.isEmpty())
        QFile::remove(ruta_);
    ruta_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace replicacion
