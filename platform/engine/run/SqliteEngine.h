#pragma once
// The embedded engine: one SQLite file per database name, spoken to in SQL
// Server's dialect (SqlServerDialect), with SQL Server's functions and
// collation (SqliteFunctions), SQL Server's error numbers and ADO's field
// types taken from the declared column types.
#include "platform/ado/Engine.h"
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/file/SqliteKeptViews.h"
#include "platform/engine/file/SqliteLookupOrder.h"
#include "platform/engine/run/SqliteCursors.h"
#include "platform/engine/functions/SqliteVariables.h"
#include "platform/engine/rewrite/rules/DateSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// ADO type, size, precision and scale of a declared SQL Server type
// ("char(25)", "money", "numeric(18,4)", "datetime" ...).
ColumnInfo ColumnInfoFromDeclaredType(const QString &declared);

// <dataDir>/<NAME>.db, matching an existing file's name without regard to
// case; the name upper-cased when no file exists yet. Empty for a name that
// would leave the folder.
QString SqliteFileFor(const QString &dataDir, const QString &database);

class SqliteEngine : public Engine {
public:
    SqliteEngine() = default;
    ~SqliteEngine() override;

    // Opens params.filePath (the factory's <dataDir>/<NAME>.db); the file
    // must exist, as a SQL Server database must. params.dataDir serves
    // other databases named in statements.
    void open(const OpenParams &params) override;
    void close() override;
    bool isOpen() const override { return db_ != nullptr; }

    ResultSet execute(const QString &text, long *recordsAffected) override;

    void beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    int transactionLevel() const override;

    void setCommandTimeout(int seconds) override;
    void setDefaultDatabase(const QString &name) override;
    QString defaultDatabase() const override { return database_; }

    void setGroupedWrites(bool on) override;
    bool setBatchParts(BatchParts mode) override;
    void setScriptRun(bool on) override;
    // A part of a long batch adapted and checked, not run (BatchParts::Check).
    ResultSet checkPart(const QString &text);
    void flushGroupedWrites() override;

    ResultSet openSchema(int schema, const QVariantList &restrictions) override;
    QString providerName() const override { return QStringLiteral("SQLOLEDB.1"); }
    std::optional<SchemaMark> schemaMark(bool rows) override;
    // Statements run from a kept compiled form so far (a script's rows).
    quint64 keptInsertRuns() const { return keptRuns_; }
    bool rowsByWritesAlone(const QString &source) override { return keptViews_.rowsByWritesAlone(db_, source); }

    sqlite3 *handle() const { return db_; }
    SqlServerDialect &dialect() { return dialect_; }

private:
    // One call's statements as they run; here, since the grouped writes'
    // own file replays them too.
    struct Run {
        ResultSet first;
        bool haveFirst = false;
        long affected = 0;
        bool anyChange = false;
        std::vector<EngineError> errors;  // of statements that ended, the batch going on
        std::vector<EngineError> messages;  // PRINT's
    };
    void runStatements(const std::vector<DialectStatement> &list, Run &run);
    void checkSyntax(const std::vector<DialectStatement> &list);
    bool syntaxOnly_ = false;  // the check's prepare of a write stops once it is parsed
    void runSql(const QString &sql, Run &run, const DialectStatement *typed = nullptr);
    void selectInto(const DialectStatement &s, Run &run);
    void truncateTable(const DialectStatement &s, Run &run);
    void dropTemporaryTablesSince(const QStringList &before);
    ResultSet readRows(sqlite3_stmt *st, const std::vector<std::optional<ColumnInfo>> *types = nullptr);
    std::vector<std::optional<ColumnInfo>> resultTypes(const DialectStatement &d);
    void attachDatabases(const QStringList &names);
    void plainExec(const char *sql);
    [[noreturn]] void fail(int rc);
    void syncTransaction();
    // BEGIN with the main file's write lock taken at once.
    void beginWrite();
    QByteArray lockStatement_;  // a write that changes nothing, on main alone
    void installConnectionObjects();

