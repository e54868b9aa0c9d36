// Fuzz target for the SQL Server rewriter and the embedded engine's
// statement loop: any text must end in rows or an error, never in a crash
// or a hang. The database is made afresh for every input, so an input
// that drops or fills a table does not change what the next one sees.
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <sqlite3.h>

namespace {

const char *const kSchema = R"SQL(
CREATE TABLE TA_RUBROS (IDRUBRO char(4) COLLATE SQLSRV PRIMARY KEY, DESCRIPCION varchar(40) COLLATE SQLSRV
  CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 40));
CREATE TABLE MA_ARTICULOS (ID INTEGER PRIMARY KEY, IDARTICULO char(25) COLLATE SQLSRV NOT NULL UNIQUE,
  DESCRIPCION varchar(40) COLLATE SQLSRV, IDRUBRO char(4) COLLATE SQLSRV REFERENCES TA_RUBROS (IDRUBRO),
  PRECIO1 money, FHALTA datetime, SUSPENDIDO bit NOT NULL DEFAULT 0);
CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM MA_ARTICULOS;
INSERT INTO TA_RUBROS VALUES ('   1', 'Bebidas'), ('   2', 'Almacén');
INSERT INTO MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDRUBRO, PRECIO1, FHALTA)
VALUES ('                      101', 'Agua', '   1', 0.8, '2023-12-31 10:30:00'),
       ('                      102', 'Camión', '   2', 12.5, NULL);
)SQL";

struct Workspace {
    QTemporaryDir dir;
    QByteArray image;  // the fresh database file's bytes
    QString path;

    Workspace()
    {
        path = dir.filePath(QStringLiteral("FUZZ.db"));
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        ado::RegisterSqliteFunctions(db);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        image = f.readAll();
    }
    void reset() const
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(image);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace ws;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ado::SqlServerDialect dialect;
    dialect.setMainDatabase(QStringLiteral("FUZZ"));
    (void)dialect.adaptUncached(text);

    ws.reset();
    ado::SqliteEngine engine;
    ado::OpenParams p;
    p.database = QStringLiteral("FUZZ");
    p.filePath = ws.path;
    p.dataDir = ws.dir.path();
    p.commandTimeout = 2;
    try {
        engine.open(p);
        long affected = 0;
        (void)engine.execute(text, &affected);
    } catch (const ado::EngineFailure &) {
        // an error is an answer
    }
    return 0;
}
