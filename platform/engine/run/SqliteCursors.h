#pragma once
// The connection's cursors on the embedded engine. OPEN reads the query's
// rows once (a snapshot, as a STATIC cursor keeps them); FETCH moves over
// them and leaves the row for QV_FETCHED(k); @@FETCH_STATUS and
// @@CURSOR_ROWS are the connection's, as SQL Server keeps them. LOCAL
// cursors end with the batch, GLOBAL ones with the connection or
// DEALLOCATE.
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/functions/SqliteVariables.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace ado {

// An error SQL Server raises for a cursor step (number 0: none).
struct CursorFault {
    long number = 0;
    QString message;
};

class SqliteCursors {
public:
    SqliteCursors() = default;
    ~SqliteCursors() { clear(); }
    SqliteCursors(const SqliteCursors &) = delete;
    SqliteCursors &operator=(const SqliteCursors &) = delete;

    // The variables the query reads keep, for it, the values they have now.
    CursorFault declare(const CursorStep &step, const QString &query, const QStringList &variables,
                        const SqliteVariables &values);
    using Bound = std::vector<std::pair<QString, sqlite3_value *>>;
    // The query whose rows snapshot() is to read next, and the values its
    // variables are to have then.
    CursorFault open(const CursorStep &step, QString *query, const Bound **bound);
    // Steps st to its end keeping the rows for the cursor being opened;
    // SQLite's last code (SQLITE_DONE when all were read).
    int snapshot(sqlite3_stmt *st);
    // The open ends: its rows kept (ok) or dropped.
    void opened(bool ok);
    // Moves the cursor by step (n: ABSOLUTE / RELATIVE's count); *row: a row was fetched.
    CursorFault fetch(const CursorStep &step, long long n, bool *row);
    CursorFault close(const CursorStep &step);
    CursorFault deallocate(const CursorStep &step);
    // A query giving the fetched row as a result set (none past the end).
    QString rowQuery(const CursorStep &step) const;

    void endBatch();  // LOCAL cursors end
    void clear();     // the connection ends

    // The SQL functions' reads.
    sqlite3_value *fetched(int column) const;
    int fetchStatus() const { return fetchStatus_; }
    long long cursorRows() const { return cursorRows_; }
    int status(const QString &scope, const QString &name) const;

private:
    struct Cursor {
        QString query;
        bool scroll = false, isStatic = false;
        bool open = false;
        std::vector<std::vector<sqlite3_value *>> rows;
        QStringList columns;
        Bound bound;
        long long position = -1;  // -1 before the first row, rows.size() past the last
    };
    Cursor *find(const CursorStep &step);
    static void drop(Cursor &c);  // release, and the bound values too
    const Cursor *find(const QString &name, bool global) const;
    void release(Cursor &c);

    std::map<QString, Cursor> local_, global_;  // by upper-case name; nodes stay put
    Cursor *opening_ = nullptr;
    const std::vector<sqlite3_value *> *current_ = nullptr;
    int fetchStatus_ = -1;
    long long cursorRows_ = 0;
};

// QV_FETCHED(k), QV_FETCH_STATUS(), QV_CURSOR_ROWS() and
// CURSOR_STATUS(scope, name) on db, reading the cursors.
void AddCursorFunctions(sqlite3 *db, SqliteCursors *cursors);

} // namespace ado
