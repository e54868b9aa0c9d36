// Grouped commits on the embedded engine: a run of texts gives, text by
// text and in the end, what the same texts give each under its own commit;
// the group lets go of the file when flushed; a caller's transaction, a
// close and an interrupt that ends SQLite's transaction lose nothing; a
// failure of SQLite's that ends it stores nothing twice.
#include "tests/platform/engine/EngineCase.h"

#include "platform/ado/Connection.h"
#include "platform/ado/FaultInjection.h"
#include "platform/ado/StatementPump.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (n int PRIMARY KEY, txt varchar(10) COLLATE SQLSRV CHECK (length(txt) <= 10));
CREATE TABLE G (n int);
)SQL";

// The answer to one text: its rows or its errors' native numbers.
QString Answer(ado::SqliteEngine &e, const QString &sql)
{
    try {
        long n = 0;
        const ado::ResultSet rs = e.execute(sql, &n);
        QString out = QStringLiteral("ok %1").arg(n);
        for (const auto &row : rs.rows)
            for (const QVariant &v : row)
                out += QLatin1Char(' ') + (v.isNull() ? QStringLiteral("NULL") : v.toString());
        return out;
    } catch (const ado::EngineFailure &f) {
        QString out = QStringLiteral("ERR");
        for (const ado::EngineError &x : f.errors())
            out += QLatin1Char(' ') + QString::number(x.nativeError);
        return out;
    }
}

QString State(enginecase::Db &db)
{
    return db.answer(QStringLiteral("SELECT n, txt FROM T ORDER BY n"));
}

// A peer connection's view of the file.
struct Peer {
    sqlite3 *db = nullptr;
    explicit Peer(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Peer() { sqlite3_close(db); }
    int Count()
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM T", -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    // True when the peer could take the write lock at once.
    bool CanWrite()
    {
        sqlite3_busy_timeout(db, 0);
        const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }
};

} // namespace

TEST(EngineGrouped, EachTextAnswersAndLeavesWhatItsOwnCommitLeaves)
{
    const QStringList texts = {
        "INSERT INTO T VALUES (1, 'a')",
        "INSERT INTO T VALUES (1, 'dup')",                                       // key taken
        "INSERT INTO T VALUES (2, 'b') INSERT INTO T VALUES (3, 'muy largo de mas') INSERT INTO T VALUES (4, 'd')",
        "INSERT INTO T VALUES (5, 'e') INSERT INTO T (n, nada) VALUES (6, 'f') INSERT INTO T VALUES (7, 'g')",
        "IF NOT EXISTS (SELECT * FROM T WHERE n = 8) INSERT INTO T VALUES (8, 'h')",
        "IF NOT EXISTS (SELECT * FROM T WHERE n = 8) INSERT INTO T VALUES (8, 'otra')",
        "UPDATE T SET txt = 'A' WHERE n = 1",
        "SELECT COUNT(*), @@TRANCOUNT FROM T",
        "BEGIN TRANSACTION INSERT INTO T VALUES (9, 'i') ROLLBACK TRANSACTION",
        "BEGIN TRAN",
        "INSERT INTO T VALUES (10, 'j')",
        "SELECT @@TRANCOUNT",
        "COMMIT",
        "CREATE TABLE N (a int)",
        "INSERT INTO N VALUES (1) INSERT INTO T VALUES (11, 'k')",
        "DELETE FROM T WHERE n = 2",
        "ROLLBACK",
        "INSERT INTO NOEXISTE VALUES (1)",
        "INSERT INTO T SELECT n + 100, txt FROM T WHERE n < 5",
    };
    enginecase::Db alone(kFixture), grouped(kFixture);
    grouped.engine.setGroupedWrites(true);
    for (const QString &t : texts)
        EXPECT_EQ(Answer(grouped.engine, t), Answer(alone.engine, t)) << t.toStdString();
    EXPECT_EQ(State(grouped), State(alone));
    grouped.engine.setGroupedWrites(false);
    Peer peer(grouped.path());
    EXPECT_EQ(peer.Count(), alone.q("SELECT COUNT(*) FROM T").rows.at(0).at(0).toInt());
}

