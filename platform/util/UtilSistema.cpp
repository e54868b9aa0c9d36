#include "platform/util/UtilSistema.h"

#include "platform/ui/Interaction.h"

#include <QDir>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace util {

namespace {

QString &TempFolder()
{
    static QString folder;
    return folder;
}

QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool IsAddress(const QString &s)
{
    return s.contains(QStringLiteral("://")) || s.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

QString Unquoted(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

constexpr qint64 kShellOk = 33;
constexpr qint64 kShellNoAssociation = 31;

} // namespace

QString UtilSistema::NombreEquipo()
{
    return QSysInfo::machineHostName();
}

QString UtilSistema::UsuarioWindows()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char *var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

QString UtilSistema::CarpetaTemporal()
{
    const QString f = TempFolder().isEmpty() ? QDir::tempPath() : TempFolder();
    return WithSeparator(QDir::cleanPath(f));
}

void UtilSistema::SetTempFolder(const QString &folder)
{
    TempFolder() = folder;
}

qint64 UtilSistema::EjecutarShell(qintptr, const QString &verbo, const QString &direccion,
                                  const QString &parametros, const QString &carpeta, int)
{
    const QString verb = verbo.trimmed();
    if (!verb.isEmpty() && verb.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0)
        return kShellNoAssociation;
    QString target = Unquoted(direccion);
    if (target.isEmpty())
        return kShellNoAssociation;
    if (!IsAddress(target)) {
        target = RutaLocal(target);
        if (!carpeta.trimmed().isEmpty() && QDir::isRelativePath(target))
            target = QDir(RutaLocal(Unquoted(carpeta))).filePath(target);
    }
    if (!parametros.trimmed().isEmpty() && !IsAddress(target)) {
        const QString quoted = target.contains(QLatin1Char(' ')) ? QLatin1Char('"') + target + QLatin1Char('"')
                                                                 : target;
        return ui::StartProgram(quoted + QLatin1Char(' ') + parametros.trimmed()) ? kShellOk
                                                                                   : kShellNoAssociation;
    }
    return ui::OpenDocument(target) ? kShellOk : kShellNoAssociation;
}

PartesDeRuta UtilSistema::PartesRuta(const QString &ruta)
{
    PartesDeRuta p;
    const QString path = ruta.trimmed();
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    p.Carpeta = path.left(sep + 1);
    const QString file = path.mid(sep + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot > 0) {
        p.Nombre = file.left(dot);
        p.Extension = file.mid(dot + 1);
    } else {
        p.Nombre = file;
    }
    return p;
}

QString UtilSistema::RutaLocal(const QString &ruta)
{
    QString r = ruta;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

} // namespace util
