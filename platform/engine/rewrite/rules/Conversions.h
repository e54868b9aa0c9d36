#pragma once
// Conversions SQL Server makes that a value held by SQLite no longer tells:
//   - CONVERT and CAST to text of a money or decimal value: SQL Server writes
//     a money with two decimals ('150.50') and a decimal with its scale; of a
//     datetime: style 0 ('Apr 18 2006  9:58AM') unless a style is given.
//     Where the value's type is known (rules/ExpressionTypes.h) the call
//     becomes QV_CONVERT('type', value, style, 'source type');
//   - ISNULL(a, b) with a of type varchar(n): b cut to n characters;
//   - a datetime or smalldatetime converted to float or real: its days since
//     1900-01-01 with the time of day as the fraction;
//   - a number column compared with a text that is no number: the statement
//     fails with SQL Server's conversion error (245, 8114).
#include "platform/engine/rewrite/rules/Columns.h"

namespace ado::dialect {

void TypedConversionRule(Seq &statement, const TableShapes &shapes);

// A number literal of more than 15 significant digits, alone (or signed)
// as the value of a CONVERT or CAST, becomes its text: SQLite would read
// it as a double, which holds no more digits; the conversion takes the
// text exactly.
bool ExactLiteral(Seq &expr);  // true when it changed it

// CONVERT(nvarchar(n), column) as the whole left operand of LIKE, of a
// text column whose every value fits n (char(w) as CharPadRule pads it,
// QV_PAD(column, w)), is the column's own text: the conversion would copy
// each value unchanged before LIKE reads it. The call goes, its argument
// stays; LIKE ignores collations and still gets no bare column, so the
// trailing blanks count as before. Runs after CharPadRule.
void LikeConversionRule(Seq &statement, const TableShapes &shapes);

// DateFunctionTypes.cpp: DATEADD of a date, time, smalldatetime or datetime2 value
// is told that type (a fourth argument), so it refuses
// the parts the type has not (9810), keeps the type's range and form and
// rounds a smalldatetime to its minute.
class ExpressionTypes;
void DateaddSourceType(Node &group, const ExpressionTypes &types);

// Assignments.cpp: a value an INSERT or UPDATE writes into a money, decimal,
// numeric or integer column becomes QV_CONVERT('column type', value), so it
// is rounded to the column's scale (an integer loses its fraction) and fails
// with 8115 past its precision; a
// text written into a sized text column loses the blanks past the column's
// length (QV_FIT), as SQL Server drops them.
void AssignmentRule(Seq &statement, const TableShapes &shapes);

// Division.cpp: a / b and a % b become QV_DIV(a, b) and QV_MOD(a, b), which
// fail with 8134 on a zero divisor (SQLite gives NULL); money divided keeps
// four decimals (QV_DIV(a, b, 4)).
void DivisionRule(Seq &statement, const TableShapes &shapes);
// The primary (a value, a dotted name, a call, a group) that ends / starts at i; -1 when none.
int primaryStart(const Seq &s, int i);
int primaryEnd(const Seq &s, int i);

// IntegerOverflow.cpp: a + b, a - b, a * b of an SQL Server integer type
// become QV_INT(a op b, 'int'), which fails past the type (8115; 220 for
// smallint and tinyint) where SQLite would widen it, wherever it stands. Only statements holding a variable or a
// constant of five digits or more can overflow before their result is read.
// The same operators between two exact numbers (money, decimals, integers)
// whose result is money or a decimal become QV_EXACT(a, 'op', b, 'type'),
// computed in decimal digits rather than SQLite's doubles.
void IntegerOverflowRule(Seq &statement, const TableShapes &shapes);

// Aggregates.cpp: AVG and SUM of an integer type keep SQL Server's integer
// result (QV_AVG_INT, QV_SUM_INT, QV_AVG_BIGINT: 8115 when the sum passes it).
void IntegerAggregateRule(Seq &statement, const TableShapes &shapes);

} // namespace ado::dialect
