#pragma once
// SQL Server's connection and catalogue functions on a SQLite handle:
//   SYSTEM_USER / SUSER_SNAME() / SUSER_NAME()  the login
//   USER_NAME(), CURRENT_USER, SESSION_USER       the database user ('dbo' for sa)
//   HOST_NAME()                                   the client's machine
//   APP_NAME()                                    the connection's application name
//   DATALENGTH(x)                                 bytes of a value
// The dialect writes the keyword forms as QV_SYSTEM_USER() and
// QV_USER_NAME(). Until a connection says who it is, the login is the
// operating-system user.
#include <QString>

struct sqlite3;

namespace ado {

struct ConnectionIdentity {
    QString login;        // UID, or the operating-system user for a trusted login
    QString host;         // WSID / Workstation ID, else this machine's name
    QString application;  // APP / Application Name
};

void RegisterConnectionFunctions(sqlite3 *db);
void SetConnectionIdentity(sqlite3 *db, const ConnectionIdentity &id);

} // namespace ado
