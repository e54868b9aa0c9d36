// A batch's error handling and transactions on the embedded engine, as SQL
// Server runs them:
//   TRY...CATCH: learn.microsoft.com/sql/t-sql/language-elements/try-catch-transact-sql
//     (errors of severity > 10 go to CATCH; an object name that does not
//     resolve is not caught at the same level; a caught error is not
//     returned to the caller)
//   ERROR_NUMBER / _MESSAGE / _SEVERITY / _STATE / _LINE / _PROCEDURE:
//     learn.microsoft.com/sql/t-sql/functions/error-number-transact-sql (and the
//     pages beside it): NULL outside a CATCH; a nested CATCH sees its own error
//   RAISERROR: learn.microsoft.com/sql/t-sql/language-elements/raiserror-transact-sql
//     (50000 for a text; severity 10 or less is a message; the width and
//     precision examples '<<%7.3s>>', '<<%-7.3s>>', '<<%*.*s>>')
//   THROW: learn.microsoft.com/sql/t-sql/language-elements/throw-transact-sql
//     (severity 16; outside TRY the batch ends; bare THROW re-raises in CATCH)
//   @@ERROR: learn.microsoft.com/sql/t-sql/functions/error-transact-sql (each statement resets it)
//   @@ROWCOUNT: learn.microsoft.com/sql/t-sql/functions/rowcount-transact-sql
//     (rows a SELECT returned; 1 after an assignment; 0 after BEGIN TRANSACTION)
//   @@TRANCOUNT, SAVE TRANSACTION, ROLLBACK TRANSACTION, COMMIT:
//     learn.microsoft.com/sql/t-sql/functions/trancount-transact-sql,
//     .../language-elements/save-transaction-transact-sql (a rollback to a
//     savepoint keeps @@TRANCOUNT), .../rollback-transaction-transact-sql
//   XACT_STATE: learn.microsoft.com/sql/t-sql/functions/xact-state-transact-sql
//   SET XACT_ABORT: learn.microsoft.com/sql/t-sql/statements/set-xact-abort-transact-sql
//     (ON: a run-time error ends the batch and rolls the transaction back)
//   WAITFOR: learn.microsoft.com/sql/t-sql/language-elements/waitfor-transact-sql
//   GOTO: learn.microsoft.com/sql/t-sql/language-elements/goto-transact-sql
//   PRINT: learn.microsoft.com/sql/t-sql/language-elements/print-transact-sql
//     (a message to the client, the batch goes on)
//   SET ROWCOUNT: learn.microsoft.com/sql/t-sql/statements/set-rowcount-transact-sql
//     (a query stops after n rows until SET ROWCOUNT 0; the connection keeps it)
//   COL_LENGTH: learn.microsoft.com/sql/t-sql/functions/col-length-transact-sql (bytes;
//     NULL for a missing column), COLUMNPROPERTY: .../columnproperty-transact-sql,
//   OBJECT_NAME: .../object-name-transact-sql, sys.tables / sys.columns:
//     learn.microsoft.com/sql/relational-databases/system-catalog-views/sys-columns-transact-sql
#include "tests/platform/engine/EngineCase.h"

#include <QElapsedTimer>

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, V varchar(5) COLLATE SQLSRV CONSTRAINT CK_LEN_V CHECK (length(V) <= 5),
  N int NOT NULL DEFAULT 0);
INSERT INTO T VALUES (1, 'a', 0), (2, 'b', 0);
CREATE TABLE L (K integer PRIMARY KEY AUTOINCREMENT, I int, S varchar(200) COLLATE SQLSRV);
CREATE TABLE K (ID integer PRIMARY KEY AUTOINCREMENT, V varchar(10) COLLATE SQLSRV);
)SQL";

// Native numbers of every error the text reports ("" when it succeeds).
QString errorsOf(enginecase::Db &db, const QString &sql)
{
    try {
        db.q(sql);
    } catch (const ado::EngineFailure &f) {
        QStringList n;
        for (const auto &e : f.errors())
            n << QString::number(e.nativeError);
        return n.join(',');
    }
    return QString();
}

