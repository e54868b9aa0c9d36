/*
 * Reads, tests and appends registered database connections. Reading goes from a size-limited block
 * of bytes to text, then to one flat list of fields, then to records of five. Writing goes the
 * other way: GrabaDatosBase composes the server and enciphers the password, LineaRegistro joins
 * the fields, and the line is added at the end of the file. Both directions rely on the same field
 * order, as the records carry no field names. PruebaConexion does not touch the file.
 */
#include "startup/BasesTxt.h"

#include "data/DialectoSql.h"
#include "startup/InstallationSettings.h"
#include "platform/ado/Connection.h"
#include "platform/util/ArchivoAcotado.h"
#include "platform/util/Cp1252.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace startup {

QString RutaBasesTxt()
{
    return util::UtilTexto::BarraFinal(InstallationSettings::Current().programFolder()) + QStringLiteral("BASES.TXT");
}

std::vector<RegistroBase> LeeRegistrosBases(const QByteArray &contenido)
{
    const QString texto = util::FromCp1252(contenido);
    // Line ends are not kept in this list, so records are formed by counting alone: a line
    // "A,B,C,D" followed by a line "E" makes one record of five.
    QStringList campos;
    int i = 0;
    const int n = int(texto.size());
    // Tests the bound first, so it may be asked about a position at or past the end of the text.
    auto finLinea = [&](int k) { return k < n && (texto[k] == QLatin1Char('\r') || texto[k] == QLatin1Char('\n')); };
    // Each pass takes one field and the comma after it, if there is one. A line end is left in
    // place for the blank skipping of the next pass.
    while (i < n) {
        // Blanks (and blank lines) before a field.
        while (i < n && (texto[i] == QLatin1Char(' ') || texto[i] == QLatin1Char('\t') || finLinea(i)))
            ++i;
        if (i >= n)
            break;
        QString campo;
        if (texto[i] == QLatin1Char('"')) {
            const int cierre = texto.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed takes the rest of the text as its field. With a closing
            // one, "X,Y" keeps its comma as part of the value.
            const int fin = cierre < 0 ? n : cierre;
            campo = texto.mid(i + 1, fin - i - 1);
            i = cierre < 0 ? n : cierre + 1;
            // Anything up to the separator after the closing quote is dropped.
            while (i < n && texto[i] != QLatin1Char(',') && !finLinea(i))
                ++i;
        } else {
            // Standing on a comma, the loop takes nothing and the field is empty, so "A,,B" gives
            // three fields and the ones after the gap keep their places.
            const int inicio = i;
            while (i < n && texto[i] != QLatin1Char(',') && !finLinea(i))
                ++i;
            campo = texto.mid(inicio, i - inicio);
            // Only unquoted fields lose the blanks at their end; a quoted field keeps its blanks
            // on both sides.
            while (campo.endsWith(QLatin1Char(' ')) || campo.endsWith(QLatin1Char('\t')))
                campo.chop(1);
        }
        campos << campo;
        if (i < n && texto[i] == QLatin1Char(',')) {
            ++i;
            // A comma right before the line end leaves an empty last field.
            int k = i;
            // Looks ahead without moving i. In "A,B,C,D," before a line end, the next pass would
            // skip that line end as blank and take the first field of the following line as the
            // server; the empty field added here prevents that.
            while (k < n && (texto[k] == QLatin1Char(' ') || texto[k] == QLatin1Char('\t')))
                ++k;
            if (k >= n || finLinea(k)) {
                campos << QString();
                i = k;
            }
        }
    }
    std::vector<RegistroBase> registros;
    // With 12 fields this loop makes records from positions 0 and 5 and stops at 10, where 14 is
    // past the end; the two left over are handled below.
    for (int k = 0; k + 4 < campos.size(); k += 5)
        registros.push_back({campos[k], campos[k + 1], campos[k + 2], campos[k + 3], campos[k + 4]});
    // A last record cut short keeps what it has.
    const int resto = int(campos.size() % 5);
    // With 12 fields resto is 2: fields 10 and 11 go to Nombre and DbName, and the other three
    // stay empty. The order of destino must follow that of the struct.
    if (resto) {
        RegistroBase r;
        QString *destino[] = {&r.Nombre, &r.DbName, &r.Usuario, &r.Password, &r.Servidor};
        for (int k = 0; k < resto; ++k)
            *destino[k] = campos[campos.size() - resto + k];
        registros.push_back(r);
    }
    return registros;
}

std::vector<RegistroBase> LeeBasesTxt(const QString &ruta)
{
    QByteArray bytes;
    const util::Lectura lectura = util::LeeArchivoAcotado(ruta, kLargoMaximoBases, bytes);
    // A missing file means no connections yet. The other failures raise an error, so that an
    // unreadable file is not mistaken for an empty list.
    if (lectura == util::Lectura::NoExiste)
        return {};
    if (lectura != util::Lectura::Leido)
        throw vb::ErrorVB(75,
                          QStringLiteral("El archivo de conexiones registradas ") + QDir::toNativeSeparators(ruta) +
                              QLatin1Char(' ') + util::MotivoLectura(lectura, kLargoMaximoBases) +
                              QStringLiteral(": no se lee"),
                          QStringLiteral("LeeBasesTxt"));
    return LeeRegistrosBases(bytes);
}

