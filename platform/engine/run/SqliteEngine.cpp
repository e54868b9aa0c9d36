// The embedded engine's connection: the open and close of its file, the
// objects each connection has (functions, catalog views, hooks), the
// time-out and the wait for another connection's lock, transactions, a
// text's run from its adaptation to its result, and the schema rowsets. A
// batch's statements run in SqliteStatementRunner.cpp, its errors are made
// in SqliteEngineErrors.cpp.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/ado/AdoConstants.h"
#include "platform/engine/functions/ConnectionFunctions.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/file/SqliteCalls.h"
#include "platform/engine/run/SqliteEngineInternal.h"
#include "platform/engine/file/SqliteFileCheck.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/run/SqliteTableVariables.h"
#include "platform/ado/StatementPump.h"
#include "platform/engine/rewrite/rules/Schema.h"
#include "platform/engine/file/SqliteStatistics.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <thread>

namespace ado {

namespace {

int lengthArg(const QString &decl, bool *isMax)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\w+)"));
    const auto m = re.match(decl);
    if (!m.hasMatch())
        return -1;
    if (m.captured(1).compare("max", Qt::CaseInsensitive) == 0) {
        *isMax = true;
        return -1;
    }
    return m.captured(1).toInt();
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

const DialectStatement *firstFailure(const std::vector<DialectStatement> &list)
{
    for (const DialectStatement &s : list) {
        if (s.kind == DialectStatement::Fail)
            return &s;
        if (const DialectStatement *t = firstFailure(s.thenPart))
            return t;
        if (const DialectStatement *e = firstFailure(s.elsePart))
            return e;
    }
    return nullptr;
}

void addIdentityFunctions(sqlite3 *db, SqliteEngine *engine);

// While the batch's check reads a write, its compile is refused at the
// write itself: SQLite has parsed the whole statement by then, and the
// costly part (the table's triggers, a view's INSTEAD OF program) is left
// to the one compile of its run.
int refuseWhileChecking(void *checking, int action, const char *, const char *, const char *, const char *)
{
    if (!*static_cast<const bool *>(checking))
        return SQLITE_OK;
    return action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE ? SQLITE_DENY : SQLITE_OK;
}

// An INSERT, UPDATE or DELETE of the text's own: SQLite reaches the write's
// authorization only after the last word of it (any subquery, VALUES row
// or FROM is parsed first), so a refusal there still tells every syntax
// error of the statement.
bool isPlainWrite(const DialectStatement &s)
{
    if (s.kind != DialectStatement::Sql)
        return false;
    QStringView v = QStringView(s.sql).trimmed();
    qsizetype k = 0;
    while (k < v.size() && v[k].isLetter())
        ++k;
    v = v.left(k);
    return v.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString SqliteFileFor(const QString &dataDir, const QString &database)
{
    const QString name = database.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QLatin1Char('\0')))
        return QString();
    const QDir dir(dataDir);
    const QString wanted = name + QStringLiteral(".db");
    const QStringList files = dir.entryList(QStringList() << QStringLiteral("*.db"), QDir::Files);
    for (const QString &f : files)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return dir.filePath(name.toUpper() + QStringLiteral(".db"));
}

ColumnInfo ColumnInfoFromDeclaredType(const QString &declared)
{
    ColumnInfo c;
    const QString d = declared.trimmed().toLower();
    const QString base = d.section(QLatin1Char('('), 0, 0).trimmed();
    bool isMax = false;
    int len = lengthArg(d, &isMax);
    auto text = [&](int type, int longType) {
        if (isMax) {
            c.type = longType;
            c.definedSize = kLongSize;
        } else {
            c.type = type;
            c.definedSize = len > 0 ? len : (type == adChar || type == adWChar ? 1 : 1);
        }
    };
    if (base == "char" || base == "character") text(adChar, adLongVarChar);
    else if (base == "varchar") text(adVarChar, adLongVarChar);
    else if (base == "nchar") text(adWChar, adLongVarWChar);
    else if (base == "nvarchar" || base == "sysname") {
        text(adVarWChar, adLongVarWChar);
        if (base == "sysname")
            c.definedSize = 128;
    } else if (base == "text") c.type = adLongVarChar, c.definedSize = kLongSize;
    else if (base == "ntext") c.type = adLongVarWChar, c.definedSize = kLongSize;
    else if (base == "int" || base == "integer") c.type = adInteger, c.definedSize = 4, c.precision = 10;
    else if (base == "smallint") c.type = adSmallInt, c.definedSize = 2, c.precision = 5;
    else if (base == "tinyint") c.type = adUnsignedTinyInt, c.definedSize = 1, c.precision = 3;
    else if (base == "bigint") c.type = adBigInt, c.definedSize = 8, c.precision = 19;
    else if (base == "bit" || base == "boolean") c.type = adBoolean, c.definedSize = 2;
    else if (base == "money") c.type = adCurrency, c.definedSize = 8, c.precision = 19, c.numericScale = 4;
    else if (base == "smallmoney") c.type = adCurrency, c.definedSize = 4, c.precision = 10, c.numericScale = 4;
    else if (base == "float" || base == "double" || base == "double precision")
        c.type = adDouble, c.definedSize = 8, c.precision = 15;
    else if (base == "real") c.type = adSingle, c.definedSize = 4, c.precision = 7;
    else if (base == "numeric" || base == "decimal") {
        c.type = adNumeric;
        c.definedSize = 19;
        static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+))?"));
        const auto m = re.match(d);
        c.precision = m.hasMatch() ? m.captured(1).toInt() : 18;
        c.numericScale = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    } else if (base == "datetime" || base == "datetime2") c.type = adDBTimeStamp, c.definedSize = 16, c.precision = 23, c.numericScale = 3;
    else if (base == "smalldatetime") c.type = adDBTimeStamp, c.definedSize = 16, c.precision = 16;
    else if (base == "date") c.type = adDBDate, c.definedSize = 6, c.precision = 10;
    else if (base == "time") c.type = adDBTime, c.definedSize = 6, c.precision = 8;
    else if (base == "image") c.type = adLongVarBinary, c.definedSize = kLongSize;
    else if (base == "varbinary") {
        if (isMax) c.type = adLongVarBinary, c.definedSize = kLongSize;
        else c.type = adVarBinary, c.definedSize = len > 0 ? len : 1;
    } else if (base == "binary") c.type = adBinary, c.definedSize = len > 0 ? len : 1;
    else if (base == "uniqueidentifier") c.type = adGUID, c.definedSize = 16;
    else if (base == "blob") c.type = adLongVarBinary, c.definedSize = kLongSize;
    else if (d.contains("int")) c.type = adInteger, c.definedSize = 4, c.precision = 10;
    else if (d.contains("char") || d.contains("clob") || d.contains("text")) c.type = adVarWChar, c.definedSize = len > 0 ? len : 255;
    else if (d.contains("real") || d.contains("floa") || d.contains("doub")) c.type = adDouble, c.definedSize = 8, c.precision = 15;
    else c.type = adEmpty;
    return c;
}