struct Case {
    const char *batch;
    const char *errors;  // what reaches the caller
    const char *log;     // SELECT I, S FROM L in order, afterwards
};

void runCases(const Case *cases, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const Case &c = cases[k];
        enginecase::Db db(kFixture);
        EXPECT_EQ(errorsOf(db, QString::fromUtf8(c.batch)).toStdString(), c.errors) << c.batch;
        EXPECT_EQ(db.answer("SELECT I, S FROM L ORDER BY K").toStdString(), c.log) << c.batch;
    }
}

TEST(EngineControl, TryCatchTakesTheErrorAndItsFunctionsTellIt)
{
    const Case cases[] = {
        {"BEGIN TRY UPDATE T SET N = 1 / 0 END TRY BEGIN CATCH INSERT INTO L (I, S) "
         "VALUES (ERROR_NUMBER(), CAST(ERROR_SEVERITY() AS varchar) + ',' + CAST(ERROR_STATE() AS varchar) + ',' "
         "+ ERROR_MESSAGE()) END CATCH",
         "", "8134,16,1,Divide by zero error encountered."},
        // duplicate key: severity 14; the rest of the TRY block does not run
        {"BEGIN TRY INSERT INTO T (ID) VALUES (1) INSERT INTO L (I) VALUES (1) END TRY "
         "BEGIN CATCH INSERT INTO L (I, S) VALUES (ERROR_NUMBER(), ERROR_SEVERITY()) END CATCH",
         "", "2627,14"},
        // an error that would end the batch is caught alike, and the batch goes on after END CATCH
        {"BEGIN TRY UPDATE T SET N = CONVERT(int, 'abc') END TRY BEGIN CATCH INSERT INTO L (I) VALUES (ERROR_NUMBER()) "
         "END CATCH INSERT INTO L (I) VALUES (2)",
         "", "245,NULL|2,NULL"},
        // no error: CATCH does not run
        {"BEGIN TRY INSERT INTO L (I) VALUES (1) END TRY BEGIN CATCH INSERT INTO L (I) VALUES (2) END CATCH", "",
         "1,NULL"},
        // NULL outside a CATCH, before and after it
        {"INSERT INTO L (I, S) VALUES (ERROR_NUMBER(), ERROR_MESSAGE()) BEGIN TRY SELECT 1 / 0 END TRY "
         "BEGIN CATCH END CATCH INSERT INTO L (I, S) SELECT ERROR_LINE(), ERROR_PROCEDURE()",
         "", "NULL,NULL|NULL,NULL"},
        // the line of the failing statement in the batch
        {"INSERT INTO L (I) VALUES (0)\nBEGIN TRY\n  UPDATE T SET N = 1\n  UPDATE T SET N = 1 / 0\nEND TRY\n"
         "BEGIN CATCH\n  INSERT INTO L (I) VALUES (ERROR_LINE())\nEND CATCH",
         "", "0,NULL|4,NULL"},
        // a nested CATCH sees its own error; its outer one sees the first again
        {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH BEGIN TRY SELECT CONVERT(int, 'x') END TRY BEGIN CATCH "
         "INSERT INTO L (I) VALUES (ERROR_NUMBER()) END CATCH INSERT INTO L (I) VALUES (ERROR_NUMBER()) END CATCH",
         "", "245,NULL|8134,NULL"},
        // inside a loop, BREAK from the CATCH
        {"DECLARE @i int = 0 WHILE @i < 5 BEGIN SET @i += 1 BEGIN TRY IF @i = 3 SELECT 1 / 0 "
         "INSERT INTO L (I) VALUES (@i) END TRY BEGIN CATCH BREAK END CATCH END",
         "", "1,NULL|2,NULL"},
        // an error in the CATCH reaches the caller
        {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH INSERT INTO T (ID) VALUES (1) END CATCH "
         "INSERT INTO L (I) VALUES (9)",
         "2627,3621", "9,NULL"},
        // a name that does not resolve is not caught at the same level: the batch ends
        {"BEGIN TRY SELECT * FROM NOPE END TRY BEGIN CATCH INSERT INTO L (I) VALUES (1) END CATCH "
         "INSERT INTO L (I) VALUES (2)",
         "208", ""},
        // severity 10 or less is a message: no CATCH
        {"BEGIN TRY RAISERROR('solo aviso', 10, 1) INSERT INTO L (I) VALUES (1) END TRY "
         "BEGIN CATCH INSERT INTO L (I) VALUES (2) END CATCH",
         "", "1,NULL"},
        // a statement between END TRY and BEGIN CATCH is a syntax error: nothing runs
        {"INSERT INTO L (I) VALUES (1) BEGIN TRY SELECT 1 END TRY SELECT 2 BEGIN CATCH END CATCH", "102", ""},
        {"BEGIN TRY INSERT INTO L (I) VALUES (1) END TRY", "102", ""},
    };
    runCases(cases, std::size(cases));
}

