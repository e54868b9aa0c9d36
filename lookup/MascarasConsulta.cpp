/*
 * Reads and writes two small configuration files: fixed-width records that define lookups, and
 * quoted lines that hold column widths. Record reading goes through RecorreMascaras, which settles
 * the record length, decodes each record and hands it to a visitor that may stop the scan; the
 * list and search functions differ only in their visitor. AgregaMascaras extends the record file
 * in place, whereas GrabaAnchos rebuilds the width file in memory and swaps it in whole. Text is
 * converted to and from Windows-1252 at the file boundary, so widths and offsets count bytes.
 */
#include "lookup/MascarasConsulta.h"

#include "platform/util/Cp1252.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorVB.h"
#include "startup/InstallationSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using util::UtilTexto;

namespace consultas {

namespace {

// Cutting happens after the conversion because the width is in bytes; longer text loses its end
// without an error.
QByteArray Campo(const QString &texto, int ancho)
{
    QByteArray b = util::ToCp1252(texto).left(ancho);
    if (b.size() < ancho)
        b.append(QByteArray(ancho - b.size(), ' '));
    return b;
}

QString Texto(const QByteArray &bytes, int desde, int ancho)
{
    // Past the end of the data mid() gives fewer bytes or none, and the padding turns those into
    // blanks.
    QByteArray b = bytes.mid(desde, ancho);
    if (b.size() < ancho)
        b.append(QByteArray(ancho - b.size(), ' '));
    return util::FromCp1252(b);
}

bool MismaTabla(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The length of the open file's records: 1202, or 1201 when its records end
// in LF alone (a copy in text mode from Windows takes the CR away).
qint64 LargoDeRegistros(QFile &f)
{
    const qint64 campos = kLargoRegistro - 2;
    char c = 0;
    // The four fields take 1200 bytes, so the byte at offset 1200 is CR in a 1202-byte record and
    // LF in a 1201-byte one. The first record decides for the whole file; an empty file counts as
    // 1202.
    const bool soloLf = f.size() >= campos + 1 && f.seek(campos) && f.getChar(&c) && c == '\n';
    // The test moved the read position, and RecorreMascaras reads on from wherever this leaves it.
    f.seek(0);
    return soloLf ? kLargoRegistro - 1 : kLargoRegistro;
}

// Reads records from the first until visit returns true.
template <class F>
void RecorreMascaras(const QString &ruta, F &&visit)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const qint64 largo = LargoDeRegistros(f);
    while (true) {
        const QByteArray b = f.read(largo);
        // A short read means the end of the file or a partial last record, which is not passed to
        // visit.
        if (b.size() < largo)
            return;
        if (visit(BytesARegistro(b)))
            return;
    }
}

// One "field","field" line of the width file.
bool PartirLinea(const QString &linea, QString &tabla, QString &anchos)
{
    // Neither field holds a double quotation mark, so the quotes split it.
    const QStringList partes = linea.split(QLatin1Char('"'));
    // A line "T","100|" splits into an empty part, T, a comma, 100| and an empty part, so the
    // values sit at 1 and 3.
    if (partes.size() < 4)
        return false;
    tabla = partes[1];
    anchos = partes[3];
    return true;
}

QByteArray LineaAnchos(const QString &tabla, const QString &anchos)
{
    return util::ToCp1252(QLatin1Char('"') + tabla + QStringLiteral("\",\"") + anchos + QLatin1Char('"')) +
           QByteArray("\r\n");
}

// The file's lines without their ends: CR LF, LF alone (a copy made in
// text mode) or CR alone end a line, as the suite's readers take them.
QList<QByteArray> LineasDeBytes(const QByteArray &todo)
{
    QList<QByteArray> out;
    qsizetype desde = 0;
    // The loop runs one step past the last byte so that a final line without an end is still
    // taken. Empty lines are dropped, and that also absorbs the LF of a CR LF pair.
    for (qsizetype i = 0; i <= todo.size(); ++i) {
        if (i < todo.size() && todo[i] != '\r' && todo[i] != '\n')
            continue;
        if (i > desde)
            out << todo.mid(desde, i - desde);
        desde = i + 1;
    }
    return out;
}

// A width file holds a short line per table: one past this size is
// damaged, and reading it whole would take gigabytes.
constexpr qint64 kLargoMaximoAnchos = 16 << 20;

bool ArchivoAnchosLegible(const QString &ruta)
{
    const QFileInfo info(ruta);
    // A folder or a missing file fails here too. The limit is inclusive and equals the most the
    // callers read, so an accepted file is read whole.
    return info.isFile() && info.size() <= kLargoMaximoAnchos;
}

QStringList LineasDe(const QString &ruta)
{
    QFile f(ruta);
    if (!ArchivoAnchosLegible(ruta) || !f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &l : LineasDeBytes(f.read(kLargoMaximoAnchos)))
        out << util::FromCp1252(l);
    return out;
}

} // namespace

// The order and widths written here must match the offsets 0, 100, 200 and 700 in BytesARegistro;
// changing one side alone makes existing files unreadable.
QByteArray RegistroABytes(const MascaraConsulta &m)
{
    QByteArray b;
    b.reserve(kLargoRegistro);
    b += Campo(m.TituloConsulta, kLargoTitulo);
    b += Campo(m.TablaConsulta, kLargoTabla);
    b += Campo(m.ColumnasConsulta, kLargoColumnas);
    b += Campo(m.FiltroConsulta, kLargoFiltro);
    b += "\r\n";
    return b;
}

MascaraConsulta BytesARegistro(const QByteArray &bytes)
{
    MascaraConsulta m;
    m.TituloConsulta = Texto(bytes, 0, kLargoTitulo);
    m.TablaConsulta = Texto(bytes, 100, kLargoTabla);
    m.ColumnasConsulta = Texto(bytes, 200, kLargoColumnas);
    m.FiltroConsulta = Texto(bytes, 700, kLargoFiltro);
    return m;
}

// BytesARegistro keeps the blank padding, so a field needs this before it is compared with a table
// name.
QString LimpiaCampo(const QString &campo)
{
    return UtilTexto::ParteTexto(campo, QString(QChar(0)), QString(QChar(255))).trimmed();
}

std::vector<MascaraConsulta> LeeMascaras(const QString &ruta)
{
    std::vector<MascaraConsulta> out;
    RecorreMascaras(ruta, [&](const MascaraConsulta &m) {
        out.push_back(m);
        // Returning false keeps the scan going to the last record.
        return false;
    });
    return out;
}

std::optional<MascaraConsulta> PrimeraMascara(const QString &ruta,
                                              const std::function<bool(const MascaraConsulta &)> &elige)
{
    std::optional<MascaraConsulta> hallada;
    RecorreMascaras(ruta, [&](const MascaraConsulta &m) {
        if (!elige(m))
            return false;
        // The record exists only during the visit, so it is copied out.
        hallada = m;
        return true;
    });
    return hallada;
}

std::optional<MascaraConsulta> BuscaMascara(const QString &ruta, const QString &tabla)
{
    return PrimeraMascara(ruta, [&](const MascaraConsulta &m) { return MismaTabla(LimpiaCampo(m.TablaConsulta), tabla); });
}

void AgregaMascaras(const QString &ruta, const std::vector<MascaraConsulta> &registros)
{
    // ReadWrite creates a missing file and keeps the content of an existing one. Tables already
    // present are not checked for: a second record for a table is added, but BuscaMascara still
    // finds the earlier one.
    QFile f(ruta);
    if (!f.open(QIODevice::ReadWrite))
        throw vb::ErrorVB(75, QStringLiteral("Error de acceso a ruta o archivo: ") + ruta, QStringLiteral("ModGlobal"));
    // New records follow the file's own layout, so that all of it reads alike.
    const qint64 largo = LargoDeRegistros(f);
    // Rounds down to whole records: 2500 bytes of 1202-byte records give 2404, and the 96 bytes
    // after that are overwritten.
    const qint64 desde = (f.size() / largo) * largo;
    QByteArray todo;
    for (const MascaraConsulta &m : registros) {
        QByteArray r = RegistroABytes(m);
        if (largo < kLargoRegistro)
            r.remove(kLargoRegistro - 2, 1); // the CR
        todo += r;
    }
    // A partial tail shorter than a record is overwritten and cut off.
    if (!f.seek(desde) || f.write(todo) != todo.size() || !f.resize(desde + todo.size()) || !f.flush())
        throw vb::ErrorVB(75, QStringLiteral("Error de acceso a ruta o archivo: ") + ruta, QStringLiteral("ModGlobal"));
}

const std::vector<MascaraConsulta> &MascarasDefault()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<MascaraConsulta> registros = {
        {QStringLiteral("ARTICULOS"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|DESCRIPCION|IDARTICULO|"), {}},
        {QStringLiteral("CLIENTES"), QStringLiteral("VT_CLIENTES"), QStringLiteral("|RAZON_SOCIAL|CODIGO|CONTACTO|"), {}},
        {QStringLiteral("PROVEEDORES"), QStringLiteral("VT_PROVEEDORES"), QStringLiteral("|RAZON_SOCIAL|CODIGO|"), {}},
        {QStringLiteral("CONTACTOS"), QStringLiteral("MA_CONTACTOS"),
         QStringLiteral("|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"), {}},
        {QStringLiteral("VENDEDORES"), QStringLiteral("V_TA_VENDEDORES"), QStringLiteral("|NOMBRE|IDVENDEDOR|"), {}},
        {QStringLiteral("TECNICOS"), QStringLiteral("V_TA_TECNICOS"), QStringLiteral("|NOMBRE|IDTECNICO|"), {}},
        {QStringLiteral("MANTENIMIENTOS"), QStringLiteral("V_MA_MANTENIMIENTOS"), QStringLiteral("|DESCRIPCION|CODIGO|"), {}},
        {QStringLiteral("CUENTAS"), QStringLiteral("MA_CUENTAS"), QStringLiteral("|DESCRIPCION|CODIGO|"), {}},
        {QStringLiteral("TAREAS"), QStringLiteral("V_TA_Tareas"), QStringLiteral("|Descripcion|IdTarea| "), {}},
        {QStringLiteral("UnidadNegocio"), QStringLiteral("V_TA_UnidadNegocio"), QStringLiteral("|Descripcion|Codigo|"), {}},
        {QStringLiteral("DEPOSITO"), QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("|Descripcion|IdDeposito|"), {}},
    };
    return registros;
}

QString RutaMascarasDefault()
{
    return UtilTexto::BarraFinal(InstallationSettings::Current().dataFolder()) + QStringLiteral("consultas.tvl");
}

QString RutaAnchos()
{
    return UtilTexto::BarraFinal(InstallationSettings::Current().dataFolder()) + QStringLiteral("CONSULTASLEN.TVL");
}

std::optional<QString> LeeAnchos(const QString &tabla, const QString &ruta)
{
    // An empty optional means no line for the table, which differs from a line whose widths are
    // blank. Names are compared without trimming.
    std::optional<QString> anchos;
    for (const QString &linea : LineasDe(ruta)) {
        QString t, a;
        if (PartirLinea(linea, t, a) && t.compare(tabla, Qt::CaseInsensitive) == 0)
            anchos = a; // the last matching line wins
    }
    return anchos;
}

bool GrabaAnchos(const QString &tabla, const QString &anchos, const QString &ruta)
{
    QByteArray nuevo;
    {
        // A damaged file too large to read, or one this user cannot read,
        // is left as it is, never replaced by this one line.
        QFile viejo(ruta);
        const bool existe = QFileInfo::exists(ruta);
        if (existe && (!ArchivoAnchosLegible(ruta) || !viejo.open(QIODevice::ReadOnly)))
            return false;
        if (existe) {
            for (const QByteArray &l : LineasDeBytes(viejo.read(kLargoMaximoAnchos))) {
                QString t, a;
                // Drops all earlier lines of this table, duplicates included. Lines that do not
                // parse are kept, and kept lines are copied as raw bytes, though each now ends in
                // CR LF.
                if (PartirLinea(util::FromCp1252(l), t, a) && t.compare(tabla, Qt::CaseInsensitive) == 0)
                    continue;
                nuevo += l + QByteArray("\r\n");
            }
        }
    }
    nuevo += LineaAnchos(tabla, anchos);
    // QSaveFile writes to a temporary file and puts it in place on commit, so returning before
    // that leaves the old file untouched.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(nuevo) != nuevo.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace consultas

void GrabaAnchosConsulta(const QString &Tabla, const QString &Anchos)
{
    // Uses the installation's width file by default and drops the result, so callers do not learn
    // of a failure.
    consultas::GrabaAnchos(Tabla, Anchos);
}
