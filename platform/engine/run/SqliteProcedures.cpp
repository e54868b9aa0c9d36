// Stored procedures on the embedded engine: their SQL Server text kept in
// ENGINE_PROCEDURES (so they outlive the connection, as the database's
// own), adapted when EXEC runs them with a scope of variables of their own:
// the parameters, declared with the arguments' values or their defaults.
// OUTPUT parameters are written back to the caller's variables, RETURN n to
// EXEC @rc = p.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/engine/file/SqliteCalls.h"
#include "platform/engine/rewrite/rules/Procedures.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include <sqlite3.h>

namespace ado {

namespace procs {

const DialectStatement *firstRefused(const std::vector<DialectStatement> &list)
{
    for (const DialectStatement &s : list) {
        if (s.kind == DialectStatement::Fail)
            return &s;
        if (const DialectStatement *t = firstRefused(s.thenPart))
            return t;
        if (const DialectStatement *e = firstRefused(s.elsePart))
            return e;
    }
    return nullptr;
}

// The local temporary tables there are now (#t, not ##t, nor a table
// variable's "#@t").
QStringList localTemporaryTables(sqlite3 *db)
{
    QStringList names;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM temp.sqlite_schema WHERE type = 'table' AND name LIKE '#%' AND name NOT LIKE "
                           "'##%' AND name NOT LIKE '#@%' AND name NOT LIKE '#qv\\_%' ESCAPE '\\'",
                           -1, &st, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

struct Stored {
    bool found = false;
    QString params, body;
};

Stored readStored(sqlite3 *db, const QString &name)
{
    Stored p;
    sqlite3_stmt *st = nullptr;
    // no table yet: no procedure either
    if (sqlite3_prepare_v2(db, "SELECT PARAMS, BODY FROM main.ENGINE_PROCEDURES WHERE NAME = ?1 COLLATE NOCASE", -1,
                           &st, nullptr) == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            p.found = true;
            p.params = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            p.body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        }
    }
    sqlite3_finalize(st);
    return p;
}

// The text a call runs: its parameters declared, then the body.
QString calleeText(const std::vector<dialect::ProcedureParameter> &params, const std::vector<int> &argOf,
                   const QString &body)
{
    QString text;
    for (size_t k = 0; k < params.size(); ++k) {
        const dialect::ProcedureParameter &p = params[k];
        const QString value = argOf[k] >= 0 ? "QV_VAR(" + QuoteSqlString(p.name) + ")" : p.defaultValue;
        text += "DECLARE " + p.name + " " + p.type + (value.isEmpty() ? QString() : " = " + value) + "\n";
    }
    return text + body;
}

// A value the store can keep, from an integer.
sqlite3_value *integerValue(sqlite3 *db, qint64 v, sqlite3_stmt **holder)
{
    if (sqlite3_prepare_v2(db, "SELECT ?1", -1, holder, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_int64(*holder, 1, v);
    if (sqlite3_step(*holder) != SQLITE_ROW)
        return nullptr;
    return sqlite3_column_value(*holder, 0);
}

} // namespace procs

using namespace procs;

void SqliteEngine::createProcedure(const DialectStatement &s)
{
    if (s.parts.value(4) == QLatin1String("FUNCTION")) {
        createInlineFunction(s);
        return;
    }
    const QString name = s.parts.value(0), how = s.parts.value(3);
    // refused at once when its body does not compile, as SQL Server does
    const std::vector<dialect::ProcedureParameter> params = dialect::procedureParameters(s.parts.value(1));
    const AdaptedText check =
        dialect_.adaptProcedureUncached(calleeText(params, std::vector<int>(params.size(), -1), s.parts.value(2)));
    if (const DialectStatement *bad = firstRefused(check.statements))
        throw EngineFailure(SqliteStatementError(bad->error, bad->sql));
    checkSyntax(check.statements);
    checkCreateOrAlter(how, name, readStored(db_, name).found);
    plainExec("CREATE TABLE IF NOT EXISTS main.ENGINE_PROCEDURES (NAME varchar(128) NOT NULL PRIMARY KEY COLLATE "
              "NOCASE, PARAMS text, BODY text)");
    storeDefinition("INSERT OR REPLACE INTO main.ENGINE_PROCEDURES (NAME, PARAMS, BODY) VALUES (?1, ?2, ?3)", s);
}

void SqliteEngine::checkCreateOrAlter(const QString &how, const QString &name, bool exists)
{
    if (exists && how == "CREATE")
        throw EngineFailure(SqliteStatementError(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(name)));
    if (!exists && how == "ALTER")
        throw EngineFailure(SqliteStatementError(208, QStringLiteral("Invalid object name '%1'.").arg(name)));
}

void SqliteEngine::storeDefinition(const char *insertSql, const DialectStatement &s)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite::Prepare(db_, insertSql, -1, &st);
    if (rc != SQLITE_OK)
        fail(rc);
    const QByteArray n = s.parts.value(0).toUtf8(), p = s.parts.value(1).toUtf8(), b = s.parts.value(2).toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    rc = sqlite::Step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

void SqliteEngine::dropProcedure(const DialectStatement &s)
{
    if (s.parts.value(4) == QLatin1String("FUNCTION")) {
        dropInlineFunction(s);
        return;
    }
    const QString name = s.parts.value(0);
    if (!readStored(db_, name).found) {
        if (s.parts.value(1) == QLatin1String("IF"))
            return;
        throw EngineFailure(SqliteStatementError(3701, QStringLiteral("Cannot drop the procedure '%1', because it does not exist "
                                                           "or you do not have permission.")
                                                .arg(name)));
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite::Prepare(db_, "DELETE FROM main.ENGINE_PROCEDURES WHERE NAME = ?1 COLLATE NOCASE", -1, &st);
    if (rc != SQLITE_OK)
        fail(rc);
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    rc = sqlite::Step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

// CREATE TABLE #t or SELECT ... INTO #t in a call whose caller has a #t:
// the call's own table, the caller's put aside until the call ends.
void SqliteEngine::keepCallersTableAside(const DialectStatement &s)
{
    static const QRegularExpression create(QStringLiteral("^CREATE TEMP TABLE\\s+(\"(?:[^\"]|\"\")+\"|[^\\s(]+)"));
    QString name;
    if (!s.selectInto.isEmpty())
        name = s.selectInto;
    else if (const auto m = create.match(s.sql); m.hasMatch())
        name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (!name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1String("##")) || name.startsWith(QLatin1String("#@")))
        return;
    CallTemporary &call = *callTemporary_;
    const auto same = [&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; };
    const auto outer = std::find_if(call.outer.begin(), call.outer.end(), same);
    if (outer == call.outer.end()
        || std::any_of(call.aside.begin(), call.aside.end(), [&](const auto &a) { return same(a.first); }))
        return;
    const QString kept = *outer + "$qv_caller" + QString::number(procDepth_);
    const QByteArray rename = ("ALTER TABLE temp.\"" + QString(*outer).replace('"', "\"\"") + "\" RENAME TO \""
                               + QString(kept).replace('"', "\"\"") + '"')
                                  .toUtf8();
    plainExec(rename.constData());
    call.aside.emplace_back(*outer, kept);
}

// A local temporary table a procedure made ends with its call.
void SqliteEngine::dropTemporaryTablesSince(const QStringList &before)
{
    bool dropped = false;
    for (const QString &name : procs::localTemporaryTables(db_)) {
        if (before.contains(name))
            continue;
        const QByteArray drop = ("DROP TABLE IF EXISTS temp.\"" + QString(name).replace('"', "\"\"") + '"').toUtf8();
        sqlite3_exec(db_, drop.constData(), nullptr, nullptr, nullptr);
        dropped = true;
    }
    if (!dropped)
        return;
    metaCache_.clear();
    probeCache_.clear();
    clearShapes();
    dialect_.clearCache();
    dropKeptInserts();
    keptViews_.clear();
}

// INSERT [INTO] t [(columns)] EXEC ...: the rows of every result set the
// call gives go into t (the INSERT, in thenPart, reads them back).
void SqliteEngine::execProcedure(const DialectStatement &s, Run &run)
{
    if (s.thenPart.empty()) {
        callProcedure(s, run);
        return;
    }
    if (capturing_)
        throw EngineFailure(SqliteStatementError(8164, QStringLiteral("An INSERT EXEC statement cannot be nested.")));
    capturing_ = true;
    captureColumns_ = -1;
    const auto done = qScopeGuard([&] {
        capturing_ = false;
        sqlite3_finalize(std::exchange(captureInsert_, nullptr));
        if (captureColumns_ >= 0)
            sqlite3_exec(db_, "DROP TABLE IF EXISTS temp.\"#qv_exec\"", nullptr, nullptr, nullptr);
    });
    sqlite3_exec(db_, "DROP TABLE IF EXISTS temp.\"#qv_exec\"", nullptr, nullptr, nullptr);
    callProcedure(s, run);
    capturing_ = false;
    sqlite3_finalize(std::exchange(captureInsert_, nullptr));
    if (captureColumns_ < 0) {
        // no result set: no row to insert
        run.anyChange = true;
        lastRowCount_ = 0;
        return;
    }
    runStatements(s.thenPart, run);
}

// A result's rows into temp."#qv_exec": SQLITE_DONE, or the failing step's code.
int SqliteEngine::captureRows(sqlite3_stmt *st)
{
    const int n = sqlite3_column_count(st);
    if (captureColumns_ < 0) {
        QString cols;
        for (int c = 0; c < n; ++c)
            cols += (c ? QStringLiteral(", c") : QStringLiteral("c")) + QString::number(c + 1);
        QString marks;
        for (int c = 0; c < n; ++c)
            marks += c ? QStringLiteral(", ?") : QStringLiteral("?");
        plainExec(("CREATE TEMP TABLE \"#qv_exec\" (" + cols + ")").toUtf8().constData());
        captureColumns_ = n;
        const QByteArray insert = ("INSERT INTO temp.\"#qv_exec\" VALUES (" + marks + ")").toUtf8();
        const int rc = sqlite3_prepare_v2(db_, insert.constData(), int(insert.size()), &captureInsert_, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (n != captureColumns_)
        throw EngineFailure(SqliteStatementError(213, QStringLiteral("Column name or number of supplied values does not "
                                                                     "match table definition.")));
    int rc = SQLITE_OK;
    while ((rc = sqlite::Step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            sqlite3_bind_value(captureInsert_, c + 1, sqlite3_column_value(st, c));
        const int put = sqlite3_step(captureInsert_);
        sqlite3_reset(captureInsert_);
        if (put != SQLITE_DONE)
            return put;
    }
    return rc;
}

void SqliteEngine::callProcedure(const DialectStatement &s, Run &run)
{
    const QString name = s.parts.value(0);
    // EXEC ('text'): a batch of its own; sp_executesql: a text with
    // parameters of its own, called as a procedure whose body it is
    const bool batch = name.isEmpty();
    const bool executeSql = name.compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0;
    Stored stored;
    if (batch || executeSql)
        stored.found = true;
    else
        stored = readStored(db_, name);
    if (!stored.found)
        throw EngineFailure(SqliteStatementError(2812, QStringLiteral("Could not find stored procedure '%1'.").arg(name)));
    if (procDepth_ >= 32)
        throw EngineFailure(SqliteStatementError(217, QStringLiteral("Maximum stored procedure, function, trigger, or view "
                                                          "nesting level exceeded (limit 32).")));
    // the arguments' values, read in the caller's scope
    sqlite3_stmt *values = nullptr;
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(values); });
    if (!s.sql.isEmpty()) {
        const QByteArray sql = s.sql.toUtf8();
        int rc = sqlite::Prepare(db_, sql.constData(), int(sql.size()), &values);
        if (rc == SQLITE_OK)
            rc = sqlite::Step(values);
        if (rc != SQLITE_ROW)
            throw EngineFailure(sqlite::ErrorOf(db_, rc));
    }
    const auto textOf = [&](int column) {
        const unsigned char *t = values ? sqlite3_column_text(values, column) : nullptr;
        return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(values, column)) : QString();
    };
    int args = int(s.parts.size() - 2) / 2;
    int first = 0;  // sp_executesql: the arguments after @stmt and @params
    if (batch) {
        stored.body = textOf(0);
        args = 0;
    } else if (executeSql) {
        for (int j = 0; j < args && j < 2; ++j) {
            const QString named = s.parts.value(2 + 2 * j);
            if (named == QLatin1String("@STMT") || (named.isEmpty() && j == 0))
                stored.body = textOf(j);
            else if (named == QLatin1String("@PARAMS") || (named.isEmpty() && j == 1))
                stored.params = textOf(j);
            else
                break;
            first = j + 1;
        }
        if (first == 0 || (values && sqlite3_column_type(values, 0) == SQLITE_NULL))
            throw EngineFailure(SqliteStatementError(201, QStringLiteral("Procedure or function 'sp_executesql' expects "
                                                              "parameter '@statement', which was not supplied.")));
    }
    const std::vector<dialect::ProcedureParameter> params = dialect::procedureParameters(stored.params);
    // which parameter each argument gives: by position, then by name
    std::vector<int> argOf(params.size(), -1);
    for (int j = first, position = 0; j < args; ++j) {
        const QString named = s.parts.value(2 + 2 * j);
        int k = -1;
        if (named.isEmpty()) {
            k = position++;
            if (k >= int(params.size()))
                throw EngineFailure(SqliteStatementError(8144, QStringLiteral("Procedure or function %1 has too many arguments "
                                                                   "specified.")
                                                        .arg(name)));
        } else {
            for (size_t p = 0; p < params.size(); ++p)
                if (params[p].name == named)
                    k = int(p);
            if (k < 0)
                throw EngineFailure(SqliteStatementError(8145, QStringLiteral("%1 is not a parameter for procedure %2.")
                                                        .arg(named.toLower(), name)));
        }
        argOf[size_t(k)] = j;
    }
    for (size_t k = 0; k < params.size(); ++k)
        if (argOf[k] < 0 && params[k].defaultValue.isEmpty())
            throw EngineFailure(SqliteStatementError(201, QStringLiteral("Procedure or function '%1' expects parameter '%2', "
                                                              "which was not supplied.")
                                                   .arg(name, params[k].name.toLower())));
    SqliteVariables callee;
    for (size_t k = 0; k < params.size(); ++k)
        if (argOf[k] >= 0)
            callee.set(params[k].name, sqlite3_column_value(values, argOf[k]));
    sqlite3_finalize(values);  // not open while the call runs
    values = nullptr;
    const QString text = calleeText(params, argOf, stored.body);
    // the call's own scope: its variables, its table variables, its RETURN
    variables_.swap(callee);
    QStringList outerTables;
    outerTables.swap(tableVariables_);
    const auto outerScope = scopeIdentity_;
    CallTemporary temporary;
    temporary.outer = localTemporaryTables(db_);
    CallTemporary *const callerTemporary = std::exchange(callTemporary_, &temporary);
    ++procDepth_;
    returnValue_ = 0;
    auto leave = [&] {
        --procDepth_;
        dropTableVariables();
        callTemporary_ = callerTemporary;
        // the caller's tables of the call's names back as they were
        for (auto it = temporary.aside.rbegin(); it != temporary.aside.rend(); ++it) {
            const QString name = QString(it->first).replace('"', "\"\""), kept = QString(it->second).replace('"', "\"\"");
            sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp.\"" + name + "\"; ALTER TABLE temp.\"" + kept + "\" RENAME TO \""
                               + name + '"').toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        }
        if (!temporary.aside.empty()) {
            metaCache_.clear();
            probeCache_.clear();
            clearShapes();
            dialect_.clearCache();
            dropKeptInserts();
            keptViews_.clear();
        }
        dropTemporaryTablesSince(temporary.outer);
        tableVariables_.swap(outerTables);
        variables_.swap(callee);
        scopeIdentity_ = outerScope;
        if (jump_ == ReturnJump)
            jump_ = NoJump;
    };
    try {
        auto adapted = dialect_.adaptProcedure(text);
        if (const DialectStatement *bad = firstRefused(adapted->statements))
            throw EngineFailure(SqliteStatementError(bad->error, bad->sql));
        const auto *outerText = runningText_;
        runningText_ = &adapted;
        const auto restoreText = qScopeGuard([&] { runningText_ = outerText; });
        runStatements(adapted->statements, run);
    } catch (...) {
        leave();
        throw;
    }
    if (jump_ == GotoJump)
        jump_ = NoJump;
    // OUTPUT parameters back into the caller's variables they name
    std::vector<std::pair<QString, sqlite3_value *>> outputs;
    for (size_t k = 0; k < params.size(); ++k) {
        const int j = argOf[k];
        const QString target = j >= 0 ? s.parts.value(3 + 2 * j) : QString();
        if (!params[k].output || target.isEmpty())
            continue;
        if (sqlite3_value *v = variables_.get(params[k].name))
            outputs.emplace_back(target, sqlite3_value_dup(v));
    }
    const long status = returnValue_;
    leave();
    for (auto &[target, v] : outputs) {
        variables_.set(target, v);
        sqlite3_value_free(v);
    }
    if (!s.parts.value(1).isEmpty()) {
        sqlite3_stmt *holder = nullptr;
        if (sqlite3_value *v = integerValue(db_, status, &holder))
            variables_.set(s.parts.value(1), v);
        sqlite3_finalize(holder);
    }
}

} // namespace ado
