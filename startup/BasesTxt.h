#pragma once
// The registered-connections file BASES.TXT in the program folder, shared
// with the suite's other programs: one line per connection, five fields
// separated by commas (name, database, user, enciphered password, server),
// Windows-1252 text, CR LF line ends. A field that holds a comma is written
// between double quotes; readers accept quoted fields.
#include <QString>
#include <vector>

namespace startup {

struct RegistroBase {
    QString Nombre;   // "DB / SERVER"
    QString DbName;
    QString Usuario;
    QString Password; // enciphered, as stored
    QString Servidor; // may carry ":PORT"; a leading "#" marks Oracle
};

// <program folder>/BASES.TXT
QString RutaBasesTxt();

// The fields of a file's text read five to a record: a field ends at a
// comma or a line end, blanks before it are skipped, a field beginning with
// a double quote runs to the next one; a line with fewer than five fields
// takes the rest from the next line. Blank lines carry no fields.
std::vector<RegistroBase> LeeRegistrosBases(const QByteArray &contenido);
// A line per connection: a file past this size is damaged, and it is never
// read whole.
inline constexpr qint64 kLargoMaximoBases = 16 << 20;

// The file's records; none when it does not exist. Raises run-time error
// 75, its description naming the file and why, when the path is not a
// regular file (a pipe or a device), is larger than kLargoMaximoBases or
// cannot be read.
std::vector<RegistroBase> LeeBasesTxt(const QString &ruta = RutaBasesTxt());

// "DB / SERVER": both trimmed and upper-cased, the server cut before ":".
QString NombreConexion(const QString &DbName, const QString &Servidor);

// One record line as written (without its line end). Raises run-time
// error 5 for a field that the format cannot hold (a double quote or a
// line break).
QString LineaRegistro(const RegistroBase &r);

// Connection string of the connection test: every value quoted where it
// could end its attribute.
QString CadenaPrueba(const QString &Proveedor, const QString &Servidor, const QString &Dbname, const QString &Usuario,
                     const QString &Password);

// Whether a connection with these values opens: tried on a connection of
// its own, which is closed again; the main connection is not touched.
bool PruebaConexion(const QString &Servidor, const QString &Dbname, const QString &Usuario, const QString &Password,
                    const QString &Proveedor);

} // namespace startup

// Appends one record to BASES.TXT (created when missing), the password
// enciphered. No error trap: a file error reaches the caller.
void GrabaDatosBase(const QString &Nombre, const QString &DbName, const QString &Usuario, const QString &Password,
                    const QString &Servidor, const QString &ServidorAlternativo, bool EsOracle);