TEST(EngineGrouped, AFlushLetsGoOfTheFile)
{
    enginecase::Db db(kFixture);
    Peer peer(db.path());
    db.engine.setGroupedWrites(true);
    for (int i = 1; i <= 50; ++i)
        ASSERT_EQ(Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x')").arg(i)), "ok 1");
    EXPECT_FALSE(peer.CanWrite());
    db.engine.flushGroupedWrites();
    EXPECT_TRUE(peer.CanWrite());
    EXPECT_EQ(peer.Count(), 50);
    // A text that only reads opens no group.
    Answer(db.engine, QStringLiteral("SELECT COUNT(*) FROM T"));
    EXPECT_TRUE(peer.CanWrite());
}

// Only plain writes share the group: a text that reads commits it first
// and runs alone, so the lock is not held while it reads and every other
// connection sees what ran before it.
TEST(EngineGrouped, ATextThatReadsCommitsTheGroupFirst)
{
    const struct {
        const char *text;
        bool keepsGroup;
    } cases[] = {
        {"INSERT INTO T VALUES (100, 'p')", true},
        {"UPDATE T SET txt = 'select' WHERE n = 1", true},  // the word in a literal is no read
        {"DELETE FROM T WHERE n = 100", true},
        {"SELECT COUNT(*) FROM T", false},
        {"IF NOT EXISTS (SELECT * FROM T WHERE n = 200) INSERT INTO T VALUES (200, 'q')", false},
        {"INSERT INTO G SELECT n FROM T", false},
        {"UPDATE T SET txt = (SELECT MAX(n) FROM G) WHERE n = 2", false},
        {"DELETE FROM G WHERE n IN (SELECT n FROM T WHERE n > 5)", false},
    };
    enginecase::Db db(kFixture);
    Peer peer(db.path());
    db.engine.setGroupedWrites(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        for (int i = 1; i <= 10; ++i)
            Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x')").arg(i));
        ASSERT_FALSE(peer.CanWrite());
        Answer(db.engine, QString::fromLatin1(c.text));
        EXPECT_EQ(peer.CanWrite(), !c.keepsGroup);
        if (!c.keepsGroup) {
            EXPECT_GE(peer.Count(), 10);
        }
        db.engine.flushGroupedWrites();
        Answer(db.engine, QStringLiteral("DELETE FROM T WHERE n <= 10"));
        db.engine.flushGroupedWrites();
    }
    db.engine.setGroupedWrites(false);
}

TEST(EngineGrouped, ACallersTransactionAndACloseKeepTheGroup)
{
    enginecase::Db db(kFixture);
    db.engine.setGroupedWrites(true);
    Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (1, 'grupo')"));
    db.engine.beginTrans();
    EXPECT_EQ(db.engine.transactionLevel(), 1);
    Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (2, 'propia')"));
    db.engine.rollbackTrans();
    Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (3, 'grupo')"));
    db.engine.close();
    Peer peer(db.path());
    EXPECT_EQ(peer.Count(), 2);
    db.reopen(db.params());
    EXPECT_EQ(State(db), QStringLiteral("1,grupo|3,grupo"));
}

// A long statement interrupted (the operator's stop, a time-out) ends
// SQLite's whole transaction: what the group had run before stays.
TEST(EngineGrouped, AnInterruptKeepsWhatRanBefore)
{
    enginecase::Db db(kFixture);
    db.engine.setGroupedWrites(true);
    for (int i = 1; i <= 20; ++i)
        Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x')").arg(i));
    {
        ado::StatementPump stop([] { return true; }, 0);
        EXPECT_EQ(Answer(db.engine, QStringLiteral("INSERT INTO G SELECT a.n FROM T a, T b, T c, T d, T e")), "ERR 0");
    }
    EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM G")), QStringLiteral("0"));
    Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (21, 'x')"));
    db.engine.setGroupedWrites(false);
    Peer peer(db.path());
    EXPECT_EQ(peer.Count(), 21);
}

// A group whose texts the dialect's cache lets go along the way (it is
// emptied at 2,000 texts) still runs every one of them again when its
// COMMIT fails and ends the transaction.
TEST(EngineGrouped, AFailedCommitRunsAgainTextsTheCacheLetGo)
{
    enginecase::Db db(kFixture);
    for (int i = 1; i <= 1990; ++i)
        Answer(db.engine, QStringLiteral("SELECT COUNT(*) FROM T WHERE n = %1").arg(i));
    db.engine.setGroupedWrites(true);
    for (int i = 1; i <= 20; ++i)
        Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x%1')").arg(i));
    ado::fault::Reset();
    ado::fault::FailAt(ado::fault::Call::Commit, 1, ado::fault::Kind::IoErr);
    db.engine.flushGroupedWrites();
    ado::fault::Reset();
    db.engine.setGroupedWrites(false);
    Peer peer(db.path());
    EXPECT_EQ(peer.Count(), 20);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE txt = 'x' + CAST(n AS varchar(5))")),
              QStringLiteral("20"));
}

