#include "replication/ScriptsPrograma.h"

#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <mutex>

#ifdef QV_SCRIPTS_INCORPORADOS
// Outside any namespace, as Q_INIT_RESOURCE requires.
static void RegistraScripts()
{
    Q_INIT_RESOURCE(scripts);
}
#else
static void RegistraScripts() {}
#endif

namespace ScriptsPrograma {

QString Ruta(const QString &nombre)
{
    return QDir(InstallationSettings::Current().programFolder()).filePath(nombre);
}

QByteArray Incorporado(const QString &nombre)
{
    static std::once_flag una;
    std::call_once(una, [] { RegistraScripts(); });
    QFile f(QStringLiteral(":/scripts/") + nombre);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Asegura(const QString &nombre)
{
    const QString ruta = Ruta(nombre);
    if (QFile::exists(ruta))
        return true;
    const QByteArray texto = Incorporado(nombre);
    if (texto.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    // Written whole or not at all: a half-written script would create
    // half of the views.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(texto);
    return f.commit();
}

} // namespace ScriptsPrograma