SqliteEngine::~SqliteEngine() { close(); }

void SqliteEngine::open(const OpenParams &params)
{
    close();
    dateSession_ = DateSession{};  // a new connection starts with the login's settings
    rowLimit_ = 0;
    QString file = params.filePath;
    dataDir_ = params.dataDir;
    if (file.isEmpty() && !dataDir_.isEmpty())
        file = SqliteFileFor(dataDir_, params.database);
    database_ = params.database.trimmed().isEmpty() ? QFileInfo(file).completeBaseName() : params.database.trimmed();
    if (dataDir_.isEmpty())
        dataDir_ = QFileInfo(file).absolutePath();
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw EngineFailure(makeError(
            kFail, 4060, "42000",
            QStringLiteral("No se puede abrir la base de datos \"%1\": falta su archivo \"%2\".")
                .arg(database_, file.isEmpty() ? QStringLiteral("(ninguno)") : QFileInfo(file).absoluteFilePath())));
    sqlite3 *db = nullptr;
    const QByteArray path = QFileInfo(file).absoluteFilePath().toUtf8();
    // One thread at a time runs a connection's statements (the caller's):
    // SQLite's own lock around every call would only cost each read.
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        EngineError e = mapError(db, rc, QString(), false, path);
        sqlite3_close(db);
        throw EngineFailure(e);
    }
    db_ = db;
    // The wait for another connection's lock comes first: creating this
    // connection's own objects reads the schema, which a writer may hold.
    setCommandTimeout(params.commandTimeout);
    sqlite3_extended_result_codes(db_, 1);
    RegisterSqliteFunctions(db_);
    ConnectionIdentity who;
    who.login = params.user.trimmed();
    who.host = params.keys.value("WSID", params.keys.value("WORKSTATION ID")).trimmed();
    who.application = params.keys.value("APP", params.keys.value("APPLICATION NAME")).trimmed();
    SetConnectionIdentity(db_, who);
    // A damaged file is refused before anything reads or writes it; a
    // copy's target is walked whole when it is small.
    QString damage;
    const int checked = CheckDatabaseFileOnce(db_, path, &damage, "main", params.wholeFileCheck);
    if ((checked == SQLITE_ROW && !damage.isEmpty()) || (checked & 0xFF) == SQLITE_CORRUPT
        || (checked & 0xFF) == SQLITE_NOTADB) {
        const EngineError e = checked == SQLITE_ROW ? damagedFile(fileOf(db_, path), damage)
                                                    : mapError(db_, checked, QString(), false, path);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw EngineFailure(e);
    }
    try {
        installConnectionObjects();
    } catch (...) {
        close();
        throw;
    }
    UpgradeSearchTexts(db_);
    GatherMissingStatistics(db_);
    dialect_.setMainDatabase(database_);
    dialect_.setTableShapes([this](const QString &table) { return tableShape(table); });
    registerStoredInlineFunctions();
    level_ = 0;
}

