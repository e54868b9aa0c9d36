#pragma once
// What the ODBC engine makes of the driver's descriptions: the ADO type,
// size, precision and scale SQL Server's provider would report for a
// column, values read as text converted to the program's kinds, the ADO
// error number for an SQL state, and the catalog results as schema rowsets.
#include "platform/ado/Engine.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace ado::odbc {

struct SqlColumn {
    QString name;
    QString typeName;   // the server's own type name ("money", "char(25)" ...)
    int sqlType = 0;    // the ODBC concise type
    long length = 0;    // characters for text, bytes for binary
    int precision = 0;
    int scale = 0;
};

ColumnInfo ColumnFor(const SqlColumn &column);
QVariant ValueFromText(const QString &text, int adoType);
long AdoNumberForState(const QString &sqlState);
// "[...][SQLSTATE]..." or "SQLSTATE=xxxxx" forms inside a driver message.
QString StateInMessage(const QString &message);

// SQLTables rows (TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS)
// as the tables rowset; SQLColumns rows as the columns rowset.
ResultSet TablesRowset(const std::vector<std::vector<QVariant>> &rows);
ResultSet ColumnsRowset(const std::vector<std::vector<QVariant>> &rows);

} // namespace ado::odbc
