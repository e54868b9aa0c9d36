#pragma once
// The catalog functions and views scripts ask about a table's columns on
// the embedded engine: COL_LENGTH, COLUMNPROPERTY, OBJECT_NAME, and the
// views sys.tables, sys.views and sys.columns read from SQLite's catalog.
#include <vector>

struct sqlite3;

namespace ado {

void AddSessionFunctions(sqlite3 *db);
// The statements that make the views, for the connection to run (they read
// the main file's schema, so they wait for its lock as a statement does).
const std::vector<const char *> &SessionCatalogViews();

} // namespace ado
