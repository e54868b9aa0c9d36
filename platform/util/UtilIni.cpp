#include "platform/util/UtilIni.h"

#include "platform/util/ArchivoAcotado.h"
#include "platform/util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringList>

#include <utility>

namespace util {

namespace {

QString &DefaultFolder()
{
    static QString folder;
    return folder;
}

// How the file is written: the suite writes Windows-1252; the system's
// profile functions also read and write UTF-16 with its mark, and an editor
// may have saved it as UTF-8 with its mark. Each is read by its mark.
enum class Forma { Ansi, Utf8, Utf16Le, Utf16Be };

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LeMark("\xFF\xFE");
const QByteArray kUtf16BeMark("\xFE\xFF");

// The file as lines. Each line keeps its bytes as read (its end included),
// so that a write gives back every line it does not change as it was; a
// null raw is a line to encode anew.
struct Archivo {
    Forma forma = Forma::Ansi;
    QByteArray marca;
    QStringList lines;
    QList<QByteArray> raws;
};

int UnitSize(Forma f)
{
    return f == Forma::Utf16Le || f == Forma::Utf16Be ? 2 : 1;
}

char16_t UnitAt(const QByteArray &b, qsizetype i, Forma f)
{
    const auto lo = static_cast<unsigned char>(b.at(i));
    if (UnitSize(f) == 1)
        return lo;
    const auto hi = static_cast<unsigned char>(b.at(i + 1));
    return f == Forma::Utf16Le ? char16_t(lo | hi << 8) : char16_t(lo << 8 | hi);
}

QString Decode(const QByteArray &bytes, Forma f)
{
    switch (f) {
    case Forma::Ansi:
        return FromCp1252(bytes);
    case Forma::Utf8:
        return QString::fromUtf8(bytes);
    default: {
        QString out(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(UnitAt(bytes, 2 * i, f));
        return out;
    }
    }
}

QByteArray Encode(const QString &text, Forma f)
{
    switch (f) {
    case Forma::Ansi:
        return ToCp1252(text);
    case Forma::Utf8:
        return text.toUtf8();
    default: {
        QByteArray out;
        out.reserve(text.size() * 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out.append(f == Forma::Utf16Le ? lo : hi).append(f == Forma::Utf16Le ? hi : lo);
        }
        return out;
    }
    }
}

// A file that is not read (too large, not a file) counts as missing to a
// read and is never replaced by a write.
bool ReadFile(const QString &path, Archivo &file)
{
    QByteArray bytes;
    if (LeeArchivoAcotado(path, UtilIni::kLargoMaximo, bytes) != Lectura::Leido)
        return false;
    for (const auto &[mark, forma] : {std::pair{kUtf16LeMark, Forma::Utf16Le}, std::pair{kUtf16BeMark, Forma::Utf16Be},
                                      std::pair{kUtf8Mark, Forma::Utf8}})
        if (bytes.startsWith(mark)) {
            file.forma = forma;
            file.marca = mark;
            break;
        }
    const int unit = UnitSize(file.forma);
    // A stray last byte of a UTF-16 file is no character: dropped.
    const qsizetype size = bytes.size() - (bytes.size() - file.marca.size()) % unit;
    // CR LF, LF alone or CR alone end a line, as the system's own profile
    // reader takes them; an end at the very end adds no empty line.
    qsizetype start = file.marca.size();
    for (qsizetype i = start; i < size; i += unit) {
        const char16_t c = UnitAt(bytes, i, file.forma);
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype content = i;
        if (c == u'\r' && i + unit < size && UnitAt(bytes, i + unit, file.forma) == u'\n')
            i += unit;
        file.lines << Decode(bytes.mid(start, content - start), file.forma);
        file.raws << bytes.mid(start, i + unit - start);
        start = i + unit;
    }
    if (start < size) {
        file.lines << Decode(bytes.mid(start, size - start), file.forma);
        file.raws << bytes.mid(start, size - start);
    }
    return true;
}

QByteArray Serialize(const Archivo &file)
{
    const QByteArray fin = Encode(QStringLiteral("\r\n"), file.forma);
    const QByteArray cr = Encode(QStringLiteral("\r"), file.forma);
    const QByteArray lf = Encode(QStringLiteral("\n"), file.forma);
    QByteArray data = file.marca;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        if (file.raws[i].isNull()) {
            data += Encode(file.lines[i], file.forma) + fin;
            continue;
        }
        data += file.raws[i];
        // The file's last line may lack its end; a line now follows it.
        if (i + 1 < file.lines.size() && !file.raws[i].endsWith(lf) && !file.raws[i].endsWith(cr))
            data += fin;
    }
    return data;
}

// The line's end as it was, for a line whose text changes.
QByteArray EndOf(const Archivo &file, qsizetype i)
{
    const QByteArray crlf = Encode(QStringLiteral("\r\n"), file.forma);
    for (const QByteArray &e : {crlf, Encode(QStringLiteral("\n"), file.forma), Encode(QStringLiteral("\r"), file.forma)})
        if (file.raws[i].endsWith(e))
            return e;
    return crlf;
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
    return QStringLiteral("El archivo de configuración ") + QDir::toNativeSeparators(path) + QLatin1Char(' ') + motivo +
           QStringLiteral(": no se lee ni se modifica, y se usan los valores por defecto");
}

QString UtilIni::LeerIni(const QString &archivo, const QString &seccion, const QString &clave,
                         const QString &porDefecto)
{
    const QString fallback = porDefecto.isNull() ? QStringLiteral("") : porDefecto;
    Archivo file;
    ReadFile(ResolvePath(archivo), file);
    const QStringList &lines = file.lines;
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
    Archivo file;
    if (!ReadFile(path, file) && QFileInfo::exists(path))
        return false; // there but unreadable: do not overwrite it
    QStringList &lines = file.lines;

    const qsizetype body = FindSection(lines, section);
    if (body < 0) {
        lines << QStringLiteral("[%1]").arg(section) << key + QLatin1Char('=') + valor;
        file.raws << QByteArray() << QByteArray();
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
            file.raws[found] = Encode(lines[found], file.forma) + EndOf(file, found);
        } else {
            // After the section's last line that is not blank.
            qsizetype at = end;
            while (at > body && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, key + QLatin1Char('=') + valor);
            file.raws.insert(at, QByteArray());
        }
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = Serialize(file);
    if (out.write(data) != data.size())
        return false;
    return out.commit();
}

} // namespace util
