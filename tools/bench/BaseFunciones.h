#pragma once
// A temporary database with the embedded engine's functions and collations,
// made by the given statements: the engine-function benchmarks' fixture.
#include "platform/engine/functions/SqliteFunctions.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace bench {

struct BaseFunciones {
    QTemporaryDir dir;
    sqlite3 *db = nullptr;

    explicit BaseFunciones(const char *esquema)
    {
        sqlite3_open(dir.filePath("F.db").toUtf8().constData(), &db);
        ado::RegisterSqliteFunctions(db);
        sqlite3_exec(db, esquema, nullptr, nullptr, nullptr);
    }
    ~BaseFunciones() { sqlite3_close(db); }
    BaseFunciones(const BaseFunciones &) = delete;
    BaseFunciones &operator=(const BaseFunciones &) = delete;
};

} // namespace bench
