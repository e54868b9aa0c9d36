/*
 * Answers for the machine and its user, and turns the suite's Windows-style paths and shell calls
 * into this system's terms. The temporary folder is the one set through SetTempFolder or, while
 * that is empty, an owner-only folder that is checked again at each request. Documents and
 * programs are started through the interaction service, whose yes or no comes back as a
 * shell-style number. The set folder and the reserve folder live in function statics, shared by
 * the whole process.
 */
#include "platform/util/UtilSistema.h"

#include "platform/ui/Interaction.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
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
    // A lone quote both starts and ends the text, so the size test leaves it as it is.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// EjecutarShell answers with just these two: callers take a value above 32 as success, so one lies
// on each side.
constexpr qint64 kShellOk = 33;
constexpr qint64 kShellNoAssociation = 31;

} // namespace

QString UtilSistema::NombreEquipo()
{
    return QSysInfo::machineHostName();
}

QString UtilSistema::UsuarioWindows()
{
    // The account entry of the effective user id comes first; the environment variables count only
    // when it gives no name, and the first non-empty one wins.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char *var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

namespace {

// A folder only this user can write into: a real directory (not a link),
// ours, closed to the group and others. A wider one of ours is closed.
bool EsPropia(const QByteArray &ruta)
{
    // lstat looks at the link itself, so a link to a directory fails S_ISDIR, where stat would
    // follow it.
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The mask picks the group and other bits: 0755 leaves 055, so the folder is narrowed to 0700
    // and refused if that fails.
    if ((st.st_mode & 077) != 0 && ::chmod(ruta.constData(), 0700) != 0)
        return false;
    return true;
}

// Keeps the name a single path component: "DOM\ana b" becomes "DOM_ana_b".
QString NombreSeguro(const QString &nombre)
{
    QString s;
    for (QChar c : nombre)
        s += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
                 ? c
                 : QLatin1Char('_');
    return s;
}

} // namespace

QString UtilSistema::CarpetaTemporalPropia(const QString &base)
{
    const QString raiz = QDir::cleanPath(base.isEmpty() ? QDir::tempPath() : base);
    QString usuario = NombreSeguro(UsuarioWindows());
    if (usuario.isEmpty() || usuario.startsWith(QLatin1Char('.')))
        usuario = QString::number(::geteuid());
    const QString ruta = raiz + QStringLiteral("/maestro-articulos-") + usuario;
    const QByteArray nativa = QFile::encodeName(ruta);
    // Creating first and asking afterwards leaves no gap between a check and the creation; with
    // EEXIST, EsPropia decides whether what is there can be used.
    if (::mkdir(nativa.constData(), 0700) == 0 || errno == EEXIST) {
        if (EsPropia(nativa))
            return ruta;
    }
    // Taken (or not makeable): a folder of a name no one can foresee, made
    // once per program run and per base.
    static QString reserva, reservaDe;
    // The reserve is tested again because it may have been removed or changed since; a different
    // base gets a new one, which replaces it here.
    if (!reserva.isEmpty() && reservaDe == raiz && EsPropia(QFile::encodeName(reserva)))
        return reserva;
    // mkdtemp writes the final name over the X characters, so the buffer must be writable and is
    // read back afterwards.
    QByteArray plantilla = nativa + "-XXXXXX";
    if (::mkdtemp(plantilla.data())) {
        reserva = QFile::decodeName(plantilla);
        reservaDe = raiz;
        return reserva;
    }
    return ruta; // nothing makeable here: the writes fail and say so
}

QString UtilSistema::CarpetaTemporal()
{
    const QString f = TempFolder().isEmpty() ? CarpetaTemporalPropia() : TempFolder();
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
    // Parameters given with an address are ignored. A program path with a space is quoted to stay
    // one word of the command line.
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
    // Without a separator both searches give -1, so the folder is empty and the file is the whole
    // text. "C:\a/b.tar.gz" gives "C:\a/", "b.tar" and "gz".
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
