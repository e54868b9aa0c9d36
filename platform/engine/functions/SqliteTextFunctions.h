#pragma once
// Text functions of SQL Server's that the embedded engine adds on its
// handle beside the others (SqliteFunctions.h):
//   STUFF(s, start, length, insert)   NULL for a start outside s or a
//                                     negative length
//   QUOTENAME(s [, quote])            s delimited, its closing quote doubled;
//                                     NULL past 128 characters or for a quote
//                                     SQL Server does not take
#include <QString>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace ado {

void RegisterTextFunctions(sqlite3 *db);
// IDENT_SEED, IDENT_INCR, IDENT_CURRENT and QV_CHECKIDENT (SqliteIdentityFunctions.cpp).
void RegisterIdentityFunctions(sqlite3 *db);
// QV_ALTER_TABLE (SqliteTableChanges.cpp), and the SQL Server number of
// one of its messages.
void RegisterTableChangeFunctions(sqlite3 *db);
bool TableChangeError(const QString &message, long *native);

// An integer argument (a length, a position) read as SQL Server converts it
// to int: false, with error 8115 set on ctx, for a value past int's range.
bool IntArgument(sqlite3_context *ctx, sqlite3_value *v, long long *out);

} // namespace ado
