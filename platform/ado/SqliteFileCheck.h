#pragma once
// A database file is checked (SQLite's quick check, which only reads) at
// its first opening in the process, so that a damaged one is refused before
// anything is read from it or written to it.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace ado {

// The check of db's main file, unless path was found sound before:
// SQLITE_ROW with SQLite's first complaint in *damage (empty when sound),
// or the code of a check that could not run (a writer's lock), which is
// tried again at the next opening.
int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &path, QString *damage);

// Tests that damage a file already opened make the next opening check it
// again.
void ForgetCheckedDatabaseFiles();

} // namespace ado
