// Connection behaviour over a scripted engine: the error list of each
// connection, closed-object errors, transactions and the reported string.
#include "platform/ado/Connection.h"
#include "platform/vb/ErrorVB.h"
#include "tests/platform/ado/test_recordset_fakeengine.h"

#include <gtest/gtest.h>

using namespace ado;
using adotest::FakeEngine;

namespace {

const QString kCs = QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =DB;UId=sa;Pwd=se;cr=to;");

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

struct Opened {
    std::shared_ptr<FakeEngine::Shared> shared = std::make_shared<FakeEngine::Shared>();
    Connection cn;
    Opened() { cn.Open(std::make_unique<FakeEngine>(shared), kCs); }
};

EngineError duplicateKey()
{
    EngineError e;
    e.number = -2147217873;
    e.nativeError = 2627;
    e.sqlState = QStringLiteral("23000");
    e.description = QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'.");
    return e;
}

TEST(Connection, FailureFillsItsOwnErrorListAndTheNextOperationClearsIt)
{
    Opened a, b;
    const QString bad = QStringLiteral("INSERT INTO T VALUES (1)");
    a.shared->failures.insert(bad, duplicateKey());
    try {
        a.cn.Execute(bad);
        FAIL() << "no error raised";
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), -2147217873);
        EXPECT_EQ(e.Description(), QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'."));
        EXPECT_EQ(e.Source(), QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    }
    ASSERT_EQ(a.cn.Errors().Count(), 1);
    EXPECT_EQ(a.cn.Errors()(0).NativeError(), 2627);
    EXPECT_EQ(a.cn.Errors()(0).SQLState(), QStringLiteral("23000"));

    b.cn.Execute(QStringLiteral("UPDATE T SET X = 1"));  // another connection leaves a's list alone
    EXPECT_EQ(a.cn.Errors().Count(), 1);

    long affected = 0;
    a.cn.Execute(QStringLiteral("UPDATE T SET X = 1"), &affected);
    EXPECT_EQ(a.cn.Errors().Count(), 0);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(errorOf([&] { a.cn.Errors().Item(0); }), adoerr::ItemNotFound);
}

TEST(Connection, ClosedOpenAndUnsetObjectsRaiseTheirNumbers)
{
    Opened o;
    EXPECT_EQ(errorOf([&] { o.cn.Open(std::make_unique<FakeEngine>(o.shared), kCs); }), adoerr::ObjectOpen);
    o.cn.Close();
    EXPECT_EQ(o.cn.State(), adStateClosed);
    struct Case {
        const char *what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"Execute", [&] { o.cn.Execute(QStringLiteral("SELECT 1")); }, adoerr::ObjectClosed},
        {"Close", [&] { o.cn.Close(); }, adoerr::ObjectClosed},
        {"BeginTrans", [&] { o.cn.BeginTrans(); }, adoerr::ObjectClosed},
        {"OpenSchema", [&] { o.cn.OpenSchema(adSchemaTables); }, adoerr::ObjectClosed},
        {"Recordset.Open", [&] { Recordset rs; rs.Open(QStringLiteral("SELECT 1"), o.cn); }, adoerr::InvalidConnection},
        {"Recordset.Open without connection", [&] { Recordset rs; rs.Open(QStringLiteral("SELECT 1")); },
         adoerr::InvalidConnection},
        {"Nothing", [&] { Connection::Nothing().State(); }, adoerr::ObjectNotSet},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.f), c.number) << c.what;
}

TEST(Connection, FailedOpenLeavesItClosedWithTheProviderErrors)
{
    auto shared = std::make_shared<FakeEngine::Shared>();
    shared->failOpen = true;
    Connection cn;
    EXPECT_EQ(errorOf([&] { cn.Open(std::make_unique<FakeEngine>(shared), kCs); }), adoerr::E_Fail);
    EXPECT_EQ(cn.State(), adStateClosed);
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(cn.Errors()(0).NativeError(), 18456);
    EXPECT_EQ(cn.Errors()(0).SQLState(), QStringLiteral("28000"));
}

TEST(Connection, ReportsItsStringWithoutThePassword)
{
    Opened o;
    EXPECT_EQ(o.cn.ConnectionString(), QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =DB;UId=sa;cr=to;"));
    EXPECT_EQ(o.cn.Provider(), QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(o.shared->opened.password, QStringLiteral("se"));
}

TEST(Connection, TransactionsNestThroughTheEngineAndCommitNeedsOne)
{
    Opened o;
    EXPECT_EQ(o.cn.BeginTrans(), 1);
    o.cn.CommitTrans();
    EXPECT_EQ(errorOf([&] { o.cn.RollbackTrans(); }), adoerr::NoTransaction);
    EXPECT_EQ(o.cn.Errors().Count(), 1);
}

TEST(Connection, PropertiesKeepTheirValues)
{
    Connection cn;
    EXPECT_EQ(cn.CommandTimeout(), 30);
    cn.SetCommandTimeout(90);
    cn.SetIsolationLevel(adXactReadUncommitted);
    cn.SetCursorLocation(adUseClient);
    EXPECT_EQ(cn.CommandTimeout(), 90);
    EXPECT_EQ(cn.IsolationLevel(), adXactReadUncommitted);
    EXPECT_EQ(cn.CursorLocation(), adUseClient);
    EXPECT_EQ(errorOf([&] { cn.SetIsolationLevel(3); }), adoerr::InvalidArgument);
    EXPECT_EQ(errorOf([&] { cn.SetCursorLocation(7); }), adoerr::InvalidArgument);
}

TEST(Connection, ExecuteGivesAnOpenRecordsetOnlyForRows)
{
    Opened o;
    ResultSet rows;
    rows.returnsRows = true;
    rows.columns = {adotest::column("N", adInteger, 4)};
    rows.rows = {{qlonglong(7)}};
    o.shared->results.insert(QStringLiteral("SELECT * FROM T"), rows);
    Recordset rs = o.cn.Execute(QStringLiteral("T"), nullptr, adCmdTable);
    EXPECT_EQ(rs.Fields("n").Value().toLongLong(), 7);
    EXPECT_EQ(o.cn.Execute(QStringLiteral("DELETE T")).State(), adStateClosed);
    EXPECT_EQ(o.cn.Execute(QStringLiteral("SELECT * FROM T"), nullptr, adExecuteNoRecords).State(), adStateClosed);
}

} // namespace
