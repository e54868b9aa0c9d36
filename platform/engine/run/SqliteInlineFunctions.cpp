// Inline table-valued functions on the embedded engine: CREATE FUNCTION f
// (@a type, ...) RETURNS TABLE AS RETURN SELECT ... kept as SQL Server text
// in ENGINE_FUNCTIONS and served as one of SQLite's table functions of the
// same name (an eponymous virtual table whose hidden columns are the
// parameters), so FROM f(1) and CROSS APPLY f(t.c) read its rows. Each call
// runs the adapted query with the parameters as the call's own variables.
#include "platform/engine/run/SqliteEngine.h"

#include "platform/engine/file/SqliteCalls.h"
#include "platform/engine/rewrite/rules/Procedures.h"

#include <QScopeGuard>

#include <sqlite3.h>
#include <array>
#include <utility>

namespace ado {

namespace {

const char kFunctionsTable[] = "CREATE TABLE IF NOT EXISTS main.ENGINE_FUNCTIONS (NAME varchar(128) NOT NULL PRIMARY KEY "
                            "COLLATE NOCASE, PARAMS text, BODY text)";

QString functionText(sqlite3_stmt *st, int c)
{
    const unsigned char *t = sqlite3_column_text(st, c);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, c)) : QString();
}

bool isStoredFunction(sqlite3 *db, const QString &name)
{
    sqlite3_stmt *st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.ENGINE_FUNCTIONS WHERE NAME = ?1 COLLATE NOCASE", -1, &st, nullptr)
        == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

} // namespace

// One function: its adapted query and the statements that declare its
// parameters from the call's arguments.
struct InlineFunctionTable {
    struct Definition {
        SqliteEngine *engine = nullptr;
        QString name;
        std::vector<dialect::ProcedureParameter> params;
        QStringList declares;  // QV_SETVAR(...) of each parameter, read from its argument
        QString query;
        QStringList columns;
    };
    struct Table {
        sqlite3_vtab base{};
        Definition *def = nullptr;
    };
    struct Cursor {
        sqlite3_vtab_cursor base{};
        std::vector<std::vector<sqlite3_value *>> rows;
        size_t at = 0;
        std::vector<sqlite3_value *> args;
        void clear()
        {
            for (auto &row : rows)
                for (sqlite3_value *v : row)
                    sqlite3_value_free(v);
            rows.clear();
            for (sqlite3_value *v : args)
                sqlite3_value_free(v);
            args.clear();
            at = 0;
        }
    };

    // The adapted text of a body: false, with SQL Server's error, when it does not compile.
    static bool adapt(SqliteEngine &e, Definition &d, const QString &paramsText, const QString &body, EngineError *error)
    {
        d.params = dialect::procedureParameters(paramsText);
        QString text;
        for (const auto &p : d.params)
            text += "DECLARE " + p.name + " " + p.type + " = QV_VAR(" + QuoteSqlString(p.name) + ")\n";
        text += body;
        const AdaptedText adapted = e.dialect_.adaptProcedureUncached(text);
        d.declares.clear();
        d.query.clear();
        for (const DialectStatement &s : adapted.statements) {
            if (s.kind == DialectStatement::Fail) {
                *error = SqliteStatementError(s.error, s.sql);
                return false;
            }
            if (s.kind == DialectStatement::Assign && d.query.isEmpty())
                d.declares << s.sql;
            else if (s.kind == DialectStatement::Sql && d.query.isEmpty() && s.sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                     && s.selectInto.isEmpty())
                d.query = s.sql;
            else if (s.kind != DialectStatement::Noop) {
                *error = SqliteStatementError(102, QStringLiteral("Incorrect syntax near 'RETURN'. An inline function "
                                                                  "returns one SELECT."));
                return false;
            }
        }
        if (d.query.isEmpty()) {
            *error = SqliteStatementError(102, QStringLiteral("Incorrect syntax near 'RETURN'."));
            return false;
        }
        // its columns, as the query names them (prepared only)
        sqlite3_stmt *st = nullptr;
        const QByteArray q = d.query.toUtf8();
        if (sqlite3_prepare_v2(e.db_, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
            *error = sqlite::ErrorOf(e.db_, sqlite3_errcode(e.db_));
            sqlite3_finalize(st);
            return false;
        }
        d.columns.clear();
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            d.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        sqlite3_finalize(st);
        QStringList seen;
        for (const QString &c : std::as_const(d.columns)) {
            if (c.isEmpty() || seen.contains(c, Qt::CaseInsensitive)) {
                *error = SqliteStatementError(4514, QStringLiteral("CREATE FUNCTION failed because a column name is not "
                                                                   "specified for column %1.")
                                                        .arg(seen.size() + 1));
                return false;
            }
            seen << c;
        }
        return true;
    }

    static int connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **err)
    {
        auto *d = static_cast<Definition *>(aux);
        QStringList cols;
        for (const QString &c : std::as_const(d->columns))
            cols << '"' + QString(c).replace('"', "\"\"") + '"';
        for (const auto &p : d->params)
            cols << '"' + QString(p.name).replace('"', "\"\"") + "\" HIDDEN";
        const QByteArray decl = ("CREATE TABLE x(" + cols.join(", ") + ")").toUtf8();
        const int rc = sqlite3_declare_vtab(db, decl.constData());
        if (rc != SQLITE_OK) {
            *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            return rc;
        }
        auto *t = new Table;
        t->def = d;
        *out = &t->base;
        return SQLITE_OK;
    }

