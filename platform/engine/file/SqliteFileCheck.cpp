#include "platform/engine/file/SqliteFileCheck.h"

#include <QList>
#include <QRegularExpression>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace ado {

namespace {

// What a file was when it was judged: a file changed since (another
// program wrote it, or it was restored) is judged again. The status change
// time moves with any write, even one that keeps the modification time.
struct Stamp {
    long long size = -1;
    long long mtimeNs = -1;
    long long ctimeNs = -1;
    unsigned long long device = 0, inode = 0;
    bool operator==(const Stamp &o) const
    {
        return size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs && sameFile(o);
    }
    bool operator!=(const Stamp &o) const { return !(*this == o); }
    // The same file, not another one put under its name.
    bool sameFile(const Stamp &o) const { return device == o.device && inode == o.inode; }
};

Stamp stampOf(const QByteArray &path)
{
    struct stat st {};
    Stamp s;
    if (::stat(path.constData(), &st) == 0) {
        s.size = st.st_size;
        s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        s.ctimeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        s.device = (unsigned long long)st.st_dev;
        s.inode = (unsigned long long)st.st_ino;
    }
    return s;
}

// One key per file however its path is written: SQLite names a file by
// its path with the links resolved, the caller as it was given.
QByteArray keyOf(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

// How damage was found, weakest first.
enum class Found {
    Met,     // a read of a connection holding the file met it, no walk placed it
    Walked,  // a whole walk of the file found it
    Opening, // the opening's check of the roots found it
};

struct Damage {
    Stamp stamp;
    QString text;
    Found how = Found::Met;
};

std::mutex gMutex;
std::map<QByteArray, Stamp> gSound; // the roots checked
// A file walked whole and found sound, as it was then or as this
// process's own commits left it since. A commit of ours in progress leaves
// the stamp unknown (size -2) and the change counter its header will hold
// after it (each commit adds one; the counter does not tell in WAL mode):
// right after the commit the file is stamped again if the counter shows
// no other program's commit in between.
struct Walk {
    Stamp stamp, before; // before: as it was when the commit began
    long long counter = -1;
};
std::map<QByteArray, Walk> gWhole;
std::atomic<int> gWholeCount{0};
thread_local bool tOwnCommits = false;
std::map<QByteArray, Damage> gDamaged;
std::atomic<int> gDamagedCount{0};

thread_local int tChecking = 0;

struct CheckingScope {
    CheckingScope() { ++tChecking; }
    ~CheckingScope() { --tChecking; }
    CheckingScope(const CheckingScope &) = delete;
    CheckingScope &operator=(const CheckingScope &) = delete;
};

struct Veto {
    sqlite3 *db = nullptr;
    QString file, damage;
};
thread_local Veto tVeto;

unsigned be16(const unsigned char *p) { return (unsigned(p[0]) << 8) | p[1]; }
unsigned be32(const unsigned char *p) { return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]; }

// The header and cell pointers of one b-tree page: an empty text when they
// are what SQLite would accept.
QString checkTreePage(const unsigned char *page, unsigned pgno, unsigned usable, unsigned pageCount, bool indexTree,
                      bool tableTree)
{
    const unsigned h = pgno == 1 ? 100 : 0;
    const unsigned type = page[h];
    const bool leaf = type == 10 || type == 13;
    const bool isIndex = type == 2 || type == 10;
    if (type != 2 && type != 5 && type != 10 && type != 13)
        return QStringLiteral("la página %1 no es una página de árbol (tipo %2)").arg(pgno).arg(type);
    if ((indexTree && !isIndex) || (tableTree && isIndex))
        return QStringLiteral("la página %1 no es del tipo de árbol de su objeto (tipo %2)").arg(pgno).arg(type);
    const unsigned headerEnd = h + (leaf ? 8 : 12);
    const unsigned cells = be16(page + h + 3);
    unsigned content = be16(page + h + 5);
    if (content == 0)
        content = 65536;
    const unsigned pointersEnd = headerEnd + 2 * cells;
    if (pointersEnd > usable || content < pointersEnd || content > usable)
        return QStringLiteral("la página %1 declara %2 celdas que no caben en ella").arg(pgno).arg(cells);
    if (page[h + 7] > 60)
        return QStringLiteral("la página %1 tiene %2 bytes fragmentados").arg(pgno).arg(page[h + 7]);
    for (unsigned i = 0; i < cells; ++i) {
        const unsigned cell = be16(page + headerEnd + 2 * i);
        if (cell < content || cell + 4 > usable)
            return QStringLiteral("la celda %1 de la página %2 está fuera de ella").arg(i).arg(pgno);
        if (!leaf) {
            const unsigned child = be32(page + cell);
            if (child < 2 || child > pageCount)
                return QStringLiteral("la celda %1 de la página %2 apunta a la página %3, que no existe")
                    .arg(i)
                    .arg(pgno)
                    .arg(child);
        }
    }
    if (!leaf) {
        const unsigned right = be32(page + h + 8);
        if (right < 2 || right > pageCount || right == pgno)
            return QStringLiteral("la página %1 apunta a la página %2, que no existe").arg(pgno).arg(right);
    }
    // The free blocks run forward inside the cell area.
    unsigned block = be16(page + h + 1), last = 0;
    for (int n = 0; block != 0; ++n) {
        if (n > int(usable / 4) || block <= last || block < content || block + 4 > usable ||
            block + be16(page + block + 2) > usable)
            return QStringLiteral("la lista de espacio libre de la página %1 está rota").arg(pgno);
        last = block;
        block = be16(page + block);
    }
    return QString();
}

int step(sqlite3 *db, const char *sql, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && row)
            row(st);
        else if (rc != SQLITE_ROW)
            break;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

QByteArray quoted(const char *schema)
{
    QByteArray s(schema);
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// The schema b-tree walked by SQLite itself, then the header of page 1 and
// of every root page read through the connection's own file handle (a
// second descriptor would lose the connection's locks when closed). The
// caller holds a read transaction on the schema.
int structuralCheck(sqlite3 *db, const char *schema, QString *damage)
{
    const QByteArray s = quoted(schema);
    int rc = step(db, ("PRAGMA " + s + ".quick_check('sqlite_master')").constData(), [&](sqlite3_stmt *st) {
        // SQLite's complaint is English and names pages the operator cannot act on.
        const QByteArray r(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (r != "ok" && damage->isEmpty())
            *damage = QStringLiteral("el esquema del archivo no se puede leer entero");
    });
    if (rc != SQLITE_OK || !damage->isEmpty())
        return rc;
    unsigned pageSize = 0, pageCount = 0;
    rc = step(db, ("PRAGMA " + s + ".page_size").constData(), [&](sqlite3_stmt *st) { pageSize = unsigned(sqlite3_column_int64(st, 0)); });
    if (rc == SQLITE_OK)
        rc = step(db, ("PRAGMA " + s + ".page_count").constData(), [&](sqlite3_stmt *st) { pageCount = unsigned(sqlite3_column_int64(st, 0)); });
    struct Root {
        unsigned page;
        QString name;
        bool index, table;
    };
    std::vector<Root> roots{{1, QStringLiteral("sqlite_master"), false, true}};
    static const QRegularExpression withoutRowid(QStringLiteral("\\bwithout\\s+rowid\\b"), QRegularExpression::CaseInsensitiveOption);
    if (rc == SQLITE_OK)
        rc = step(db, ("SELECT type, name, rootpage, sql FROM " + s + ".sqlite_master WHERE rootpage > 0").constData(),
                  [&](sqlite3_stmt *st) {
                      const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
                      const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
                      const bool index = type == "index", table = type == "table";
                      // A table without rowid is kept in an index b-tree.
                      const bool noRowid = table && withoutRowid.match(sql).hasMatch();
                      roots.push_back({unsigned(sqlite3_column_int64(st, 2)),
                                       QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                                       index || noRowid, table && !noRowid});
                  });
    if (rc != SQLITE_OK || pageSize < 512 || pageCount == 0)
        return rc;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return SQLITE_OK; // an in-memory database has no pages to read
    std::vector<unsigned char> page(pageSize);
    unsigned usable = pageSize;
    for (const Root &r : roots) {
        if (r.page > pageCount) {
            *damage = QStringLiteral("la raíz de %1 es la página %2, más allá de las %3 del archivo")
                          .arg(r.name)
                          .arg(r.page)
                          .arg(pageCount);
            return SQLITE_OK;
        }
        const int read = file->pMethods->xRead(file, page.data(), int(pageSize), sqlite3_int64(r.page - 1) * pageSize);
        if (read == SQLITE_IOERR_SHORT_READ) {
            *damage = QStringLiteral("la raíz de %1 (página %2) falta en el archivo").arg(r.name).arg(r.page);
            return SQLITE_OK;
        }
        if (read != SQLITE_OK)
            return read;
        if (r.page == 1)
            usable = pageSize - page[20];
        const QString bad = checkTreePage(page.data(), r.page, usable, pageCount, r.index, r.table);
        if (!bad.isEmpty()) {
            *damage = QStringLiteral("%1, raíz de %2").arg(bad, r.name);
            return SQLITE_OK;
        }
    }
    return SQLITE_OK;
}

// The change counter in the header of db's schema as the file holds it,
// read through the connection's own handle; -1 when it does not count
// commits (WAL mode) or cannot be read.
long long headerCounter(sqlite3 *db, const char *schema)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return -1;
    unsigned char h[28];
    if (file->pMethods->xRead(file, h, int(sizeof h), 0) != SQLITE_OK)
        return -1;
    if (h[18] == 2 || h[19] == 2)
        return -1;
    return (long long)be32(h + 24);
}

// SQLite's own walk of every b-tree of the schema: one statement, so one
// read transaction sees the whole file.
int wholeCheck(sqlite3 *db, const char *schema, QString *damage)
{
    int problems = 0;
    QString page;
    static const QRegularExpression pageNo(QStringLiteral("\\bpage (\\d+)"));
    int rc = step(db, ("PRAGMA " + quoted(schema) + ".quick_check").constData(), [&](sqlite3_stmt *st) {
        const QString r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (r == QLatin1String("ok"))
            return;
        ++problems;
        if (page.isEmpty()) {
            const QRegularExpressionMatch m = pageNo.match(r);
            if (m.hasMatch())
                page = m.captured(1);
        }
    });
    // A schema too broken to walk is damage the walk found.
    if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) {
        *damage = QStringLiteral("la comprobación completa del archivo no lo puede recorrer");
        return SQLITE_OK;
    }
    if (rc == SQLITE_OK && problems > 0) {
        const QString found = problems == 1 ? QStringLiteral("un daño") : QStringLiteral("%1 daños").arg(problems);
        *damage = page.isEmpty() ? QStringLiteral("la comprobación completa del archivo encontró %1").arg(found)
                                 : QStringLiteral("la comprobación completa del archivo encontró %1, el primero en la "
                                                  "página %2")
                                       .arg(found, page);
    }
    return rc;
}

void unmark(const QByteArray &path)
{
    if (gDamaged.erase(path))
        --gDamagedCount;
}

void markDamaged(const QByteArray &path, const Stamp &stamp, const QString &text, Found how)
{
    auto it = gDamaged.find(path);
    if (it == gDamaged.end()) {
        gDamaged[path] = Damage{stamp, text, how};
        ++gDamagedCount;
    } else if (it->second.stamp != stamp || how >= it->second.how) {
        it->second = Damage{stamp, text, how};
    }
    gSound.erase(path);
    if (gWhole.erase(path))
        --gWholeCount;
}

void forgetWalk(const QByteArray &path)
{
    if (gWhole.erase(path))
        --gWholeCount;
}

// A whole walk's verdict on path as it was at stamp.
void judged(const QByteArray &path, const Stamp &stamp, const QString &damage)
{
    if (damage.isEmpty()) {
        unmark(path);
        gSound[path] = stamp;
        if (gWhole.find(path) == gWhole.end())
            ++gWholeCount;
        Walk w;
        w.stamp = stamp;
        gWhole[path] = w;
    } else {
        markDamaged(path, stamp, damage, Found::Walked);
    }
}

struct HeldFile {
    QByteArray schema, path;
};

// The files db has open: main and the attached ones, not temp.
std::vector<HeldFile> heldFiles(sqlite3 *db)
{
    std::vector<HeldFile> files;
    for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
        if (i == 1)
            continue; // temp
        const char *f = sqlite3_db_filename(db, name);
        if (f && *f)
            files.push_back({QByteArray(name), keyOf(QByteArray(f))});
    }
    return files;
}

} // namespace

