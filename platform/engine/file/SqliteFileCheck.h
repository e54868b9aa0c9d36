#pragma once
// A database file is checked at its first opening in the process, so that
// a damaged one is refused before anything is read from it or written to
// it. The check reads the schema and the header of every table's and
// index's root page (a few milliseconds at any size): a full walk of a
// large file would cost every start many seconds and hold back every
// other program's COMMIT meanwhile. A small file (a point of sale, the
// group, under kWholeCheckBytes) attached or opened as a copy's target is
// walked whole by SQLite's quick_check, which costs about a millisecond a
// megabyte. Damage below the roots of a file not walked whole is met by
// the read that reaches it (SQLITE_CORRUPT); the connection's files are
// then walked whole to find which one holds it, and only that one takes no
// transaction from then on, until it changes on disk.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace ado {

// The size under which a file asked for it is walked whole at its opening.
inline constexpr long long kWholeCheckBytes = 64LL * 1024 * 1024;

// The check of db's schema ("main" or an attached one), unless path was
// found sound before and has not changed since: SQLITE_ROW with the
// damage found in *damage (empty when sound), or the code of a check that
// could not run (a writer's lock), which is tried again at the next
// opening. whole: a file under kWholeCheckBytes is walked whole as well.
int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &path, QString *damage, const char *schema = "main",
                          bool whole = false);

// A read of db met damage (SQLITE_CORRUPT): each file of the connection
// not judged since it last changed is walked whole, and the ones found
// damaged take no commit until they change on disk. When no walk could
// run, every file not walked is taken for damaged. Returns the file the
// damage is in (the first one, when several are), or an empty text.
QString NoteDamageMet(sqlite3 *db, const QString &damage);

// Whether path is marked damaged, as it is on disk now or as it was
// (changed since): the caller holding it attached judges it again.
bool DamageNoted(const QByteArray &path);

// The files of db marked damaged that changed on disk since (restored by
// the operator, or written by another program) are walked whole again:
// a sound one takes commits again. A file replaced by another one (a new
// file under the same name) is left to its next opening or attach: db
// still reads the old one.
void RecheckChangedDamage(sqlite3 *db);

// Whether this thread is running one of the checks above: a progress
// handler lets it run (no pumping, no time-out).
bool CheckingDatabaseFile();

// The commit hook's answer: non-zero (the commit is turned into a
// rollback) when one of db's files is marked damaged. The file and the
// damage are kept for VetoedCommit. A commit that goes on to a file walked
// whole is noted for SettleOwnCommits.
int VetoDamagedCommit(sqlite3 *db);

// After db's statements ran: the walked files its commits wrote are
// stamped as they left them (no walk again at their next opening), unless
// another program committed to them in between.
void SettleOwnCommits(sqlite3 *db);

// Whether the last commit of db this thread saw was vetoed, and why.
bool VetoedCommit(sqlite3 *db, QString *file, QString *damage);

// Tests that damage a file already opened make the next opening check it
// again.
void ForgetCheckedDatabaseFiles();

} // namespace ado
