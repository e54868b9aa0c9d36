#include "replication/ScriptsPrograma.h"

#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace ScriptsPrograma {

QString Ruta(const QString &nombre)
{
    return QDir(InstallationSettings::Current().programFolder()).filePath(nombre);
}

QByteArray Incorporado(const QString &nombre)
{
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