QString NombreConexion(const QString &DbName, const QString &Servidor)
{
    QString servidor = Servidor.trimmed().toUpper();
    // Cut at the first colon: " db " and "srv:1433" give "DB / SRV". A server without a colon is
    // kept whole.
    const int dos = int(servidor.indexOf(QLatin1Char(':')));
    if (dos >= 0)
        servidor = servidor.left(dos);
    return DbName.trimmed().toUpper() + QStringLiteral(" / ") + servidor;
}

namespace {

QString Campo(const QString &valor)
{
    // Within quotes the reader ends the field at the next double quote and knows no escape for it,
    // and an unquoted field ends at a line break, so such a value could not be read back as it
    // was.
    if (valor.contains(QLatin1Char('"')) || valor.contains(QLatin1Char('\r')) || valor.contains(QLatin1Char('\n')))
        throw vb::ErrorVB(vb::err::InvalidProcedureCall,
                          QStringLiteral("Un dato de la conexión contiene comillas o saltos de línea"),
                          QStringLiteral("GrabaDatosBase"));
    if (valor.contains(QLatin1Char(',')))
        return QLatin1Char('"') + valor + QLatin1Char('"');
    return valor;
}

} // namespace

QString LineaRegistro(const RegistroBase &r)
{
    // An empty value still gets its commas, which keeps the later fields in their places:
    // "A,B,,D,E".
    return Campo(r.Nombre) + QLatin1Char(',') + Campo(r.DbName) + QLatin1Char(',') + Campo(r.Usuario)
        + QLatin1Char(',') + Campo(r.Password) + QLatin1Char(',') + Campo(r.Servidor);
}

QString CadenaPrueba(const QString &Proveedor, const QString &Servidor, const QString &Dbname, const QString &Usuario,
                     const QString &Password)
{
    // The string is built by the SQL Server dialect whatever provider is passed in.
    return data::DialectoSql::Para(data::DialectoSql::Motor::SqlServer)
        .CadenaConexion({Proveedor, Servidor, Dbname, Usuario, Password, QString()});
}

bool PruebaConexion(const QString &Servidor, const QString &Dbname, const QString &Usuario, const QString &Password,
                    const QString &Proveedor)
{
    bool ok = true;
    auto tail = vb::Tail::Skipping(QStringLiteral("ExisteBaseDeDatos"));
    ado::Connection prueba;
    // Either a step that reports false or an error left in tail counts as a connection that did
    // not open.
    if (!tail.step([&] { prueba.Open(CadenaPrueba(Proveedor, Servidor, Dbname, Usuario, Password)); }) || tail.lastError())
        ok = false;
    tail.clearError();
    // The close is a step of its own and comes after ok is settled, so trouble in closing does not
    // turn a successful test into a failed one.
    tail.step([&] {
        if (prueba.State() == ado::adStateOpen)
            prueba.Close();
    });
    return ok;
}

} // namespace startup

void GrabaDatosBase(const QString &Nombre, const QString &DbName, const QString &Usuario, const QString &Password,
                    const QString &Servidor, const QString &ServidorAlternativo, bool EsOracle)
{
    QString servidor = EsOracle ? QLatin1Char('#') + Servidor : Servidor;
    // "srv1" with the alternative "srv2" is stored as "srv1/srv2:", and for Oracle as
    // "#srv1/srv2:".
    const QString sufijo =
        ServidorAlternativo.isEmpty() ? QString() : QLatin1Char('/') + ServidorAlternativo + QLatin1Char(':');
    startup::RegistroBase r{Nombre.trimmed(), DbName.trimmed(), Usuario.trimmed(),
                            util::UtilTexto::CifrarTexto(Password).trimmed(), servidor.trimmed() + sufijo};
    // The line is built before the file is opened, so a field that LineaRegistro refuses raises
    // its error with the file neither created nor changed.
    const QString linea = startup::LineaRegistro(r) + QStringLiteral("\r\n");
    QFile f(startup::RutaBasesTxt());
    // A pipe or a device in its place would take the record and keep nothing.
    if (f.exists() && !QFileInfo(f).isFile())
        throw vb::ErrorVB(75, QStringLiteral("Path/File access error"), QStringLiteral("GrabaDatosBase"));
    // Read access is needed to look at the last byte below; Append creates a missing file and puts
    // the write at the end, wherever the seek left the position.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        throw vb::ErrorVB(75, QStringLiteral("Path/File access error"), QStringLiteral("GrabaDatosBase"));
    QByteArray bytes = util::ToCp1252(linea);
    // A last line without its line end (a hand edit) would run into this one.
    if (f.size() > 0) {
        char ultimo = 0;
        if (!f.seek(f.size() - 1) || !f.getChar(&ultimo))
            throw vb::ErrorVB(75, QStringLiteral("Path/File access error"), QStringLiteral("GrabaDatosBase"));
        // Either character counts as a line end, as it does for the reader. A file ending in
        // "...,srv" gets CR LF first; otherwise the new name would join "srv" in one field.
        if (ultimo != '\n' && ultimo != '\r')
            bytes.prepend("\r\n");
    }
    if (f.write(bytes) != bytes.size())
        throw vb::ErrorVB(61, QStringLiteral("Disk full"), QStringLiteral("GrabaDatosBase"));
}
