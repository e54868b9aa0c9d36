#pragma once
// The ODBC engine for tests: unixODBC with the SQLite ODBC driver, reached
// the way the program reaches a server (the installation set to ODBC and a
// SQL Server connection string naming the database file).
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"

#include <QFileInfo>
#include <QString>

namespace testenv {

inline QString DriverOdbcSqlite()
{
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
}

// Sets the installation to ODBC on that driver; false (and nothing set)
// when the driver is not installed.
inline bool UsaOdbcSqlite()
{
    if (!QFileInfo::exists(DriverOdbcSqlite()))
        return false;
    ado::EngineSettings s;
    s.kind = ado::EngineSettings::Kind::Odbc;
    s.sqlServerOdbcDriver = DriverOdbcSqlite();
    ado::SetEngineSettings(s);
    return true;
}

// Oracle's connection strings reach that driver on the file (the ODBC
// string's extra options name it): the program speaks its Oracle dialect,
// which the file answers where SQLite reads it the same way.
inline bool UsaOdbcSqliteComoOracle(const QString &archivo)
{
    if (!QFileInfo::exists(DriverOdbcSqlite()))
        return false;
    ado::EngineSettings s;
    s.kind = ado::EngineSettings::Kind::Odbc;
    s.oracleOdbcDriver = DriverOdbcSqlite();
    s.odbcExtraOptions = QStringLiteral("Database=") + archivo;
    ado::SetEngineSettings(s);
    return true;
}

inline QString CadenaOracle()
{
    return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");
}

inline void AbreOdbcSqlite(ado::Connection &cn, const QString &archivo)
{
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =") + archivo + QStringLiteral(";UId=u;Pwd=p;"));
}

} // namespace testenv
