#pragma once
// The database collation inside expressions. SQL Server compares every
// character expression under the database's collation; SQLite gives a
// collation only to a bare column and compares any other text byte by byte.
// The rule adds "COLLATE SQLSRV" where SQLite would otherwise fall back to
// its binary order:
//   - a comparison (=, <>, <, >, ...), IN, BETWEEN or a simple CASE whose
//     operands are expressions (not a bare column, a number or a subquery);
//   - ORDER BY and GROUP BY items that are expressions;
//   - MIN, MAX and COUNT(DISTINCT ...) of an expression;
//   - select-list expressions that carry an alias (so a derived table, a view
//     or an ORDER BY by the alias compares them so), and every expression of
//     a SELECT DISTINCT or a UNION, EXCEPT or INTERSECT (they collapse rows).
// Bare columns keep their own collation (SQLSRV for text, SQLDATE for
// datetime), and an explicit COLLATE is left as written.
#include "platform/engine/rewrite/rules/Tree.h"

namespace ado::dialect {

void CollationRule(Seq &statement);

} // namespace ado::dialect
