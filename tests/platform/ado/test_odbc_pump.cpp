// A long statement on the ODBC engine keeps the calling thread pumping and
// stops when the pump says so, through unixODBC and the SQLite ODBC driver.
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/ado/StatementPump.h"
#include "platform/vb/ErrorVB.h"
#include "tests/support/OdbcSqlite.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <functional>

using namespace ado;

namespace {

// Minutes of work for SQLite, unless it is stopped.
const QString kSlowCount = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < "
                                          "100000000) SELECT COUNT(*) FROM c");

// Runs long recursive counts on cn while a StatementPump is installed, and checks what the pump's
// answer does to them. The pump's callback is called repeatedly during a statement: true cancels
// it, false lets it go on until it ends or reaches the command time-out. Pump counts and times
// those calls, Fails turns a raised error into its number, and Scalar afterwards shows that cn
// still works and what the table holds. Each StatementPump acts within its own scope, so its block
// decides which statements are pumped.
class OdbcPump : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testenv::UsaOdbcSqlite())
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        Open(cn);
        cn.Execute(QStringLiteral("CREATE TABLE ARTICULOS (ID integer PRIMARY KEY, Precio money);"
                                  "INSERT INTO ARTICULOS VALUES (1, 12.5);"
                                  "INSERT INTO ARTICULOS VALUES (2, 20)"));
    }
    void TearDown() override
    {
        if (cn.State() == adStateOpen)
            cn.Close();
        SetEngineSettings(EngineSettings());
    }
    // Every connection opened here uses the same file in home, so a second one sees the table that
    // SetUp made.
    void Open(Connection &c)
    {
        testenv::AbreOdbcSqlite(c, home.file(QStringLiteral("odbc.db")));
    }

    // Runs a statement and gives the error it raised (0 when none).
    long Fails(const std::function<void()> &run)
    {
        // Only vb::ErrorVB is turned into a number; another kind of exception passes through and
        // fails the test.
        try {
            run();
        } catch (const vb::ErrorVB &e) {
            return e.Number();
        }
        return 0;
    }

    qlonglong Scalar(const QString &sql)
    {
        Recordset rs = cn.Execute(sql);
        return rs.Fields(0L).Value().toLongLong();
    }

    testenv::TempHome home;
    Connection cn;
};

// A pump that counts its calls and asks to stop once stopAfterMs have gone.
struct Pump {
    // The clock starts here, so a Pump must be made just before the statement it times. A negative
    // limit never asks to stop.
    explicit Pump(qint64 stopAfterMs) : stopAfter(stopAfterMs) { clock.start(); }
    bool operator()()
    {
        ++calls;
        if (stopAfter >= 0 && clock.elapsed() >= stopAfter) {
            // Keeps the first moment only; later calls would otherwise push it forward and make a
            // slow cancel look prompt.
            if (stoppedAt < 0)
                stoppedAt = clock.elapsed();
            return true;
        }
        return false;
    }
    qint64 stopAfter;
    QElapsedTimer clock;
    int calls = 0;
    qint64 stoppedAt = -1;
};

TEST_F(OdbcPump, ASlowStatementIsPumpedAndCancelledPromptly)
{
    struct Way {
        const char *name;
        std::function<void(Connection &)> run;
    } ways[] = {
        {"Execute", [](Connection &c) { c.Execute(kSlowCount); }},
        {"Recordset::Open", [](Connection &c) {
             Recordset rs;
             rs.Open(kSlowCount, c, adOpenStatic, adLockReadOnly);
         }},
    };
    for (const Way &w : ways) {
        Pump pump(200);
        long number = 0;
        {
            // The lambda refers to the local pump, so its counts can be read afterwards. The block
            // must end before Scalar is called below: this pump is past its 200 ms and would ask
            // to stop that query as well.
            StatementPump installed([&] { return pump(); });
            number = Fails([&] { w.run(cn); });
        }
        const qint64 returned = pump.clock.elapsed();
        EXPECT_EQ(number, kOperationCanceled) << w.name;
        ASSERT_GE(cn.Errors().Count(), 1) << w.name;
        EXPECT_EQ(cn.Errors()(0).SQLState(), QStringLiteral("HY008")) << w.name;
        EXPECT_EQ(cn.Errors()(0).Description(), QStringLiteral("Operation canceled")) << w.name;
        // At that pace about five calls fit (200 / 40); asking for three leaves room for a loaded
        // machine.
        EXPECT_GE(pump.calls, 3) << w.name;  // every 40 ms for 200 ms
        ASSERT_GE(pump.stoppedAt, 0) << w.name;
        // Measured from the first request to stop, so it gives the delay of the cancel alone and
        // not the 200 ms before it.
        EXPECT_LT(returned - pump.stoppedAt, 1000) << w.name;
        // The connection goes on working.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 2) << w.name;
    }
}

