// The embedded engine's statement runner: a batch's adapted statements one
// after another as SQL Server runs them (control of flow, transactions,
// cursors, SELECT ... INTO, which errors end a statement and which the
// batch), and a query's rows read with the types SQL Server gives them.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/engine/run/ResultRange.h"
#include "platform/engine/rewrite/ResultTypes.h"
#include "platform/engine/file/SqliteCalls.h"
#include "platform/engine/functions/SqliteDateFunctions.h"
#include "platform/engine/run/SqliteEngineInternal.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/run/SqliteTexts.h"
#include "platform/ado/StatementPump.h"
#include "platform/engine/rewrite/rules/Schema.h"
#include "platform/sqltext/AsciiText.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <utility>

namespace ado {

namespace {

bool looksLikeIsoDate(const unsigned char *t, int n)
{
    // "YYYY-MM-DD HH:MM:SS[.fff]"
    return (n == 19 || n == 23) && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':';
}

QVariant valueByClass(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT: return QVariant(columnText(st, c));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default: return QVariant();
    }
}

QVariant readValue(sqlite3_stmt *st, int c, Read kind)
{
    const int cls = sqlite3_column_type(st, c);
    if (cls == SQLITE_NULL)
        return QVariant();
    switch (kind) {
    case Read::Text:
        return QVariant(columnText(st, c));
    case Read::Integer:
        if (cls == SQLITE_TEXT || cls == SQLITE_BLOB)
            return valueByClass(st, c);
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case Read::Bool:
        if (cls == SQLITE_TEXT) {
            const QString t = columnText(st, c).trimmed();
            return QVariant(t.compare("true", Qt::CaseInsensitive) == 0 || (t.toLongLong() != 0));
        }
        return QVariant(sqlite3_column_int64(st, c) != 0);
    case Read::Double:
        if (cls == SQLITE_TEXT || cls == SQLITE_BLOB)
            return valueByClass(st, c);
        return QVariant(sqlite3_column_double(st, c));
    case Read::Date:
        if (cls == SQLITE_TEXT) {
            const QString t = columnText(st, c);
            // datetime2 and time decimals past the milliseconds: the text, as
            // SQL Server's provider hands such a value over
            if (t.size() > 12 && HasFinerThanMilliseconds(t))
                return QVariant(t);
            if (auto d = ParseSqlDate(t))
                return QVariant(ProgramDateTime(*d));
            return QVariant(t);
        }
        if (cls == SQLITE_INTEGER || cls == SQLITE_FLOAT) {
            double d = sqlite3_column_double(st, c);
            double whole = std::floor(d);
            return QVariant(ProgramDateTime(NaiveDateTime(QDate(1900, 1, 1), QTime(0, 0))
                                                .addDays(qint64(whole))
                                                .addMSecs(qint64(std::llround((d - whole) * 86400000.0)))));
        }
        return valueByClass(st, c);
    case Read::Blob:
        if (cls == SQLITE_BLOB || cls == SQLITE_TEXT)
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        return valueByClass(st, c);
    case Read::ByClass:
        break;
    }
    return valueByClass(st, c);
}

// Errors that end only their statement on SQL Server: the batch goes on
// and the caller gets the error at its end. Any other error (conversion,
// syntax, a missing object) ends the batch.
bool endsOnlyTheStatement(const EngineFailure &f)
{
    const long n = f.errors().empty() ? 0 : f.errors().front().nativeError;
    // arithmetic errors (overflow, divide by zero) end only their statement
    // under ANSI_WARNINGS ON, a client connection's default
    return n == 8152 || n == 2627 || n == 2601 || n == 547 || n == 515 || n == 8115 || n == 220 || n == 8134 ||
           n == 544 || n == 3701 || n == 4922 || n == 4924 || n == 512;
}

// SET ROWCOUNT limits the rows a query gives; a write under it would have to
// stop after as many rows, which SQLite cannot do: it is refused, not done
// on every row.
EngineError rowCountRefusal()
{
    return makeError(kGeneral, 40517, "42000",
                     QStringLiteral("Keyword or statement option 'SET ROWCOUNT' is not supported for INSERT, UPDATE, "
                                    "DELETE, MERGE or SELECT INTO in this version of SQL Server. Use TOP, or SET "
                                    "ROWCOUNT 0 first."));
}

EngineError statementTerminated()
{
    return makeError(kGeneral, 3621, "01000", QStringLiteral("The statement has been terminated."));
}

// The column a result type's rules give; nothing when they cannot tell.
std::optional<ColumnInfo> resolveResultType(const ResultType &type, const QStringList &probeTypes)
{
    const QString declared = ResolvedResultType(type, probeTypes);
    if (declared.isEmpty())
        return std::nullopt;
    ColumnInfo c = ColumnInfoFromDeclaredType(declared);
    if (c.type == adEmpty)
        return std::nullopt;
    return c;
}

} // namespace

// The rows among those the update hook named, each once.
static qint64 distinctRows(std::vector<long long> &rows)
{
    std::sort(rows.begin(), rows.end());
    return qint64(std::unique(rows.begin(), rows.end()) - rows.begin());
}

// ALTER TABLE ... ADD of a column with a CHECK reads the table's rows to
// verify them: a column of its own, no result set of the batch's.
static bool isAlterTable(const char *sql)
{
    while (sql && (*sql == ' ' || *sql == '\t' || *sql == '\r' || *sql == '\n'))
        ++sql;
    return sql && sqlite3_strnicmp(sql, "ALTER", 5) == 0;
}

