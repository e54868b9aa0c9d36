#include "platform/ado/FaultInjection.h"

#include "platform/ado/AdoConstants.h"

#include <climits>
#include <sqlite3.h>

namespace ado::fault {

bool gSqliteArmed = false;

namespace {

constexpr int kCalls = 5;

struct Fault {
    int at = 0; // 0: not armed; else the call number that fails
    Kind kind = Kind::IoErr;
    bool forGood = false;
};

struct State {
    Fault faults[kCalls];
    int calls[kCalls] = {};
    QByteArray rowOf, rowFile; // FailRowOf: empty when not armed
    int row = 0;
    Kind rowKind = Kind::IoErr;
    sqlite3_stmt *rowStatement = nullptr; // the statement being counted
    int rowSteps = 0;
    int breakAt = 0;      // 0: not armed; else the execute call number that breaks
    int times = 0;        // statements still to break from breakAt on
    QString fragment;     // empty: not armed; else the text of the statement that breaks
    int failOpens = 0;
    int executes = 0;
    int opens = 0;
};

State &state()
{
    static State s;
    return s;
}

EngineError lostLink()
{
    EngineError e;
    e.number = adoerr::E_Fail;
    e.nativeError = 11;
    e.sqlState = QStringLiteral("08S01");
    e.description = QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error. Check your network documentation.");
    return e;
}

EngineError noServer()
{
    EngineError e;
    e.number = adoerr::E_Fail;
    e.nativeError = 17;
    e.sqlState = QStringLiteral("08001");
    e.description = QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.");
    return e;
}

class Wrapper : public Engine {
public:
    explicit Wrapper(std::unique_ptr<Engine> inner) : inner_(std::move(inner)) {}

    void open(const OpenParams &params) override
    {
        State &s = state();
        ++s.opens;
        if (s.failOpens > 0) {
            --s.failOpens;
            throw EngineFailure(noServer());
        }
        inner_->open(params);
    }
    void close() override
    {
        broken_ = false;
        inner_->close();
    }
    bool isOpen() const override { return inner_->isOpen(); }
    ResultSet execute(const QString &text, long *recordsAffected) override
    {
        State &s = state();
        ++s.executes;
        if (s.breakAt > 0 && s.executes >= s.breakAt && s.times > 0 && !broken_) {
            if (--s.times == 0)
                s.breakAt = 0;
            broken_ = true;
        }
        if (!s.fragment.isEmpty() && !broken_ && text.contains(s.fragment, Qt::CaseInsensitive)) {
            s.fragment.clear();
            broken_ = true;
        }
        if (broken_)
            throw EngineFailure(lostLink());
        return inner_->execute(text, recordsAffected);
    }
    // A broken link fails the transaction calls too; the server side keeps
    // the transaction until the connection closes (and then rolls it back).
    void beginTrans() override
    {
        failIfBroken();
        inner_->beginTrans();
    }
    void commitTrans() override
    {
        failIfBroken();
        inner_->commitTrans();
    }
    void rollbackTrans() override
    {
        failIfBroken();
        inner_->rollbackTrans();
    }
    int transactionLevel() const override { return inner_->transactionLevel(); }
    // While a fault waits every statement runs, so the one it waits for is
    // never skipped on a mark's word (nor the calls it counts moved).
    std::optional<SchemaMark> schemaMark(bool rows) override
    {
        const State &s = state();
        bool waiting = broken_ || s.breakAt > 0 || !s.fragment.isEmpty() || !s.rowOf.isEmpty();
        for (const Fault &f : s.faults)
            waiting = waiting || f.at != 0;
        if (waiting)
            return std::nullopt;
        return inner_->schemaMark(rows);
    }
    bool rowsByWritesAlone(const QString &source) override { return inner_->rowsByWritesAlone(source); }
    void setCommandTimeout(int seconds) override { inner_->setCommandTimeout(seconds); }
    void setDefaultDatabase(const QString &name) override { inner_->setDefaultDatabase(name); }
    QString defaultDatabase() const override { return inner_->defaultDatabase(); }
    ResultSet openSchema(int schema, const QVariantList &restrictions) override
    {
        failIfBroken();
        return inner_->openSchema(schema, restrictions);
    }
    QString providerName() const override { return inner_->providerName(); }
    void setIsolationLevel(int level) override { inner_->setIsolationLevel(level); }
    void setGroupedWrites(bool on) override { inner_->setGroupedWrites(on); }
    bool setBatchParts(BatchParts mode) override { return inner_->setBatchParts(mode); }
    void setScriptRun(bool on) override { inner_->setScriptRun(on); }
    void flushGroupedWrites() override
    {
        failIfBroken();
        inner_->flushGroupedWrites();
    }
    QString sqlLiteral(const QVariant &value, int type) const override { return inner_->sqlLiteral(value, type); }

private:
    void failIfBroken() const
    {
        if (broken_)
            throw EngineFailure(lostLink());
    }

