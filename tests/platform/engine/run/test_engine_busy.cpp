// Several connections on one database file at once: an open waits for a
// writer's lock instead of failing at once; a wait past the time-out says
// the database is busy; programs saving at once each wait their turn, none
// refused, none lost.
#include "tests/platform/engine/EngineCase.h"

#include "platform/ado/StatementPump.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID INTEGER PRIMARY KEY, V varchar(10) COLLATE SQLSRV);
INSERT INTO T (V) VALUES ('a');
)SQL";

// Another program holding the whole file (as during a commit) for a while.
class Locker {
public:
    Locker(const QString &path, int ms)
    {
        sqlite3_open(path.toUtf8().constData(), &db_);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE; INSERT INTO T (V) VALUES ('w');", nullptr, nullptr, nullptr), SQLITE_OK);
        thread_ = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    ~Locker()
    {
        thread_.join();
        sqlite3_close(db_);
    }

private:
    sqlite3 *db_ = nullptr;
    std::thread thread_;
};

ado::OpenParams paramsFor(const enginecase::Db &db, int timeout)
{
    ado::OpenParams p;
    p.database = "TIENDA";
    p.filePath = db.path();
    p.dataDir = db.dir();
    p.commandTimeout = timeout;
    return p;
}

TEST(EngineBusy, OpensAtOnceWaitForAWritersLock)
{
    enginecase::Db db(kFixture);
    db.engine.close();
    Locker lock(db.path(), 400);
    std::atomic<int> opened{0};
    std::vector<QString> failures(12);
    std::vector<std::thread> threads;
    for (int k = 0; k < 12; ++k)
        threads.emplace_back([&, k] {
            try {
                ado::SqliteEngine e;
                e.open(paramsFor(db, 30));
                long n = 0;
                if (e.execute("SELECT COUNT(*) FROM T", &n).rows.at(0).at(0).toInt() == 2)
                    ++opened;
            } catch (const ado::EngineFailure &f) {
                failures[size_t(k)] = f.errors().front().description;
            }
        });
    for (auto &t : threads)
        t.join();
    for (const QString &f : failures)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    EXPECT_EQ(opened.load(), 12);
}

TEST(EngineBusy, AWaitPastTheTimeoutSaysTheDatabaseIsBusy)
{
    enginecase::Db db(kFixture);
    db.engine.close();
    {
        Locker lock(db.path(), 2500);
        ado::SqliteEngine e;
        QElapsedTimer t;
        t.start();
        try {
            e.open(paramsFor(db, 1));
            ADD_FAILURE() << "opened while the file was locked";
        } catch (const ado::EngineFailure &f) {
            EXPECT_EQ(f.errors().front().nativeError, 1222);
            EXPECT_TRUE(f.errors().front().description.contains(QStringLiteral("ocupada"))) << f.errors().front().description.toStdString();
        }
        EXPECT_GE(t.elapsed(), 900);  // it did wait its time-out
        EXPECT_FALSE(e.isOpen());
    }
    // A write while another connection writes: the same answer, after the wait.
    ado::SqliteEngine a, b;
    a.open(paramsFor(db, 1));
    b.open(paramsFor(db, 1));
    a.beginTrans();
    long n = 0;
    a.execute("UPDATE T SET V = 'x' WHERE ID = 1", &n);
    try {
        b.execute("UPDATE T SET V = 'y' WHERE ID = 1", &n);
        ADD_FAILURE() << "second writer did not wait";
    } catch (const ado::EngineFailure &f) {
        EXPECT_EQ(f.errors().front().nativeError, 1222);
    }
    a.commitTrans();
    b.execute("UPDATE T SET V = 'y' WHERE ID = 1", &n);
    EXPECT_EQ(n, 1);
}

// A save waiting for another program's lock keeps the window's pump
// going: left alone it begins once the lock is freed; stopped from the
// pump it ends as canceled, holding nothing.
TEST(EngineBusy, ASaveWaitingForALockIsPumpedAndCanBeStopped)
{
    enginecase::Db db(kFixture);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "left to wait");
        int pumped = 0;
        qint64 waited = 0;
        {
            Locker lock(db.path(), 800);
            ado::StatementPump pump([&] { return ++pumped >= 5 && stop; });
            QElapsedTimer t;
            t.start();
            long n = 0;
            try {
                db.engine.execute("BEGIN TRANSACTION", &n);
                EXPECT_FALSE(stop) << "began while the file was locked";
            } catch (const ado::EngineFailure &f) {
                EXPECT_TRUE(stop);
                EXPECT_EQ(f.errors().front().number, ado::kOperationCanceled);
            }
            waited = t.elapsed();
        }
        EXPECT_GE(pumped, 5);
        if (stop) {
            EXPECT_LT(waited, 750);
            EXPECT_EQ(db.engine.transactionLevel(), 0);
            sqlite3 *peer = nullptr;
            sqlite3_open(db.path().toUtf8().constData(), &peer);
            EXPECT_EQ(sqlite3_exec(peer, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(peer);
        } else {
            EXPECT_GE(waited, 700);
            EXPECT_EQ(db.engine.transactionLevel(), 1);
            db.q("UPDATE T SET V = 'g' WHERE ID = 1");
            db.engine.commitTrans();
            EXPECT_EQ(db.answer("SELECT V FROM T ORDER BY ID").toStdString(), "g|w");
        }
    }
}

// One program instance of the test below: opens the database it is given
// and reads it (skipped when run on its own).
TEST(EngineBusy, InstanceOpensAndReads)
{
    const QString path = qEnvironmentVariable("QV_BUSY_INSTANCE_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "run by OpensFromSeveralProgramsAtOnce";
    ado::SqliteEngine e;
    ado::OpenParams p;
    p.database = "TIENDA";
    p.filePath = path;
    p.dataDir = QFileInfo(path).absolutePath();
    p.commandTimeout = 30;
    e.open(p);
    long n = 0;
    EXPECT_EQ(e.execute("SELECT COUNT(*) FROM T", &n).rows.at(0).at(0).toInt(), 2);
}

TEST(EngineBusy, OpensFromSeveralProgramsAtOnce)
{
    if (!qEnvironmentVariable("QV_BUSY_INSTANCE_DB").isEmpty())
        GTEST_SKIP();
    enginecase::Db db(kFixture);
    db.engine.close();
    Locker lock(db.path(), 600);
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int k = 0; k < 8; ++k) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_BUSY_INSTANCE_DB", db.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineBusy.InstanceOpensAndReads"});
        programs.push_back(std::move(p));
    }
    for (auto &p : programs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
}

