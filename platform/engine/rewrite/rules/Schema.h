#pragma once
// Tables a text makes with CREATE TABLE, made as SQL Server makes them:
//   - text columns compare under SQLSRV (a case-sensitive or binary
//     collation under BINARY), datetime columns under SQLDATE; sized text
//     columns get the CK_LEN_ check the engine reports as 8152;
//   - an IDENTITY column becomes the table's INTEGER PRIMARY KEY
//     AUTOINCREMENT (named QV_IDENTITY, which marks it for the INSERT
//     rules), starting at its seed; a primary key on other columns becomes
//     UNIQUE over NOT NULL columns;
//   - SQL Server's storage clauses (CLUSTERED, ON [PRIMARY], WITH (...),
//     TEXTIMAGE_ON, ROWGUIDCOL, NOT FOR REPLICATION) are dropped, (max)
//     sizes and bracketed type names kept as declared types, computed
//     columns made generated columns, #names temporary tables;
//   - datetime defaults written as text stored in the storage form.
// INSERT into a table with an identity column: without a column list the
// values go to the other columns; an explicit value for the identity
// column is reported for the engine to refuse unless IDENTITY_INSERT is on.
#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

inline constexpr const char *kIdentityMark = "QV_IDENTITY";

struct CreatedTable {
    QString name;  // upper case
    std::vector<ColumnShape> columns;
};

// Rewrites a CREATE TABLE statement; false when it is none, or when SQL
// Server refuses it (*error set).
bool createTableRule(Seq &statement, CreatedTable *made, DialectError *error);

// An identity column of that seed and increment: the name of its key
// ("CONSTRAINT <mark> PRIMARY KEY AUTOINCREMENT"), and the statements after
// the table's CREATE ("; ..." or empty) that start and step its numbers.
QString identityMark(qint64 seed, qint64 increment);
QString identityStatements(const QString &table, const QString &schema, qint64 seed, qint64 increment);

// SQL Server's refusal of a primary key over a column that takes NULL
// (8111). Inline: the table changes share it without the rewriter (the
// SQLite extension builds them alone).
inline QString nullableKeyText(const QString &table)
{
    return QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(table);
}

// INSERT [INTO] T ...: fills in the column list when T has an identity
// column and none is given; returns T's name when the list holds the
// identity column (empty otherwise).
QString identityInsertRule(Seq &statement, const TableShapes &shapes);

} // namespace ado::dialect