TEST(EngineControl, RaiserrorAndThrowRaiseAsSqlServerDoes)
{
    const Case cases[] = {
        // a text: 50000, its arguments put in, printf-style
        {"BEGIN TRY RAISERROR('This is message %s %d.', 16, 1, 'number', 5) END TRY BEGIN CATCH "
         "INSERT INTO L (I, S) VALUES (ERROR_NUMBER(), ERROR_MESSAGE()) END CATCH",
         "", "50000,This is message number 5."},
        {"BEGIN TRY RAISERROR('<<%7.3s>>', 16, 1, 'abcde') END TRY BEGIN CATCH INSERT INTO L (S) "
         "VALUES (ERROR_MESSAGE()) END CATCH",
         "", "NULL,<<    abc>>"},
        {"BEGIN TRY RAISERROR('<<%-7.3s>>', 16, 1, 'abcde') END TRY BEGIN CATCH INSERT INTO L (S) "
         "VALUES (ERROR_MESSAGE()) END CATCH",
         "", "NULL,<<abc    >>"},
        {"BEGIN TRY RAISERROR('<<%*.*s>>', 16, 1, 7, 3, 'abcde') END TRY BEGIN CATCH INSERT INTO L (S) "
         "VALUES (ERROR_MESSAGE()) END CATCH",
         "", "NULL,<<    abc>>"},
        {"DECLARE @m varchar(20) = 'var' BEGIN TRY RAISERROR('%s|%05d|%i|%x|%X|%o|%u|%%|%d', 16, 2, @m, 42, -7, 255, "
         "255, 8, -1, NULL) END TRY BEGIN CATCH INSERT INTO L (I, S) VALUES (ERROR_STATE(), ERROR_MESSAGE()) END CATCH",
         "", "2,var|00042|-7|ff|FF|10|4294967295|%|(null)"},
        // outside TRY the error reaches the caller and the batch goes on
        {"RAISERROR('falla %d', 16, 1, 7) INSERT INTO L (I) VALUES (@@ERROR)", "50000", "50000,NULL"},
        {"RAISERROR('aviso', 10, 1) WITH NOWAIT INSERT INTO L (I) VALUES (@@ERROR)", "", "0,NULL"},
        // THROW: its number, text and state, severity 16; outside TRY it ends the batch
        {"BEGIN TRY THROW 50001, 'Fila no encontrada', 3 END TRY BEGIN CATCH INSERT INTO L (I, S) "
         "VALUES (ERROR_NUMBER(), CAST(ERROR_SEVERITY() AS varchar) + ',' + CAST(ERROR_STATE() AS varchar) + ',' "
         "+ ERROR_MESSAGE()) END CATCH",
         "", "50001,16,3,Fila no encontrada"},
        {"INSERT INTO L (I) VALUES (1); THROW 51000, 'The record does not exist.', 1; INSERT INTO L (I) VALUES (2)",
         "51000", "1,NULL"},
        {"THROW 49999, 'x', 1", "35100", ""},
        // a bare THROW raises the caught error again, to the caller
        {"BEGIN TRY INSERT INTO L (I) VALUES (1) SELECT 1 / 0 END TRY BEGIN CATCH INSERT INTO L (I) VALUES (2); THROW "
         "END CATCH INSERT INTO L (I) VALUES (3)",
         "8134", "1,NULL|2,NULL"},
        {"THROW", "10704", ""},
        // @@ERROR: the last statement's error, 0 after one that ran
        {"INSERT INTO T (ID) VALUES (1) INSERT INTO L (I) VALUES (@@ERROR) INSERT INTO L (I) VALUES (@@ERROR)",
         "2627,3621", "2627,NULL|0,NULL"},
        {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH INSERT INTO L (I) VALUES (@@ERROR) END CATCH", "", "8134,NULL"},
        {"UPDATE T SET V = 'toolong' IF @@ERROR <> 0 INSERT INTO L (I) VALUES (1) ELSE INSERT INTO L (I) VALUES (2)",
         "8152,3621", "1,NULL"},
    };
    runCases(cases, std::size(cases));
}

TEST(EngineControl, TransactionsNestSaveAndRollBackAsSqlServerDoes)
{
    const Case cases[] = {
        // an inner COMMIT only counts down; the outer one commits
        {"BEGIN TRAN INSERT INTO L (I) VALUES (@@TRANCOUNT) BEGIN TRANSACTION INSERT INTO L (I) VALUES (@@TRANCOUNT) "
         "COMMIT INSERT INTO L (I) VALUES (@@TRANCOUNT) COMMIT TRAN INSERT INTO L (I) VALUES (@@TRANCOUNT)",
         "", "1,NULL|2,NULL|1,NULL|0,NULL"},
        // ROLLBACK undoes all of it, whatever the depth
        {"BEGIN TRAN INSERT INTO L (I) VALUES (1) BEGIN TRAN INSERT INTO L (I) VALUES (2) ROLLBACK "
         "INSERT INTO L (I) VALUES (@@TRANCOUNT)",
         "", "0,NULL"},
        // a savepoint: what came after it is undone, the transaction goes on
        {"BEGIN TRAN INSERT INTO L (I) VALUES (1) SAVE TRAN s1 INSERT INTO L (I) VALUES (2) ROLLBACK TRAN s1 "
         "INSERT INTO L (I) VALUES (@@TRANCOUNT) COMMIT",
         "", "1,NULL|1,NULL"},
        {"BEGIN TRAN SAVE TRANSACTION a INSERT INTO L (I) VALUES (1) SAVE TRANSACTION b INSERT INTO L (I) VALUES (2) "
         "ROLLBACK TRANSACTION a INSERT INTO L (I) VALUES (3) COMMIT",
         "", "3,NULL"},
        // the outermost transaction's name rolls back all; another name is 6401
        {"BEGIN TRAN t1 INSERT INTO L (I) VALUES (1) ROLLBACK TRAN t1 INSERT INTO L (I) VALUES (@@TRANCOUNT)", "",
         "0,NULL"},
        {"BEGIN TRAN INSERT INTO L (I) VALUES (1) ROLLBACK TRAN nadie", "6401", "1,NULL"},
        {"SAVE TRAN s1", "628", ""},
        {"COMMIT", "3902", ""},
        {"ROLLBACK TRANSACTION", "3903", ""},
        // XACT_STATE: 0 outside, 1 in a transaction
        {"INSERT INTO L (I) VALUES (XACT_STATE()) BEGIN TRAN INSERT INTO L (I) VALUES (XACT_STATE()) COMMIT", "",
         "0,NULL|1,NULL"},
        // XACT_ABORT ON: an error that ends only its statement ends the batch and the transaction
        {"SET XACT_ABORT ON BEGIN TRAN INSERT INTO L (I) VALUES (1) INSERT INTO T (ID) VALUES (1) "
         "INSERT INTO L (I) VALUES (2) COMMIT",
         "2627", ""},
        {"SET XACT_ABORT OFF BEGIN TRAN INSERT INTO L (I) VALUES (1) INSERT INTO T (ID) VALUES (1) "
         "INSERT INTO L (I) VALUES (2) COMMIT",
         "2627,3621", "1,NULL|2,NULL"},
        // ... and in TRY it leaves the transaction uncommittable: -1, only a rollback
        {"SET XACT_ABORT ON BEGIN TRY BEGIN TRAN INSERT INTO L (I) VALUES (1) INSERT INTO T (ID) VALUES (1) COMMIT "
         "END TRY BEGIN CATCH DECLARE @s int = XACT_STATE() IF @s = -1 ROLLBACK INSERT INTO L (I) VALUES (@s) END CATCH",
         "", "-1,NULL"},
        {"SET XACT_ABORT ON BEGIN TRY BEGIN TRAN INSERT INTO L (I) VALUES (1) SELECT 1 / 0 END TRY "
         "BEGIN CATCH COMMIT END CATCH",
         "3930", ""},
    };
    runCases(cases, std::size(cases));
}

TEST(EngineControl, TransactionStateStaysWithTheConnection)
{
    enginecase::Db db(kFixture);
    // the script runner's form: the transaction begun in one text, its end in another
    db.q("BEGIN TRANSACTION INSERT INTO L (I) VALUES (1) SAVE TRAN antes INSERT INTO L (I) VALUES (2)");
    EXPECT_EQ(db.engine.transactionLevel(), 1);
    db.q("ROLLBACK TRAN antes");
    EXPECT_EQ(db.engine.transactionLevel(), 1);
    db.q("COMMIT TRANSACTION");
    EXPECT_EQ(db.answer("SELECT I FROM L"), "1");
    // XACT_ABORT is the connection's until set again
    db.q("SET XACT_ABORT ON");
    EXPECT_EQ(errorsOf(db, "INSERT INTO T (ID) VALUES (1) INSERT INTO L (I) VALUES (3)"), "2627");
    db.q("SET XACT_ABORT OFF");
    EXPECT_EQ(errorsOf(db, "INSERT INTO T (ID) VALUES (1) INSERT INTO L (I) VALUES (4)"), "2627,3621");
    EXPECT_EQ(db.answer("SELECT I FROM L ORDER BY K"), "1|4");
}

TEST(EngineControl, RowCountFollowsEachStatement)
{
    const Case cases[] = {
        {"SELECT * FROM T INSERT INTO L (I) VALUES (@@ROWCOUNT)", "", "2,NULL"},
        {"SELECT * FROM T WHERE ID = 9 INSERT INTO L (I) VALUES (@@ROWCOUNT)", "", "0,NULL"},
        {"UPDATE T SET N = 1 DECLARE @x int SET @x = 5 INSERT INTO L (I) VALUES (@@ROWCOUNT)", "", "1,NULL"},
        {"DECLARE @x int SELECT @x = ID FROM T INSERT INTO L (I) VALUES (@@ROWCOUNT)", "", "2,NULL"},
        {"UPDATE T SET N = 1 BEGIN TRAN INSERT INTO L (I) VALUES (@@ROWCOUNT) COMMIT", "", "0,NULL"},
        {"UPDATE T SET N = 1 IF @@ROWCOUNT = 2 INSERT INTO L (I) VALUES (2)", "", "2,NULL"},
    };
    runCases(cases, std::size(cases));
}

// Statements written one after another without ";": each one runs.
TEST(EngineControl, StatementsAfterSetOnAndCreateTableRun)
{
    const struct {
        const char *batch;
        const char *query;
        const char *answer;
    } cases[] = {
        {"SET NOCOUNT ON INSERT INTO L (I) VALUES (1)", "SELECT I FROM L", "1"},
        {"SET NOCOUNT ON SELECT 5", nullptr, "5"},
        {"SET IDENTITY_INSERT K ON INSERT INTO K (ID, V) VALUES (7, 'x') SET IDENTITY_INSERT K OFF", "SELECT ID, V FROM K",
         "7,x"},
        {"SET ANSI_NULLS ON DELETE FROM T", "SELECT COUNT(*) FROM T", "0"},
        {"CREATE TABLE X (a int) INSERT INTO X VALUES (1) UPDATE X SET a = a + 1", "SELECT a FROM X", "2"},
        {"CREATE TABLE #t (a int) INSERT INTO #t VALUES (3) SELECT a FROM #t", nullptr, "3"},
    };
    for (const auto &c : cases) {
        enginecase::Db db(kFixture);
        const QString first = db.answer(QString::fromUtf8(c.batch));
        EXPECT_EQ((c.query ? db.answer(QString::fromUtf8(c.query)) : first).toStdString(), c.answer) << c.batch;
    }
}

TEST(EngineControl, TemporaryTablesAreTheConnectionsAndNeverInTheFile)
{
    enginecase::Db db(kFixture);
    db.q("CREATE TABLE #t (a int, s varchar(5)) INSERT INTO #t VALUES (1, 'x')");
    db.q("SELECT ID INTO ##g FROM T");
    // the next text of the same connection sees them
    EXPECT_EQ(db.answer("SELECT a, s FROM #t"), "1,x");
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM ##g"), "2");
    EXPECT_EQ(db.answer("SELECT CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END"), "1");
    // another connection to the same file does not
    ado::SqliteEngine other;
    other.open(db.params());
    long n = 0;
    EXPECT_THROW(other.execute("SELECT * FROM #t", &n), ado::EngineFailure);
    other.close();
    db.q("DROP TABLE #t");
    EXPECT_EQ(db.answer("SELECT CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END"), "0");
    // nothing of them in the database file, and gone when the connection ends
    db.reopen(db.params());
    EXPECT_EQ(db.answer("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '#%'"), "0");
    EXPECT_EQ(db.error("SELECT * FROM ##g"), 208);
}

TEST(EngineControl, WaitforDelayWaitsAndKeepsToTheTimeout)
{
    enginecase::Db db(kFixture);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(db.answer("WAITFOR DELAY '00:00:00.200' SELECT 1"), "1");
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_EQ(db.error("WAITFOR DELAY '00:61'"), 148);
    EXPECT_EQ(db.error("WAITFOR DELAY 'mañana'"), 148);
    // a long wait is stopped by the command time-out, as a statement is
    db.engine.setCommandTimeout(1);
    t.restart();
    try {
        db.q("WAITFOR DELAY '00:00:30'");
        ADD_FAILURE() << "the wait was not stopped";
    } catch (const ado::EngineFailure &f) {
        EXPECT_EQ(f.errors().front().sqlState, "HYT00");
    }
    EXPECT_LT(t.elapsed(), 10000);
}

TEST(EngineControl, GotoJumpsToItsLabel)
{
    const Case cases[] = {
        {"DECLARE @i int = 0 otra: SET @i += 1 INSERT INTO L (I) VALUES (@i) IF @i < 3 GOTO otra", "",
         "1,NULL|2,NULL|3,NULL"},
        // out of a loop, past statements that do not run
        {"DECLARE @i int = 0 WHILE 1 = 1 BEGIN SET @i += 1 IF @i = 4 GOTO fuera END INSERT INTO L (I) VALUES (0) "
         "fuera: INSERT INTO L (I) VALUES (@i)",
         "", "4,NULL"},
        {"INSERT INTO L (I) VALUES (1) GOTO fin; INSERT INTO L (I) VALUES (2); fin: INSERT INTO L (I) VALUES (3)", "",
         "1,NULL|3,NULL"},
        // a label never declared: the batch does not run
        {"INSERT INTO L (I) VALUES (1) GOTO ninguna", "133", ""},
    };
    runCases(cases, std::size(cases));
}

TEST(EngineControl, CatalogFunctionsAnswerAsSqlServer)
{
    enginecase::Db db(kFixture);
    db.q("CREATE TABLE W (ID int IDENTITY(1,1) PRIMARY KEY, A nvarchar(10) NOT NULL, B decimal(18,2), C money, "
         "D varchar(max), E datetime, F smallint)");
    const struct {
        const char *query;
        const char *answer;
    } cases[] = {
        {"SELECT COL_LENGTH('T', 'V'), COL_LENGTH('dbo.T', 'ID'), COL_LENGTH('T', 'NOPE'), COL_LENGTH('NOPE', 'V')",
         "5,4,NULL,NULL"},
        {"SELECT COL_LENGTH('W', 'A'), COL_LENGTH('W', 'B'), COL_LENGTH('W', 'C'), COL_LENGTH('W', 'D'), "
         "COL_LENGTH('W', 'E'), COL_LENGTH('W', 'F')",
         "20,9,8,-1,8,2"},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('T'), 'V', 'AllowsNull'), COLUMNPROPERTY(OBJECT_ID('T'), 'N', 'AllowsNull'), "
         "COLUMNPROPERTY(OBJECT_ID('T'), 'ID', 'AllowsNull'), COLUMNPROPERTY(OBJECT_ID('T'), 'NOPE', 'AllowsNull')",
         "1,0,0,NULL"},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('W'), 'ID', 'IsIdentity'), COLUMNPROPERTY(OBJECT_ID('W'), 'A', 'IsIdentity')",
         "1,0"},
        {"SELECT OBJECT_NAME(OBJECT_ID('dbo.T')), OBJECT_NAME(OBJECT_ID('NOPE'))", "T,NULL"},
        {"IF EXISTS (SELECT * FROM sys.tables WHERE name = 't') SELECT 1 ELSE SELECT 0", "1"},
        {"IF EXISTS (SELECT * FROM sys.columns WHERE object_id = OBJECT_ID('T') AND name = 'v') SELECT 1 ELSE SELECT 0",
         "1"},
        {"IF NOT EXISTS (SELECT * FROM sys.columns WHERE object_id = OBJECT_ID('T') AND name = 'Z') SELECT 1 ELSE "
         "SELECT 0",
         "1"},
        {"SELECT c.name, c.column_id, c.max_length, c.is_nullable FROM sys.columns c JOIN sys.tables t ON t.object_id = "
         "c.object_id WHERE t.name = 'T' ORDER BY c.column_id",
         "ID,1,4,0|V,2,5,1|N,3,4,0"},
        {"SELECT COUNT(*) FROM sys.views", "0"},
        {"SELECT CASE WHEN @@SPID >= 50 THEN 1 ELSE 0 END", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(c.query)).toStdString(), c.answer) << c.query;
}

