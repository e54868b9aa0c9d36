#pragma once
// SQL Server's built-in function calls that SQLite spells otherwise:
//   - TRIM([LEADING|TRAILING|BOTH] chars FROM s) -> LTRIM/RTRIM/TRIM(s, chars);
//   - IIF(c, NULL, NULL) fails as SQL Server refuses it (8133);
//   - CHARINDEX and REPLACE of an argument with a _CS or BIN collation ->
//     QV_CHARINDEX_CS, QV_REPLACE_CS (case-sensitive);
//   - CHAR(n) -> QV_CHAR(n), code page 1252 (SQLite's char takes code points);
//   - STRING_AGG(v, sep) WITHIN GROUP (ORDER BY k [DESC], ...) ->
//     QV_STRING_AGG(v, sep, k, 0|1, ...);
//   - STRING_SPLIT(s, sep, 1) -> QV_STRING_SPLIT_ORDINAL(s, sep, 1), and
//     CROSS|OUTER APPLY STRING_SPLIT(...) a join of the table function;
// and, where the argument's type is known, the calls whose answer depends
// on it: CONCAT, CONCAT_WS and STRING_AGG of money, decimals and dates
// (their text as CONVERT writes it), POWER and ABS (the result in the argument's type),
// FORMAT (a decimal's scale, an integer's formats).
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Tree.h"

namespace ado::dialect {

// The call name(args) at s[i], s[g]; name upper-cased. True when the name
// is one of this family's.
bool builtinCallRule(const QString &name, Seq &s, int i, int g);

// fn(args) with the statement's types at hand; true when it was one of
// this family's.
bool typedBuiltinCall(Node &fn, Node &group, const ExpressionTypes &types);

} // namespace ado::dialect