TEST_F(OdbcPump, APumpedStatementThatEndsGivesItsRowsAndCounts)
{
    Pump pump(-1);
    StatementPump installed([&] { return pump(); });
    // Long enough for a few pumps, short enough for a test.
    EXPECT_EQ(Scalar(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 3000000) "
                                    "SELECT COUNT(*) FROM c")),
              3000000);
    // Shows that the count above really went through the pump; with fewer calls this test would
    // prove little.
    EXPECT_GE(pump.calls, 2);
    Recordset rs = cn.Execute(QStringLiteral("SELECT ID, Precio FROM ARTICULOS ORDER BY ID"));
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveLast();
    EXPECT_DOUBLE_EQ(rs.Fields("Precio").Value().toDouble(), 20.0);
    long affected = 0;
    cn.Execute(QStringLiteral("UPDATE ARTICULOS SET Precio = Precio + 1"), &affected);
    EXPECT_EQ(affected, 2);
    // A failure is the driver's own, as without a pump.
    EXPECT_NE(Fails([&] { cn.Execute(QStringLiteral("SELECT Nada FROM NoHay")); }), 0);
    EXPECT_NE(cn.Errors()(0).Description().indexOf(QLatin1String("NoHay")), -1);
}

TEST_F(OdbcPump, ACancelledWriteChangesNothing)
{
    // The UPDATE is stopped while it still works out its value, the INSERT when it may already
    // have added rows. The INSERT counts from 3 so that it does not clash with IDs 1 and 2 and
    // fail for another reason.
    const QString writes[] = {
        QStringLiteral("UPDATE ARTICULOS SET Precio = (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                       "WHERE x < 100000000) SELECT COUNT(*) FROM c)"),
        QStringLiteral("INSERT INTO ARTICULOS (ID, Precio) WITH RECURSIVE c(x) AS (SELECT 3 UNION ALL SELECT x+1 FROM c "
                       "WHERE x < 100000000) SELECT x, 1 FROM c"),
    };
    for (const QString &sql : writes) {
        Pump pump(200);
        long number = 0;
        {
            StatementPump installed([&] { return pump(); });
            number = Fails([&] { cn.Execute(sql); });
        }
        EXPECT_EQ(number, kOperationCanceled) << sql.toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 2) << sql.toStdString();
        // 12.5 + 20 = 32.5; times ten it is 325, a whole number that Scalar can return without
        // losing the half.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(Precio) * 10 FROM ARTICULOS")), 325) << sql.toStdString();
    }
}

TEST_F(OdbcPump, PastTheCommandTimeoutAPumpedStatementTimesOut)
{
    // The pump never asks to stop, so only this limit of one second can end the statement. The
    // state is then HYT00, where a cancel gives HY008.
    cn.SetCommandTimeout(1);
    Pump pump(-1);
    long number = 0;
    {
        StatementPump installed([&] { return pump(); });
        number = Fails([&] { cn.Execute(kSlowCount); });
    }
    EXPECT_EQ(number, -2147217871);  // 0x80040E31
    EXPECT_EQ(cn.Errors()(0).SQLState(), QStringLiteral("HYT00"));
    EXPECT_LT(pump.clock.elapsed(), 5000);
    // The longer limit goes back before the connection is used again.
    cn.SetCommandTimeout(30);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 2);
}

TEST_F(OdbcPump, NoStatementStartsOnTheConnectionFromInsideThePump)
{
    Connection other;
    Open(other);
    // Starts at -1 because Fails gives 0 for no error, so a call that never ran can be told from
    // one that went through.
    long nested = -1;
    long nestedTrans = -1;
    qlonglong otherCount = -1;
    Pump pump(-1);
    bool tried = false;
    {
        StatementPump installed([&] {
            pump();
            if (!tried) {
                // Set before the nested calls, so that a pump call made during them cannot start
                // them again.
                tried = true;
                nested = Fails([&] { cn.Execute(QStringLiteral("DELETE FROM ARTICULOS")); });
                // Beginning a transaction counts as work on the busy connection too and is refused
                // with the same number as the DELETE.
                nestedTrans = Fails([&] { cn.BeginTrans(); });
                // Another connection is free to work.
                Recordset rs = other.Execute(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS"));
                otherCount = rs.Fields(0L).Value().toLongLong();
            }
            return false;
        });
        EXPECT_EQ(Scalar(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < "
                                        "3000000) SELECT COUNT(*) FROM c")),
                  3000000);
    }
    ASSERT_TRUE(tried);
    EXPECT_EQ(nested, -2146824577);  // still executing
    EXPECT_EQ(nestedTrans, -2146824577);
    EXPECT_EQ(otherCount, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")), 2);  // nothing deleted
    // TearDown closes cn only, so this second connection is closed here.
    other.Close();
}

} // namespace