// One program saving 100 times (skipped when run on its own): each save is
// what an edit form sends, a transaction that reads the article and then
// writes it (the price read plus one) in a script of its own. Its exit code
// is the number of saves refused.
TEST(EngineBusy, InstanceSaves)
{
    const QString path = qEnvironmentVariable("QV_SAVES_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "run by ProgramsSavingAtOnceWaitTheirTurn";
    const int article = qEnvironmentVariableIntValue("QV_SAVES_ARTICLE");
    ado::SqliteEngine e;
    ado::OpenParams p;
    p.database = "TIENDA";
    p.filePath = path;
    p.dataDir = QFileInfo(path).absolutePath();
    p.commandTimeout = 90;
    e.open(p);
    // The commits need not reach the disk here: the locks are the same.
    sqlite3_exec(e.handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const qint64 start = qEnvironmentVariable("QV_SAVES_START").toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int refused = 0;
    long n = 0;
    for (int k = 0; k < 100; ++k) {
        try {
            e.execute("BEGIN TRANSACTION", &n);
            const int price = e.execute(QStringLiteral("SELECT PRECIO FROM A WHERE ID = %1").arg(article), &n)
                                  .rows.at(0).at(0).toInt();
            e.execute(QStringLiteral("BEGIN TRANSACTION \r\r\rUPDATE A SET PRECIO = %1 WHERE ID = %2\r"
                                     "INSERT INTO H (ID, PRECIO) VALUES (%2, %1)\r")
                          .arg(price + 1)
                          .arg(article),
                      &n);
            e.execute("COMMIT TRANSACTION", &n);
            e.execute("COMMIT TRANSACTION", &n);
        } catch (const ado::EngineFailure &f) {
            ++refused;
            std::fprintf(stderr, "save %d refused: %s\n", k, qPrintable(f.errors().front().description));
            if (e.transactionLevel() > 0)
                e.rollbackTrans();
        }
    }
    std::exit(refused);
}

TEST(EngineBusy, ProgramsSavingAtOnceWaitTheirTurn)
{
    if (!qEnvironmentVariable("QV_SAVES_DB").isEmpty())
        GTEST_SKIP();
    enginecase::Db db("CREATE TABLE A (ID int PRIMARY KEY, PRECIO int);"
                      "CREATE TABLE H (N INTEGER PRIMARY KEY, ID int, PRECIO int);"
                      "INSERT INTO A VALUES (1, 0); INSERT INTO A VALUES (2, 0); INSERT INTO A VALUES (3, 0);");
    for (const bool same : {false, true}) {
        SCOPED_TRACE(same ? "the same article" : "an article each");
        db.q("UPDATE A SET PRECIO = 0 DELETE FROM H");
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int k = 1; k <= 3; ++k) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QV_SAVES_DB", db.path());
            env.insert("QV_SAVES_ARTICLE", QString::number(same ? 1 : k));
            env.insert("QV_SAVES_START", QString::number(start));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineBusy.InstanceSaves"});
            programs.push_back(std::move(p));
        }
        for (auto &p : programs) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << "saves refused:\n" << p->readAll().toStdString();
        }
        // Every save is there: each read the price the one before it wrote.
        if (same) {
            EXPECT_EQ(db.answer("SELECT PRECIO FROM A ORDER BY ID").toStdString(), "300|0|0");
            EXPECT_EQ(db.answer("SELECT COUNT(*), COUNT(DISTINCT PRECIO) FROM H WHERE ID = 1").toStdString(), "300,300");
        } else {
            EXPECT_EQ(db.answer("SELECT PRECIO FROM A ORDER BY ID").toStdString(), "100|100|100");
            EXPECT_EQ(db.answer("SELECT COUNT(*) FROM H").toStdString(), "300");
        }
    }
}

} // namespace
