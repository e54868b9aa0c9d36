// Several connections on one database file at once: an open waits for a
// writer's lock instead of failing at once; a wait past the time-out says
// the database is busy.
#include "tests/platform/ado/EngineCase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <thread>

namespace {

// Opens one SQLite database file from several connections while a Locker holds it, using threads,
// a single thread and child processes. The tests that take a lock build the file from this
// fixture, close the fixture object's own engine, and only then start the Locker. The time-out
// passed to the open decides the outcome: longer than the lock and the open succeeds, shorter and
// it ends in an EngineFailure with native error 1222. The Locker commits one more row, so a reader
// that really waited counts two rows.
const char *const kFixture = R"SQL(
CREATE TABLE T (ID INTEGER PRIMARY KEY, V varchar(10) COLLATE SQLSRV);
INSERT INTO T (V) VALUES ('a');
)SQL";

// Another program holding the whole file (as during a commit) for a while.
class Locker {
public:
    // Takes the lock on the calling thread, so the file is already held when the constructor
    // returns; the thread only waits and commits.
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
        // The thread still uses db_ for its COMMIT, so it must end before the handle is closed.
        // Destroying a thread that was not joined would also terminate the program.
        thread_.join();
        sqlite3_close(db_);
    }

private:
    sqlite3 *db_ = nullptr;
    std::thread thread_;
};

// The time-out is in seconds: with 1, the test below expects at least 900 ms of waiting.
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
    // One slot for each thread, sized before they start, so they write to different elements and
    // need no mutex.
    std::vector<QString> failures(12);
    std::vector<std::thread> threads;
    for (int k = 0; k < 12; ++k)
        threads.emplace_back([&, k] {
            // An exception that leaves a thread's function ends the whole program, so the failure
            // is kept as text and checked after the joins.
            try {
                ado::SqliteEngine e;
                e.open(paramsFor(db, 30));
                long n = 0;
                // Two rows are the fixture's 'a' and the Locker's 'w', which shows the read came
                // after the commit.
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
        // The lock lasts 2500 ms against a time-out of 1 s, so the open gives up while the file is
        // still held. Leaving this block joins the Locker, and the part below starts on a free
        // file.
        Locker lock(db.path(), 2500);
        ado::SqliteEngine e;
        QElapsedTimer t;
        t.start();
        try {
            e.open(paramsFor(db, 1));
            ADD_FAILURE() << "opened while the file was locked";
        } catch (const ado::EngineFailure &f) {
            EXPECT_EQ(f.errors().front().nativeError, 1222);
            EXPECT_TRUE(f.errors().front().description.contains("busy")) << f.errors().front().description.toStdString();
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
    // The open transaction keeps the write lock after this statement, so b can only wait until a
    // commits.
    a.execute("UPDATE T SET V = 'x' WHERE ID = 1", &n);
    try {
        b.execute("UPDATE T SET V = 'y' WHERE ID = 1", &n);
        ADD_FAILURE() << "second writer did not wait";
    } catch (const ado::EngineFailure &f) {
        EXPECT_EQ(f.errors().front().nativeError, 1222);
    }
    a.commitTrans();
    // The same statement that timed out now succeeds, so b stays usable after a busy error.
    b.execute("UPDATE T SET V = 'y' WHERE ID = 1", &n);
    EXPECT_EQ(n, 1);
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
    // The variable marks a child process; without this check a child running this test would start
    // eight more programs.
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
        // Runs this same executable with only the reading test selected; a failed check there
        // gives a non-zero exit code, which the loop below looks at.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineBusy.InstanceOpensAndReads"});
        programs.push_back(std::move(p));
    }
    for (auto &p : programs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
}

} // namespace
