#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/file/SqliteStatistics.h"

#include "platform/engine/functions/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initSqlResources()
{
    Q_INIT_RESOURCE(sql);
}

namespace ado {

namespace {

// ---------------------------------------------------------------------------
// A small owner of an SQLite handle

class Handle {
public:
    explicit Handle(const QString &path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            sqlite3_close(db_);
            db_ = nullptr;
            throw EmbeddedDatabaseError(QStringLiteral("cannot create %1: %2").arg(path, msg).toStdString());
        }
        sqlite3_extended_result_codes(db_, 1);
        RegisterSqliteFunctions(db_);
    }
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    sqlite3 *get() const { return db_; }
    void close()
    {
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
};

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw EmbeddedDatabaseError(
        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// An empty file readable by its owner only, for SQLite to fill.
void createOwnerOnly(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
    ::close(fd);
}

} // namespace

void ExecuteSql(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw EmbeddedDatabaseError(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), msg).toStdString());
    }
}

// ---------------------------------------------------------------------------

QString EmbeddedDatabaseFile(const QString &dataDir, const QString &databaseName)
{
    return QDir(dataDir).filePath(databaseName.trimmed().toUpper() + QStringLiteral(".db"));
}

QString EmbeddedSqlText(const QString &fileName)
{
    static std::once_flag once;
    std::call_once(once, [] { initSqlResources(); });
    QFile f(QStringLiteral(":/sql/") + fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EmbeddedDatabaseError(QStringLiteral("no embedded SQL file %1").arg(fileName).toStdString());
    return QString::fromUtf8(f.readAll());
}

void ExecuteSqlScript(sqlite3 *db, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (p < end) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, p, int(end - p), &st, &tail) != SQLITE_OK)
            fail(db, QString::fromUtf8(p, int(std::min<std::ptrdiff_t>(end - p, 300))).trimmed());
        if (st) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                const QString sql = QString::fromUtf8(p, int(tail - p)).trimmed();
                const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_finalize(st);
                throw EmbeddedDatabaseError(QStringLiteral("%1: %2").arg(sql.left(300), msg).toStdString());
            }
            sqlite3_finalize(st);
        }
        p = tail;
    }
}

void UpgradeSearchTexts(sqlite3 *db)
{
    static const QString kCreate = QStringLiteral("CREATE VIEW V_MA_ARTICULOS_BUSQUEDA AS");
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM main.sqlite_master WHERE type = 'view' AND name = 'V_MA_ARTICULOS_BUSQUEDA'",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    QString actual;
    const bool hay = sqlite3_step(st) == SQLITE_ROW;
    if (hay)
        actual = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (!hay)
        return; // made before the search tables: searched without them
    // The compiled-in view is the version: a file whose view reads
    // otherwise was made by an earlier one.
    static const QString vista = [] {
        const QString schema = EmbeddedSqlText(QStringLiteral("schema_main.sql"));
        const qsizetype desde = schema.indexOf(kCreate);
        const qsizetype hasta = desde < 0 ? -1 : schema.indexOf(QLatin1Char(';'), desde);
        return hasta < 0 ? QString() : schema.mid(desde, hasta - desde);
    }();
    if (vista.isEmpty() || actual.simplified() == vista.simplified())
        return;
    // Only the articles whose text in the tables is not the one the new
    // view gives are noted (one pass over the articles, not a new index of
    // them all): the next searches fold them in again and find them as
    // noted meanwhile.
    const QByteArray sql = QStringLiteral("SAVEPOINT qv_textos_busqueda; DROP VIEW V_MA_ARTICULOS_BUSQUEDA; %1; "
                                          "INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT V.ID FROM V_MA_ARTICULOS_BUSQUEDA V "
                                          "WHERE (SELECT F.Texto FROM MA_ARTICULOS_BUSQUEDA F WHERE F.rowid = V.ID) IS NOT V.Texto "
                                          "AND NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE N WHERE N.ID = V.ID); "
                                          "RELEASE qv_textos_busqueda;")
                               .arg(vista)
                               .toUtf8();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK TO qv_textos_busqueda; RELEASE qv_textos_busqueda;", nullptr, nullptr, nullptr);
}

// The database files hold the enciphered passwords: a folder made for them
// is owner-only (one that already exists is left as its owner set it).
void MakeDatabaseFolder(const QString &folder)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    QStringList made;
    for (QString f = absolute; !f.isEmpty() && !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        made << f;
        if (QFileInfo(f).absolutePath() == f)
            break;
    }
    if (!QDir().mkpath(absolute))
        throw EmbeddedDatabaseError(QStringLiteral("cannot create folder %1").arg(absolute).toStdString());
    for (const QString &f : made)
        QFile::setPermissions(f, kOwnerOnlyFolder);
}

// Puts from in the place of to in one step: there is never a moment with no
// file at to.
bool ReplaceDatabaseFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void CreateSchemaDatabase(const QString &path, EmbeddedKind kind, const std::function<void(sqlite3 *)> &fill)
{
    // The main schema is two files, run as one script in this order.
    const QString schema = kind == EmbeddedKind::Statistics
                               ? EmbeddedSqlText(QStringLiteral("schema_stats.sql"))
                               : EmbeddedSqlText(QStringLiteral("schema_main.sql")) + QLatin1Char('\n') +
                                     EmbeddedSqlText(QStringLiteral("schema_main_consultas.sql"));
    QFileInfo info(path);
    MakeDatabaseFolder(info.absolutePath());
    // Built beside its final name and moved there when complete, so a failed
    // load never leaves a half-made database behind.
    const QString work = path + QStringLiteral(".creating");
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    try {
        createOwnerOnly(work);
        Handle db(work);
        // No journal: a failed creation discards the whole file anyway.
        ExecuteSql(db.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;"
                            " PRAGMA temp_store = MEMORY;");
        ExecuteSql(db.get(), "BEGIN");
        ExecuteSqlScript(db.get(), schema);
        ExecuteSql(db.get(), "COMMIT");
        if (fill)
            fill(db.get());
        // The planner's statistics, so a new file is planned as well as an
        // old one (a view over prices and articles is otherwise read the
        // slow way round).
        GatherStatistics(db.get());
        db.close();
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    if (!ReplaceDatabaseFile(work, path)) {
        QFile::remove(work);
        throw EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
    }
}

} // namespace ado