int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &file, QString *damage, const char *schema, bool whole)
{
    damage->clear();
    const QByteArray path = keyOf(file);
    const Stamp now = stampOf(path);
    bool walk = whole && now.size >= 0 && now.size < kWholeCheckBytes;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto d = gDamaged.find(path);
        if (d != gDamaged.end() && d->second.stamp == now) {
            // Damage this opening's own check would find is refused; damage
            // found otherwise lets the file open (its reads say what they
            // meet) and take no commit, unless a walk is due to place it.
            if (d->second.how == Found::Opening || (walk && d->second.how == Found::Walked)) {
                *damage = d->second.text;
                return SQLITE_ROW;
            }
            if (!walk)
                return SQLITE_ROW;
        } else {
            if (d != gDamaged.end())
                unmark(path);
            // Walked in this process and changed since by its own commits
            // alone: the roots' check is enough.
            const auto w = gWhole.find(path);
            if (walk && w != gWhole.end() && w->second.stamp == now)
                walk = false;
            const auto s = gSound.find(path);
            if (s != gSound.end() && s->second == now && !walk)
                return SQLITE_ROW;
        }
    }
    CheckingScope checking;
    // One read transaction for the whole check, so no writer changes the
    // pages between the schema read and the page reads. Inside the
    // caller's transaction (an ATTACH during a batch) its own serves.
    const bool own = sqlite3_get_autocommit(db) != 0;
    int rc = own ? sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = structuralCheck(db, schema, damage);
    const bool atRoots = !damage->isEmpty();
    if (rc == SQLITE_OK && !atRoots && walk)
        rc = wholeCheck(db, schema, damage);
    if (own && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    std::lock_guard<std::mutex> lock(gMutex);
    if (atRoots) {
        markDamaged(path, now, *damage, Found::Opening);
    } else if (walk) {
        judged(path, now, *damage);
    } else if (damage->isEmpty()) {
        gSound[path] = now;
    } else {
        markDamaged(path, now, *damage, Found::Opening);
    }
    return SQLITE_ROW;
}