    static int disconnect(sqlite3_vtab *v)
    {
        delete reinterpret_cast<Table *>(v);
        return SQLITE_OK;
    }

    // Every parameter given by an equality on its hidden column, in order.
    static int bestIndex(sqlite3_vtab *v, sqlite3_index_info *info)
    {
        const Definition *d = reinterpret_cast<Table *>(v)->def;
        const int first = int(d->columns.size());
        int given = 0;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto &c = info->aConstraint[i];
            const int p = c.iColumn - first;
            if (p < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
                continue;
            if (!c.usable)
                return SQLITE_CONSTRAINT;  // another order of the joins gives it
            info->aConstraintUsage[i].argvIndex = p + 1;
            info->aConstraintUsage[i].omit = 1;
            ++given;
        }
        if (given != int(d->params.size())) {
            sqlite3_free(v->zErrMsg);
            v->zErrMsg = sqlite3_mprintf("An insufficient number of arguments were supplied for the procedure or "
                                         "function %s.",
                                         d->name.toUtf8().constData());
            return SQLITE_ERROR;
        }
        info->estimatedCost = 1000;
        return SQLITE_OK;
    }

    static int open(sqlite3_vtab *, sqlite3_vtab_cursor **out)
    {
        auto *c = new Cursor;
        *out = &c->base;
        return SQLITE_OK;
    }

    static int close(sqlite3_vtab_cursor *cur)
    {
        auto *c = reinterpret_cast<Cursor *>(cur);
        c->clear();
        delete c;
        return SQLITE_OK;
    }

    // The call: its arguments are the parameters' values, its query's rows read whole.
    static int filter(sqlite3_vtab_cursor *cur, int, const char *, int argc, sqlite3_value **argv)
    {
        auto *c = reinterpret_cast<Cursor *>(cur);
        Table *t = reinterpret_cast<Table *>(cur->pVtab);
        const Definition *d = t->def;
        SqliteEngine &e = *d->engine;
        c->clear();
        SqliteVariables scope;
        for (int a = 0; a < argc && a < int(d->params.size()); ++a)
            scope.set(d->params[size_t(a)].name, argv[a]);
        e.variables_.swap(scope);
        const auto restore = qScopeGuard([&] { e.variables_.swap(scope); });
        const auto failed = [&](sqlite3_stmt *st) {
            sqlite3_free(t->base.zErrMsg);
            t->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(e.db_));
            const int rc = sqlite3_errcode(e.db_);
            sqlite3_finalize(st);
            return rc == SQLITE_OK ? SQLITE_ERROR : rc;
        };
        for (const QString &declare : d->declares) {
            sqlite3_stmt *st = nullptr;
            const QByteArray q = declare.toUtf8();
            if (sqlite3_prepare_v2(e.db_, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK)
                return failed(st);
            while (true) {
                const int rc = sqlite3_step(st);
                if (rc == SQLITE_DONE)
                    break;
                if (rc != SQLITE_ROW)
                    return failed(st);
            }
            sqlite3_finalize(st);
        }
        sqlite3_stmt *st = nullptr;
        const QByteArray q = d->query.toUtf8();
        if (sqlite3_prepare_v2(e.db_, q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK)
            return failed(st);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<sqlite3_value *> row;
            for (int k = 0; k < sqlite3_column_count(st); ++k)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(st, k)));
            c->rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            return failed(st);
        sqlite3_finalize(st);
        for (int a = 0; a < argc; ++a)
            c->args.push_back(sqlite3_value_dup(argv[a]));
        return SQLITE_OK;
    }

    static int next(sqlite3_vtab_cursor *cur)
    {
        ++reinterpret_cast<Cursor *>(cur)->at;
        return SQLITE_OK;
    }

    static int eof(sqlite3_vtab_cursor *cur)
    {
        const auto *c = reinterpret_cast<Cursor *>(cur);
        return c->at >= c->rows.size();
    }

    static int column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int k)
    {
        const auto *c = reinterpret_cast<Cursor *>(cur);
        const auto &row = c->rows[c->at];
        if (k < int(row.size()))
            sqlite3_result_value(ctx, row[size_t(k)]);
        else if (k - int(row.size()) < int(c->args.size()))
            sqlite3_result_value(ctx, c->args[size_t(k) - row.size()]);
        else
            sqlite3_result_null(ctx);
        return SQLITE_OK;
    }

    static int rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *out)
    {
        *out = sqlite3_int64(reinterpret_cast<Cursor *>(cur)->at + 1);
        return SQLITE_OK;
    }

    static const sqlite3_module *module()
    {
        static const sqlite3_module m = [] {
            sqlite3_module x{};
            x.iVersion = 0;
            x.xCreate = nullptr;  // eponymous only: f(...) in a FROM clause
            x.xConnect = connect;
            x.xBestIndex = bestIndex;
            x.xDisconnect = disconnect;
            x.xDestroy = disconnect;
            x.xOpen = open;
            x.xClose = close;
            x.xFilter = filter;
            x.xNext = next;
            x.xEof = eof;
            x.xColumn = column;
            x.xRowid = rowid;
            return x;
        }();
        return &m;
    }
};

