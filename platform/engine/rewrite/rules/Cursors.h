#pragma once
// Cursors as scripts use them, read into the steps the engine runs:
//   DECLARE c [INSENSITIVE] [SCROLL] CURSOR [LOCAL|GLOBAL] [FORWARD_ONLY|SCROLL]
//     [STATIC|KEYSET|DYNAMIC|FAST_FORWARD] [READ_ONLY|SCROLL_LOCKS|OPTIMISTIC]
//     [TYPE_WARNING] FOR select [FOR READ ONLY | FOR UPDATE [OF ...]]
//   OPEN, CLOSE, DEALLOCATE [GLOBAL] c
//   FETCH [[NEXT|PRIOR|FIRST|LAST|ABSOLUTE n|RELATIVE n] FROM] [GLOBAL] c [INTO @a, ...]
// The query is the engine's to adapt as any SELECT; FETCH ... INTO becomes a
// query setting the variables from QV_FETCHED(k), the fetched row's columns.
#include "platform/engine/rewrite/rules/Variables.h"

namespace ado::dialect {

// The statement at i of s is a cursor's (DECLARE name ... CURSOR, OPEN,
// FETCH, CLOSE, DEALLOCATE).
bool isCursorStatement(const Seq &s, int i);

// What a cursor statement needs adapted besides its step.
struct CursorTexts {
    int queryFrom = -1, queryTo = -1;  // DECLARE: the SELECT's nodes in the statement
    QString assign;                    // FETCH ... INTO: SQL Server text setting the variables
    QString offset;                    // FETCH ABSOLUTE / RELATIVE: SQL Server text giving n
};

// The variables (upper case) the nodes [from, to) of s read, at every level.
QStringList variablesIn(const Seq &s, int from, int to);

// Reads the statement into step and texts; false (and error) when SQL
// Server would refuse it.
bool readCursorStatement(const Seq &part, const BatchVariableTypes &vars, CursorStep *step, CursorTexts *texts,
                         DialectError &error);

} // namespace ado::dialect
