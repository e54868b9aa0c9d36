#pragma once
// Statements of a batch's flow that SQLite has no form of, made into what
// the engine runs:
//   - RAISERROR (msg, severity, state [, arg ...]) [WITH ...] -> Raise, whose
//     query gives msg, severity, state and the text with its arguments;
//   - THROW n, msg, state -> Throw, its query giving n, msg, 16, state; a bare
//     THROW (inside CATCH) -> Throw without a query;
//   - SAVE TRAN[SACTION] name -> SaveTrans; WAITFOR DELAY 'hh:mm:ss' -> Wait;
//   - SET XACT_ABORT ON|OFF -> XactAbort.
// BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH is read by the statement
// parser into a Try, the TRY block its thenPart and the CATCH its elsePart.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

// `part` (one statement, variables already read) made into its control
// statement in d; false when it is none. A statement that still needs the
// expression rules (a query) is left in `part` and *more is set.
bool controlStatement(Seq &part, DialectStatement &d, bool *more, DialectError &error);

} // namespace ado::dialect
