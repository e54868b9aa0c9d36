// Entry point of the sqlsrv extension. SQLite derives its name from the
// file name: sqlsrv.so -> sqlite3_sqlsrv_init.
#include "platform/engine/functions/SqliteFunctions.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_sqlsrv_init(sqlite3 *db, char **,
                                                                           const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    ado::RegisterSqliteFunctions(db);
    return SQLITE_OK;
}
