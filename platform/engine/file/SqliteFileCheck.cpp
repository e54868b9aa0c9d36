#include "platform/engine/file/SqliteFileCheck.h"

#include <QList>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace ado {

namespace {

// What a file was when it was judged: a file changed since (another
// program wrote it, or it was restored) is judged again.
struct Stamp {
    long long size = -1;
    long long mtimeNs = -1;
    bool operator==(const Stamp &o) const { return size == o.size && mtimeNs == o.mtimeNs; }
};

Stamp stampOf(const QByteArray &path)
{
    struct stat st {};
    Stamp s;
    if (::stat(path.constData(), &st) == 0) {
        s.size = st.st_size;
        s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

struct Damage {
    Stamp stamp;
    QString text;
    bool proven = false; // found by a check, not only met by a read of a connection it belongs to
};

std::mutex gMutex;
std::map<QByteArray, Stamp> gSound;
std::map<QByteArray, Damage> gDamaged;
std::atomic<int> gDamagedCount{0};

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

void markDamaged(const QByteArray &path, const Stamp &stamp, const QString &text, bool proven)
{
    auto it = gDamaged.find(path);
    if (it == gDamaged.end()) {
        gDamaged[path] = Damage{stamp, text, proven};
        ++gDamagedCount;
    } else if (proven || !it->second.proven) {
        it->second = Damage{stamp, text, proven};
    }
    gSound.erase(path);
}

void unmark(const QByteArray &path)
{
    if (gDamaged.erase(path))
        --gDamagedCount;
}

} // namespace

int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &path, QString *damage, const char *schema)
{
    damage->clear();
    const Stamp now = stampOf(path);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto d = gDamaged.find(path);
        if (d != gDamaged.end() && d->second.stamp == now) {
            // Damage a read met somewhere in a connection holding this file:
            // it opens (its reads say what they meet) and takes no commit.
            if (d->second.proven)
                *damage = d->second.text;
            return SQLITE_ROW;
        } else {
            if (d != gDamaged.end())
                unmark(path);
            const auto s = gSound.find(path);
            if (s != gSound.end() && s->second == now)
                return SQLITE_ROW;
        }
    }
    // One read transaction for the whole check, so no writer changes the
    // pages between the schema read and the page reads. Inside the
    // caller's transaction (an ATTACH during a batch) its own serves.
    const bool own = sqlite3_get_autocommit(db) != 0;
    int rc = own ? sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = structuralCheck(db, schema, damage);
    if (own && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    std::lock_guard<std::mutex> lock(gMutex);
    if (damage->isEmpty()) {
        unmark(path);
        gSound[path] = now;
    } else {
        markDamaged(path, now, *damage, true);
    }
    return SQLITE_ROW;
}

void NoteDamageMet(sqlite3 *db, const QString &damage)
{
    if (!db)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
        if (i == 1)
            continue; // temp
        const char *f = sqlite3_db_filename(db, name);
        if (f && *f) {
            const QByteArray path(f);
            markDamaged(path, stampOf(path), damage, false);
        }
    }
}

int VetoDamagedCommit(sqlite3 *db)
{
    if (gDamagedCount.load(std::memory_order_relaxed) == 0)
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
        if (i == 1 || sqlite3_txn_state(db, name) != SQLITE_TXN_WRITE)
            continue;
        const char *f = sqlite3_db_filename(db, name);
        if (!f || !*f)
            continue;
        const auto d = gDamaged.find(QByteArray(f));
        if (d != gDamaged.end()) {
            tVeto = Veto{db, QString::fromUtf8(f), d->second.text};
            return 1;
        }
    }
    return 0;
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
    gDamaged.clear();
    gDamagedCount = 0;
}

} // namespace ado
