// Connection behaviour over a scripted engine: the error list of each
// connection, closed-object errors, transactions and the reported string.
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/vb/ErrorVB.h"
#include "tests/platform/ado/test_recordset_fakeengine.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ado;
using adotest::FakeEngine;

namespace {

// "Database =" has a space before the equals sign and "cr=to" is an extra pair, so tests that
// compare the reported string also show that neither gets tidied away.
const QString kCs = QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =DB;UId=sa;Pwd=se;cr=to;");

// Returns the number of the vb::ErrorVB that f raises, or 0 when f ends normally, so comparing
// with 0 means success. Any other exception type passes through and fails the calling test.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// An open connection over a scripted engine. The engine itself is moved into the connection, so
// the shared block is the test's only way to script results and failures or to see what the engine
// received.
struct Opened {
    std::shared_ptr<FakeEngine::Shared> shared = std::make_shared<FakeEngine::Shared>();
    Connection cn;
    Opened() { cn.Open(std::make_unique<FakeEngine>(shared), kCs); }
};

// The number and description come back through the raised ErrorVB, while the native error and SQL
// state are read from the connection's error list.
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
    // Failures are looked up by statement text, so Execute must be given this same string. Only
    // a's engine is scripted to fail.
    a.shared->failures.insert(bad, duplicateKey());
    try {
        a.cn.Execute(bad);
        FAIL() << "no error raised";
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), -2147217873);
        EXPECT_EQ(e.Description(), QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'."));
        EXPECT_EQ(e.Source(), QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    }
    // An assertion that stops the test, because the next lines index entry 0.
    ASSERT_EQ(a.cn.Errors().Count(), 1);
    EXPECT_EQ(a.cn.Errors()(0).NativeError(), 2627);
    EXPECT_EQ(a.cn.Errors()(0).SQLState(), QStringLiteral("23000"));

    b.cn.Execute(QStringLiteral("UPDATE T SET X = 1"));  // another connection leaves a's list alone
    EXPECT_EQ(a.cn.Errors().Count(), 1);

    // Starts at 0 so that the 1 expected below must have been written by Execute.
    long affected = 0;
    a.cn.Execute(QStringLiteral("UPDATE T SET X = 1"), &affected);
    EXPECT_EQ(a.cn.Errors().Count(), 0);
    EXPECT_EQ(affected, 1);
    // The list was just emptied, so even index 0 is out of range and raises instead of giving a
    // blank entry.
    EXPECT_EQ(errorOf([&] { a.cn.Errors().Item(0); }), adoerr::ItemNotFound);
}

TEST(Connection, ClosedOpenAndUnsetObjectsRaiseTheirNumbers)
{
    Opened o;
    // The refused second Open must leave the first session open: the Close that follows is outside
    // errorOf and would raise ObjectClosed otherwise.
    EXPECT_EQ(errorOf([&] { o.cn.Open(std::make_unique<FakeEngine>(o.shared), kCs); }), adoerr::ObjectOpen);
    o.cn.Close();
    EXPECT_EQ(o.cn.State(), adStateClosed);
    // The cases run in order on the one closed connection. A Recordset reports InvalidConnection
    // both for a closed connection and for none, whereas the connection's own methods report
    // ObjectClosed, and Nothing has no object to ask, hence ObjectNotSet.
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
    // Makes the fake engine refuse the Open, so the failure arises after the connection has
    // accepted the engine and the string.
    shared->failOpen = true;
    Connection cn;
    EXPECT_EQ(errorOf([&] { cn.Open(std::make_unique<FakeEngine>(shared), kCs); }), adoerr::E_Fail);
    EXPECT_EQ(cn.State(), adStateClosed);
    // The provider's errors must stay readable although the connection never opened, since callers
    // look for the cause of a failed login there.
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(cn.Errors()(0).NativeError(), 18456);
    EXPECT_EQ(cn.Errors()(0).SQLState(), QStringLiteral("28000"));
}

