#pragma once
// Connection strings read as the data-access layer reads them: "key=value"
// pairs separated by ";", keys without regard to case, blanks around keys
// and values dropped, values optionally quoted with ' or " (a doubled quote
// inside stands for itself), the last of a repeated key winning.
#include "platform/ado/Engine.h"

#include <QMap>
#include <QString>

namespace ado {

// Which provider family a string names.
enum class ProviderKind { SqlServer, Oracle, LocalFile, Odbc, Unknown };

// Keys upper-cased, with blanks inside a key kept as one blank ("DATA SOURCE").
QMap<QString, QString> ParseConnectionKeys(const QString &connectionString);

// Fills provider, server, database, user and password from the synonyms the
// providers accept (SERVER / DATA SOURCE, DATABASE / INITIAL CATALOG,
// UID / USER ID, PWD / PASSWORD).
OpenParams ParseConnectionString(const QString &connectionString);

ProviderKind KindOfProvider(const OpenParams &params);

// The string with every password key removed, as a provider reports it
// after opening unless "Persist Security Info" is true.
QString WithoutPassword(const QString &connectionString);

} // namespace ado
