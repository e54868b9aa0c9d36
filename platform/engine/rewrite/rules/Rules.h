#pragma once
// The rule families of the SQL Server rewriter that live in files of their
// own (TOP, NUL, connection keywords, result types), and what they report.
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/engine/rewrite/rules/Tree.h"

namespace ado::dialect {

// A statement the rules found SQL Server would refuse (its error number
// and message); the statement then fails without running.
struct DialectError {
    long number = 0;
    QString message;
};

// Rule families in their own files.
void nulRule(Seq &s);                             // Nul.cpp: before the others
void valueFormsRule(Seq &s);                      // ValueForms.cpp: right after nulRule
void catalogRule(Seq &s);                         // Catalog.cpp: SYSTEM_USER and the like
void topRule(Seq &s);                             // Top.cpp: first pass
void offsetRule(Seq &s, DialectError &error);     // Offset.cpp: before the expression rules
// Top.cpp, after the other rules; nested: a subquery, whose rows may
// depend on the outer row (SQLite's LIMIT cannot).
void topTailRule(Seq &s, DialectError &error, bool nested);

// ResultTypes.cpp: the types of a SELECT's expression columns (one entry a
// column, Unknown for plain columns) and, when some depend on columns, the
// statement whose column types they are (still to be rewritten).
struct ResultTypeInference {
    std::vector<ResultType> columns;
    Seq probe;
    bool any = false;
};
ResultTypeInference inferResultTypes(const Seq &statement);

// Balance.cpp: the error SQL Server's parser gives a batch whose literals,
// quoted names, block comments, parentheses or CASE ... END do not close
// (number 0 when they all do).
DialectError unbalancedError(const std::vector<SqlToken> &toks);

// Drops.cpp: DROP TABLE|VIEW [IF EXISTS] a, b, ALTER TABLE T DROP COLUMN
// [IF EXISTS] a, b and ALTER TABLE T ADD a type, b type as one statement
// each (a column IF EXISTS names that T lacks: none).
void dropListRule(Seq &part);
void alterDropRule(Seq &part, const TableShapes &shapes);

// Indexes.cpp: CREATE [UNIQUE] [NON]CLUSTERED INDEX and DROP INDEX in
// SQLite's form, a unique index taking one NULL key as SQL Server's do;
// true when `part` was one.
bool indexRule(Seq &part);

// AlterTable.cpp: ALTER TABLE ... ADD/DROP CONSTRAINT and ALTER COLUMN,
// which the engine's QV_ALTER_TABLE runs from the adapted statement.
bool alterTableForm(const Seq &part);
// ALTER TABLE T ADD c type ... DEFAULT x [WITH VALUES]: WITH VALUES taken
// out of part; the statement that empties c again in the rows already
// there when SQL Server leaves them NULL (nullable, no WITH VALUES), or "".
QString addedColumnDefault(Seq &part);

// SchemaCommands.cpp: DBCC CHECKIDENT and EXEC sp_rename as the engine
// runs them; true when `part` was one (d then holds it).
bool schemaCommandRule(Seq &part, DialectStatement &d);

// Subqueries.cpp: a level's scalar subqueries that may give several rows,
// planned on SQL Server's text, checked (512) once their own text is
// SQLite's; ValueInside: a group whose first node is in a value's place.
struct ScalarPlan {
    enum Mark : unsigned char { None, ValueInside, Check };
    std::vector<unsigned char> marks;
};
ScalarPlan planScalarSubqueries(const Seq &s, bool firstIsValue);
void checkScalarSubqueries(Seq &s, const ScalarPlan &plan);

// HavingAliases.cpp: a select-list alias named in HAVING, where SQL Server
// reads only the query's columns: 207 (a table's own column of the name is
// that column).
void havingAliasRule(Seq &s, const TableShapes &shapes, DialectError &error);

// DateSettings.cpp: SET DATEFORMAT | DATEFIRST | LANGUAGE value (second: the
// index of the setting's word) as a DateSetting statement; DATEFORMAT and
// LANGUAGE also take effect at once for the literals the rest of the batch
// holds, as SQL Server sets the date order when it parses the batch.
void dateSettingRule(const Seq &part, int second, DialectStatement &d);

} // namespace ado::dialect
