#pragma once
// SQLite's prepare and step as the embedded engine calls them: through the
// test hook's faults when it is armed (a test of one flag when not), and a
// failed step reported as the engine reports every failure, never taken for
// the end of the rows.
#include "platform/ado/Engine.h"
#include "platform/ado/FaultInjection.h"

#include <sqlite3.h>

namespace ado::sqlite {

inline int Prepare(sqlite3 *db, const char *sql, int bytes, sqlite3_stmt **st, const char **tail = nullptr)
{
    return fault::gSqliteArmed ? fault::SqlitePrepare(db, sql, bytes, st, tail)
                               : sqlite3_prepare_v2(db, sql, bytes, st, tail);
}

inline int Step(sqlite3_stmt *st) { return fault::gSqliteArmed ? fault::SqliteStep(st) : sqlite3_step(st); }

// A prepare that failed for the file's or the lock's sake, not for the
// statement's own error.
inline bool FileFailure(int rc)
{
    rc &= 0xFF;
    return rc == SQLITE_IOERR || rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_FULL
           || rc == SQLITE_CORRUPT || rc == SQLITE_NOMEM || rc == SQLITE_NOTADB;
}

// The engine's error for a failed SQLite call on db.
EngineError ErrorOf(sqlite3 *db, int rc);

// Finalizes st; a read that ended on rc other than the end of its rows
// (or a prepare that failed) is thrown as the engine's failure.
void FinishRead(sqlite3 *db, sqlite3_stmt *st, int rc);

} // namespace ado::sqlite
