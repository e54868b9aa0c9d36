#pragma once
// Which engine serves a connection string. The installation settings are
// set once at start-up; a SQL Server string goes to the embedded SQLite
// engine (the default) or to ODBC, Oracle strings always to ODBC, and the
// local-file form to the SQLite engine on that file.
#include "platform/ado/Engine.h"

#include <QString>
#include <memory>

namespace ado {

struct EngineSettings {
    enum class Kind { Sqlite, Odbc };
    Kind kind = Kind::Sqlite;
    QString sqliteDataDir;                      // one <DATABASE>.db per database name
    QString sqlServerOdbcDriver = QStringLiteral("FreeTDS");
    QString oracleOdbcDriver;                   // a driver name, or
    QString oracleOdbcDsn;                      // a data source name (used when set)
    QString odbcExtraOptions;                   // "KEY=value;..." appended as given
};

void SetEngineSettings(const EngineSettings &settings);
EngineSettings CurrentEngineSettings();

// Chooses and makes the engine for parsed parameters, filling in what that
// engine needs (the SQLite file, or the ODBC string). Throws EngineFailure
// for a database name that cannot be a database of the data folder, and
// returns nullptr for a provider no engine serves.
std::unique_ptr<Engine> CreateEngine(OpenParams &params);

// ODBC connection-string value: as is when it cannot change the string's
// meaning, else in braces with every "}" doubled.
QString OdbcQuote(const QString &value);
QString BuildOdbcConnectionString(const OpenParams &params, const EngineSettings &settings);

} // namespace ado
