#pragma once
// char(n) and nchar(n) values are n characters wide on SQL Server wherever
// an expression uses them; the engine keeps them as written and pads them
// only when a column is read. A char column that is an operand of "+" or
// an argument of a function (DATALENGTH, RIGHT, SUBSTRING, REPLACE,
// CONVERT ...) is padded to its width there, so '[' + CODIGO + ']' of a
// char(4) 'US' is '[US  ]'. Comparisons, sorting, LEN, RTRIM and the
// aggregates are left alone: trailing blanks do not count for them, and
// the bare column keeps its index.
//
// LIKE on a Unicode column (nchar, nvarchar, ntext) counts the value's
// trailing blanks, nchar padded to its width (on other text SQL Server
// ignores them, as the engine's LIKE does).
#include "platform/engine/rewrite/rules/Columns.h"

namespace ado::dialect {

void CharPadRule(Seq &statement, const TableShapes &shapes);

} // namespace ado::dialect