QString NoteDamageMet(sqlite3 *db, const QString &damage)
{
    if (!db || tChecking > 0)
        return QString();
    CheckingScope checking;
    QString found;
    struct Unjudged {
        QByteArray path;
        Stamp stamp;
    };
    std::vector<Unjudged> unjudged;
    for (const HeldFile &f : heldFiles(db)) {
        const Stamp now = stampOf(f.path);
        {
            std::lock_guard<std::mutex> lock(gMutex);
            const auto d = gDamaged.find(f.path);
            if (d != gDamaged.end() && d->second.stamp == now && d->second.how != Found::Met) {
                if (found.isEmpty())
                    found = QString::fromUtf8(f.path);
                continue;
            }
            const auto w = gWhole.find(f.path);
            if (w != gWhole.end() && w->second.stamp == now)
                continue;
        }
        // Each file is walked as it stands; the failed statement's own
        // transaction, if any, serves.
        QString walked;
        const int rc = wholeCheck(db, f.schema.constData(), &walked);
        std::lock_guard<std::mutex> lock(gMutex);
        if (rc != SQLITE_OK) {
            unjudged.push_back({f.path, now});
            continue;
        }
        judged(f.path, now, walked);
        if (!walked.isEmpty() && found.isEmpty())
            found = QString::fromUtf8(f.path);
    }
    if (found.isEmpty() && !unjudged.empty()) {
        // No walk could run: nothing is written to the files it could not judge.
        std::lock_guard<std::mutex> lock(gMutex);
        for (const Unjudged &u : unjudged)
            markDamaged(u.path, u.stamp, damage, Found::Met);
        found = QString::fromUtf8(unjudged.front().path);
    }
    return found;
}