    // Grouped commits (SqliteGroupedWrites.cpp).
    // Before a text runs: the group it joins, or its commit first.
    void enterGroup(const std::vector<DialectStatement> &list);
    bool groupable(const std::vector<DialectStatement> &list, bool &writes) const;
    bool openGroup();
    void commitGroup();
    // After a failure: the group's statements run again when SQLite ended
    // its transaction; with textFailed, without those of the failed text.
    void checkGroup(bool textFailed = false);
    void replayGroup();
    void throwReplayErrors();
    bool grouped_ = false;     // setGroupedWrites
    BatchParts parts_ = BatchParts::Off;  // setBatchParts
    bool partsEnded_ = false;  // an error ended the batch the parts are of
    bool partsNotRows_ = false;  // the part checked is not rows alone
    bool groupOpen_ = false;   // the shared transaction is open
    bool replaying_ = false;
    QElapsedTimer groupAge_;
    // What took effect in the shared transaction, to run again when SQLite
    // ends it on a failure of its own (an interrupt, a full disk): under
    // their own commits those statements would have stayed.
    // The statements are the adapted texts' own, kept alive by groupTexts_
    // (a text's statements are never changed once adapted).
    std::vector<const DialectStatement *> groupLog_;
    std::vector<std::shared_ptr<const AdaptedText>> groupTexts_;
    // A text that ran in the group (a script's batch, a part of a long one),
    // kept by its text and the statements of it that took effect instead of
    // its adapted statements: it is adapted again only to be run again, and
    // a long run's group does not hold every statement it ran.
    struct GroupPart {
        QByteArray text;               // UTF-8
        std::vector<std::size_t> ran;  // its statements that took effect, by their place
        std::size_t at = 0;            // groupLog_'s size when it ended
    };
    std::vector<GroupPart> groupParts_;
    void keepGroupPart(const QString &text, const AdaptedText &adapted);
    // The adapted text whose statements run now (the batch, or a procedure's body).
    const std::shared_ptr<const AdaptedText> *runningText_ = nullptr;
    std::vector<EngineError> replayErrors_;
    std::size_t textMark_ = 0;  // groupLog_'s size when the running text began

    static void updateHook(void *self, int op, const char *db, const char *table, long long rowid);
    static int progress(void *self);
    static int busy(void *self, int count);

    sqlite3 *db_ = nullptr;
    QString database_;
    QString dataDir_;
    QSet<QString> attached_;
    SqlServerDialect dialect_;
    LookupOrder lookupOrder_;  // pages sorted by a looked-up name
    KeptViews keptViews_;      // views read from the tables kept for them
    int level_ = 0;
    int timeoutSeconds_ = 30;
    qint64 deadline_ = 0;       // ms since epoch; 0 when no statement runs
    bool timedOut_ = false;
    bool canceled_ = false;     // a statement pump asked to stop
    qint64 busySince_ = 0;      // ms since epoch: when the current wait for a lock began

    // Changes seen by the update hook during one statement.
    std::optional<qlonglong> lastIdentity_;
    std::optional<qlonglong> scopeIdentity_;  // this text's, for SCOPE_IDENTITY()
    QString identityInsert_;
    DateSession dateSession_;  // SET DATEFORMAT / DATEFIRST / LANGUAGE, for the connection
    QHash<QString, int> runningTriggers_;  // QV_TRIGGER: a trigger of several events running          // the table SET IDENTITY_INSERT ... ON names (upper case)
    long long lastRowCount_ = 0;
    long long rowLimit_ = 0;  // SET ROWCOUNT: the rows a query gives at most, 0 all
    std::string hookTable_;  // UTF-8, as the hook names it
    std::vector<long long> hookRows_;  // its rows the statement changed, a row once or more

    // The running batch's variables, and a BREAK, CONTINUE or RETURN on its
    // way out of the statements that hold it.
    SqliteVariables variables_;
    enum Jump { NoJump, BreakJump, ContinueJump, ReturnJump, GotoJump };
    Jump jump_ = NoJump;
    QString gotoLabel_;  // GotoJump's label
    bool gotoTarget(const std::vector<DialectStatement> &list, size_t *at);
    void runLoop(const DialectStatement &s, Run &run);
    // The connection's cursors (DECLARE ... CURSOR, OPEN, FETCH, CLOSE, DEALLOCATE).
    SqliteCursors cursors_;
    void runCursor(const DialectStatement &s, Run &run);
    void runAtomic(const DialectStatement &s, Run &run);
    void dropTrigger(const DialectStatement &s, Run &run);
    // The temporary tables of the batch's table variables (DECLARE @t TABLE).
    QStringList tableVariables_;
    bool tableVariable(const DialectStatement &s);
    void dropTableVariables();