void SqliteEngine::registerInlineFunction(const QString &name, const QString &params, const QString &body)
{
    auto *d = new InlineFunctionTable::Definition;
    d->engine = this;
    d->name = name;
    EngineError error;
    if (!InlineFunctionTable::adapt(*this, *d, params, body, &error)) {
        delete d;
        throw EngineFailure(error);
    }
    const QByteArray n = name.toUtf8();
    const int rc = sqlite3_create_module_v2(db_, n.constData(), InlineFunctionTable::module(), d,
                                            [](void *p) { delete static_cast<InlineFunctionTable::Definition *>(p); });
    if (rc != SQLITE_OK)
        fail(rc);
}

// At the opening: the functions the database keeps (one whose body no
// longer compiles is left out, and answers as a missing object).
void SqliteEngine::registerStoredInlineFunctions()
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT NAME, PARAMS, BODY FROM main.ENGINE_FUNCTIONS", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;  // none made yet
    }
    std::vector<std::array<QString, 3>> all;
    while (sqlite3_step(st) == SQLITE_ROW)
        all.push_back({functionText(st, 0), functionText(st, 1), functionText(st, 2)});
    sqlite3_finalize(st);
    for (const auto &f : all) {
        try {
            registerInlineFunction(f[0], f[1], f[2]);
        } catch (const EngineFailure &) {
        }
    }
}

void SqliteEngine::createInlineFunction(const DialectStatement &s)
{
    const QString name = s.parts.value(0), how = s.parts.value(3);
    checkCreateOrAlter(how, name, isStoredFunction(db_, name));
    registerInlineFunction(name, s.parts.value(1), s.parts.value(2));  // refused here when its body does not compile
    plainExec(kFunctionsTable);
    storeDefinition("INSERT OR REPLACE INTO main.ENGINE_FUNCTIONS (NAME, PARAMS, BODY) VALUES (?1, ?2, ?3)", s);
}

void SqliteEngine::dropInlineFunction(const DialectStatement &s)
{
    const QString name = s.parts.value(0);
    if (!isStoredFunction(db_, name)) {
        if (s.parts.value(1) == QLatin1String("IF"))
            return;
        throw EngineFailure(SqliteStatementError(3701, QStringLiteral("Cannot drop the function '%1', because it does "
                                                                      "not exist or you do not have permission.")
                                                           .arg(name)));
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite::Prepare(db_, "DELETE FROM main.ENGINE_FUNCTIONS WHERE NAME = ?1 COLLATE NOCASE", -1, &st);
    if (rc != SQLITE_OK)
        fail(rc);
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    rc = sqlite::Step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_create_module_v2(db_, n.constData(), nullptr, nullptr, nullptr);
}

} // namespace ado
