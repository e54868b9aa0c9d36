#pragma once
// The program's connection-string forms. A value that could end its
// attribute early (";", a quote, blanks at its ends) is quoted, so a
// password or a database name never adds attributes of its own.
#include <QString>

namespace data {

inline const QString kProveedorSql = QStringLiteral("SQLOLEDB");
inline const QString kProveedorOracle = QStringLiteral("OraOLEDB.Oracle.1");
inline const QString kProveedorJet40 = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
inline const QString kProveedorJet35 = QStringLiteral("Microsoft.Jet.OLEDB.3.51");

// The value as it must stand after "key=".
QString ValorConexion(const QString &valor);

// SQL Server's and Oracle's forms, as their dialects write them
// (DialectoSql::CadenaConexion).
QString CadenaConexionSQL(const QString &servidor, const QString &base, const QString &usuario,
                          const QString &clave, const QString &extendido);
QString CadenaConexionOracle(const QString &base, const QString &usuario, const QString &clave);
QString CadenaConexionJet(const QString &proveedor, const QString &base, const QString &claveId,
                          const QString &usuario, const QString &clavePwd, const QString &clave,
                          const QString &extendido);

// The value of one attribute (key compared without regard to case and to
// blanks around it), quotes removed; "" when absent.
QString AtributoConexion(const QString &cadena, const QString &clave);
// True when the string's provider is Oracle's (OraOLEDB...).
bool EsProveedorOracle(const QString &cadena);

} // namespace data