void SqliteEngine::runStatements(const std::vector<DialectStatement> &list, Run &run)
{
    for (size_t at = 0; at < list.size(); ++at) {
        const DialectStatement &s = list[at];
        if (jump_ != NoJump)
            return;  // the rest of a loop's body, or of the batch
        line_ = s.line;
        switch (s.kind) {
        case DialectStatement::Try: case DialectStatement::Raise: case DialectStatement::Throw:
        case DialectStatement::SaveTrans: case DialectStatement::Wait: case DialectStatement::XactAbort:
        case DialectStatement::Label: case DialectStatement::Goto: case DialectStatement::CreateProc:
        case DialectStatement::DropProc: case DialectStatement::Exec: case DialectStatement::Print:
        case DialectStatement::RowCount:
            runControl(s, run);  // SqliteControl.cpp
            break;
        case DialectStatement::While:
            runLoop(s, run);
            break;
        case DialectStatement::Break:
            jump_ = BreakJump;
            break;
        case DialectStatement::Continue:
            jump_ = ContinueJump;
            break;
        case DialectStatement::Return:
            if (!s.sql.isEmpty())
                runControl(s, run);  // RETURN n: a procedure's status
            jump_ = ReturnJump;
            break;
        case DialectStatement::EndBatch:
            variables_.clear();
            dropTableVariables();
            cursors_.endBatch();
            break;
        case DialectStatement::Cursor:
            runCursor(s, run);
            break;
        case DialectStatement::Atomic:
            runAtomic(s, run);
            break;
        case DialectStatement::Noop:
            break;
        case DialectStatement::DateSetting: {
            QString message;
            long number = 0;
            if (!ApplyDateSetting(dateSession_, s.sql, &message, &number))
                throw EngineFailure(makeError(kGeneral, number, "42000", message));
            break;
        }
        case DialectStatement::BeginTrans:
            beginTrans();
            if (level_ == 1)
                tranName_ = s.sql;
            lastRowCount_ = 0;
            break;
        case DialectStatement::CommitTrans:
            if (doomed_ && level_ > 0)
                throw EngineFailure(makeError(kGeneral, 3930, "25000",
                                              QStringLiteral("The current transaction cannot be committed and cannot "
                                                             "support operations that write to the log file. Roll back "
                                                             "the transaction.")));
            commitTrans();
            lastRowCount_ = 0;
            break;
        case DialectStatement::RollbackTrans:
            if (!rollbackTo(s.sql))
                rollbackTrans();
            break;
        case DialectStatement::If: {
            Run cond;
            runSql(s.sql, cond);
            bool yes = cond.haveFirst && !cond.first.rows.empty() && cond.first.rows[0][0].toLongLong() != 0;
            runStatements(yes ? s.thenPart : s.elsePart, run);
            break;
        }
        case DialectStatement::Fail:
            throw failureOf(makeError(kGeneral, s.error, "42000", s.sql));
        case DialectStatement::IdentityInsert:
            if (s.identityOn)
                identityInsert_ = s.sql.toUpper();
            else if (identityInsert_ == s.sql.toUpper())
                identityInsert_.clear();
            break;
        case DialectStatement::Assign:
        case DialectStatement::Sql:
            if (tableVariable(s))
                break;  // declared once: a loop's next round keeps its rows
            try {
                if (!s.identityTable.isEmpty() && identityInsert_ != s.identityTable.toUpper())
                    throw EngineFailure(makeError(kIntegrity, 544, "23000",
                                                  QStringLiteral("Cannot insert explicit value for identity column in "
                                                                 "table '%1' when IDENTITY_INSERT is set to OFF.")
                                                      .arg(s.identityTable)));
                const auto cleanup = qScopeGuard([&] {
                    if (!s.cleanup.isEmpty())
                        sqlite3_exec(db_, s.cleanup.toUtf8().constData(), nullptr, nullptr, nullptr);
                });
                if (!s.selectInto.isEmpty() && rowLimit_ > 0)
                    throw EngineFailure(rowCountRefusal());
                const long affectedBefore = run.affected;
                const bool changedBefore = run.anyChange;
                const qint64 rowCountBefore = lastRowCount_;
                const auto uncounted = qScopeGuard([&] {
                    if (s.uncounted) {
                        run.affected = affectedBefore;
                        run.anyChange = changedBefore;
                        lastRowCount_ = rowCountBefore;
                    }
                });
                if (callTemporary_ && s.changesSchema)
                    keepCallersTableAside(s);
                if (!s.truncated.isEmpty())
                    truncateTable(s, run);
                else if (!s.selectInto.isEmpty())
                    selectInto(s, run);
                else if (!s.droppedTrigger.isEmpty())
                    dropTrigger(s, run);
                else
                    runSql(s.sql, run, &s);
                if (groupOpen_ && !s.sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
                    if (groupTexts_.empty() || groupTexts_.back() != *runningText_)
                        groupTexts_.push_back(*runningText_);
                    groupLog_.push_back(&s);
                }
                lastError_ = 0;
            } catch (const EngineFailure &f) {
                // inside TRY the CATCH takes it; XACT_ABORT ends the batch; a
                // part of one statement undoes the whole of it (runAtomic)
                if (tryDepth_ > 0 || xactAbort_ || atomicDepth_ > 0 || !endsOnlyTheStatement(f))
                    throw;
                lastError_ = f.errors().front().nativeError;
                checkGroup();
                run.errors.insert(run.errors.end(), f.errors().begin(), f.errors().end());
                if (!s.sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
                    run.errors.push_back(statementTerminated());  // a query that fails says no more
            }
            if (s.changesSchema) {
                metaCache_.clear();
                probeCache_.clear();
                clearShapes();
                dialect_.clearCache();
                dropKeptInserts();
                lookupOrder_.clear();
                keptViews_.clear();
            }
            break;
        }
        // GOTO: on from its label when it is in this list, else out to the enclosing one
        if (jump_ == GotoJump && !gotoTarget(list, &at))
            return;
    }
}

// A statement the dialect runs as several (MERGE): a part that fails undoes
// the parts before it, as SQL Server's statement is one, and then ends as
// that statement's error would.
void SqliteEngine::runAtomic(const DialectStatement &s, Run &run)
{
    static int serial = 0;
    const QByteArray name = "qv_statement_" + QByteArray::number(++serial);
    plainExec(("SAVEPOINT " + name).constData());
    ++atomicDepth_;
    const long affectedBefore = run.affected;
    try {
        runStatements(s.thenPart, run);
    } catch (const EngineFailure &f) {
        --atomicDepth_;
        sqlite3_exec(db_, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
        syncTransaction();
        if (tryDepth_ > 0 || xactAbort_ || atomicDepth_ > 0 || !endsOnlyTheStatement(f))
            throw;
        lastError_ = f.errors().front().nativeError;
        checkGroup();
        run.errors.insert(run.errors.end(), f.errors().begin(), f.errors().end());
        run.errors.push_back(statementTerminated());
        return;
    } catch (...) {
        --atomicDepth_;
        sqlite3_exec(db_, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
        syncTransaction();
        throw;
    }
    --atomicDepth_;
    plainExec(("RELEASE " + name).constData());
    lastRowCount_ = run.affected - affectedBefore;  // @@ROWCOUNT: the statement's rows, not its last part's
}

// DROP TRIGGER: a view over one table that the trigger was on takes its own
// writes again for each event no trigger of its takes any more (a script's
// INSTEAD OF trigger took the place of the view's own), as a view with no
// INSTEAD OF trigger takes them on SQL Server.
void SqliteEngine::dropTrigger(const DialectStatement &s, Run &run)
{
    struct View {
        const char *schema;
        QString name, sql;
    };
    const auto rows = [this](const QByteArray &query, const QString &name, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, query.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return;
        }
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    const auto text = [](sqlite3_stmt *st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    std::vector<View> views;
    for (const char *schema : {"main", "temp"})
        rows(QByteArray("SELECT name, sql FROM ") + schema + ".sqlite_schema WHERE type = 'view' AND name IN (SELECT "
                 "tbl_name FROM " + schema + ".sqlite_schema WHERE type = 'trigger' AND lower(name) IN (lower(?1), "
                 "lower(?1 || '$INSERT'), lower(?1 || '$UPDATE'), lower(?1 || '$DELETE')))",
             s.droppedTrigger, [&](sqlite3_stmt *st) { views.push_back({schema, text(st, 0), text(st, 1)}); });
    runSql(s.sql, run, &s);
    static const char *const kEvents[] = {"INSERT", "UPDATE", "DELETE"};
    for (const View &v : views) {
        const QStringList creates = dialect_.viewWriteTriggers(v.sql);
        if (creates.size() != 3)
            continue;
        QStringList left;  // the texts of the view's triggers still there
        for (const char *schema : {"main", "temp"})
            rows(QByteArray("SELECT sql FROM ") + schema +
                     ".sqlite_schema WHERE type = 'trigger' AND lower(tbl_name) = lower(?1)",
                 v.name, [&](sqlite3_stmt *st) { left << text(st, 0); });
        for (int e = 0; e < 3; ++e) {
            const QRegularExpression takes(QStringLiteral("\\bINSTEAD\\s+OF\\s+%1\\b").arg(QLatin1String(kEvents[e])),
                                           QRegularExpression::CaseInsensitiveOption);
            if (std::any_of(left.begin(), left.end(), [&](const QString &t) { return t.contains(takes); }))
                continue;
            QString create = creates[e];
            if (qstrcmp(v.schema, "temp") == 0)
                create.replace(0, 14, QStringLiteral("CREATE TEMP TRIGGER"));
            // One that cannot be made leaves the view refusing that write.
            sqlite3_exec(db_, create.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
    }
}

// DECLARE @t TABLE (...), made as the temporary table "#@T": true when the
// batch has it already.
bool SqliteEngine::tableVariable(const DialectStatement &s)
{
    static const QLatin1String head("CREATE TEMP TABLE \"#@");
    if (!s.changesSchema || !s.sql.startsWith(head))
        return false;
    const QString name = s.sql.mid(18, s.sql.indexOf(QLatin1Char('"'), 19) - 17);
    if (tableVariables_.contains(name))
        return true;
    tableVariables_ << name;
    return false;
}

void SqliteEngine::dropTableVariables()
{
    if (tableVariables_.isEmpty())
        return;
    for (const QString &name : std::as_const(tableVariables_)) {
        const QByteArray drop = ("DROP TABLE IF EXISTS temp." + name).toUtf8();
        sqlite3_exec(db_, drop.constData(), nullptr, nullptr, nullptr);
    }
    tableVariables_.clear();
    metaCache_.clear();
    probeCache_.clear();
    clearShapes();
    keptViews_.clear();
}

// A cursor's step; its errors end the step only, as SQL Server's do.
void SqliteEngine::runCursor(const DialectStatement &s, Run &run)
{
    const CursorStep &c = s.cursor;
    CursorFault fault;
    switch (c.op) {
    case CursorStep::Declare:
        fault = cursors_.declare(c, s.sql, s.variables, variables_);
        break;
    case CursorStep::Open: {
        QString query;
        const SqliteCursors::Bound *bound = nullptr;
        fault = cursors_.open(c, &query, &bound);
        if (fault.number != 0)
            break;
        // the query reads its variables as they were at DECLARE
        SqliteCursors::Bound now;
        for (const auto &[name, value] : *bound) {
            sqlite3_value *current = variables_.get(name);
            now.emplace_back(name, current ? sqlite3_value_dup(current) : nullptr);
            variables_.set(name, value);
        }
        auto restore = [&] {
            for (auto &[name, value] : now)
                if (value) {
                    variables_.set(name, value);
                    sqlite3_value_free(value);
                }
        };
        Run rows;
        try {
            runSql(query, rows, &s);
        } catch (...) {
            restore();
            cursors_.opened(false);
            throw;
        }
        restore();
        cursors_.opened(true);
        break;
    }
    case CursorStep::Fetch: {
        long long n = 0;
        if (!c.offset.isEmpty()) {
            Run count;
            runSql(c.offset, count);
            if (count.haveFirst && !count.first.rows.empty())
                n = count.first.rows[0][0].toLongLong();
        }
        bool row = false;
        fault = cursors_.fetch(c, n, &row);
        if (fault.number != 0)
            break;
        if (c.into >= 0 && row) {
            Run assigned;  // the variables take the row; no result of the batch's
            runSql(s.sql, assigned);
        } else if (c.into < 0) {
            const QString query = cursors_.rowQuery(c);
            if (!query.isEmpty())
                runSql(query, run);
        }
        break;
    }
    case CursorStep::Close:
        fault = cursors_.close(c);
        break;
    case CursorStep::Deallocate:
        fault = cursors_.deallocate(c);
        break;
    }
    if (fault.number != 0)
        run.errors.push_back(makeError(kGeneral, fault.number, fault.number == 16916 ? "34000" : "24000", fault.message));
}

// WHILE cond body: the condition read before each round. A loop that never
// ends is stopped as a long statement is, by the timeout or the pump.
void SqliteEngine::runLoop(const DialectStatement &s, Run &run)
{
    for (;;) {
        Run cond;
        runSql(s.sql, cond);
        if (!(cond.haveFirst && !cond.first.rows.empty() && cond.first.rows[0][0].toLongLong() != 0))
            return;
        runStatements(s.thenPart, run);
        if (jump_ == BreakJump || jump_ == ContinueJump) {
            const bool done = jump_ == BreakJump;
            jump_ = NoJump;
            if (done)
                return;
        }
        if (jump_ == ReturnJump || jump_ == GotoJump)
            return;
        if (progress(this) != 0) {
            const bool timedOut = timedOut_;
            timedOut_ = false;
            throw EngineFailure(timedOut ? makeError(kTimeout, 0, "HYT00", QStringLiteral("Timeout expired"))
                                         : makeError(kOperationCanceled, 0, "HY008", QStringLiteral("Operation canceled")));
        }
    }
}

// SELECT ... INTO T: T made with the columns the query gives (their declared
// types, text under its collation and length check as the table rule makes
// them), then filled from the query.
void SqliteEngine::selectInto(const DialectStatement &s, Run &run)
{
    const QByteArray utf8 = s.sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    int rc = sqlite::Prepare(db_, utf8.constData(), int(utf8.size()), &st);
    if (rc != SQLITE_OK || !st) {
        EngineError e = mapError(db_, rc, s.sql, false);
        sqlite3_finalize(st);
        throw EngineFailure(e);
    }
    QStringList cols;
    QSet<QString> seen, tables;
    int identity = -1;  // a source's identity column read as it is: the copy numbers its rows too
    // a column read as it is keeps its NOT NULL, as SQL Server's copy does; not
    // where an outer join or a union may give it a NULL
    static const QRegularExpression mayAddNull(QStringLiteral("\\b(LEFT|RIGHT|FULL|OUTER|APPLY|UNION|EXCEPT|INTERSECT)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const bool keepsNotNull = !s.sql.contains(mayAddNull);
    std::vector<bool> notNulls(size_t(sqlite3_column_count(st)), false);
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (!s.intoIdentity.isEmpty() && QString::fromUtf8(sqlite3_column_name(st, c)).compare(s.intoIdentity, Qt::CaseInsensitive) == 0)
            continue;  // the NULL that IDENTITY(...) numbers
        const char *table = sqlite3_column_table_name(st, c), *origin = sqlite3_column_origin_name(st, c);
        tables.insert(QString::fromUtf8(table ? table : ""));
        int notNull = 0, pk = 0, autoinc = 0;
        if (!table || !origin
            || sqlite3_table_column_metadata(db_, sqlite3_column_database_name(st, c), table, origin, nullptr, nullptr,
                                             &notNull, &pk, &autoinc) != SQLITE_OK)
            continue;
        notNulls[size_t(c)] = keepsNotNull && notNull;
        if (identity < 0 && pk && autoinc)
            identity = c;
    }
    if (tables.size() != 1 || tables.contains(QString()))
        identity = -1;
    // the new table's name as written, and the schema its sequence is kept in
    const QString intoTable = s.selectInto.section('.', -1).remove('"');
    const bool temp = s.selectInto.startsWith(QLatin1String("\"#"));
    const QString intoSchema = temp ? QStringLiteral("temp.")
                               : s.selectInto.contains('.') ? s.selectInto.section('.', 0, -2) + '.'
                                                            : QStringLiteral("main.");
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        if (name.isEmpty() || seen.contains(name.toUpper())) {
            sqlite3_finalize(st);
            throw EngineFailure(makeError(kGeneral, 1038, "42000",
                                          QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                                         "statements, verify each column has a name.")));
        }
        seen.insert(name.toUpper());
        const char *declared = sqlite3_column_decltype(st, c);
        const QString decl = QString::fromUtf8(declared ? declared : "").trimmed();
        const QString quoted = QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"');
        QString def = quoted;
        if (!s.intoIdentity.isEmpty() && name.compare(s.intoIdentity, Qt::CaseInsensitive) == 0) {
            if (identity >= 0) {
                const QString inherited = QString::fromUtf8(sqlite3_column_name(st, identity));
                sqlite3_finalize(st);
                throw EngineFailure(makeError(
                    kGeneral, 8108, "42000",
                    QStringLiteral("Cannot add identity column, using the SELECT INTO statement, to table '%1', which "
                                   "already has column '%2' that inherits the identity property.")
                        .arg(intoTable, inherited)));
            }
            cols << def
                        + QStringLiteral(" INTEGER CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT")
                              .arg(dialect::identityMark(s.intoSeed, s.intoIncrement));
            continue;
        }
        if (c == identity) {
            cols << def + QStringLiteral(" INTEGER CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT").arg(dialect::kIdentityMark);
            continue;
        }
        if (!decl.isEmpty())
            def += " \"" + QString(decl).replace('"', "\"\"") + "\"";
        const ColumnInfo info = ColumnInfoFromDeclaredType(decl);
        const Read kind = readKind(info.type);
        if (decl.isEmpty() || kind == Read::Text) {
            def += QStringLiteral(" COLLATE SQLSRV");
            if (kind == Read::Text && info.definedSize > 0 && info.definedSize < kLongSize)
                def += QStringLiteral(" CONSTRAINT \"CK_LEN_%1\" CHECK (length(%2) <= %3)")
                           .arg(QString(name).replace('"', "\"\""), quoted)
                           .arg(info.definedSize);
        } else if (kind == Read::Date) {
            def += QStringLiteral(" COLLATE SQLDATE");
        }
        if (notNulls[size_t(c)])
            def += QStringLiteral(" NOT NULL");
        cols << def;
    }
    sqlite3_finalize(st);
    QString made = QStringLiteral("CREATE %1TABLE %2 (").arg(temp ? "TEMP " : "", s.selectInto) + cols.join(", ") + ")";
    if (!s.intoIdentity.isEmpty())
        made += dialect::identityStatements(intoTable, intoSchema, s.intoSeed, s.intoIncrement);
    const QByteArray create = made.toUtf8();
    char *err = nullptr;
    rc = sqlite3_exec(db_, create.constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw EngineFailure(mapError(db_, rc, QString::fromUtf8(create), false));
    runSql("INSERT INTO " + s.selectInto + " " + s.sql, run);
}

// TRUNCATE TABLE, run as the DELETE of every row: refused for what is no
// table and for a table another table's foreign key references (even with
// no row referencing it), and firing none of the table's DELETE triggers.
void SqliteEngine::truncateTable(const DialectStatement &s, Run &run)
{
    const QString &table = s.truncated;
    // DELETE FROM [schema.]name: the schema the rules wrote, when any
    QString schema;
    const QString target = s.sql.mid(s.sql.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive) + 4).trimmed();
    if (!target.startsWith(QLatin1Char('"')) && target.contains(QLatin1Char('.')))
        schema = target.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('"'));
    const auto column = [](sqlite3_stmt *st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    const auto query = [&](const QString &sql, const QStringList &binds, const std::function<void(sqlite3_stmt *)> &row) {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(rc);
        }
        for (int b = 0; b < binds.size(); ++b) {
            const QByteArray v = binds[b].toUtf8();
            sqlite3_bind_text(st, b + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    QString type;
    query(QStringLiteral("SELECT schema, type FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE AND (?2 = '' OR schema "
                         "= ?2 COLLATE NOCASE) ORDER BY schema = 'temp' DESC, schema = 'main' DESC"),
          {table, schema}, [&](sqlite3_stmt *st) {
              if (type.isEmpty()) {
                  schema = column(st, 0);
                  type = column(st, 1);
              }
          });
    if (type.isEmpty())
        throw EngineFailure(makeError(kNoTable, 4701, "42S02",
                                      QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do "
                                                     "not have permissions.")
                                          .arg(table)));
    if (type != QLatin1String("table"))
        throw EngineFailure(makeError(kGeneral, 4708, "42000",
                                      QStringLiteral("Could not truncate object '%1' because it is not a table.").arg(table)));
    const QString quotedSchema = QLatin1Char('"') + QString(schema).replace('"', "\"\"") + QLatin1Char('"');
    bool referenced = false;
    query(QStringLiteral("SELECT 1 FROM %1.sqlite_schema m, pragma_foreign_key_list(m.name, ?2) f WHERE m.type = 'table' "
                         "AND f.\"table\" = ?1 COLLATE NOCASE AND m.name <> ?1 COLLATE NOCASE LIMIT 1")
              .arg(quotedSchema),
          {table, schema}, [&](sqlite3_stmt *) { referenced = true; });
    if (referenced)
        throw EngineFailure(makeError(kGeneral, 4712, "42000",
                                      QStringLiteral("Cannot truncate table '%1' because it is being referenced by a "
                                                     "FOREIGN KEY constraint.")
                                          .arg(table)));
    // the DELETE triggers (the table's schema's and temporary ones) are put
    // aside while it runs, then made again as they were
    static const QRegularExpression onDelete(QStringLiteral("\\b(BEFORE|AFTER|OF)\\s+DELETE\\s+ON\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<QString, QString>> triggers;  // schema-qualified name, text
    for (const QString &in : QSet<QString>{schema, QStringLiteral("temp")}) {
        const QString q = QLatin1Char('"') + QString(in).replace('"', "\"\"") + QLatin1Char('"');
        query(QStringLiteral("SELECT name, sql FROM %1.sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 COLLATE "
                             "NOCASE")
                  .arg(q),
              {table}, [&](sqlite3_stmt *st) {
                  const QString text = column(st, 1);
                  if (text.contains(onDelete))
                      triggers.emplace_back(q + ".\"" + column(st, 0).replace('"', "\"\"") + '"', text);
              });
    }
    if (triggers.empty()) {
        runSql(s.sql, run, &s);
        return;
    }
    plainExec("SAVEPOINT qv_truncate");
    try {
        for (const auto &t : triggers)
            plainExec(("DROP TRIGGER " + t.first).toUtf8().constData());
        runSql(s.sql, run, &s);
        for (const auto &t : triggers) {
            QString create = t.second;
            // a temporary trigger's text names no schema: made again where it was
            if (t.first.startsWith(QLatin1String("\"temp\".")) && create.startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive))
                create.replace(0, 14, QStringLiteral("CREATE TEMP TRIGGER"));
            plainExec(create.toUtf8().constData());
        }
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO qv_truncate; RELEASE qv_truncate", nullptr, nullptr, nullptr);
        syncTransaction();
        throw;
    }
    plainExec("RELEASE qv_truncate");
}

std::vector<std::optional<ColumnInfo>> SqliteEngine::resultTypes(const DialectStatement &d)
{
    QStringList probeTypes;
    if (!d.typeProbe.isEmpty()) {
        auto it = probeCache_.constFind(d.typeProbe);
        if (it == probeCache_.constEnd()) {
            // Prepared, never stepped: only the declared types are wanted.
            const QByteArray utf8 = d.typeProbe.toUtf8();
            sqlite3_stmt *st = nullptr;
            const bool prepared = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK;
            if (prepared && st)
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const char *decl = sqlite3_column_decltype(st, c);
                    probeTypes << QString::fromUtf8(decl ? decl : "");
                }
            sqlite3_finalize(st);
            // A probe that could not be compiled (a busy schema) is tried again next time.
            if (prepared) {
                if (probeCache_.size() > 2000)
                    probeCache_.clear();
                it = probeCache_.insert(d.typeProbe, probeTypes);
            }
        }
        if (it != probeCache_.constEnd())
            probeTypes = it.value();
    }
    std::vector<std::optional<ColumnInfo>> out;
    out.reserve(d.columnTypes.size());
    for (const ResultType &t : d.columnTypes)
        out.push_back(resolveResultType(t, probeTypes));
    return out;
}

void SqliteEngine::runSql(const QString &sql, Run &run, const DialectStatement *typed)
{
    // a kept view's pending rows folded in before a read are no identity of the session's
    const auto identity = lastIdentity_, scope = scopeIdentity_;
    const QString read = keptViews_.rewrite(db_, sql);
    lastIdentity_ = identity;
    scopeIdentity_ = scope;
    const QString ordered = lookupOrder_.rewrite(db_, read, keptViews_.schemaRead());
    const QByteArray utf8 = ordered.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    // The first word, up to a blank or "(" (read for every statement).
    QStringView verb = QStringView(sql).trimmed();
    for (qsizetype k = 0; k < verb.size(); ++k) {
        const QChar c = verb[k];
        if (c == QLatin1Char('(') || c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13)) {
            verb = verb.left(k);
            break;
        }
    }
    // An ASCII word (every word the dialect writes) is compared as it is;
    // another is upper-cased as Qt does ("ınsert" is INSERT).
    const bool asciiVerb = std::all_of(verb.begin(), verb.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QString verbUpper = asciiVerb ? QString() : verb.toString().toUpper();
    const auto isVerb = [&](const char *w) {
        return asciiVerb ? EqualsIgnoreCase(verb, QLatin1StringView(w)) : verbUpper == QLatin1StringView(w);
    };
    // A script's row of a shape run before: its compiled statement again,
    // when nothing above changed its text.
    int keptRc = SQLITE_OK;
    sqlite3_stmt *kept = typed && typed->bound && ordered == sql ? keptInsert(*typed, &keptRc) : nullptr;
    // done with a statement: a kept one is only reset
    const auto release = [this](sqlite3_stmt *st) {
        if (isKeptInsert(st))
            sqlite3_reset(st);
        else
            sqlite3_finalize(st);
    };
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        int rc = SQLITE_OK;
        if (kept) {
            st = kept;
            next = end;
            kept = nullptr;
        } else if (keptRc != SQLITE_OK) {
            rc = std::exchange(keptRc, SQLITE_OK);
        } else {
            rc = sqlite::Prepare(db_, tail, int(end - tail), &st, &next);
        }
        if (rc != SQLITE_OK) {
            EngineError e = mapError(db_, rc, sql, timedOut_);
            timedOut_ = false;
            throw EngineFailure(e);
        }
        if (!st) {
            // only blanks or comments were left; nothing read at all ends
            // what SQLite can parse (a NUL)
            if (!next || next <= tail)
                break;
            tail = next;
            continue;
        }
        tail = next;
        if (typed && typed->kind == DialectStatement::Assign) {
            // every row sets the variables as it is read; the last row of
            // the query's order is the one that stays
            std::vector<sqlite3_value *> last;
            qint64 rows = 0;
            while ((rowLimit_ == 0 || rows < rowLimit_) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                ++rows;
                if (typed->variables.isEmpty())
                    continue;
                for (sqlite3_value *v : last)
                    sqlite3_value_free(v);
                last.clear();
                for (int c = 0; c < sqlite3_column_count(st) && c < typed->variables.size(); ++c)
                    last.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
            }
            for (size_t c = 0; c < last.size(); ++c) {
                variables_.set(typed->variables[qsizetype(c)], last[c]);
                sqlite3_value_free(last[c]);
            }
            lastRowCount_ = rows;  // SET @v = x: one
            if (rc != SQLITE_DONE && !(rc == SQLITE_ROW && rowLimit_ > 0 && rows == rowLimit_)) {
                EngineError e = mapError(db_, rc, sql, timedOut_);
                timedOut_ = false;
                release(st);
                throw failureOf(e);  // also the ALTER TABLE forms run so
            }
            release(st);
            continue;
        }
        if (typed && typed->kind == DialectStatement::Cursor) {
            // OPEN: the cursor keeps every row of its query
            rc = cursors_.snapshot(st);
            if (rc != SQLITE_DONE) {
                EngineError e = mapError(db_, rc, sql, timedOut_);
                timedOut_ = false;
                release(st);
                throw EngineFailure(e);
            }
            release(st);
            continue;
        }
        if (capturing_ && typed && sqlite3_column_count(st) > 0 && sqlite3_stmt_readonly(st)) {
            try {
                rc = captureRows(st);  // INSERT ... EXEC: the rows are the INSERT's
            } catch (...) {
                release(st);
                throw;
            }
            if (rc != SQLITE_DONE) {
                EngineError e = mapError(db_, rc, sql, timedOut_);
                timedOut_ = false;
                release(st);
                throw failureOf(e);
            }
            release(st);
            lastRowCount_ = 0;
            continue;
        }
        if (sqlite3_column_count(st) > 0 && !isAlterTable(sqlite3_sql(st))) {
            ResultSet rs;
            try {
                std::vector<std::optional<ColumnInfo>> types;
                if (typed && !typed->columnTypes.empty() && !run.haveFirst)
                    types = resultTypes(*typed);
                rs = readRows(st, types.empty() ? nullptr : &types);
            } catch (...) {
                release(st);
                throw;
            }
            release(st);
            if (typed && rowLimit_ > 0 && qint64(rs.rows.size()) > rowLimit_)
                rs.rows.resize(size_t(rowLimit_));  // SET ROWCOUNT
            if (typed)
                lastRowCount_ = qint64(rs.rows.size());
            if (!run.haveFirst) {
                run.first = std::move(rs);
                run.haveFirst = true;
            }
            continue;
        }
        if (typed && rowLimit_ > 0 && !sqlite3_stmt_readonly(st)) {
            release(st);
            throw EngineFailure(rowCountRefusal());
        }
        hookTable_.clear();
        hookRows_.clear();
        if (hookRows_.capacity() > 4096)
            hookRows_.shrink_to_fit();  // not held for the next statement's one row
        runningTriggers_.clear();
        const qint64 before = sqlite3_total_changes64(db_);
        {
            const bool writes = !sqlite3_stmt_readonly(st);
            SetWritingRows(writes);
            const auto reset = qScopeGuard([] { SetWritingRows(false); });
            rc = sqlite::Step(st);
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            EngineError e = mapError(db_, rc, sql, timedOut_);
            timedOut_ = false;
            release(st);
            throw failureOf(e);
        }
        const bool dml = !sqlite3_stmt_readonly(st);
        const qint64 total = sqlite3_total_changes64(db_) - before;
        qint64 direct = sqlite3_changes64(db_);
        release(st);
        // WITH ... INSERT, UPDATE or DELETE (SQLite runs no other write after
        // WITH), but not the engine's own count put back after a TRUNCATE
        const bool cteWrite = isVerb("WITH") && !sql.contains(QLatin1String("sqlite_sequence"));
        if (dml && (isVerb("INSERT") || isVerb("UPDATE") || isVerb("DELETE") || cteWrite)) {
            // A view served by INSTEAD OF triggers reports no direct change:
            // count the rows of the first table its triggers changed.
            qint64 n = direct;
            if (total == 0)
                n = 0;
            else if (direct == 0 || direct > total)
                n = distinctRows(hookRows_);
            run.affected += long(n);
            run.anyChange = true;
            lastRowCount_ = n;
        }
    }
}

ResultSet SqliteEngine::readRows(sqlite3_stmt *st, const std::vector<std::optional<ColumnInfo>> *types)
{
    ResultSet rs;
    rs.returnsRows = true;
    const int n = sqlite3_column_count(st);
    rs.columns.resize(size_t(n));
    std::vector<Read> kinds(static_cast<size_t>(n), Read::ByClass);
    std::vector<bool> untyped(size_t(n), false);
    std::vector<int> padTo(size_t(n), 0);  // char(n): read back padded as SQL Server does
    std::vector<int> scaleOf(size_t(n), -1);  // exact expressions: rounded to their scale
    std::vector<ResultRange> ranges(static_cast<size_t>(n));  // typed expressions: SQL Server's overflow
    bool anyRange = false;
    for (int c = 0; c < n; ++c) {
        ColumnInfo &ci = rs.columns[size_t(c)];
        const char *decl = sqlite3_column_decltype(st, c);
        if (decl) {
            ci = ColumnInfoFromDeclaredType(QString::fromUtf8(decl));
        } else if (types && size_t(c) < types->size() && (*types)[size_t(c)]) {
            ci = *(*types)[size_t(c)];  // an expression typed as SQL Server types it
            ranges[size_t(c)] = ResultRange(ci);
            anyRange = anyRange || ranges[size_t(c)].bounded();
            // SQL Server computes it at that scale: 3 * 1.1 as money is 3.3000
            if ((ci.type == adCurrency || ci.type == adNumeric) && ci.numericScale >= 0 && ci.numericScale <= 15)
                scaleOf[size_t(c)] = ci.numericScale;
        } else {
            ci.type = adEmpty;
        }
        ci.name = QString::fromUtf8(sqlite3_column_name(st, c));
        untyped[size_t(c)] = ci.type == adEmpty;
        kinds[size_t(c)] = readKind(ci.type);
        if ((ci.type == adChar || ci.type == adWChar) && ci.definedSize > 0 && ci.definedSize <= 8000)
            padTo[size_t(c)] = int(ci.definedSize);
        const char *table = sqlite3_column_table_name(st, c);
        const char *origin = sqlite3_column_origin_name(st, c);
        const char *dbName = sqlite3_column_database_name(st, c);
        if (table && origin) {
            ci.baseTable = QString::fromUtf8(table);
            ci.baseColumn = QString::fromUtf8(origin);
            const QString key = QString::fromUtf8(dbName ? dbName : "main") + '.' + ci.baseTable + '.' + ci.baseColumn;
            ColumnMeta &m = metaCache_[key];
            if (!m.known) {
                const char *dtype = nullptr, *coll = nullptr;
                int notNull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(db_, dbName, table, origin, &dtype, &coll, &notNull, &pk, &autoinc)
                    == SQLITE_OK) {
                    m.isKey = pk != 0;
                    m.nullable = notNull == 0;
                    m.autoIncrement = autoinc != 0
                                      || (pk != 0 && dtype && QString::fromUtf8(dtype).compare("INTEGER", Qt::CaseInsensitive) == 0);
                }
                m.known = true;
            }
            ci.isKey = m.isKey;
            ci.nullable = m.nullable;
            ci.isAutoIncrement = m.autoIncrement;
        }
    }
    std::vector<int> isoDates(size_t(n), 0);  // untyped: all text values look like dates
    std::vector<QString> lastText(static_cast<size_t>(n));
    std::vector<RecentTexts> recent(static_cast<size_t>(n));
    std::vector<double> scaleFactor(size_t(n), 1.0);
    for (int c = 0; c < n; ++c)
        if (scaleOf[size_t(c)] >= 0)
            scaleFactor[size_t(c)] = std::pow(10.0, scaleOf[size_t(c)]);
    for (;;) {
        int rc = sqlite::Step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            EngineError e = mapError(db_, rc, QString(), timedOut_);
            timedOut_ = false;
            throw EngineFailure(e);
        }
        if (anyRange)
            for (int c = 0; c < n; ++c)
                if (ranges[size_t(c)].bounded() && !ranges[size_t(c)].fits(st, c))
                    throw EngineFailure(makeError(kGeneral, ranges[size_t(c)].overflowNumber(), "22003",
                                                  ranges[size_t(c)].overflowMessage(st, c)));
        std::vector<QVariant> row;
        row.reserve(size_t(n));
        for (int c = 0; c < n; ++c) {
            const int cls = sqlite3_column_type(st, c);
            if (untyped[size_t(c)]) {
                ColumnInfo &ci = rs.columns[size_t(c)];
                if (cls == SQLITE_TEXT) {
                    const auto *t = sqlite3_column_text(st, c);
                    int bytes = sqlite3_column_bytes(st, c);
                    if (isoDates[size_t(c)] >= 0)
                        isoDates[size_t(c)] = looksLikeIsoDate(t, bytes) ? 1 : -1;
                    QString s = recent[size_t(c)].get(t, bytes);
                    ci.definedSize = std::max<long>(ci.definedSize, long(s.size()));
                    row.emplace_back(s);
                    continue;
                }
                if (cls == SQLITE_INTEGER && ci.type == adEmpty)
                    ci.type = adInteger;
                if (cls == SQLITE_INTEGER && (sqlite3_column_int64(st, c) > 2147483647LL || sqlite3_column_int64(st, c) < -2147483648LL))
                    ci.type = adBigInt;
                if (cls == SQLITE_FLOAT)
                    ci.type = adDouble;
                if (cls == SQLITE_BLOB)
                    ci.type = adLongVarBinary;
                row.push_back(valueByClass(st, c));
                continue;
            }
            if (cls == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            if (cls == SQLITE_TEXT && padTo[size_t(c)] > 0) {
                lastText[size_t(c)] = PaddedText(st, c, padTo[size_t(c)], lastText[size_t(c)]);
                row.emplace_back(lastText[size_t(c)]);
                continue;
            }
            if (cls == SQLITE_FLOAT && scaleOf[size_t(c)] >= 0) {
                // past 15 digits a double holds no finer scale to round to
                const double x = sqlite3_column_double(st, c);
                const int k = scaleOf[size_t(c)];
                if (std::fabs(x) * scaleFactor[size_t(c)] < 1e15) {
                    row.emplace_back(RoundToScale(x, k));
                    continue;
                }
                // a money or decimal result SQLite computed as a double that
                // needs more digits than one holds: no value rather than another
                if (ShortestDigits(x) > 15)
                    throw EngineFailure(makeError(
                        kGeneral, 8115, "22003",
                        QStringLiteral("Arithmetic overflow error converting expression to data type %1: the result "
                                       "has more than the 15 significant digits this database computes exactly.")
                            .arg(rs.columns[size_t(c)].type == adCurrency ? "money" : "numeric")));
                row.emplace_back(x);
                continue;
            }
            if (cls == SQLITE_TEXT && kinds[size_t(c)] == Read::Text) {
                const auto *t = sqlite3_column_text(st, c);
                row.emplace_back(recent[size_t(c)].get(t, sqlite3_column_bytes(st, c)));
                continue;
            }
            row.push_back(readValue(st, c, kinds[size_t(c)]));
        }
        rs.rows.push_back(std::move(row));
    }
    // Expression columns take their type from their values.
    for (int c = 0; c < n; ++c) {
        if (!untyped[size_t(c)])
            continue;
        ColumnInfo &ci = rs.columns[size_t(c)];
        if (isoDates[size_t(c)] == 1 && (ci.type == adEmpty)) {
            ci.type = adDBTimeStamp;
            ci.definedSize = 16;
            for (auto &row : rs.rows)
                if (row[size_t(c)].typeId() == QMetaType::QString)
                    if (auto d = ParseSqlDate(row[size_t(c)].toString()))
                        row[size_t(c)] = QVariant(ProgramDateTime(*d));
            continue;
        }
        bool anyText = false;
        for (const auto &row : rs.rows)
            anyText = anyText || row[size_t(c)].typeId() == QMetaType::QString;
        if (anyText || ci.type == adEmpty) {
            ci.type = adVarWChar;
            ci.definedSize = std::max<long>(ci.definedSize, 1);
        }
        if (ci.type == adInteger)
            ci.definedSize = 4;
        else if (ci.type == adBigInt)
            ci.definedSize = 8;
        else if (ci.type == adDouble)
            ci.definedSize = 8, ci.precision = 15;
    }
    return rs;
}

sqlite3_stmt *SqliteEngine::keptInsert(const DialectStatement &s, int *rc)
{
    if (!db_ || s.literals.size() != s.bound->kinds.size())
        return nullptr;
    auto it = std::find_if(keptInserts_.begin(), keptInserts_.end(), [&](const KeptInsert &k) { return k.shape == s.shape; });
    if (it != keptInserts_.end() && sqlite3_stmt_busy(it->st))
        return nullptr;  // running further up (a pump): this one compiles its own
    if (it == keptInserts_.end()) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(db_, s.bound->sql.constData(), int(s.bound->sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, &tail);
        bool one = rc == SQLITE_OK && st;
        for (const char *c = tail; one && c && *c; ++c)
            one = *c == ';' || *c == ' ' || (*c >= 9 && *c <= 13);
        if (!one) {
            sqlite3_finalize(st);
            return nullptr;  // its own text then runs, and says what is wrong
        }
        if (keptInserts_.size() >= 8) {
            sqlite3_finalize(keptInserts_.front().st);
            keptInserts_.erase(keptInserts_.begin());
        }
        keptInserts_.push_back({s.shape, st});
        it = keptInserts_.end() - 1;
    }
    sqlite3_stmt *st = it->st;
    sqlite3_clear_bindings(st);
    for (size_t k = 0; k < s.literals.size(); ++k) {
        const QStringView lit = QStringView(s.sql).mid(s.literals[k].first, s.literals[k].second);
        const int p = int(k) + 1;
        int rc = SQLITE_OK;
        switch (s.bound->kinds[k]) {
        case BoundShape::Text: {
            // '...' with its quotes doubled: the value SQLite's parser reads
            QString v = lit.mid(1, lit.size() - 2).toString();
            v.replace(QLatin1String("''"), QLatin1String("'"));
            const QByteArray u = v.toUtf8();
            rc = sqlite3_bind_text(st, p, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        case BoundShape::Integer: {
            bool ok = false;
            const qint64 v = lit.toLongLong(&ok);
            rc = ok ? sqlite3_bind_int64(st, p, v) : SQLITE_MISMATCH;
            break;
        }
        case BoundShape::Real: {
            const QByteArray u = lit.toUtf8();
            rc = sqlite3_bind_text(st, p, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(st);
            return nullptr;
        }
    }
    // Under the fault hooks a kept statement's run is the compile it stands
    // in for: counted as one, and failing where that compile would.
    if (fault::gSqliteArmed)
        if (const int failed = fault::SqliteReuse(db_)) {
            sqlite3_clear_bindings(st);
            *rc = failed;
            return nullptr;
        }
    ++keptRuns_;
    return st;
}

bool SqliteEngine::isKeptInsert(sqlite3_stmt *st) const
{
    for (const KeptInsert &k : keptInserts_)
        if (k.st == st)
            return true;
    return false;
}

void SqliteEngine::dropKeptInserts()
{
    for (const KeptInsert &k : keptInserts_)
        sqlite3_finalize(k.st);
    keptInserts_.clear();
}

} // namespace ado
