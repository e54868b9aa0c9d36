#pragma once
// Statement forms SQL Server runs that SQLite spells otherwise, rewritten
// into forms the other rules and SQLite read:
//   - formsRule, before the other rules, at every level: ODBC escapes
//     ({ts '...'}, {d '...'}, {t '...'}, {fn f(...)}, {oj ...}); names with
//     # or $ (#tmp, Row#) quoted, tempdb..#t the connection's temporary
//     table; OBJECT_ID('name') from the catalog; "SELECT x = expr" and
//     "SELECT 'x' = expr" as "expr AS x"; a union's branches that hold TOP
//     or stand in parentheses as derived tables of their own; ORDER BY
//     'alias' the column of that alias (another constant raises 408);
//     INSERT T ... -> INSERT INTO T ...;
//   - writeFormsRule, on one UPDATE or DELETE after the rules that read
//     SQL Server's form: UPDATE ... FROM ... [JOIN], UPDATE alias ... FROM T
//     AS alias, DELETE [FROM] target FROM ... [JOIN], UPDATE TOP (n) and
//     DELETE TOP (n) [PERCENT] become one write whose rows come from a
//     SQL Server SELECT of the target's rowid (and the new values), which
//     the TOP rules then adapt; qualified SET targets lose the qualifier.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

void formsRule(Seq &s, DialectError &error);
void writeFormsRule(Seq &statement, DialectError &error);

// The tree of a snippet of SQL Server text.
Seq snippet(const QString &sql);

// The index of the statement's verb: its first word, or after WITH the one
// past the common table expressions (WITH c [(cols)] AS (...), ... INSERT);
// -1 when the list does not read so.
int statementVerb(const Seq &s);

} // namespace ado::dialect
