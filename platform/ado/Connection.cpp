#include "platform/ado/Connection.h"

#include "platform/ado/AdoImpl.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/FaultInjection.h"
#include "platform/vb/ErrorVB.h"

namespace ado {

namespace detail {

Engine &ConnectionImpl::engineOrRaise(long closedError)
{
    if (!open || !engine)
        Raise(closedError, "ADODB.Connection");
    return *engine;
}

QString ConnectionImpl::defaultSource() const
{
    const QString p = provider.toUpper();
    if (p.startsWith(QLatin1String("ORAOLEDB")))
        return QStringLiteral("OraOLEDB");
    if (p.startsWith(QLatin1String("MICROSOFT.JET")))
        return QStringLiteral("Microsoft JET Database Engine");
    return QStringLiteral("Microsoft OLE DB Provider for SQL Server");
}

void ConnectionImpl::fail(const EngineFailure &failure)
{
    errors.Clear();
    for (EngineError e : failure.errors()) {
        if (e.source.isEmpty())
            e.source = defaultSource();
        errors.Append(e);
    }
    if (errors.Count() == 0) {
        EngineError e;
        e.number = adoerr::E_Fail;
        e.description = QStringLiteral("Unspecified error");
        e.source = defaultSource();
        errors.Append(e);
    }
    const Error &first = errors.Item(0);
    throw vb::ErrorVB(first.Number(), first.Description(), first.Source());
}

} // namespace detail

using detail::ConnectionImpl;
using detail::Raise;

Connection::Connection() : d_(std::make_shared<ConnectionImpl>()) {}

Connection Connection::Nothing() { return Connection(std::shared_ptr<ConnectionImpl>()); }

ConnectionImpl &Connection::self() const
{
    if (!d_)
        Raise(adoerr::ObjectNotSet, detail::MessageFor(adoerr::ObjectNotSet), QString());
    return *d_;
}

namespace {

bool persistsSecurityInfo(const OpenParams &params)
{
    const QString v = params.keys.value(QStringLiteral("PERSIST SECURITY INFO")).trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

void openOn(ConnectionImpl &c, std::unique_ptr<Engine> engine, OpenParams params, const QString &text)
{
    engine = fault::Wrap(std::move(engine));  // test hook; forwards unless armed
    params.commandTimeout = static_cast<int>(c.commandTimeout);
    params.wholeFileCheck = c.wholeFileCheck;
    if (!params.keys.contains(QStringLiteral("CONNECT TIMEOUT")))
        params.connectionTimeout = static_cast<int>(c.connectionTimeout);
    // A database the string names wins over one set while closed.
    if (!params.database.trimmed().isEmpty())
        c.defaultDatabase.clear();
    c.run([&] { engine->open(params); });
    c.engine = std::move(engine);
    c.open = true;
    c.provider = !params.provider.isEmpty() ? params.provider : c.engine->providerName();
    c.connectionString = persistsSecurityInfo(params) ? text : WithoutPassword(text);
    c.run([&] {
        c.engine->setCommandTimeout(static_cast<int>(c.commandTimeout));
        c.engine->setIsolationLevel(static_cast<int>(c.isolationLevel));
        if (!c.defaultDatabase.trimmed().isEmpty())
            c.engine->setDefaultDatabase(c.defaultDatabase);
    });
}

} // namespace

void Connection::Open(const QString &connectionString, const QString &userId, const QString &password, long)
{
    ConnectionImpl &c = self();
    c.begin();
    if (c.open)
        Raise(adoerr::ObjectOpen, "ADODB.Connection");
    const QString text = connectionString.isEmpty() ? c.connectionString : connectionString;
    OpenParams params = ParseConnectionString(text);
    // The arguments override the string's login.
    if (!userId.isEmpty())
        params.user = userId;
    if (!password.isEmpty())
        params.password = password;
    if (!params.provider.isEmpty())
        c.provider = params.provider;
    std::unique_ptr<Engine> engine = c.run([&] { return CreateEngine(params); });
    if (!engine)
        Raise(adoerr::ProviderNotFound, "ADODB.Connection");
    openOn(c, std::move(engine), params, text);
}

void Connection::Open(std::unique_ptr<Engine> engine, const QString &connectionString)
{
    ConnectionImpl &c = self();
    c.begin();
    if (c.open)
        Raise(adoerr::ObjectOpen, "ADODB.Connection");
    OpenParams params = ParseConnectionString(connectionString);
    if (!params.provider.isEmpty())
        c.provider = params.provider;
    openOn(c, std::move(engine), params, connectionString);
}

void Connection::Close()
{
    ConnectionImpl &c = self();
    c.begin();
    if (!c.open)
        Raise(adoerr::ObjectClosed, "ADODB.Connection");
    c.open = false;
    // The database chosen in this session is not the next session's default.
    c.defaultDatabase.clear();
    std::unique_ptr<Engine> engine = std::move(c.engine);
    c.run([&] { engine->close(); });
}

long Connection::State() const { return self().open ? adStateOpen : adStateClosed; }

Recordset Connection::Execute(const QString &commandText, long *recordsAffected, long options)
{
    ConnectionImpl &c = self();
    c.begin();
    Engine &engine = c.engineOrRaise(adoerr::ObjectClosed);
    const long kind = options < 0 ? adCmdText : (options & ~adExecuteNoRecords);
    const QString text = (kind == adCmdTable || kind == adCmdTableDirect)
                             ? QStringLiteral("SELECT * FROM ") + commandText
                             : commandText;
    long affected = -1;
    ResultSet result = c.run([&] { return engine.execute(text, &affected); });
    for (const EngineError &m : result.messages)
        c.errors.Append(m);  // PRINT's text: listed, nothing raised
    if (recordsAffected)
        *recordsAffected = affected;
    if ((options >= 0 && (options & adExecuteNoRecords)) || !result.returnsRows)
        return Recordset();
    return Recordset::FromResult(std::move(result), *this, commandText, adLockReadOnly);
}

void Connection::SetGroupedWrites(bool on)
{
    ConnectionImpl &c = self();
    if (!c.engine || !c.engine->isOpen())
        return;
    // The error list is left as the last statement left it.
    c.run([&] { c.engine->setGroupedWrites(on); });
}

bool Connection::SetBatchParts(Engine::BatchParts mode)
{
    ConnectionImpl &c = self();
    return c.engine && c.engine->isOpen() && c.engine->setBatchParts(mode);
}

void Connection::SetScriptRun(bool on)
{
    ConnectionImpl &c = self();
    if (c.engine && c.engine->isOpen())
        c.run([&] { c.engine->setScriptRun(on); });
}

void Connection::FlushGroupedWrites()
{
    ConnectionImpl &c = self();
    if (!c.engine || !c.engine->isOpen())
        return;
    c.run([&] { c.engine->flushGroupedWrites(); });
}

GroupedWrites::GroupedWrites(Connection cnn) : cnn_(std::move(cnn))
{
    if (!cnn_.IsNothing())
        cnn_.SetGroupedWrites(true);
}

GroupedWrites::~GroupedWrites()
{
    if (cnn_.IsNothing())
        return;
    ConnectionImpl &c = *cnn_.impl();
    if (!c.engine || !c.engine->isOpen())
        return;
    try {
        c.engine->setGroupedWrites(false);
    } catch (const EngineFailure &) {
        // The commit stays pending: the engine tries it again before the
        // connection's next statement, which then reports its failure.
    }
}

void GroupedWrites::Flush()
{
    if (!cnn_.IsNothing())
        cnn_.FlushGroupedWrites();
}

long Connection::TransactionLevel() const
{
    return d_ && d_->engine ? d_->engine->transactionLevel() : 0;
}

std::optional<SchemaMark> Connection::ReadSchemaMark(bool rows) const
{
    if (!d_ || !d_->engine || !d_->engine->isOpen())
        return std::nullopt;
    try {
        return d_->engine->schemaMark(rows);
    } catch (...) {
        return std::nullopt; // whatever failed, the caller's own statement meets and reports it
    }
}

bool Connection::RowsByWritesAlone(const QString &source) const
{
    if (!d_ || !d_->engine || !d_->engine->isOpen())
        return false;
    try {
        return d_->engine->rowsByWritesAlone(source);
    } catch (...) {
        return false;
    }
}

long Connection::BeginTrans()
{
    ConnectionImpl &c = self();
    c.begin();
    Engine &engine = c.engineOrRaise(adoerr::ObjectClosed);
    c.run([&] { engine.beginTrans(); });
    return engine.transactionLevel();
}

namespace {

void endTransaction(ConnectionImpl &c, bool commit)
{
    c.begin();
    Engine &engine = c.engineOrRaise(adoerr::ObjectClosed);
    if (engine.transactionLevel() <= 0) {
        EngineError e;
        e.number = adoerr::NoTransaction;
        e.description = detail::MessageFor(adoerr::NoTransaction);
        c.fail(EngineFailure(e));
    }
    c.run([&] {
        if (commit)
            engine.commitTrans();
        else
            engine.rollbackTrans();
    });
}

} // namespace

void Connection::CommitTrans() { endTransaction(self(), true); }
void Connection::RollbackTrans() { endTransaction(self(), false); }

long Connection::CommandTimeout() const { return self().commandTimeout; }

void Connection::SetCommandTimeout(long seconds)
{
    ConnectionImpl &c = self();
    if (seconds < 0)
        Raise(adoerr::InvalidArgument, "ADODB.Connection");
    c.commandTimeout = seconds;
    if (c.open)
        c.run([&] { c.engine->setCommandTimeout(static_cast<int>(seconds)); });
}

long Connection::ConnectionTimeout() const { return self().connectionTimeout; }

void Connection::SetConnectionTimeout(long seconds)
{
    ConnectionImpl &c = self();
    if (c.open)
        Raise(adoerr::ObjectOpen, "ADODB.Connection");
    if (seconds < 0)
        Raise(adoerr::InvalidArgument, "ADODB.Connection");
    c.connectionTimeout = seconds;
}

long Connection::IsolationLevel() const { return self().isolationLevel; }

void Connection::SetIsolationLevel(long level)
{
    ConnectionImpl &c = self();
    switch (level) {
    case adXactUnspecified: case adXactChaos: case adXactReadUncommitted: case adXactReadCommitted:
    case adXactRepeatableRead: case adXactSerializable:
        break;
    default:
        Raise(adoerr::InvalidArgument, "ADODB.Connection");
    }
    c.isolationLevel = level;
    if (c.open)
        c.run([&] { c.engine->setIsolationLevel(static_cast<int>(level)); });
}

QString Connection::DefaultDatabase() const
{
    ConnectionImpl &c = self();
    if (c.open && c.engine)
        return c.engine->defaultDatabase();
    return c.defaultDatabase;
}

void Connection::SetDefaultDatabase(const QString &name)
{
    ConnectionImpl &c = self();
    c.begin();
    if (c.open)
        c.run([&] { c.engine->setDefaultDatabase(name); });
    c.defaultDatabase = name;
}

long Connection::CursorLocation() const { return self().cursorLocation; }

void Connection::SetCursorLocation(long location)
{
    if (location != adUseServer && location != adUseClient)
        Raise(adoerr::InvalidArgument, "ADODB.Connection");
    self().cursorLocation = location;
}

QString Connection::ConnectionString() const { return self().connectionString; }

void Connection::SetConnectionString(const QString &text)
{
    ConnectionImpl &c = self();
    if (c.open)
        Raise(adoerr::ObjectOpen, "ADODB.Connection");
    c.connectionString = text;
    const QString provider = ParseConnectionString(text).provider;
    if (!provider.isEmpty())
        c.provider = provider;
}

QString Connection::Provider() const
{
    const ConnectionImpl &c = self();
    return c.provider.isEmpty() ? QStringLiteral("MSDASQL") : c.provider;
}

void Connection::SetProvider(const QString &name)
{
    ConnectionImpl &c = self();
    if (c.open)
        Raise(adoerr::ObjectOpen, "ADODB.Connection");
    c.provider = name;
}

bool Connection::WholeFileCheck() const { return self().wholeFileCheck; }

void Connection::SetWholeFileCheck(bool on) { self().wholeFileCheck = on; }

ado::Errors &Connection::Errors() const { return self().errors; }

Recordset Connection::OpenSchema(long schema, const QVariantList &restrictions)
{
    ConnectionImpl &c = self();
    c.begin();
    Engine &engine = c.engineOrRaise(adoerr::ObjectClosed);
    if (schema != adSchemaTables && schema != adSchemaColumns)
        Raise(adoerr::InvalidArgument, "ADODB.Connection");
    ResultSet result = c.run([&] { return engine.openSchema(static_cast<int>(schema), restrictions); });
    result.returnsRows = true;
    return Recordset::FromResult(std::move(result), *this, QString(), adLockReadOnly);
}

} // namespace ado