void SqliteEngine::installConnectionObjects()
{
    addIdentityFunctions(db_, this);
    AddVariableFunctions(db_, &variables_);
    AddCursorFunctions(db_, &cursors_);
    addControlFunctions();
    sqlite3_update_hook(db_, &SqliteEngine::updateHook, this);
    // Nothing is committed to a file a read of this connection found damaged.
    sqlite3_commit_hook(db_, [](void *db) { return VetoDamagedCommit(static_cast<sqlite3 *>(db)); }, db_);
    sqlite3_progress_handler(db_, 1000, &SqliteEngine::progress, this);
    sqlite3_set_authorizer(db_, refuseWhileChecking, &syntaxOnly_);
    plainExec("PRAGMA foreign_keys = ON");
    // SQLite's default page cache is 2 MB: a page read of a large price list
    // goes back to the file for the index pages the last one read. The
    // cache grows only as pages are read.
    plainExec("PRAGMA cache_size = -65536");  // setScriptRun
    // The system catalog the program may query, answered from SQLite's own.
    plainExec("CREATE TEMP VIEW IF NOT EXISTS sysobjects AS SELECT name COLLATE SQLSRV AS name, rowid AS id, "
              "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' END AS xtype, "
              "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' END AS type "
              "FROM main.sqlite_master WHERE type IN ('table','view','trigger') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    plainExec("CREATE TEMP VIEW IF NOT EXISTS QV_SYSOBJECTS AS SELECT name, id AS object_id, xtype AS type, "
              "CASE xtype WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' ELSE 'SQL_TRIGGER' END AS type_desc "
              "FROM sysobjects");
    plainExec("CREATE TEMP VIEW IF NOT EXISTS QV_INFORMATION_SCHEMA_TABLES AS SELECT DB_NAME() AS TABLE_CATALOG, "
              "'dbo' AS TABLE_SCHEMA, name COLLATE SQLSRV AS TABLE_NAME, CASE type WHEN 'view' THEN 'VIEW' ELSE "
              "'BASE TABLE' END AS TABLE_TYPE FROM main.sqlite_master WHERE type IN ('table','view') AND name NOT "
              "LIKE 'sqlite\\_%' ESCAPE '\\'");
    // table_xinfo: computed (generated) columns are columns too; hidden 1 marks
    // a virtual table's own hidden ones.
    plainExec("CREATE TEMP VIEW IF NOT EXISTS QV_INFORMATION_SCHEMA_COLUMNS AS SELECT DB_NAME() AS TABLE_CATALOG, "
              "'dbo' AS TABLE_SCHEMA, m.name COLLATE SQLSRV AS TABLE_NAME, c.name COLLATE SQLSRV AS COLUMN_NAME, "
              "c.cid + 1 AS ORDINAL_POSITION, c.dflt_value AS COLUMN_DEFAULT, CASE WHEN c.\"notnull\" THEN 'NO' "
              "ELSE 'YES' END AS IS_NULLABLE, lower(trim(substr(c.type, 1, CASE WHEN instr(c.type, '(') > 0 THEN "
              "instr(c.type, '(') - 1 ELSE length(c.type) END))) AS DATA_TYPE, CASE WHEN instr(c.type, '(') > 0 "
              "AND lower(c.type) LIKE '%char%' THEN CAST(substr(c.type, instr(c.type, '(') + 1) AS INTEGER) END "
              "AS CHARACTER_MAXIMUM_LENGTH FROM main.sqlite_master m JOIN pragma_table_xinfo(m.name) c WHERE "
              "c.hidden <> 1 AND m.type IN ('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    plainExec("CREATE TEMP VIEW IF NOT EXISTS QV_INFORMATION_SCHEMA_VIEWS AS SELECT DB_NAME() AS TABLE_CATALOG, "
              "'dbo' AS TABLE_SCHEMA, name COLLATE SQLSRV AS TABLE_NAME, sql AS VIEW_DEFINITION, 'NONE' AS "
              "CHECK_OPTION, 'NO' AS IS_UPDATABLE FROM main.sqlite_master WHERE type = 'view'");
    // The embedded engine has no stored procedures or functions.
    plainExec("CREATE TEMP VIEW IF NOT EXISTS QV_INFORMATION_SCHEMA_ROUTINES AS SELECT DB_NAME() AS SPECIFIC_CATALOG, "
              "'dbo' AS SPECIFIC_SCHEMA, '' COLLATE SQLSRV AS SPECIFIC_NAME, DB_NAME() AS ROUTINE_CATALOG, 'dbo' AS "
              "ROUTINE_SCHEMA, '' COLLATE SQLSRV AS ROUTINE_NAME, 'PROCEDURE' AS ROUTINE_TYPE, NULL AS DATA_TYPE, "
              "NULL AS ROUTINE_DEFINITION, NULL AS CREATED, NULL AS LAST_ALTERED WHERE 0");
}

std::optional<SchemaMark> SqliteEngine::schemaMark(bool rows)
{
    std::optional<SchemaMark> mark = keptViews_.schemaMark(db_, rows);
    // A date literal reads by DATEFORMAT (and month names by LANGUAGE).
    if (mark && rows)
        mark->reading = QStringLiteral("%1 %2 %3")
                            .arg(int(dateSession_.order))
                            .arg(dateSession_.dateFirst)
                            .arg(dateSession_.language);
    return mark;
}

