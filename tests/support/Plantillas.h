#pragma once
// Embedded databases for tests without running the whole schema each time:
// template files are made once per test program and copied for every test.
// Header only, as BaseDeDatos: the binaries that include it link the demo
// and the engine.
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/file/SqliteStatistics.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace testenv {

namespace plantillas {

struct Cache {
    QTemporaryDir dir;
    QMap<QString, QString> archivos;
    QString nuevo() { return dir.filePath(QStringLiteral("plantilla%1.db").arg(archivos.size())); }
};
inline Cache &cache()
{
    static Cache c;
    return c;
}

inline QString Clave(const char *como, ado::EmbeddedKind kind, const ado::EmbeddedOptions &options)
{
    return QStringLiteral("%1|%2|%3|%4|").arg(QLatin1String(como)).arg(int(kind)).arg(options.demoData).arg(
               options.demoData ? options.articleCount : 0) + options.fixtureSql;
}

[[noreturn]] inline void NoSeCrea(const QString &path)
{
    throw ado::EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(path).toStdString());
}

// path made as a copy of plantilla, with fixture run on it and the
// statistics gathered after it, as a creation gathers them after its
// fixture; the file appears only when everything loaded.
inline void Copia(const QString &plantilla, const QString &path, const QString &fixture)
{
    ado::MakeDatabaseFolder(QFileInfo(path).absolutePath());
    const QString work = path + QStringLiteral(".creating");
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    if (!QFile::copy(plantilla, work))
        NoSeCrea(path);
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    if (!fixture.isEmpty()) {
        sqlite3 *db = nullptr;
        try {
            if (sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                NoSeCrea(path);
            sqlite3_extended_result_codes(db, 1);
            ado::RegisterSqliteFunctions(db);
            ado::ExecuteSql(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;");
            // The statistics' table then follows the fixture's objects in
            // the catalogue, and the fixture runs unplanned by them.
            ado::ExecuteSql(db, "DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4;");
            ado::ExecuteSql(db, "BEGIN");
            ado::ExecuteSqlScript(db, fixture);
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
        NoSeCrea(path);
    }
}

// A fixture that may read the clock or draw a random value (GETDATE,
// datetime('now'), NEWID, RANDOM...; a date column's name too, to be
// safe): it runs on every copy, so that it sees the test's own clock.
inline bool LeeElReloj(const QString &fixture)
{
    static const QRegularExpression palabras(QStringLiteral("date|time|now|newid|rand"),
                                             QRegularExpression::CaseInsensitiveOption);
    return fixture.contains(palabras);
}

} // namespace plantillas

// A template file made by ado::CreateEmbeddedDatabase at the first call:
// the schema of kind and, as options ask, the demo rows and the fixture
// (whole: a fixture that reads the clock keeps the time of that call).
// Options with pictures or enciphered passwords write more than the file
// and are no template.
inline QString PlantillaEmbebida(ado::EmbeddedKind kind, const ado::EmbeddedOptions &options)
{
    plantillas::Cache &c = plantillas::cache();
    const QString clave = plantillas::Clave("creada", kind, options);
    auto it = c.archivos.constFind(clave);
    if (it != c.archivos.constEnd())
        return *it;
    const QString archivo = c.nuevo();
    ado::CreateEmbeddedDatabase(archivo, kind, options);
    c.archivos.insert(clave, archivo);
    return archivo;
}

// Creates the file as ado::CreateEmbeddedDatabase does (the same objects,
// rows and statistics; an owner-only file that appears only when
// everything loaded; a failing fixture's error), from copies: of the
// template of its kind and demo rows, with the fixture run on the copy when
// it may read the clock, else of a template made with the fixture once.
inline void CreaBaseEmbebida(const QString &path, ado::EmbeddedKind kind, const ado::EmbeddedOptions &options)
{
    if (!options.programDir.isEmpty() || options.encipher) {
        ado::CreateEmbeddedDatabase(path, kind, options);
        return;
    }
    ado::EmbeddedOptions esquema = options;
    esquema.fixtureSql.clear();
    const QString base = PlantillaEmbebida(kind, esquema);
    if (options.fixtureSql.isEmpty() || plantillas::LeeElReloj(options.fixtureSql)) {
        plantillas::Copia(base, path, options.fixtureSql);
        return;
    }
    plantillas::Cache &c = plantillas::cache();
    const QString clave = plantillas::Clave("copiada", kind, options);
    auto it = c.archivos.constFind(clave);
    if (it == c.archivos.constEnd()) {
        const QString archivo = c.nuevo();
        plantillas::Copia(base, archivo, options.fixtureSql);
        it = c.archivos.insert(clave, archivo);
    }
    plantillas::Copia(*it, path, QString());
}

} // namespace testenv
