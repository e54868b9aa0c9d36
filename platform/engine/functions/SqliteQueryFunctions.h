#pragma once
// Functions the query-form rules (rules/QueryForms.cpp) call, added on
// the handle beside the others (SqliteFunctions.h):
//   QV_RECURSION(level, max)   level + 1, the recursion level of a CTE's
//                              row; past max SQL Server's 530
//   QV_MERGE_ONCE(n)           0; SQL Server's 8672 for n > 0 target rows
//                              that match more than one source row
struct sqlite3;

namespace ado {

void RegisterQueryFunctions(sqlite3 *db);

} // namespace ado