// The program dying with a group open (the file and its journal as they are
// at that moment): the next opening finds every statement up to the last
// commit, each one whole, and nothing of the open group.
TEST(EngineGrouped, ADeathMidGroupLeavesWhatWasCommitted)
{
    enginecase::Db db(kFixture);
    db.engine.setGroupedWrites(true);
    for (int i = 1; i <= 30; ++i)
        Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x')").arg(i));
    db.engine.flushGroupedWrites();
    for (int i = 31; i <= 60; ++i)
        Answer(db.engine, QStringLiteral("INSERT INTO T VALUES (%1, 'x') UPDATE T SET txt = 'y' WHERE n = %1").arg(i));
    QTemporaryDir copia;
    const QString archivo = copia.filePath(QStringLiteral("TIENDA.db"));
    ASSERT_TRUE(QFile::copy(db.path(), archivo));
    ASSERT_TRUE(QFile::exists(db.path() + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::copy(db.path() + QStringLiteral("-journal"), archivo + QStringLiteral("-journal")));
    Peer despues(archivo);
    // 30, unless a slow machine let the group grow old and commit.
    EXPECT_GE(despues.Count(), 30);
    EXPECT_LT(despues.Count(), 60);
    ado::RegisterSqliteFunctions(despues.db);
    sqlite3_stmt *partes = nullptr;
    sqlite3_prepare_v2(despues.db, "SELECT COUNT(*) FROM T WHERE n > 30 AND txt <> 'y'", -1, &partes, nullptr);
    ASSERT_EQ(sqlite3_step(partes), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(partes, 0), 0);
    sqlite3_finalize(partes);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(despues.db, "PRAGMA integrity_check", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    db.engine.setGroupedWrites(false);
}

// A text whose later statement fails with an I/O error (SQLite rolls the
// group back): what earlier texts ran stays, the failed text keeps none of
// its statements, so running it again (as after a lost link) stores each
// row once.
TEST(EngineGrouped, ATextThatEndsTheGroupIsKeptWholeOrNotAtAll)
{
    enginecase::Db db(kFixture);
    db.engine.setGroupedWrites(true);
    const QString texto = QStringLiteral("INSERT INTO G VALUES (2) INSERT INTO T VALUES (3, 'c')");
    ASSERT_EQ(Answer(db.engine, QStringLiteral("INSERT INTO G VALUES (1)")), "ok 1");
    ado::fault::Reset();
    ado::fault::FailRowOf(QStringLiteral("INTO T"), 1, ado::fault::Kind::IoErr);
    EXPECT_EQ(Answer(db.engine, texto), "ERR 11");
    ado::fault::Reset();
    EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM G")), QStringLiteral("1"));
    EXPECT_EQ(Answer(db.engine, texto), "ok 2");
    db.engine.setGroupedWrites(false);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT group_concat(n) FROM G")), QStringLiteral("1,2"));
    EXPECT_EQ(State(db), QStringLiteral("3,c"));
}

// The group's COMMIT failing: one that keeps the transaction (busy) is
// tried again; one that ended it stored nothing, and the group runs again
// at once. Either way each row ends stored once, and a statement run after
// the failure is not run twice.
TEST(EngineGrouped, AFailedCommitIsNeitherTakenForDoneNorRedone)
{
    using ado::fault::Kind;
    for (const Kind k : {Kind::Busy, Kind::IoErr, Kind::Full, Kind::Corrupt}) {
        SCOPED_TRACE(ado::fault::Name(k));
        enginecase::Db db(kFixture);
        db.engine.setGroupedWrites(true);
        Answer(db.engine, QStringLiteral("INSERT INTO G VALUES (1)"));
        Answer(db.engine, QStringLiteral("INSERT INTO G VALUES (2)"));
        ado::fault::Reset();
        ado::fault::FailAt(ado::fault::Call::Commit, 1, k);
        bool fallo = false;
        try {
            db.engine.flushGroupedWrites();
        } catch (const ado::EngineFailure &) {
            fallo = true;
        }
        EXPECT_EQ(fallo, k == Kind::Busy);
        ado::fault::Reset();
        EXPECT_EQ(Answer(db.engine, QStringLiteral("INSERT INTO G VALUES (3)")), "ok 1");
        db.engine.setGroupedWrites(false);
        EXPECT_EQ(db.answer(QStringLiteral("SELECT group_concat(n) FROM G")), QStringLiteral("1,2,3"));
    }
}

// A COMMIT that keeps failing: the group cannot be stored again either, and
// the flush says so; nothing of it is taken for stored.
TEST(EngineGrouped, ACommitThatKeepsFailingIsReported)
{
    enginecase::Db db(kFixture);
    db.engine.setGroupedWrites(true);
    Answer(db.engine, QStringLiteral("INSERT INTO G VALUES (1)"));
    ado::fault::Reset();
    ado::fault::FailAt(ado::fault::Call::Commit, 1, ado::fault::Kind::IoErr, true);
    try {
        db.engine.flushGroupedWrites();
        ADD_FAILURE() << "the flush did not fail";
    } catch (const ado::EngineFailure &f) {
        // First the group's loss with the statement it lost (never the
        // lost link, which a caller would take for a reason to run again).
        ASSERT_FALSE(f.errors().empty());
        EXPECT_EQ(f.errors().front().nativeError, ado::GroupedWrites::kGrupoNoGuardado);
        EXPECT_TRUE(f.errors().front().description.contains(QStringLiteral("VALUES (1)")))
            << f.errors().front().description.toStdString();
    }
    ado::fault::Reset();
    db.engine.setGroupedWrites(false);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM G")), QStringLiteral("0"));
}