void SqliteEngine::close()
{
    // What the group ran would have been committed statement by statement.
    if (groupOpen_ && db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    groupOpen_ = false;
    grouped_ = false;
    groupLog_.clear();
    groupTexts_.clear();
    groupParts_.clear();
    dropKeptInserts();
    if (db_) {
        KeepStatisticsCurrent(db_, true);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    attached_.clear();
    lockStatement_.clear();
    identityInsert_.clear();
    keptViews_.clear();
    metaCache_.clear();
    probeCache_.clear();
    clearShapes();
    cursors_.clear();
    level_ = 0;
}

void SqliteEngine::clearShapes()
{
    shapeCache_.clear();
    ++shapeGeneration_;
}

const std::vector<dialect::ColumnShape> *SqliteEngine::tableShape(const QString &table)
{
    if (lastShape_.generation == shapeGeneration_ && lastShape_.table == table)
        return lastShape_.shape;
    const QString key = table.toUpper();
    auto it = shapeCache_.constFind(key);
    if (it == shapeCache_.constEnd()) {
        std::vector<dialect::ColumnShape> cols;
        sqlite3_stmt *st = nullptr;
        if (!db_)
            return nullptr;
        // A column list read short is never kept: the read fails instead.
        if (const int rc = fault::gSqliteArmed ? fault::SqliteSchema(db_) : SQLITE_OK)
            fail(rc);
        int rc = sqlite::Prepare(db_, "SELECT name, type, pk FROM pragma_table_info(?1)", -1, &st);
        if (rc == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while ((rc = sqlite::Step(st)) == SQLITE_ROW) {
                const ColumnInfo info = ColumnInfoFromDeclaredType(columnText(st, 1));
                cols.push_back({columnText(st, 0), columnText(st, 1).trimmed().toLower(),
                                info.type == adDBTimeStamp || info.type == adDBDate, sqlite3_column_int(st, 2) == 1});
            }
        }
        sqlite::FinishRead(db_, st, rc);
        st = nullptr;
        // The identity column of a table made through the connection is
        // its key, named by the mark the CREATE TABLE rule gives it.
        bool marked = false;
        if (!cols.empty()
            && (rc = sqlite::Prepare(db_, "SELECT sql FROM sqlite_temp_master WHERE name = ?1 COLLATE NOCASE UNION ALL "
                                          "SELECT sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE",
                                     -1, &st)) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if ((rc = sqlite::Step(st)) == SQLITE_ROW)
                marked = columnText(st, 0).contains(QLatin1String(dialect::kIdentityMark));
        }
        sqlite::FinishRead(db_, st, rc);
        for (dialect::ColumnShape &c : cols)
            c.identity = marked && c.identity && c.type == QLatin1String("integer");
        it = shapeCache_.insert(key, std::move(cols));
        ++shapeGeneration_;  // the insert may have moved the others
    }
    lastShape_.table = table;
    lastShape_.shape = it->empty() ? nullptr : &*it;
    lastShape_.generation = shapeGeneration_;
    return lastShape_.shape;
}

void SqliteEngine::plainExec(const char *sql)
{
    char *err = nullptr;
    int rc = fault::gSqliteArmed ? fault::SqliteExec(db_, sql) : SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteEngine::fail(int rc)
{
    if (canceled_) {
        canceled_ = false;
        throw EngineFailure(makeError(kOperationCanceled, 0, "HY008", QStringLiteral("Operation canceled")));
    }
    EngineError e = mapError(db_, rc, QString(), timedOut_);
    timedOut_ = false;
    throw EngineFailure(e);
}

void SqliteEngine::setCommandTimeout(int seconds)
{
    timeoutSeconds_ = seconds < 0 ? 0 : seconds;
    if (db_)
        sqlite3_busy_handler(db_, &SqliteEngine::busy, this);
}

int SqliteEngine::busy(void *self, int count)
{
    // Another connection holds the lock: wait for it within the statement's
    // time-out (outside a statement, the command time-out from the wait's
    // start; a time-out of 0 waits an hour), keeping the window alive and
    // its Cancelar answered as a long statement does.
    auto *e = static_cast<SqliteEngine *>(self);
    const qint64 now = nowMs();
    if (count == 0)
        e->busySince_ = now;
    const qint64 until = e->deadline_ != 0
                             ? e->deadline_
                             : e->busySince_ + qint64(e->timeoutSeconds_ > 0 ? e->timeoutSeconds_ : 3600) * 1000;
    if (now >= until)
        return 0;
    if (!e->replaying_ && (PumpRunningStatement() || PumpLockWait())) {
        e->canceled_ = true;
        return 0;
    }
    const qint64 pause = std::min<qint64>(count < 3 ? qint64(1) << count : 10, until - now);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return 1;
}

void SqliteEngine::setDefaultDatabase(const QString &name)
{
    // Another database of the folder becomes reachable under its name; the
    // connection's own file stays main.
    if (name.trimmed().isEmpty() || name.compare(database_, Qt::CaseInsensitive) == 0)
        return;
    attachDatabases({name.trimmed()});
}

int SqliteEngine::transactionLevel() const { return level_; }

void SqliteEngine::syncTransaction()
{
    // A failure SQLite answers with a rollback of its own ends the
    // transaction, as a severe error does on SQL Server.
    if (db_ && level_ > 0 && sqlite3_get_autocommit(db_))
        level_ = 0;
    if (level_ == 0 && (doomed_ || !savepoints_.isEmpty())) {
        doomed_ = false;
        savepoints_.clear();
    }
}

void SqliteEngine::beginTrans()
{
    // A transaction of the caller's is its own, not the group's.
    commitGroup();
    syncTransaction();
    if (level_ == 0)
        beginWrite();
    ++level_;
}

void SqliteEngine::beginWrite()
{
    // A transaction of the program's is a save: it takes the write lock as
    // it begins, waiting its turn. Begun deferred, a save that reads first
    // could not take it later once another writer holds it or has committed
    // since the read (SQLite answers BUSY there at once, without a wait).
    // BEGIN IMMEDIATE locks every attached file too; with others attached a
    // write that changes nothing locks main alone.
    if (attached_.isEmpty()) {
        plainExec("BEGIN IMMEDIATE");
        return;
    }
    if (lockStatement_.isEmpty()) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                    "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid LIMIT 1",
                               -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            lockStatement_ = "DELETE FROM main.\"" + columnText(st, 0).replace('"', "\"\"").toUtf8() + "\" WHERE 0";
        sqlite3_finalize(st);
    }
    if (lockStatement_.isEmpty()) {
        plainExec("BEGIN IMMEDIATE");
        return;
    }
    plainExec("BEGIN");
    char *err = nullptr;
    const int rc = sqlite3_exec(db_, lockStatement_.constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) {
        const bool canceled = canceled_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        canceled_ = canceled;
        fail(rc);
    }
}

void SqliteEngine::commitTrans()
{
    syncTransaction();
    if (level_ == 0)
        throw EngineFailure(makeError(kGeneral, 3902, "25000",
                                      QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.")));
    if (level_ == 1) {
        RecheckChangedDamage(db_);
        plainExec("COMMIT");
        SettleOwnCommits(db_);
    }
    --level_;
    syncTransaction();
}

void SqliteEngine::rollbackTrans()
{
    syncTransaction();
    if (level_ == 0)
        throw EngineFailure(makeError(kGeneral, 3903, "25000",
                                      QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.")));
    level_ = 0;
    if (tableVariables_.isEmpty()) {
        plainExec("ROLLBACK");
    } else {
        KeptTableVariables kept(db_, tableVariables_);
        plainExec("ROLLBACK");
        kept.restore();
    }
    // Tables made or changed in the transaction are back as they were:
    // nothing read, adapted or compiled against them stays.
    metaCache_.clear();
    probeCache_.clear();
    clearShapes();
    dialect_.clearCache();
    dropKeptInserts();
    syncTransaction();
}

void SqliteEngine::attachDatabases(const QStringList &names)
{
    for (const QString &name : names) {
        const QString key = name.toUpper();
        if (attached_.contains(key)) {
            // Found damaged since it was attached: judged again as a new
            // attach would judge it (a file restored since, or put in its
            // place, is taken again).
            const char *held = sqlite3_db_filename(db_, name.toUtf8().constData());
            if (!held || !DamageNoted(QByteArray(held)))
                continue;
            attached_.remove(key);
            if (sqlite3_get_autocommit(db_)) {
                QByteArray q = name.toUtf8();
                q.replace('"', "\"\"");
                sqlite3_exec(db_, ("DETACH DATABASE \"" + q + "\"").constData(), nullptr, nullptr, nullptr);
            }
        }
        const QString file = SqliteFileFor(dataDir_, name);
        if (file.isEmpty() || !QFileInfo::exists(file))
            throw EngineFailure(makeError(kGeneral, 911, "42000",
                                          QStringLiteral("Database '%1' does not exist. Make sure that the name is "
                                                         "entered correctly.")
                                              .arg(name)));
        const QByteArray f = QFileInfo(file).absoluteFilePath().toUtf8(), n = name.toUtf8();
        // Still attached when a refused file could not be detached inside
        // the caller's transaction: its check answers again.
        if (!sqlite3_db_filename(db_, n.constData())) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS ?2").toUtf8();
            int rc = sqlite::Prepare(db_, sql.constData(), -1, &st);
            if (rc != SQLITE_OK)
                fail(rc);
            sqlite3_bind_text(st, 1, f.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, n.constData(), -1, SQLITE_TRANSIENT);
            rc = sqlite::Step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE)
                fail(rc);
        }
        // An attached file (a point of sale, the group) is checked as the
        // main one is at its opening, and walked whole when it is small.
        QString damage;
        const int checked = CheckDatabaseFileOnce(db_, f, &damage, n.constData(), true);
        if ((checked == SQLITE_ROW && !damage.isEmpty()) || (checked & 0xFF) == SQLITE_CORRUPT ||
            (checked & 0xFF) == SQLITE_NOTADB) {
            const EngineError e = checked == SQLITE_ROW ? damagedFile(QString::fromUtf8(f), damage)
                                                        : mapError(db_, checked, QString(), false, f);
            QByteArray q = n;
            q.replace('"', "\"\"");
            sqlite3_exec(db_, ("DETACH DATABASE \"" + q + "\"").constData(), nullptr, nullptr, nullptr);
            throw EngineFailure(e);
        }
        attached_.insert(key);
    }
}

void SqliteEngine::updateHook(void *self, int op, const char *, const char *table, long long rowid)
{
    auto *e = static_cast<SqliteEngine *>(self);
    if (op == SQLITE_INSERT)
        e->lastIdentity_ = qlonglong(rowid);
    if (e->hookTable_.empty())
        e->hookTable_ = table;
    if (e->hookTable_ == table) {
        e->hookRows_.push_back(rowid);
        if (op == SQLITE_INSERT)
            e->scopeIdentity_ = qlonglong(rowid);  // the statement's own table, not its triggers'
    }
}

int SqliteEngine::progress(void *self)
{
    auto *e = static_cast<SqliteEngine *>(self);
    // A file's check runs to its end, without pumping.
    if (e->replaying_ || CheckingDatabaseFile())
        return 0;
    if (e->deadline_ != 0 && nowMs() > e->deadline_) {
        e->timedOut_ = true;
        return 1;
    }
    if (e->deadline_ != 0 || e->timeoutSeconds_ == 0) {
        if (PumpRunningStatement()) {
            e->canceled_ = true;
            return 1;
        }
    }
    return 0;
}

ResultSet SqliteEngine::execute(const QString &text, long *recordsAffected)
{
    if (!db_)
        throw EngineFailure(makeError(-2146824584, 0, QString(),
                                      QStringLiteral("Operation is not allowed when the object is closed.")));
    // A damaged file restored since takes this text's writes again.
    RecheckChangedDamage(db_);
    // The files this text commits to are stamped as it leaves them.
    struct Settle {
        sqlite3 *db;
        ~Settle() { SettleOwnCommits(db); }
    } settle{db_};
    if (parts_ == BatchParts::Check)
        return checkPart(text);
    if (parts_ == BatchParts::Run && partsEnded_) {
        if (recordsAffected)
            *recordsAffected = -1;
        return ResultSet{};
    }
    // Once an error ends a batch taken in parts, its later parts run nothing.
    auto endsParts = qScopeGuard([&] {
        if (parts_ == BatchParts::Run)
            partsEnded_ = true;
    });
    scopeIdentity_.reset();  // each text is a scope of its own
    variables_.clear();           // and a batch of its own
    cursors_.endBatch();
    jump_ = NoJump;
    tryDepth_ = 0;
    caught_ = CaughtError{};
    raisedSeverity_ = -1;
    dropTableVariables();
    DateSessionScope dates(dateSession_);
    // A batch's SET DATEFORMAT orders its own literals as it is read; the
    // connection takes it when it runs. A text read under another order than
    // the login's is adapted afresh, not taken from the cache.
    const DateSession before = dateSession_;
    // A part of a long batch is not kept by its text: its statements come once.
    auto adapted = !before.isDefault()          ? std::make_shared<const AdaptedText>(dialect_.adaptUncached(text))
                   : parts_ == BatchParts::Run ? dialect_.adaptPart(text)
                                                : dialect_.adapt(text);
    dateSession_ = before;
    // SQL Server compiles the whole batch first: a statement it refuses
    // to compile leaves every statement of the text unrun. The parts of a
    // batch were checked before the first of them ran.
    if (parts_ != BatchParts::Run) {
        if (const DialectStatement *bad = firstFailure(adapted->statements))
            throw failureOf(makeError(kGeneral, bad->error, "42000", bad->sql));
    }
    if (!adapted->databases.isEmpty())
        attachDatabases(adapted->databases);
    if (adapted->statements.size() > 1 && parts_ != BatchParts::Run)
        checkSyntax(adapted->statements);
    enterGroup(adapted->statements);
    Run run;
    deadline_ = timeoutSeconds_ > 0 ? nowMs() + qint64(timeoutSeconds_) * 1000 : 0;
    timedOut_ = false;
    canceled_ = false;
    const auto *outerText = runningText_;
    runningText_ = &adapted;
    const auto restoreText = qScopeGuard([&] { runningText_ = outerText; });
    try {
        runStatements(adapted->statements, run);
        jump_ = NoJump;
        dropTableVariables();
        cursors_.endBatch();
    } catch (const EngineFailure &f) {
        deadline_ = 0;
        syncTransaction();
        const bool endedInTrigger = std::any_of(f.errors().begin(), f.errors().end(),
                                                [](const EngineError &e) { return e.nativeError == 3609; });
        if ((xactAbort_ || endedInTrigger) && level_ > 0 && !canceled_)
            rollbackTrans();  // XACT_ABORT, a trigger's ROLLBACK: the error ends the transaction with the batch
        checkGroup(true);
        std::vector<EngineError> all = run.errors;
        if (canceled_) {
            canceled_ = false;
            all = {makeError(kOperationCanceled, 0, "HY008", QStringLiteral("Operation canceled"))};
        } else {
            all.insert(all.end(), f.errors().begin(), f.errors().end());
            all.insert(all.end(), run.messages.begin(), run.messages.end());
        }
        all.insert(all.end(), replayErrors_.begin(), replayErrors_.end());
        replayErrors_.clear();
        throw EngineFailure(all);
    } catch (...) {
        deadline_ = 0;
        syncTransaction();
        checkGroup(true);
        if (canceled_) {
            canceled_ = false;
            throw EngineFailure(makeError(kOperationCanceled, 0, "HY008", QStringLiteral("Operation canceled")));
        }
        throw;
    }
    deadline_ = 0;
    syncTransaction();
    if (doomed_ && level_ > 0) {
        rollbackTrans();
        run.errors.push_back(makeError(kGeneral, 3998, "25000",
                                       QStringLiteral("Uncommittable transaction is detected at the end of the batch. "
                                                      "The transaction is rolled back.")));
    }
    checkGroup();
    endsParts.dismiss();  // the batch goes on past errors that end only their statement
    // Read under the login's date order, it reads the same when run again.
    if (before.isDefault())
        keepGroupPart(text, *adapted);
    run.errors.insert(run.errors.end(), replayErrors_.begin(), replayErrors_.end());
    replayErrors_.clear();
    KeepStatisticsCurrent(db_, false);
    if (!run.errors.empty()) {
        run.errors.insert(run.errors.end(), run.messages.begin(), run.messages.end());
        throw EngineFailure(run.errors);
    }
    if (recordsAffected)
        *recordsAffected = run.anyChange ? run.affected : -1;
    ResultSet result = run.haveFirst ? std::move(run.first) : ResultSet{};
    result.messages = std::move(run.messages);
    return result;
}

ResultSet SqliteEngine::checkPart(const QString &text)
{
    // Only rows alone are taken in parts: any other part is told to the
    // caller (setBatchParts(Off)), who sends its batch whole.
    AdaptedText adapted;
    const DateSession before = dateSession_;
    const bool rows = before.isDefault() && dialect_.adaptPartToCheck(text, adapted);
    dateSession_ = before;
    if (!rows) {
        partsNotRows_ = true;
        return ResultSet{};
    }
    if (const DialectStatement *bad = firstFailure(adapted.statements))
        throw failureOf(makeError(kGeneral, bad->error, "42000", bad->sql));
    if (adapted.statements.size() > 1)
        checkSyntax(adapted.statements);
    return ResultSet{};
}

void SqliteEngine::setScriptRun(bool on)
{
    // A script's writes touch each page about once: SQLite's own default
    // cache serves them, and the pages its rows fill are not all kept.
    plainExec(on ? "PRAGMA cache_size = -2048" : "PRAGMA cache_size = -65536");
}

bool SqliteEngine::setBatchParts(BatchParts mode)
{
    // A batch's check comes before its first part runs: the batch begins
    // there. Off between two parts leaves it as it was.
    const bool rows = !(parts_ == BatchParts::Check && partsNotRows_);
    if (mode == BatchParts::Check)
        partsEnded_ = false;
    partsNotRows_ = false;
    parts_ = mode;
    return rows;
}

static bool isSyntaxMessage(const char *msg)
{
    return std::strstr(msg, "syntax error") || std::strstr(msg, "incomplete input") || std::strstr(msg, "unrecognized token");
}

QString SqliteSyntaxShape(const QString &sql)
{
    const char16_t *a = reinterpret_cast<const char16_t *>(sql.utf16());
    const qsizetype n = sql.size();
    // SQLite's IdChar: what a name or a keyword is made of.
    const auto idChar = [](char16_t c) {
        return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
               || c == u'_' || c == u'$';
    };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // Written in place: no literal's shape is longer than the literal.
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype i = 0;
    // Copies a quoted name or a comment as written, up to its end; false
    // when it has none.
    const auto copyTo = [&](qsizetype end) {
        if (end < 0)
            return false;
        std::copy(a + i, a + end, o);
        o += end - i;
        i = end;
        return true;
    };
    while (i < n) {
        const char16_t c = a[i];
        if (c == 0 || c == u'?' || c == u'@' || c == u'#' || c == u':' || c == u'$')
            return QString();
        if (c == u'\'') {
            if (i > 0 && idChar(a[i - 1]))
                return QString();  // X'..', N'..'
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (a[j] == 0)
                    return QString();
                if (a[j] == u'\'') {
                    if (j + 1 < n && a[j + 1] == u'\'')
                        ++j;
                    else
                        break;
                }
            }
            if (j >= n)
                return QString();
            *o++ = u'\'';
            *o++ = u'\'';
            i = j + 1;
            continue;
        }
        if (c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            for (; j < n; ++j)
                if (a[j] == c) {
                    if (j + 1 < n && a[j + 1] == c)
                        ++j;
                    else
                        break;
                }
            if (!copyTo(j < n ? j + 1 : -1))
                return QString();
            continue;
        }
        if (c == u'[') {
            const qsizetype j = sql.indexOf(QLatin1Char(']'), i + 1);
            if (!copyTo(j < 0 ? -1 : j + 1))
                return QString();
            continue;
        }
        if (c == u'-' && i + 1 < n && a[i + 1] == u'-') {
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i + 2);
            copyTo(j < 0 ? n : j);
            continue;
        }
        if (c == u'/' && i + 1 < n && a[i + 1] == u'*') {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            if (!copyTo(j < 0 ? -1 : j + 2))
                return QString();
            continue;
        }
        if (digit(c) && (i == 0 || (!idChar(a[i - 1]) && a[i - 1] != u'.'))) {
            // Digits, or digits, a point and digits, with nothing of a word
            // or of a number right after them; any other number is copied.
            qsizetype j = i;
            while (j < n && digit(a[j]))
                ++j;
            bool point = false;
            if (j < n && a[j] == u'.') {
                point = true;
                ++j;
                while (j < n && digit(a[j]))
                    ++j;
            }
            if (j < n && (idChar(a[j]) || a[j] == u'.')) {
                copyTo(j);
                continue;
            }
            *o++ = u'1';
            if (point)
                *o++ = u'.';
            i = j;
            continue;
        }
        *o++ = c;
        ++i;
    }
    out.truncate(o - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

void SqliteEngine::checkSyntax(const std::vector<DialectStatement> &list)
{
    // A batch with a syntax error runs no statement at all. Only syntax
    // counts here: a table made by an earlier statement is not there yet.
    // A write is only parsed: its run compiles it once. A statement of a
    // shape already parsed whole without a syntax error has none either
    // (a script's thousands of INSERTs differ in their values alone).
    for (const DialectStatement &s : list) {
        checkSyntax(s.thenPart);
        checkSyntax(s.elsePart);
        if (s.kind != DialectStatement::Sql && s.kind != DialectStatement::If)
            continue;
        const QString shape = SqliteSyntaxShape(s.sql);
        if (!shape.isNull() && parsedShapes_.contains(shape))
            continue;
        const QByteArray utf8 = s.sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        const bool writeOnly = isPlainWrite(s);
        syntaxOnly_ = writeOnly;
        const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr);
        syntaxOnly_ = false;
        sqlite3_finalize(st);
        if (rc != SQLITE_OK && isSyntaxMessage(sqlite3_errmsg(db_)))
            throw EngineFailure(mapError(db_, rc, s.sql, false));
        // Parsed to its end: compiled, or refused at its write, which
        // SQLite reaches after the statement's last word. Any other
        // failure may have stopped the parse before a later word.
        if (shape.isNull() || !(rc == SQLITE_OK || (writeOnly && (rc & 0xFF) == SQLITE_AUTH)))
            continue;
        if (parsedShapes_.size() >= 1024)
            parsedShapes_.clear();
        parsedShapes_.insert(shape);
    }
}

ResultSet SqliteEngine::openSchema(int schema, const QVariantList &restrictions)
{
    if (!db_)
        throw EngineFailure(makeError(-2146824584, 0, QString(),
                                      QStringLiteral("Operation is not allowed when the object is closed.")));
    auto restriction = [&](int k) {
        return k < restrictions.size() && restrictions[k].isValid() && !restrictions[k].isNull()
                   ? restrictions[k].toString().trimmed()
                   : QString();
    };
    QString catalog = restriction(0);
    QString schemaName = "main";
    if (!catalog.isEmpty() && catalog.compare(database_, Qt::CaseInsensitive) != 0) {
        attachDatabases({catalog});
        schemaName = catalog;
    }
    if (const int rc = fault::gSqliteArmed ? fault::SqliteSchema(db_) : SQLITE_OK)
        fail(rc);
    const QString catalogName = catalog.isEmpty() ? database_ : catalog;
    const QString table = restriction(2);
    ResultSet rs;
    rs.returnsRows = true;
    auto col = [&](const char *name, int type, long size) {
        ColumnInfo c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.definedSize = size;
        rs.columns.push_back(c);
    };
    // Objects of the database, in name order.
    struct Obj {
        QString name, type;
    };
    std::vector<Obj> objs;
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT name, type FROM \"%1\".sqlite_master WHERE type IN ('table','view') "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                                   .arg(QString(schemaName).replace('"', "\"\""))
                                   .toUtf8();
        int rc = sqlite::Prepare(db_, sql.constData(), -1, &st);
        if (rc != SQLITE_OK)
            fail(rc);
        while ((rc = sqlite::Step(st)) == SQLITE_ROW) {
            Obj o{columnText(st, 0), columnText(st, 1)};
            if (!table.isEmpty() && o.name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            objs.push_back(o);
        }
        sqlite::FinishRead(db_, st, rc);
    }
    if (schema == adSchemaTables) {
        const QString type = restriction(3);
        col("TABLE_CATALOG", adVarWChar, 128);
        col("TABLE_SCHEMA", adVarWChar, 128);
        col("TABLE_NAME", adVarWChar, 128);
        col("TABLE_TYPE", adVarWChar, 32);
        for (const Obj &o : objs) {
            const QString t = o.type == "view" ? "VIEW" : "TABLE";
            if (!type.isEmpty() && type.compare(t, Qt::CaseInsensitive) != 0)
                continue;
            rs.rows.push_back({catalogName, QStringLiteral("dbo"), o.name, t});
        }
        return rs;
    }
    if (schema == adSchemaColumns) {
        const QString column = restriction(3);
        col("TABLE_CATALOG", adVarWChar, 128);
        col("TABLE_SCHEMA", adVarWChar, 128);
        col("TABLE_NAME", adVarWChar, 128);
        col("COLUMN_NAME", adVarWChar, 128);
        col("ORDINAL_POSITION", adInteger, 4);
        col("COLUMN_HASDEFAULT", adBoolean, 2);
        col("COLUMN_DEFAULT", adVarWChar, 4000);
        col("IS_NULLABLE", adBoolean, 2);
        col("DATA_TYPE", adInteger, 4);
        col("CHARACTER_MAXIMUM_LENGTH", adInteger, 4);
        col("NUMERIC_PRECISION", adInteger, 4);
        col("NUMERIC_SCALE", adInteger, 4);
        for (const Obj &o : objs) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value FROM "
                                                  "pragma_table_info(?1, ?2)")
                                       .toUtf8();
            int rc = sqlite::Prepare(db_, sql.constData(), -1, &st);
            if (rc != SQLITE_OK)
                fail(rc);
            const QByteArray tn = o.name.toUtf8(), sn = schemaName.toUtf8();
            sqlite3_bind_text(st, 1, tn.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, sn.constData(), -1, SQLITE_TRANSIENT);
            while ((rc = sqlite::Step(st)) == SQLITE_ROW) {
                const QString name = columnText(st, 1);
                if (!column.isEmpty() && name.compare(column, Qt::CaseInsensitive) != 0)
                    continue;
                const ColumnInfo ci = ColumnInfoFromDeclaredType(columnText(st, 2));
                const bool isText = readKind(ci.type) == Read::Text;
                const bool hasDefault = sqlite3_column_type(st, 4) != SQLITE_NULL;
                rs.rows.push_back({catalogName, QStringLiteral("dbo"), o.name, name,
                                   QVariant(qlonglong(sqlite3_column_int(st, 0) + 1)), QVariant(hasDefault),
                                   hasDefault ? QVariant(columnText(st, 4)) : QVariant(),
                                   QVariant(sqlite3_column_int(st, 3) == 0), QVariant(qlonglong(ci.type)),
                                   isText ? QVariant(qlonglong(ci.definedSize)) : QVariant(),
                                   ci.precision > 0 ? QVariant(qlonglong(ci.precision)) : QVariant(),
                                   ci.type == adNumeric || ci.type == adCurrency ? QVariant(qlonglong(ci.numericScale))
                                                                                 : QVariant()});
            }
            sqlite::FinishRead(db_, st, rc);
        }
        return rs;
    }
    throw EngineFailure(makeError(-2146825037, 0, QString(),
                                  QStringLiteral("Object or provider is not capable of performing requested operation.")));
}

struct SqliteEngineAccess {
    static std::optional<qlonglong> identity(SqliteEngine *e) { return e->lastIdentity_; }
    static std::optional<qlonglong> scopeIdentity(SqliteEngine *e) { return e->scopeIdentity_; }
    static int &runningTrigger(SqliteEngine *e, const QString &name) { return e->runningTriggers_[name]; }
    static bool identityInsert(SqliteEngine *e, const QString &table)
    {
        return e->identityInsert_ == table.toUpper();
    }
    static void setIdentity(SqliteEngine *e, const QString &table, qlonglong id)
    {
        e->lastIdentity_ = id;
        if (QString::fromStdString(e->hookTable_).compare(table, Qt::CaseInsensitive) == 0)
            e->scopeIdentity_ = id;
    }
    static long long rowCount(SqliteEngine *e) { return e->lastRowCount_; }
    static int level(SqliteEngine *e) { return e->level_; }
    static QString name(SqliteEngine *e) { return e->database_; }
};

namespace {

void fnIdentity(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *e = static_cast<SqliteEngine *>(sqlite3_user_data(ctx));
    const std::optional<qlonglong> v = SqliteEngineAccess::identity(e);
    if (!v)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, *v);
}

void fnScopeIdentity(sqlite3_context *ctx, int, sqlite3_value **)
{
    const std::optional<qlonglong> v =
        SqliteEngineAccess::scopeIdentity(static_cast<SqliteEngine *>(sqlite3_user_data(ctx)));
    if (!v)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, *v);
}

