#pragma once
// Test hook: breaks the link to the database on demand, and makes SQLite's
// own calls fail (a prepare, a row step, a COMMIT, a schema read), so that
// the program's handling of both can be exercised on the embedded engine.
// Every engine a connection opens is wrapped; unarmed, the wrapper only
// forwards and the embedded engine's calls cost one test of a flag.
#include "platform/ado/Engine.h"

#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace ado::fault {

// The calls a fault can be set on, each counted over every connection.
enum class Call {
    Execute, // a statement run through the connection (lost link only)
    Prepare, // SQLite compiling a statement
    Step,    // each step of a statement: a read fails part-way
    Commit,  // the COMMIT ending a transaction (also a grouped one)
    Schema,  // OpenSchema and the engine's own reads of a column list
};
// How it fails. At the SQLite calls a lost link is SQLite's I/O error,
// which the engine reports as the lost link (08S01, native 11).
// Error is SQLite's generic SQLITE_ERROR, NoMem its out-of-memory.
enum class Kind { LostLink, IoErr, Busy, Full, Corrupt, Error, NoMem };

// The nth call of that kind from now on fails; with forGood, every later
// one too (the link stays broken, the disk stays full...).
void FailAt(Call call, int n, Kind kind, bool forGood = false);
// The rowth step of the first statement from now on whose text holds
// fragment (letter case ignored), on a connection to a database file whose
// name holds file (any when empty), fails once: a read cut short there.
void FailRowOf(const QString &fragment, int row, Kind kind, const QString &file = QString());
// Calls of that kind since the last Reset.
int Calls(Call call);
const char *Name(Call call);
const char *Name(Kind kind);

// Disarms everything and sets the counters to zero; from the first call on
// (tests only) SQLite's own calls are counted too.
void Reset();
// The nth statement run from now on (counting every connection) fails as a
// broken link (E_FAIL, native error 11, SQL state 08S01), and so does every
// later statement on that connection until it is closed and opened again.
// With times above 1, that many statements from the nth on break the link,
// also on the connections opened again in between.
void BreakLinkAtExecute(int n, int times = 1);
// The first statement from now on whose text holds fragment (letter case
// ignored) breaks the link as above, and so does every later statement on
// that connection until it is closed and opened again.
void BreakLinkAtStatementContaining(const QString &fragment);
// The next count opens fail as a server that does not answer (E_FAIL).
void FailNextOpens(int count);
// Statements run and opens tried since the last Reset.
int ExecuteCalls();
int OpenCalls();

// Used by the connection when it opens an engine.
std::unique_ptr<Engine> Wrap(std::unique_ptr<Engine> engine);

// Used by the embedded engine (through SqliteCalls.h), only while
// gSqliteArmed. They fail as SQLite does: an I/O error rolls the open
// transaction back, a busy COMMIT leaves it open.
extern bool gSqliteArmed;
int SqlitePrepare(sqlite3 *db, const char *sql, int bytes, sqlite3_stmt **st, const char **tail);
// A statement kept compiled and run again: counted as the prepare it stands
// in for; a code when that prepare is to fail.
int SqliteReuse(sqlite3 *db);
int SqliteStep(sqlite3_stmt *st);
// Before sqlite3_exec: a code when the statement (a COMMIT) is to fail.
int SqliteExec(sqlite3 *db, const char *sql);
// At a schema read: a code when it is to fail.
int SqliteSchema(sqlite3 *db);

} // namespace ado::fault
