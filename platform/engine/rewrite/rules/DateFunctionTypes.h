#pragma once
// The types SQL Server gives the date functions the embedded engine adds
// (SqliteDateFunctions.h): DATEFROMPARTS date, SYSDATETIME datetime2,
// DATEDIFF_BIG bigint ...; "" for any other name (upper case).
#include <QString>

namespace ado::dialect {

QString DateFunctionType(const QString &name);

} // namespace ado::dialect
