#include "platform/util/UtilIni.h"

#include "platform/util/ArchivoAcotado.h"
#include "platform/util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace util {

namespace {

QString &DefaultFolder()
{
    static QString folder;
    return folder;
}

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// The suite writes Windows-1252; an editor may have saved the file as UTF-8
// with its mark, which would otherwise hide the first section. A file that
// is not read (too large, not a file) counts as missing to a read and is
// never replaced by a write.
QStringList ReadLines(const QString &path, bool *exists, bool *utf8 = nullptr)
{
    QByteArray bytes;
    *exists = LeeArchivoAcotado(path, UtilIni::kLargoMaximo, bytes) == Lectura::Leido;
    if (!*exists)
        return {};
    const bool marked = bytes.startsWith(kUtf8Mark);
    if (utf8)
        *utf8 = marked;
    const QString text = marked ? QString::fromUtf8(bytes.mid(kUtf8Mark.size())) : FromCp1252(bytes);
    // As the system's own profile reader takes them.
    return LineasDeTexto(text);
}

// The section name of a "[name]" line, or a null text.
QString SectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return QString();
    return t.mid(1, end - 1).trimmed();
}

bool IsComment(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// The key of a "key=value" line, or a null text.
QString KeyOf(const QString &line, QString *value = nullptr)
{
    if (IsComment(line))
        return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    const QString key = line.left(eq).trimmed();
    return key.isEmpty() ? QString() : key;
}

bool Same(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Index of the first line of the section's body, -1 when missing.
qsizetype FindSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = SectionOf(lines[i]);
        if (!s.isNull() && Same(s, section))
            return i + 1;
    }
    return -1;
}

qsizetype SectionEnd(const QStringList &lines, qsizetype body)
{
    qsizetype i = body;
    while (i < lines.size() && SectionOf(lines[i]).isNull())
        ++i;
    return i;
}

bool BreaksLines(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

void UtilIni::SetDefaultFolder(const QString &folder)
{
    DefaultFolder() = folder;
}

QString UtilIni::ResolvePath(const QString &archivo)
{
    QString path = archivo.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return path;
    if (!path.contains(QLatin1Char('/'))) {
        const QString folder = DefaultFolder().isEmpty() ? QDir::currentPath() : DefaultFolder();
        path = QDir(folder).filePath(path);
    }
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    const QDir dir = fi.dir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return path;
}

QString UtilIni::Problema(const QString &archivo)
{
    const QString path = ResolvePath(archivo);
    QByteArray bytes;
    const QString motivo = MotivoLectura(LeeArchivoAcotado(path, kLargoMaximo, bytes), kLargoMaximo);
    if (motivo.isEmpty())
        return QString();
    return QStringLiteral("El archivo de configuracion ") + QDir::toNativeSeparators(path) + QLatin1Char(' ') + motivo +
           QStringLiteral(": no se lee ni se modifica, y se usan los valores por defecto");
}

QString UtilIni::LeerIni(const QString &archivo, const QString &seccion, const QString &clave,
                         const QString &porDefecto)
{
    const QString fallback = porDefecto.isNull() ? QStringLiteral("") : porDefecto;
    bool exists = false;
    const QStringList lines = ReadLines(ResolvePath(archivo), &exists);
    const qsizetype body = FindSection(lines, seccion);
    if (body < 0)
        return fallback;
    const qsizetype end = SectionEnd(lines, body);
    for (qsizetype i = body; i < end; ++i) {
        QString value;
        const QString key = KeyOf(lines[i], &value);
        if (key.isNull() || !Same(key, clave))
            continue;
        if (value.size() >= 2) {
            const QChar q = value.front();
            if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
                value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return fallback;
}

bool UtilIni::GrabarIni(const QString &archivo, const QString &seccion, const QString &clave,
                        const QString &valor)
{
    const QString section = seccion.trimmed();
    const QString key = clave.trimmed();
    if (section.isEmpty() || key.isEmpty() || BreaksLines(section) || BreaksLines(key) ||
        BreaksLines(valor) || section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')) ||
        key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')))
        return false;
    const QString path = ResolvePath(archivo);
    if (path.isEmpty())
        return false;
    bool exists = false;
    bool utf8 = false;
    QStringList lines = ReadLines(path, &exists, &utf8);
    if (!exists && QFileInfo::exists(path))
        return false; // there but unreadable: do not overwrite it

    const qsizetype body = FindSection(lines, section);
    if (body < 0) {
        lines << QStringLiteral("[%1]").arg(section) << key + QLatin1Char('=') + valor;
    } else {
        const qsizetype end = SectionEnd(lines, body);
        qsizetype found = -1;
        for (qsizetype i = body; i < end && found < 0; ++i) {
            const QString k = KeyOf(lines[i]);
            if (!k.isNull() && Same(k, key))
                found = i;
        }
        if (found >= 0) {
            lines[found] = KeyOf(lines[found]) + QLatin1Char('=') + valor;
        } else {
            // After the section's last line that is not blank.
            qsizetype at = end;
            while (at > body && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, key + QLatin1Char('=') + valor);
        }
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = utf8 ? kUtf8Mark : QByteArray();
    for (const QString &l : lines) {
        data += utf8 ? l.toUtf8() : ToCp1252(l);
        data += "\r\n";
    }
    if (out.write(data) != data.size())
        return false;
    return out.commit();
}

} // namespace util
