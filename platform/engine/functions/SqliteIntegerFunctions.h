#pragma once
// Functions of the embedded engine for SQL Server's integer arithmetic.
#include <sqlite3.h>

namespace ado {

// QV_INT(value, 'int' | 'bigint' | 'smallint' | 'tinyint'): the value of an
// integer sum or product, or SQL Server's error when it is past the type
// (8115; 220 with the value for smallint and tinyint): SQLite widens an int
// to 64 bits and a bigint to a float without a word.
void RegisterIntegerFunctions(sqlite3 *db);

} // namespace ado