// PRINT's text reaches the caller as an informational message (no error
// raised); SET ROWCOUNT limits the queries after it. A write under a row
// count is refused: SQLite cannot stop a write after n rows, and writing
// every row would be another answer than SQL Server's.
TEST(EngineControl, PrintAndRowcountReachTheCaller)
{
    enginecase::Db db(kFixture);
    long n = 0;
    const ado::ResultSet rs = db.engine.execute(
        "DECLARE @v varchar(10) = 'dos'; PRINT 'uno'; PRINT @v + '!'; PRINT NULL; SELECT 7", &n);
    ASSERT_EQ(rs.messages.size(), 3u);
    EXPECT_EQ(rs.messages[0].description.toStdString(), "uno");
    EXPECT_EQ(rs.messages[1].description.toStdString(), "dos!");
    EXPECT_EQ(rs.messages[0].sqlState.toStdString(), "01000");
    EXPECT_EQ(rs.messages[0].nativeError, 0);
    EXPECT_EQ(rs.rows.at(0).at(0).toInt(), 7);
    const std::pair<const char *, const char *> cases[] = {
        {"SET ROWCOUNT 1 SELECT ID FROM T ORDER BY ID", "1"},
        {"SELECT ID FROM T ORDER BY ID DESC", "2"},  // the connection keeps it
        {"SELECT ID FROM T ORDER BY ID; SELECT @@ROWCOUNT", "1"},
        {"DECLARE @v int; SELECT @v = ID FROM T ORDER BY ID; SELECT @v", "1"},  // the assignment stops too
        {"UPDATE T SET N = 1", "ERR 40517"},
        {"SELECT COUNT(*) FROM T WHERE N = 1", "0"},
        {"DECLARE @k int = 0; SET ROWCOUNT @k; SELECT ID FROM T ORDER BY ID", "1|2"},
        {"UPDATE T SET N = 1; SELECT COUNT(*) FROM T WHERE N = 1", "2"},
        {"PRINT", "ERR 102"},
    };
    for (const auto &[sql, answer] : cases)
        EXPECT_EQ(db.answer(QString::fromUtf8(sql)).toStdString(), answer) << sql;
}

} // namespace