    // Error handling and savepoints (SqliteControl.cpp).
public:
    struct CaughtError {
        bool active = false;
        long number = 0;
        QString message;
        int severity = 0;
        int state = 0;
        int line = 0;
    };

private:
    void addControlFunctions();
    void runControl(const DialectStatement &s, Run &run);  // the kinds of rules/Control.h and Procedures.h
    void runTry(const DialectStatement &s, Run &run);
    void raise(const DialectStatement &s, Run &run);   // RAISERROR, THROW
    void saveTrans(const QString &name);
    bool rollbackTo(const QString &name);  // false: a rollback of all
    void waitFor(const DialectStatement &s);
    CaughtError caught_;        // the error the running CATCH block handles
    int tryDepth_ = 0;          // TRY blocks around the running statement
    int atomicDepth_ = 0;       // statements run as parts of one (runAtomic)
    long lastError_ = 0;        // @@ERROR
    int line_ = 0;              // the running statement's line, inside TRY
    int raisedSeverity_ = -1;   // of the error RAISERROR / THROW raised last
    int raisedState_ = 0;
    bool xactAbort_ = false;    // SET XACT_ABORT ON
    bool doomed_ = false;       // a transaction XACT_ABORT left uncommittable
    QString tranName_;          // the outermost BEGIN TRAN's name
    QStringList savepoints_;
    int spid_ = 0;              // @@SPID
    // Stored procedures (SqliteProcedures.cpp).
    void createProcedure(const DialectStatement &s);
    // CREATE refused for a name that exists (2714), ALTER for one that
    // does not (208), as for any object of the database.
    static void checkCreateOrAlter(const QString &how, const QString &name, bool exists);
    // A procedure's or function's definition (name, parameters, body:
    // s.parts 0 to 2) kept in its table by insertSql (?1 to ?3).
    void storeDefinition(const char *insertSql, const DialectStatement &s);
    void dropProcedure(const DialectStatement &s);
    void execProcedure(const DialectStatement &s, Run &run);
    void callProcedure(const DialectStatement &s, Run &run);
    // INSERT ... EXEC: the call's result rows kept in temp."#qv_exec" (its
    // columns, when a first result made it) for the INSERT to read.
    bool capturing_ = false;
    int captureColumns_ = -1;
    sqlite3_stmt *captureInsert_ = nullptr;
    int captureRows(sqlite3_stmt *st);
    // Inline table-valued functions (SqliteInlineFunctions.cpp): kept in
    // ENGINE_FUNCTIONS, each a table function of SQLite's on the handle.
    void createInlineFunction(const DialectStatement &s);
    void dropInlineFunction(const DialectStatement &s);
    void registerInlineFunction(const QString &name, const QString &params, const QString &body);
    void registerStoredInlineFunctions();
    friend struct InlineFunctionTable;
    // A call's temporary table of a name its caller's has: the caller's kept
    // aside under another name until the call ends (SqliteProcedures.cpp).
    struct CallTemporary {
        QStringList outer;                               // the local temporary tables before the call
        std::vector<std::pair<QString, QString>> aside;  // name, the caller's table's name meanwhile
    };
    CallTemporary *callTemporary_ = nullptr;
    void keepCallersTableAside(const DialectStatement &s);
    int procDepth_ = 0;         // calls running inside one another
    long returnValue_ = 0;      // the running call's RETURN n
    friend struct SqliteControlAccess;

    struct ColumnMeta {
        bool known = false;
        bool isKey = false;
        bool autoIncrement = false;
        bool nullable = true;
    };
    QHash<QString, ColumnMeta> metaCache_;
    QHash<QString, QStringList> probeCache_;  // declared types of a type probe's columns

    // Column names and date-ness per table, for the dialect's date rules.
    const std::vector<dialect::ColumnShape> *tableShape(const QString &table);
    void clearShapes();
    QHash<QString, std::vector<dialect::ColumnShape>> shapeCache_;
    // The dialect asks for one table several times a statement: its last
    // answer, while the cache is as it was then.
    struct {
        QString table;
        const std::vector<dialect::ColumnShape> *shape = nullptr;
        quint64 generation = 0;
    } lastShape_;
    quint64 shapeGeneration_ = 1;
    // Shapes (SqliteSyntaxShape) of statements the batch check parsed
    // whole without a syntax error.
    QSet<QString> parsedShapes_;

    // A script's rows of one shape run from one compiled statement, its
    // literals bound (DialectStatement::bound); the last few shapes' kept.
    struct KeptInsert {
        quint64 shape = 0;
        sqlite3_stmt *st = nullptr;
    };
    std::vector<KeptInsert> keptInserts_;
    quint64 keptRuns_ = 0;
    // s's kept statement with its literals bound, or nullptr: its text is
    // run then, unless *rc tells the compile it stands in for failed.
    sqlite3_stmt *keptInsert(const DialectStatement &s, int *rc);
    bool isKeptInsert(sqlite3_stmt *st) const;
    void dropKeptInserts();

    friend struct SqliteEngineAccess;
};

// A statement with each string literal written as '' and each plain number
// as 1 or 1.: SQLite's grammar reads only a token's kind, so statements of
// one shape share their syntax. Null when the text holds something this
// reading might not cut as SQLite's tokenizer does (a literal glued to a
// word, a variable, an unclosed literal, name or comment, a NUL).
QString SqliteSyntaxShape(const QString &sql);

// An error of a statement the engine refuses or raises (native number and
// SQL Server's text), as the provider reports it.
EngineError SqliteStatementError(long native, const QString &text);

} // namespace ado
