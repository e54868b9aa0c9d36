#include "platform/engine/functions/ConnectionFunctions.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <memory>
#include <sqlite3.h>

namespace ado {

namespace {

QString osUser()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("USERNAME");
    return u;
}

ConnectionIdentity defaults()
{
    ConnectionIdentity id;
    id.login = osUser();
    id.host = QSysInfo::machineHostName();
    id.application = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    return id;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

const ConnectionIdentity &identityOf(sqlite3_context *ctx)
{
    return *static_cast<const ConnectionIdentity *>(sqlite3_user_data(ctx));
}

void fnLogin(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, identityOf(ctx).login); }

void fnUserName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc == 1 && sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_int64(argv[0]) != 1)
        return sqlite3_result_null(ctx);  // only the owner's id is known
    const QString login = identityOf(ctx).login;
    // sa and the database owner work as dbo.
    resultText(ctx, argc == 1 || login.isEmpty() || login.compare(QLatin1String("sa"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("dbo")
                        : login);
}

void fnHost(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, identityOf(ctx).host); }
void fnApp(sqlite3_context *ctx, int, sqlite3_value **) { resultText(ctx, identityOf(ctx).application); }

// Bytes as SQL Server stores the value: text one byte a character (the
// schema's text columns are single-byte), numbers by their storage size.
void fnDataLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        return sqlite3_result_int(ctx, v >= -2147483648LL && v <= 2147483647LL ? 4 : 8);
    }
    case SQLITE_FLOAT:
        return sqlite3_result_int(ctx, 8);
    case SQLITE_BLOB:
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    default: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        return sqlite3_result_int(ctx, int(QString::fromUtf8(t, sqlite3_value_bytes(argv[0])).size()));
    }
    }
}

void install(sqlite3 *db, const ConnectionIdentity &id)
{
    auto *held = new ConnectionIdentity(id);
    auto destroy = [](void *p) { delete static_cast<ConnectionIdentity *>(p); };
    // One copy, owned by the first registration; the others share it.
    sqlite3_create_function_v2(db, "QV_SYSTEM_USER", 0, SQLITE_UTF8, held, fnLogin, nullptr, nullptr, destroy);
    for (const char *name : {"SUSER_SNAME", "SUSER_NAME"}) {
        sqlite3_create_function_v2(db, name, 0, SQLITE_UTF8, held, fnLogin, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8, held, fnLogin, nullptr, nullptr, nullptr);
    }
    sqlite3_create_function_v2(db, "USER_NAME", 0, SQLITE_UTF8, held, fnUserName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "USER_NAME", 1, SQLITE_UTF8, held, fnUserName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_USER_NAME", 0, SQLITE_UTF8, held, fnUserName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "HOST_NAME", 0, SQLITE_UTF8, held, fnHost, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "APP_NAME", 0, SQLITE_UTF8, held, fnApp, nullptr, nullptr, nullptr);
}

} // namespace

void RegisterConnectionFunctions(sqlite3 *db)
{
    install(db, defaults());
    sqlite3_create_function_v2(db, "DATALENGTH", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnDataLength, nullptr,
                               nullptr, nullptr);
}

void SetConnectionIdentity(sqlite3 *db, const ConnectionIdentity &id)
{
    ConnectionIdentity full = defaults();
    if (!id.login.isEmpty())
        full.login = id.login;
    if (!id.host.isEmpty())
        full.host = id.host;
    if (!id.application.isEmpty())
        full.application = id.application;
    install(db, full);
}

} // namespace ado