bool DamageNoted(const QByteArray &path)
{
    if (gDamagedCount.load(std::memory_order_relaxed) == 0)
        return false;
    const QByteArray key = keyOf(path);
    std::lock_guard<std::mutex> lock(gMutex);
    return gDamaged.count(key) != 0;
}

void RecheckChangedDamage(sqlite3 *db)
{
    if (!db || tChecking > 0 || gDamagedCount.load(std::memory_order_relaxed) == 0)
        return;
    for (const HeldFile &f : heldFiles(db)) {
        const Stamp now = stampOf(f.path);
        {
            std::lock_guard<std::mutex> lock(gMutex);
            const auto d = gDamaged.find(f.path);
            // Another file under the name: db still reads the one it opened.
            if (d == gDamaged.end() || d->second.stamp == now || !d->second.stamp.sameFile(now))
                continue;
        }
        CheckingScope checking;
        QString walked;
        if (wholeCheck(db, f.schema.constData(), &walked) != SQLITE_OK)
            continue; // judged again at the next statement
        std::lock_guard<std::mutex> lock(gMutex);
        judged(f.path, now, walked);
    }
}

bool CheckingDatabaseFile() { return tChecking > 0; }

int VetoDamagedCommit(sqlite3 *db)
{
    if (gDamagedCount.load(std::memory_order_relaxed) == 0 && gWholeCount.load(std::memory_order_relaxed) == 0)
        return 0;
    // The files this commit writes (temp excluded).
    struct Escrito {
        const char *name;
        const char *file;
        QByteArray key;
    };
    std::vector<Escrito> escritos;
    for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
        if (i == 1 || sqlite3_txn_state(db, name) != SQLITE_TXN_WRITE)
            continue;
        const char *f = sqlite3_db_filename(db, name);
        if (f && *f)
            escritos.push_back({name, f, keyOf(QByteArray(f))});
    }
    std::lock_guard<std::mutex> lock(gMutex);
    for (const Escrito &e : escritos) {
        const auto d = gDamaged.find(e.key);
        if (d != gDamaged.end()) {
            tVeto = Veto{db, QString::fromUtf8(e.file), d->second.text};
            return 1;
        }
    }
    // The walked files this commit writes: still as walked when nothing but
    // this process's commits changed them, one more commit on from here.
    for (const Escrito &e : escritos) {
        const QByteArray &key = e.key;
        const auto w = gWhole.find(key);
        if (w == gWhole.end())
            continue;
        const long long counter = headerCounter(db, e.name);
        // Only a file as walked, or as our last commit left it, stays walked.
        if (counter >= 0 && w->second.stamp == stampOf(key)) {
            w->second.counter = (counter + 1) & 0xFFFFFFFFLL;
            w->second.before = w->second.stamp;
            w->second.stamp.size = -2;
            tOwnCommits = true;
        } else {
            forgetWalk(key);
        }
    }
    return 0;
}

