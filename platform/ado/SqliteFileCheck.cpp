#include "platform/ado/SqliteFileCheck.h"

#include <QSet>

#include <mutex>
#include <sqlite3.h>

namespace ado {

namespace {

std::mutex gMutex;
QSet<QByteArray> &soundFiles()
{
    static QSet<QByteArray> s;
    return s;
}

} // namespace

int CheckDatabaseFileOnce(sqlite3 *db, const QByteArray &path, QString *damage)
{
    damage->clear();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (soundFiles().contains(path))
            return SQLITE_ROW;
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA main.quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (r != QLatin1String("ok"))
            *damage = r;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW && damage->isEmpty()) {
        std::lock_guard<std::mutex> lock(gMutex);
        soundFiles().insert(path);
    }
    return rc;
}

void ForgetCheckedDatabaseFiles()
{
    std::lock_guard<std::mutex> lock(gMutex);
    soundFiles().clear();
}

} // namespace ado
