#include "platform/ado/EngineFactory.h"

#include "platform/ado/AdoConstants.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/odbc/OdbcEngine.h"
#include "platform/engine/run/SqliteEngine.h"

#include <QFileInfo>

namespace ado {

namespace {

EngineSettings &settingsStore()
{
    static EngineSettings settings;
    return settings;
}

enum class EngineKind { Sqlite, Odbc };

// The one place where engines are made.
std::unique_ptr<Engine> newEngine(EngineKind kind)
{
    switch (kind) {
    case EngineKind::Odbc:
        return std::make_unique<OdbcEngine>();
    case EngineKind::Sqlite:
        return std::make_unique<SqliteEngine>();
    }
    return nullptr;
}

[[noreturn]] void cannotOpenDatabase(const QString &name)
{
    EngineError e;
    e.number = adoerr::E_Fail;
    e.nativeError = 4060;
    e.sqlState = QStringLiteral("42000");
    e.description = QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(name);
    throw EngineFailure(e);
}

bool needsBraces(const QString &v)
{
    if (v.isEmpty())
        return false;
    if (v.front().isSpace() || v.back().isSpace())
        return true;
    for (QChar c : v)
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('=')
            || c == QLatin1Char('\0'))
            return true;
    return false;
}

QString pair(const char *key, const QString &value)
{
    return QString::fromLatin1(key) + QLatin1Char('=') + OdbcQuote(value) + QLatin1Char(';');
}

QString driverPair(const QString &driver)
{
    return QStringLiteral("DRIVER={") + QString(driver).replace(QLatin1Char('}'), QLatin1String("}}"))
           + QStringLiteral("};");
}

} // namespace

void SetEngineSettings(const EngineSettings &settings) { settingsStore() = settings; }

EngineSettings CurrentEngineSettings() { return settingsStore(); }

QString OdbcQuote(const QString &value)
{
    if (!needsBraces(value))
        return value;
    return QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

QString BuildOdbcConnectionString(const OpenParams &params, const EngineSettings &settings)
{
    QString out;
    const ProviderKind kind = KindOfProvider(params);
    if (kind == ProviderKind::Oracle) {
        if (!settings.oracleOdbcDsn.isEmpty())
            out = pair("DSN", settings.oracleOdbcDsn);
        else
            out = driverPair(settings.oracleOdbcDriver);
        out += pair("DBQ", params.server);
    } else {
        out = driverPair(settings.sqlServerOdbcDriver) + pair("SERVER", params.server)
              + pair("DATABASE", params.database);
    }
    out += pair("UID", params.user) + pair("PWD", params.password);
    QString extra = settings.odbcExtraOptions.trimmed();
    if (!extra.isEmpty()) {
        if (!extra.endsWith(QLatin1Char(';')))
            extra += QLatin1Char(';');
        out += extra;
    }
    return out;
}

std::unique_ptr<Engine> CreateEngine(OpenParams &params)
{
    const EngineSettings &s = settingsStore();
    switch (KindOfProvider(params)) {
    case ProviderKind::SqlServer:
        if (s.kind == EngineSettings::Kind::Sqlite) {
            params.dataDir = s.sqliteDataDir;
            params.filePath = SqliteFileFor(s.sqliteDataDir, params.database);
            if (params.filePath.isEmpty())
                cannotOpenDatabase(params.database);
            return newEngine(EngineKind::Sqlite);
        }
        params.odbcConnectionString = BuildOdbcConnectionString(params, s);
        return newEngine(EngineKind::Odbc);
    case ProviderKind::Oracle:
        params.odbcConnectionString = BuildOdbcConnectionString(params, s);
        return newEngine(EngineKind::Odbc);
    case ProviderKind::LocalFile: {
        // The local-file form names the file itself.
        const QFileInfo file(params.server);
        params.filePath = params.server;
        params.dataDir = file.absolutePath();
        if (params.database.isEmpty())
            params.database = file.completeBaseName();
        return newEngine(EngineKind::Sqlite);
    }
    case ProviderKind::Odbc:
        // A string for the ODBC driver manager itself, passed as written.
        params.odbcConnectionString = params.connectionString;
        return newEngine(EngineKind::Odbc);
    case ProviderKind::Unknown:
        break;
    }
    return nullptr;
}

} // namespace ado
