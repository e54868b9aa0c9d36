#pragma once
// Embedded databases for tests without running the whole schema each time:
// a template file of each kind (with demo rows, when asked) is created once
// per test program and copied for every test. Header only, as BaseDeDatos:
// the binaries that include it link the demo and the engine.
#include "demo/DemoDatabases.h"
#include "platform/ado/EmbeddedDatabase.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteStatistics.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace testenv {

// A template file, made at the first call: the schema of kind and, as
// options ask, the demo rows and the fixture (whole: a fixture that reads
// the clock keeps the time of that first call). Options with pictures or
// enciphered passwords write more than the file and are not templates.
inline QString PlantillaEmbebida(ado::EmbeddedKind kind, const ado::EmbeddedOptions &options)
{
    struct Cache {
        QTemporaryDir dir;
        QMap<QString, QString> archivos;
    };
    static Cache cache;
    const QString clave = QStringLiteral("%1|%2|%3|").arg(int(kind)).arg(options.demoData).arg(
                              options.demoData ? options.articleCount : 0) + options.fixtureSql;
    auto it = cache.archivos.constFind(clave);
    if (it != cache.archivos.constEnd())
        return *it;
    const QString archivo = cache.dir.filePath(QStringLiteral("plantilla%1.db").arg(cache.archivos.size()));
    ado::CreateEmbeddedDatabase(archivo, kind, options);
    cache.archivos.insert(clave, archivo);
    return archivo;
}

// Creates the file as ado::CreateEmbeddedDatabase does (the same rows,
// statistics and owner-only file; the file appears only when everything
// loaded), from a copy of the template of its kind and demo rows with the
// fixture run on it: the fixture sees the test's clock, as on creation.
inline void CreaBaseEmbebida(const QString &path, ado::EmbeddedKind kind, const ado::EmbeddedOptions &options)
{
    if (!options.programDir.isEmpty() || options.encipher) {
        ado::CreateEmbeddedDatabase(path, kind, options);
        return;
    }
    ado::EmbeddedOptions esquema = options;
    esquema.fixtureSql.clear();
    const QString plantilla = PlantillaEmbebida(kind, esquema);
    ado::MakeDatabaseFolder(QFileInfo(path).absolutePath());
    const QString work = path + QStringLiteral(".creating");
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    if (!QFile::copy(plantilla, work))
        throw ado::EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    if (!options.fixtureSql.isEmpty()) {
        sqlite3 *db = nullptr;
        try {
            if (sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                throw ado::EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
            sqlite3_extended_result_codes(db, 1);
            ado::RegisterSqliteFunctions(db);
            ado::ExecuteSql(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;");
            // A creation gathers the statistics after the fixture: their
            // table then follows the fixture's objects in the catalogue,
            // and the fixture runs unplanned by them.
            ado::ExecuteSql(db, "DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4;");
            ado::ExecuteSql(db, "BEGIN");
            ado::ExecuteSqlScript(db, options.fixtureSql);
            ado::ExecuteSql(db, "COMMIT");
            ado::GatherStatistics(db);
        } catch (...) {
            sqlite3_close(db);
            QFile::remove(work);
            throw;
        }
        sqlite3_close(db);
    }
    if (!ado::ReplaceDatabaseFile(work, path)) {
        QFile::remove(work);
        throw ado::EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
    }
}

} // namespace testenv
