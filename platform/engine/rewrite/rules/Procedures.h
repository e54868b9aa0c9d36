#pragma once
// Stored procedures on the embedded engine, kept as SQL Server text in the
// engine's own table ENGINE_PROCEDURES and adapted when they run:
//   - CREATE [OR ALTER] PROC[EDURE] p @a type [= default] [OUTPUT], ... AS body
//     (the rest of the batch) -> CreateProc, parts {name, parameters, body, how};
//   - ALTER PROC[EDURE] the same, how "ALTER";
//   - DROP PROC[EDURE] [IF EXISTS] p -> DropProc, parts {name, "IF" or ""};
//   - EXEC[UTE] [@rc =] p arg [OUTPUT], @b = arg ... -> Exec, `sql` the query of
//     the argument values (empty without arguments), parts {name, @RC, then
//     per argument the parameter it names ("" by position) and the variable
//     an OUTPUT argument writes back ("" otherwise)}.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

struct ProcedureParameter {
    QString name;          // upper case, with its @
    QString type;          // as written
    QString defaultValue;  // the default's text; empty without one
    bool output = false;
};

// CREATE / ALTER PROCEDURE at i of the batch s; false when it is not one.
bool readProcedure(const Seq &s, int i, DialectStatement &d);
bool dropProcedure(const Seq &part, DialectStatement &d);
// EXEC ... (variables not yet read): `part` made into the arguments' query.
bool execStatement(Seq &part, DialectStatement &d, DialectError &error);

std::vector<ProcedureParameter> procedureParameters(const QString &text);

} // namespace ado::dialect