TEST(Connection, ReportsItsStringWithoutThePassword)
{
    Opened o;
    // The Pwd pair goes together with its semicolon, and the rest keeps its order, case and
    // spacing.
    EXPECT_EQ(o.cn.ConnectionString(), QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =DB;UId=sa;cr=to;"));
    EXPECT_EQ(o.cn.Provider(), QStringLiteral("SQLOLEDB"));
    // Only the reported string loses the password; the engine must still be given it to log in.
    EXPECT_EQ(o.shared->opened.password, QStringLiteral("se"));
}

TEST(Connection, TransactionsNestThroughTheEngineAndCommitNeedsOne)
{
    Opened o;
    // BeginTrans returns the nesting level, 1 for the outermost transaction.
    EXPECT_EQ(o.cn.BeginTrans(), 1);
    o.cn.CommitTrans();
    // The commit ended the only transaction, so there is nothing to roll back. The refusal is
    // itself recorded, which is why the list then holds one error.
    EXPECT_EQ(errorOf([&] { o.cn.RollbackTrans(); }), adoerr::NoTransaction);
    EXPECT_EQ(o.cn.Errors().Count(), 1);
}

TEST(Connection, PropertiesKeepTheirValues)
{
    // Never opened: these properties can be set and read without an engine.
    Connection cn;
    EXPECT_EQ(cn.CommandTimeout(), 30);
    cn.SetCommandTimeout(90);
    cn.SetIsolationLevel(adXactReadUncommitted);
    cn.SetCursorLocation(adUseClient);
    EXPECT_EQ(cn.CommandTimeout(), 90);
    EXPECT_EQ(cn.IsolationLevel(), adXactReadUncommitted);
    EXPECT_EQ(cn.CursorLocation(), adUseClient);
    // 3 and 7 are not members of the ADO enumerations, so the setters must refuse them rather than
    // store them.
    EXPECT_EQ(errorOf([&] { cn.SetIsolationLevel(3); }), adoerr::InvalidArgument);
    EXPECT_EQ(errorOf([&] { cn.SetCursorLocation(7); }), adoerr::InvalidArgument);
}

// The database chosen in one session is no default of the next: a reopened
// connection starts where its string says, and only a name set while closed
// serves a string that names none.
TEST(Connection, ADefaultDatabaseLastsOneSession)
{
    const QString noDb = QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;UId=sa;Pwd=se;");
    // Only the last row applies a name: OTRA is set while closed and noDb names no database, so
    // the engine is switched to OTRA once. In the third row the database in kCs wins. After Close
    // each row reports an empty default, so a name set beforehand serves one session too.
    struct Case {
        const char *what;
        bool setWhileOpen;  // else set before the first Open
        QString reopenWith;
        QStringList applied;  // names the reopened engine was switched to
        QString reported;     // DefaultDatabase once closed again
    } cases[] = {
        {"chosen in the session, string names a database", true, kCs, {}, QString()},
        {"chosen in the session, string names none", true, noDb, {}, QString()},
        {"set while closed, string names a database", false, kCs, {}, QString()},
        {"set while closed, string names none", false, noDb, {QStringLiteral("OTRA")}, QString()},
    };
    for (const Case &c : cases) {
        auto shared = std::make_shared<FakeEngine::Shared>();
        Connection cn;
        if (c.setWhileOpen) {
            cn.Open(std::make_unique<FakeEngine>(shared), kCs);
            cn.SetDefaultDatabase(QStringLiteral("OTRA"));
            cn.Close();
        } else {
            cn.SetDefaultDatabase(QStringLiteral("OTRA"));
        }
        // Both engines of a row record into the same block, so the first session's switch to OTRA
        // is wiped here and only the reopening is measured.
        shared->databases.clear();
        cn.Open(std::make_unique<FakeEngine>(shared), c.reopenWith);
        EXPECT_EQ(shared->databases, c.applied) << c.what;
        cn.Close();
        EXPECT_EQ(cn.DefaultDatabase(), c.reported) << c.what;
    }
}

// On the embedded engine a stale default attached the old database, so a
// table the new one lacks was read and written in the old one.
TEST(Connection, AReopenedEmbeddedConnectionReachesOnlyItsNewDatabase)
{
    testenv::TempHome home;
    // SOLO_VIEJA exists in VIEJA alone, so reaching it after the reopening could only mean that
    // the old file is still in use. NUEVA gets an unrelated table.
    for (const char *name : {"VIEJA", "NUEVA"}) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(home.file(QStringLiteral("%1.db").arg(QLatin1String(name))).toUtf8().constData(), &db),
                  SQLITE_OK);
        const QByteArray sql = qstrcmp(name, "VIEJA") == 0
                                   ? QByteArray("CREATE TABLE SOLO_VIEJA (A int); INSERT INTO SOLO_VIEJA VALUES (1);")
                                   : QByteArray("CREATE TABLE T (A int);");
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    EngineSettings settings;
    settings.sqliteDataDir = home.path();
    // The settings are not tied to a connection, so they must be in place before Open picks an
    // engine, and the test puts the defaults back at its end.
    SetEngineSettings(settings);
    Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=VIEJA;UId=u;Pwd=p;"));
    // Naming the database explicitly, even the one already open, is what creates the session
    // default that must not outlive Close.
    cn.SetDefaultDatabase(QStringLiteral("VIEJA"));
    cn.Close();
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=NUEVA;UId=u;Pwd=p;"));
    // Compared in upper case because only the database matters here, not the case it is reported
    // in.
    EXPECT_EQ(cn.DefaultDatabase().toUpper(), QStringLiteral("NUEVA"));
    // Both a read and a write are tried, and each must fail with the native number for a missing
    // table, not merely return no rows.
    for (const char *sql : {"SELECT A FROM SOLO_VIEJA", "DELETE FROM SOLO_VIEJA"}) {
        EXPECT_NE(errorOf([&] { cn.Execute(QString::fromLatin1(sql)); }), 0) << sql;
        ASSERT_GE(cn.Errors().Count(), 1);
        EXPECT_EQ(cn.Errors()(0).NativeError(), 208) << sql;
    }
    cn.Close();
    SetEngineSettings(EngineSettings());
}

TEST(Connection, ExecuteGivesAnOpenRecordsetOnlyForRows)
{
    Opened o;
    ResultSet rows;
    rows.returnsRows = true;
    rows.columns = {adotest::column("N", adInteger, 4)};
    rows.rows = {{qlonglong(7)}};
    // Keyed by the full SELECT: adCmdTable below has to expand the bare name "T" to exactly this
    // text, or the scripted row would not be found.
    o.shared->results.insert(QStringLiteral("SELECT * FROM T"), rows);
    Recordset rs = o.cn.Execute(QStringLiteral("T"), nullptr, adCmdTable);
    // The column is named "N", so this also checks that field lookup ignores case.
    EXPECT_EQ(rs.Fields("n").Value().toLongLong(), 7);
    EXPECT_EQ(o.cn.Execute(QStringLiteral("DELETE T")).State(), adStateClosed);
    // The same text has a scripted row, yet adExecuteNoRecords discards it and the recordset stays
    // closed.
    EXPECT_EQ(o.cn.Execute(QStringLiteral("SELECT * FROM T"), nullptr, adExecuteNoRecords).State(), adStateClosed);
}

} // namespace
