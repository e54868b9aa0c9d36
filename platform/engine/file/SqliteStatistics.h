#pragma once
// The planner's statistics on the embedded files. Without them SQLite
// guesses, and on the grid views it guesses a plan that walks every price
// row once per article. They are gathered when a database is created, on
// the first open of a file that has none, and kept current with PRAGMA
// optimize after bulk writes and when a connection closes, as SQL Server
// keeps its automatic statistics.
struct sqlite3;

namespace ado {

// A full ANALYZE (database creation).
void GatherStatistics(sqlite3 *db);
// A full ANALYZE when the file has never been analysed (once per file).
void GatherMissingStatistics(sqlite3 *db);
// PRAGMA optimize when the connection closes, or after at least a bulk
// write's worth of rows changed since the last time (outside transactions).
void KeepStatisticsCurrent(sqlite3 *db, bool closing);

} // namespace ado
