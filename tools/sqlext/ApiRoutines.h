#pragma once
// Included first in every source of the extension: SQLite's API calls
// become calls through the table the host hands to the entry point.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
