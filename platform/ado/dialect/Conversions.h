#pragma once
// CONVERT and CAST to text of a money or decimal value: SQL Server writes a
// money with two decimals ('150.50') and a decimal with its scale, which a
// REAL held by SQLite no longer tells. Where the value is a column of such a
// type (or SUM, MIN, MAX, AVG or ISNULL of one), the call becomes
// QV_CONVERT('type', value, style, 'source type').
#include "platform/ado/dialect/Columns.h"

namespace ado::dialect {

void TypedConversionRule(Seq &statement, const TableShapes &shapes);

} // namespace ado::dialect
