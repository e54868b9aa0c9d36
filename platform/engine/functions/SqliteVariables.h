#pragma once
// The values of a batch's variables on the embedded engine, as SQLite
// values of the types their declarations gave (QV_SETVAR converts them).
// One Execute is one batch: the store empties when the next begins, and at
// a GO line of the text.
#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_value;

namespace ado {

class SqliteVariables {
public:
    SqliteVariables() = default;
    ~SqliteVariables() { clear(); }
    SqliteVariables(const SqliteVariables &) = delete;
    SqliteVariables &operator=(const SqliteVariables &) = delete;

    // A copy of v kept under name (upper case, with its @).
    void set(const QString &name, sqlite3_value *v);
    bool has(const QString &name) const { return values_.contains(name); }
    // nullptr for a variable the batch has not set.
    sqlite3_value *get(const QString &name) const { return values_.value(name, nullptr); }
    void clear();
    bool empty() const { return values_.isEmpty(); }
    // A stored procedure's call runs with a store of its own.
    void swap(SqliteVariables &other) noexcept { values_.swap(other.values_); }

private:
    QHash<QString, sqlite3_value *> values_;
};

// QV_SINGLE(rows, value) on db: a scalar subquery's check, 512 past one
// row; views and triggers keep it, so every opener of the file has it.
void AddSingleRowCheck(sqlite3 *db);

// QV_VAR(name) and QV_SETVAR(name, value[, only if not set]) on db, reading
// and writing the store.
void AddVariableFunctions(sqlite3 *db, SqliteVariables *store);

} // namespace ado
