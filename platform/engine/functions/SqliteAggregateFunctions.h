#pragma once
// Aggregates of the embedded engine for SQL Server's integer types.
#include <sqlite3.h>

namespace ado {

// QV_SUM_INT(x): SUM of an int, smallint or tinyint argument, an int as in
// SQL Server (8115 past it). QV_AVG_INT(x), QV_AVG_BIGINT(x): AVG of those
// and of a bigint, the sum in the result's type and the quotient truncated
// toward zero. A value of no integer form (a float) makes the answer
// SQLite's own, a float. Window functions too: there a frame's own sum is
// what must fit.
void RegisterAggregateFunctions(sqlite3 *db);

} // namespace ado
