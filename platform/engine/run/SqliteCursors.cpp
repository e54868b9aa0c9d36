#include "platform/engine/run/SqliteCursors.h"

#include "platform/engine/functions/SqliteFunctions.h"

#include <sqlite3.h>

namespace ado {

namespace {

CursorFault missing(const CursorStep &step)
{
    return {16916, QStringLiteral("A cursor with the name '%1' does not exist.").arg(step.name)};
}

CursorFault notOpen() { return {16917, QStringLiteral("Cursor is not open.")}; }

} // namespace

SqliteCursors::Cursor *SqliteCursors::find(const CursorStep &step)
{
    const QString key = step.name.toUpper();
    if (!step.global) {
        auto it = local_.find(key);
        if (it != local_.end())
            return &it->second;
    }
    auto it = global_.find(key);
    return it == global_.end() ? nullptr : &it->second;
}

const SqliteCursors::Cursor *SqliteCursors::find(const QString &name, bool global) const
{
    const auto &scope = global ? global_ : local_;
    auto it = scope.find(name.trimmed().toUpper());
    return it == scope.end() ? nullptr : &it->second;
}

void SqliteCursors::release(Cursor &c)
{
    for (auto &row : c.rows)
        for (sqlite3_value *v : row)
            sqlite3_value_free(v);
    c.rows.clear();
    c.columns.clear();
    c.open = false;
    c.position = -1;
    current_ = nullptr;  // the row QV_FETCHED read may be gone
}

void SqliteCursors::drop(Cursor &c)
{
    for (auto &[name, v] : c.bound)
        sqlite3_value_free(v);
    c.bound.clear();
}

CursorFault SqliteCursors::declare(const CursorStep &step, const QString &query, const QStringList &variables,
                                   const SqliteVariables &values)
{
    auto &scope = step.local ? local_ : global_;
    const QString key = step.name.toUpper();
    if (scope.count(key))
        return {16915, QStringLiteral("A cursor with the name '%1' already exists.").arg(step.name)};
    Cursor c;
    c.query = query;
    c.scroll = step.scroll;
    c.isStatic = step.isStatic;
    for (const QString &v : variables)
        if (sqlite3_value *value = values.get(v))
            c.bound.emplace_back(v, sqlite3_value_dup(value));
    scope.emplace(key, std::move(c));
    return {};
}

CursorFault SqliteCursors::open(const CursorStep &step, QString *query, const Bound **bound)
{
    Cursor *c = find(step);
    if (!c)
        return missing(step);
    if (c->open)
        return {16905, QStringLiteral("The cursor is already open.")};
    opening_ = c;
    *query = c->query;
    *bound = &c->bound;
    return {};
}

int SqliteCursors::snapshot(sqlite3_stmt *st)
{
    int rc = SQLITE_DONE;
    if (!opening_)
        return rc;
    const int n = sqlite3_column_count(st);
    opening_->columns.clear();
    for (int k = 0; k < n; ++k)
        opening_->columns << QString::fromUtf8(sqlite3_column_name(st, k));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<sqlite3_value *> row;
        row.reserve(size_t(n));
        for (int k = 0; k < n; ++k)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(st, k)));
        opening_->rows.push_back(std::move(row));
    }
    return rc;
}

void SqliteCursors::opened(bool ok)
{
    if (!opening_)
        return;
    if (ok) {
        opening_->open = true;
        opening_->position = -1;
        // a dynamic cursor's count is not known ahead: -1, as SQL Server gives it
        cursorRows_ = opening_->isStatic ? (long long)opening_->rows.size() : -1;
    } else {
        release(*opening_);
    }
    opening_ = nullptr;
}

CursorFault SqliteCursors::fetch(const CursorStep &step, long long n, bool *row)
{
    *row = false;
    Cursor *c = find(step);
    if (!c)
        return missing(step);
    if (!c->open)
        return notOpen();
    if (!c->scroll && step.fetch != QLatin1String("NEXT"))
        return {16911, QStringLiteral("fetch: The fetch type %1 cannot be used with forward only cursors.").arg(step.fetch)};
    if (step.into >= 0 && step.into != c->columns.size())
        return {16924, QStringLiteral("Cursorfetch: The number of variables declared in the INTO list must match that of "
                                      "selected columns.")};
    const long long size = (long long)c->rows.size();
    long long p = c->position;
    if (step.fetch == QLatin1String("NEXT"))
        p = p + 1;
    else if (step.fetch == QLatin1String("PRIOR"))
        p = p - 1;
    else if (step.fetch == QLatin1String("FIRST"))
        p = 0;
    else if (step.fetch == QLatin1String("LAST"))
        p = size - 1;
    else if (step.fetch == QLatin1String("ABSOLUTE"))
        p = n > 0 ? n - 1 : (n < 0 ? size + n : -1);
    else
        p = p + n;  // RELATIVE
    if (p >= 0 && p < size) {
        c->position = p;
        current_ = &c->rows[size_t(p)];
        fetchStatus_ = 0;
        *row = true;
    } else {
        c->position = p < 0 ? -1 : size;  // before the first row or past the last
        current_ = nullptr;
        fetchStatus_ = -1;
    }
    return {};
}

