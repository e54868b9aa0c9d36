#pragma once
// A batch's variables. The engine keeps their values for the batch (one
// Execute, or one batch of a script between GO lines); the rules here turn
// the statements that set them into queries and every use into a read of
// the store, typed as the variable was declared:
//   - DECLARE @v type [= expr] [, ...]  -> SELECT QV_SETVAR('V', CAST((expr) AS type)), ...
//     (a declaration without a value leaves a value the batch already gave);
//   - SET @v = expr, SET @v += expr (and -= *= /= %= &= |= ^=);
//   - SELECT @v = expr [, @w = expr] [FROM ...]: each row sets them, the
//     last row (in the query's order) last;
//   - @v -> CAST(QV_VAR('V') AS type), so every other rule reads its type;
//   - DECLARE @t TABLE (...) -> CREATE TABLE #@T (...), @t its name.
// A variable the batch has not declared raises 137; one declared twice 134.
#include "platform/engine/rewrite/rules/Rules.h"

#include <QHash>

namespace ado::dialect {

// Upper-case name (with its @) -> declared type as written, lower case.
using BatchVariableTypes = QHash<QString, QString>;

// DECLARE, SET @v, SELECT @v = ...: `part` rewritten as the query that sets
// the variables; true when it was one. *lastRow: the variables the query's
// columns go to when its last row is read (SELECT only; else empty).
bool variableStatement(Seq &part, BatchVariableTypes &vars, QStringList *lastRow, DialectError &error);

// A select list's item setting the variable (upper case, declared as
// type) to expr, converted as an assignment converts it.
QString VariableAssignment(const QString &variable, const QString &expr, const QString &type);

// DECLARE @t TABLE (...): the temporary table "#@T" the batch fills and
// reads in @t's place, dropped when the batch ends.
QString TableVariableName(const QString &variable);

// Every use of a declared variable in s (at every level) read from the store.
void variableReferences(Seq &s, const BatchVariableTypes &vars, DialectError &error);

} // namespace ado::dialect
