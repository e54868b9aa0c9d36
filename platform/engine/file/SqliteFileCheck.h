#pragma once
// A database file is checked at its first opening in the process, so that
// a damaged one is refused before anything is read from it or written to
// it. The check reads the schema and the header of every table's and
// index's root page (a few milliseconds at any size): a full walk of a
// large file would cost every start many seconds and hold back every
// other program's COMMIT meanwhile. Damage below the roots is met by the
// read that reaches it (SQLITE_CORRUPT); from then on the connection's
// files are marked damaged and no transaction is committed to them.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace ado {

// The check of db's schema ("main" or an attached one), unless path was
// found sound before and has not changed since: SQLITE_ROW with the
// damage found in *damage (empty when sound), or the code of a check that
// could not run (a writer's lock), which is tried again at the next
// opening.
int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &path, QString *damage, const char *schema = "main");

// A read of db met damage (SQLITE_CORRUPT): every file of the connection
// is taken for damaged until it changes on disk.
void NoteDamageMet(sqlite3 *db, const QString &damage);

// The commit hook's answer: non-zero (the commit is turned into a
// rollback) when one of db's files is marked damaged. The file and the
// damage are kept for VetoedCommit.
int VetoDamagedCommit(sqlite3 *db);

// Whether the last commit of db this thread saw was vetoed, and why.
bool VetoedCommit(sqlite3 *db, QString *file, QString *damage);

// Tests that damage a file already opened make the next opening check it
// again.
void ForgetCheckedDatabaseFiles();

} // namespace ado