CursorFault SqliteCursors::close(const CursorStep &step)
{
    Cursor *c = find(step);
    if (!c)
        return missing(step);
    if (!c->open)
        return notOpen();
    release(*c);
    cursorRows_ = 0;
    return {};
}

CursorFault SqliteCursors::deallocate(const CursorStep &step)
{
    Cursor *c = find(step);
    if (!c)
        return missing(step);
    const bool wasOpen = c->open;
    release(*c);
    drop(*c);
    if (wasOpen)
        cursorRows_ = 0;
    const QString key = step.name.toUpper();
    if (!step.global && local_.count(key))
        local_.erase(key);
    else
        global_.erase(key);
    return {};
}

QString SqliteCursors::rowQuery(const CursorStep &step) const
{
    const Cursor *c = find(step.name, false);
    if (!c || step.global)
        c = find(step.name, true);
    QStringList cols;
    const qsizetype n = c ? c->columns.size() : 0;
    for (qsizetype k = 0; k < n; ++k)
        cols << QStringLiteral("QV_FETCHED(%1) AS \"%2\"").arg(k + 1).arg(QString(c->columns[k]).replace('"', "\"\""));
    if (cols.isEmpty())
        return {};
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + (current_ ? QString() : QStringLiteral(" WHERE 0"));
}

void SqliteCursors::endBatch()
{
    for (auto &[name, c] : local_) {
        release(c);
        drop(c);
    }
    local_.clear();
}

void SqliteCursors::clear()
{
    endBatch();
    for (auto &[name, c] : global_) {
        release(c);
        drop(c);
    }
    global_.clear();
    opening_ = nullptr;
    fetchStatus_ = -1;
    cursorRows_ = 0;
}

sqlite3_value *SqliteCursors::fetched(int column) const
{
    if (!current_ || column < 1 || column > int(current_->size()))
        return nullptr;
    return (*current_)[size_t(column - 1)];
}

int SqliteCursors::status(const QString &scope, const QString &name) const
{
    const QString s = scope.trimmed().toLower();
    if (s != QLatin1String("local") && s != QLatin1String("global"))
        return -3;  // cursor variables: the engine holds none
    const Cursor *c = find(name, s == QLatin1String("global"));
    if (!c)
        return -3;
    if (!c->open)
        return -1;
    return c->isStatic && c->rows.empty() ? 0 : 1;
}

namespace {

SqliteCursors *cursorsOf(sqlite3_context *ctx) { return static_cast<SqliteCursors *>(sqlite3_user_data(ctx)); }

QString cursorTextArg(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(t ? t : "");
}

void fnFetched(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value *v = cursorsOf(ctx)->fetched(sqlite3_value_int(argv[0])))
        sqlite3_result_value(ctx, v);
    else
        sqlite3_result_null(ctx);
}

void fnFetchStatus(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, cursorsOf(ctx)->fetchStatus()); }

void fnCursorRows(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, cursorsOf(ctx)->cursorRows());
}

void fnCursorStatus(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, cursorsOf(ctx)->status(cursorTextArg(argv[0]), cursorTextArg(argv[1])));
}

} // namespace

void AddCursorFunctions(sqlite3 *db, SqliteCursors *cursors)
{
    // not deterministic: each read is of the moment's row and status
    sqlite3_create_function_v2(db, "QV_FETCHED", 1, SQLITE_UTF8, cursors, fnFetched, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_FETCH_STATUS", 0, SQLITE_UTF8, cursors, fnFetchStatus, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_CURSOR_ROWS", 0, SQLITE_UTF8, cursors, fnCursorRows, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "CURSOR_STATUS", 2, SQLITE_UTF8, cursors, fnCursorStatus, nullptr, nullptr, nullptr);
}

} // namespace ado
