#include "platform/ado/FaultInjection.h"

#include "platform/ado/AdoConstants.h"

namespace ado::fault {

namespace {

struct State {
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
    void setCommandTimeout(int seconds) override { inner_->setCommandTimeout(seconds); }
    void setDefaultDatabase(const QString &name) override { inner_->setDefaultDatabase(name); }
    QString defaultDatabase() const override { return inner_->defaultDatabase(); }
    ResultSet openSchema(int schema, const QVariantList &restrictions) override
    {
        return inner_->openSchema(schema, restrictions);
    }
    QString providerName() const override { return inner_->providerName(); }
    void setIsolationLevel(int level) override { inner_->setIsolationLevel(level); }
    void setGroupedWrites(bool on) override { inner_->setGroupedWrites(on); }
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

} // namespace

void Reset() { state() = State(); }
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
