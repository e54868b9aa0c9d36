/*
 * Builds the OLE DB connection strings of the program and reads single attributes back out of
 * them. The SQL Server and Oracle forms are delegated to the matching dialect, while the Jet form
 * is joined here. Quoting and parsing are a pair: AtributoConexion undoes what ValorConexion does,
 * so a change to one needs the same change in the other.
 */
#include "data/CadenaConexion.h"

#include "data/DialectoSql.h"

namespace data {

QString ValorConexion(const QString &valor)
{
    const bool necesita = valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('"'))
        || valor.contains(QLatin1Char('\'')) || valor.startsWith(QLatin1Char(' '))
        || valor.endsWith(QLatin1Char(' ')) || valor.startsWith(QLatin1Char('{'));
    if (!necesita)
        return valor;
    // The quote mark the value lacks is preferred, because then nothing inside needs escaping: a;b
    // becomes "a;b", and a"b becomes 'a"b'.
    if (!valor.contains(QLatin1Char('"')))
        return QLatin1Char('"') + valor + QLatin1Char('"');
    if (!valor.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + valor + QLatin1Char('\'');
    // With both marks present, each inner double quote is doubled: a"b'c becomes "a""b'c".
    QString v = valor;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString CadenaConexionSQL(const QString &servidor, const QString &base, const QString &usuario,
                          const QString &clave, const QString &extendido)
{
    return DialectoSql::Para(DialectoSql::Motor::SqlServer)
        .CadenaConexion({QString(), servidor, base, usuario, clave, extendido});
}

QString CadenaConexionOracle(const QString &base, const QString &usuario, const QString &clave)
{
    return DialectoSql::Para(DialectoSql::Motor::Oracle).CadenaConexion({QString(), QString(), base, usuario, clave, QString()});
}

QString CadenaConexionJet(const QString &proveedor, const QString &base, const QString &claveId,
                          const QString &usuario, const QString &clavePwd, const QString &clave,
                          const QString &extendido)
{
    // Only the database, user and password are quoted; the provider, the two key names and
    // extendido go in as given, so extendido can carry several attributes.
    return QStringLiteral("PROVIDER=") + proveedor + QLatin1Char(';') + QStringLiteral("Data Source =")
        + ValorConexion(base) + QLatin1Char(';') + claveId + QLatin1Char('=') + ValorConexion(usuario)
        + QLatin1Char(';') + clavePwd + QLatin1Char('=') + ValorConexion(clave) + QLatin1Char(';') + extendido;
}

// Walks the attributes from left to right and returns the first match, so a repeated key yields
// its earliest value.
QString AtributoConexion(const QString &cadena, const QString &clave)
{
    qsizetype i = 0;
    const qsizetype n = cadena.size();
    while (i < n) {
        const qsizetype igual = cadena.indexOf(QLatin1Char('='), i);
        if (igual < 0)
            break;
        const QString k = cadena.mid(i, igual - i).trimmed();
        qsizetype j = igual + 1;
        while (j < n && cadena[j] == QLatin1Char(' '))
            ++j;
        QString v;
        if (j < n && (cadena[j] == QLatin1Char('"') || cadena[j] == QLatin1Char('\''))) {
            const QChar q = cadena[j];
            ++j;
            while (j < n) {
                if (cadena[j] == q) {
                    // A doubled mark stands for one literal mark; a single one closes the value.
                    // An unclosed value runs to the end of the string.
                    if (j + 1 < n && cadena[j + 1] == q) {
                        v += q;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += cadena[j++];
            }
            // The search starts after the closing quote, so a ";" inside the quoted value doesn't
            // split it.
            const qsizetype pc = cadena.indexOf(QLatin1Char(';'), j);
            i = pc < 0 ? n : pc + 1;
        } else {
            const qsizetype pc = cadena.indexOf(QLatin1Char(';'), j);
            v = cadena.mid(j, (pc < 0 ? n : pc) - j).trimmed();
            i = pc < 0 ? n : pc + 1;
        }
        if (k.compare(clave, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

bool EsProveedorOracle(const QString &cadena)
{
    // Comparing the prefix accepts any version suffix, and a string without a provider gives
    // false.
    return AtributoConexion(cadena, QStringLiteral("Provider")).startsWith(QLatin1String("OraOLEDB"), Qt::CaseInsensitive);
}

} // namespace data