void SettleOwnCommits(sqlite3 *db)
{
    if (!tOwnCommits || !db)
        return;
    tOwnCommits = false;
    for (const HeldFile &f : heldFiles(db)) {
        const long long counter = headerCounter(db, f.schema.constData());
        const Stamp now = stampOf(f.path);
        std::lock_guard<std::mutex> lock(gMutex);
        const auto w = gWhole.find(f.path);
        if (w == gWhole.end() || w->second.stamp.size != -2)
            continue;
        if (counter >= 0 && counter == w->second.counter && now.sameFile(w->second.before))
            w->second.stamp = now;
        else if (counter >= 0 && counter == ((w->second.counter - 1) & 0xFFFFFFFFLL) && now == w->second.before)
            w->second.stamp = now; // a commit that wrote nothing
        else
            forgetWalk(f.path);
    }
}

bool VetoedCommit(sqlite3 *db, QString *file, QString *damage)
{
    if (tVeto.db != db || !db)
        return false;
    *file = tVeto.file;
    *damage = tVeto.damage;
    tVeto = Veto{};
    return true;
}

void ForgetCheckedDatabaseFiles()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gSound.clear();
    gWhole.clear();
    gWholeCount = 0;
    gDamaged.clear();
    gDamagedCount = 0;
}

} // namespace ado