// QV_TRIGGER(name, step): a T-SQL trigger of several events is one trigger
// per event here; entering (+1) and leaving (-1) it keeps one event's
// writes from firing the others, as SQL Server keeps a trigger from
// firing itself. Step 0 answers whether it runs.
void fnTrigger(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    int &depth = SqliteEngineAccess::runningTrigger(static_cast<SqliteEngine *>(sqlite3_user_data(ctx)), name);
    depth = std::max(0, depth + sqlite3_value_int(argv[1]));
    sqlite3_result_int(ctx, depth);
}

// An identity of an increment past one: whether its table takes explicit
// values now, and the number its trigger gave a row.
void fnIdentityInsert(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    sqlite3_result_int(ctx, SqliteEngineAccess::identityInsert(static_cast<SqliteEngine *>(sqlite3_user_data(ctx)), t));
}

void fnSetIdentity(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    SqliteEngineAccess::setIdentity(static_cast<SqliteEngine *>(sqlite3_user_data(ctx)), t,
                                    qlonglong(sqlite3_value_int64(argv[1])));
    sqlite3_result_null(ctx);
}

void fnRowCount(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, SqliteEngineAccess::rowCount(static_cast<SqliteEngine *>(sqlite3_user_data(ctx))));
}

void fnTranCount(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, SqliteEngineAccess::level(static_cast<SqliteEngine *>(sqlite3_user_data(ctx))));
}

void fnDbName(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray n = SqliteEngineAccess::name(static_cast<SqliteEngine *>(sqlite3_user_data(ctx))).toUtf8();
    sqlite3_result_text(ctx, n.constData(), int(n.size()), SQLITE_TRANSIENT);
}

void addIdentityFunctions(sqlite3 *db, SqliteEngine *engine)
{
    sqlite3_create_function_v2(db, "QV_IDENTITY", 0, SQLITE_UTF8, engine, fnIdentity, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_SCOPE_IDENTITY", 0, SQLITE_UTF8, engine, fnScopeIdentity, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_IDENTITY_INSERT", 1, SQLITE_UTF8, engine, fnIdentityInsert, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_SET_IDENTITY", 2, SQLITE_UTF8, engine, fnSetIdentity, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_TRIGGER", 2, SQLITE_UTF8, engine, fnTrigger, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_ROWCOUNT", 0, SQLITE_UTF8, engine, fnRowCount, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_TRANCOUNT", 0, SQLITE_UTF8, engine, fnTranCount, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "DB_NAME", 0, SQLITE_UTF8, engine, fnDbName, nullptr, nullptr, nullptr);
}

} // namespace

} // namespace ado