    std::unique_ptr<Engine> inner_;
    bool broken_ = false;
};

// Counts the call; whether it is to fail.
bool due(Call c, Kind *kind)
{
    State &s = state();
    Fault &f = s.faults[int(c)];
    const int n = ++s.calls[int(c)];
    if (f.at == 0 || n < f.at)
        return false;
    *kind = f.kind;
    if (!f.forGood)
        f.at = 0;
    return true;
}

int codeOf(Kind k)
{
    switch (k) {
    case Kind::Busy: return SQLITE_BUSY;
    case Kind::Full: return SQLITE_FULL;
    case Kind::Corrupt: return SQLITE_CORRUPT;
    case Kind::Error: return SQLITE_ERROR;
    case Kind::NoMem: return SQLITE_NOMEM;
    case Kind::LostLink:
    case Kind::IoErr: break;
    }
    return SQLITE_IOERR;
}

// What SQLite does with an open transaction on that failure of a
// statement: an I/O error (and a full disk under a write) rolls it all
// back; a busy lock or a damaged page ends only the statement.
int failWith(sqlite3 *db, Kind k, bool write)
{
    const int rc = codeOf(k);
    if ((rc == SQLITE_IOERR || (rc == SQLITE_FULL && write)) && db && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

} // namespace

int SqlitePrepare(sqlite3 *db, const char *sql, int bytes, sqlite3_stmt **st, const char **tail)
{
    Kind k;
    if (due(Call::Prepare, &k)) {
        *st = nullptr;
        if (tail)
            *tail = sql;
        return failWith(db, k, false);
    }
    return sqlite3_prepare_v2(db, sql, bytes, st, tail);
}

int SqliteReuse(sqlite3 *db)
{
    Kind k;
    return due(Call::Prepare, &k) ? failWith(db, k, false) : SQLITE_OK;
}

// Whether this step is FailRowOf's.
bool rowDue(sqlite3_stmt *st)
{
    State &s = state();
    if (s.rowOf.isEmpty())
        return false;
    if (st != s.rowStatement) {
        // its text as written, or with the values bound to it (a kept row)
        QByteArray sql = QByteArray(sqlite3_sql(st)).toLower();
        if (!sql.contains(s.rowOf) && sqlite3_bind_parameter_count(st) > 0) {
            char *expanded = sqlite3_expanded_sql(st);
            sql = QByteArray(expanded).toLower();
            sqlite3_free(expanded);
        }
        const char *file = sqlite3_db_filename(sqlite3_db_handle(st), "main");
        if (sql.isEmpty() || !sql.contains(s.rowOf)
            || (!s.rowFile.isEmpty() && !(file && QByteArray(file).toLower().contains(s.rowFile))))
            return false;
        s.rowStatement = st;
        s.rowSteps = 0;
    }
    if (++s.rowSteps < s.row)
        return false;
    s.rowOf.clear();
    s.rowStatement = nullptr;
    return true;
}

int SqliteStep(sqlite3_stmt *st)
{
    Kind k;
    const bool counted = st && due(Call::Step, &k);
    if (st && rowDue(st)) {
        k = state().rowKind;
        return failWith(sqlite3_db_handle(st), k, !sqlite3_stmt_readonly(st));
    }
    if (counted)
        return failWith(sqlite3_db_handle(st), k, !sqlite3_stmt_readonly(st));
    const int rc = sqlite3_step(st);
    // A statement read to its end is counted afresh when run again.
    if (rc != SQLITE_ROW && st == state().rowStatement)
        state().rowStatement = nullptr;
    return rc;
}

int SqliteExec(sqlite3 *db, const char *sql)
{
    Kind k;
    if (qstricmp(sql, "COMMIT") != 0 || !due(Call::Commit, &k))
        return SQLITE_OK;
    // A COMMIT that cannot take its lock keeps the transaction; one that
    // cannot write it rolls it back.
    if (k == Kind::Busy)
        return SQLITE_BUSY;
    if (db && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return codeOf(k);
}

int SqliteSchema(sqlite3 *db)
{
    Kind k;
    return due(Call::Schema, &k) ? failWith(db, k, false) : SQLITE_OK;
}

void FailAt(Call call, int n, Kind kind, bool forGood)
{
    if (call == Call::Execute) {
        BreakLinkAtExecute(n, forGood ? INT_MAX : 1);
        return;
    }
    Fault &f = state().faults[int(call)];
    f.at = state().calls[int(call)] + n;
    f.kind = kind;
    f.forGood = forGood;
    gSqliteArmed = true;
}

void FailRowOf(const QString &fragment, int row, Kind kind, const QString &file)
{
    State &s = state();
    s.rowOf = fragment.toLower().toUtf8();
    s.rowFile = file.toLower().toUtf8();
    s.row = row;
    s.rowKind = kind;
    s.rowStatement = nullptr;
    gSqliteArmed = true;
}

int Calls(Call call) { return call == Call::Execute ? state().executes : state().calls[int(call)]; }

const char *Name(Call call)
{
    static const char *const names[kCalls] = {"execute", "prepare", "step", "commit", "schema"};
    return names[int(call)];
}

const char *Name(Kind kind)
{
    static const char *const names[] = {"enlace", "IOERR", "BUSY", "FULL", "CORRUPT", "ERROR", "NOMEM"};
    return names[int(kind)];
}

// From the first Reset on (tests only) the SQLite calls are counted too.
void Reset()
{
    state() = State();
    gSqliteArmed = true;
}
void BreakLinkAtExecute(int n, int times)
{
    state().breakAt = state().executes + n;
    state().times = times;
}
void BreakLinkAtStatementContaining(const QString &fragment) { state().fragment = fragment; }
void FailNextOpens(int count) { state().failOpens = count; }
int ExecuteCalls() { return state().executes; }
int OpenCalls() { return state().opens; }

std::unique_ptr<Engine> Wrap(std::unique_ptr<Engine> engine)
{
    if (!engine)
        return engine;
    return std::make_unique<Wrapper>(std::move(engine));
}

} // namespace ado::fault
