#include "platform/engine/functions/SqliteSessionFunctions.h"

#include "platform/engine/rewrite/rules/Schema.h"

#include <QRegularExpression>
#include <QString>
#include <sqlite3.h>

namespace ado {

// a namespace of its own: the unity build joins this file with others
namespace session {

// SQL NULL becomes an empty string, so callers that must tell the two apart test the value's type
// first.
QString textArg(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(t ? t : "");
}

// 'dbo.T', '[T]', 'tempdb..#t': the table's name and its schema (main or temp).
QString tableName(QString name, const char **schema)
{
    *schema = "main";
    if (name.startsWith(QLatin1String("tempdb."), Qt::CaseInsensitive))
        *schema = "temp";
    // Keeps what follows the last dot, so 'dbo.[T]' becomes '[T]' and then 'T'.
    name = name.section(QLatin1Char('.'), -1);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // Tested after the brackets are gone, so that '[#t]' also goes to temp. The # stays part of
    // the name.
    if (name.startsWith(QLatin1Char('#')))
        *schema = "temp";
    return name;
}

// Bytes SQL Server gives a column of the declared type (max_length).
qint64 typeLength(const QString &declared)
{
    // Captures the base type and the first size; a scale is matched but dropped, so 'decimal(10,
    // 2)' gives 'decimal' and '10'.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\w+)\\s*(?:,\\s*\\d+\\s*)?\\))?"));
    const QRegularExpressionMatch m = form.match(declared.toLower());
    const QString base = m.captured(1);
    const QString size = m.captured(2);
    const bool max = size == QLatin1String("max");
    // A type without a size counts as length 1; 'nvarchar(50)' gives 50 here and 100 bytes below.
    const qint64 n = size.isEmpty() ? 1 : size.toLongLong();
    if (base == "varchar" || base == "char" || base == "varbinary" || base == "binary")
        return max ? -1 : n;
    if (base == "nvarchar" || base == "nchar")
        return max ? -1 : 2 * n;
    if (base == "decimal" || base == "numeric" || base == "dec") {
        const qint64 p = size.isEmpty() ? 18 : n;
        // Storage grows in steps with the precision: 9 digits take 5 bytes, 10 take 9, and a
        // missing precision counts as 18, so 9 bytes.
        return p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    }
    static const struct {
        const char *type;
        int bytes;
    } fixed[] = {{"int", 4},      {"integer", 4}, {"bigint", 8},        {"smallint", 2}, {"tinyint", 1},
                 {"bit", 1},      {"money", 8},   {"smallmoney", 4},    {"datetime", 8}, {"smalldatetime", 4},
                 {"date", 3},     {"time", 5},    {"datetime2", 8},     {"float", 8},    {"real", 4},
                 {"text", 16},    {"ntext", 16},  {"image", 16},        {"uniqueidentifier", 16},
                 {"sysname", 256}};
    for (const auto &f : fixed)
        if (base == QLatin1String(f.type))
            return f.bytes;
    // An unknown or empty type gives the same -1 as a max type.
    return -1;
}

struct Column {
    bool found = false;
    QString type;
    bool notNull = false;
    bool key = false;
};

// Looks one column up by name, ignoring ASCII case; found stays false when the table or the column
// is missing. The schema is joined into the SQL text, so it must be a fixed word such as the
// literals tableName and fnColumnProperty supply, while the two names are bound as parameters.
Column columnOf(sqlite3 *db, const char *schema, const QString &table, const QString &column)
{
    Column c;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("SELECT type, \"notnull\", pk FROM pragma_table_info(?1, '") + schema
                           + "') WHERE name = ?2 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8(), n = column.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            c.found = true;
            // Copied into a QString here because SQLite's text pointer ends with the statement.
            c.type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            c.notNull = sqlite3_column_int(st, 1) != 0;
            // pk is the column's 1-based place in the primary key, so each column of a composite
            // key counts as key.
            c.key = sqlite3_column_int(st, 2) != 0;
        }
    }
    // Also reached when the prepare failed: st is then null, and finalizing null does nothing.
    sqlite3_finalize(st);
    return c;
}

// The name of the object OBJECT_ID gave (the catalog's row), or empty.
QString nameOfId(sqlite3 *db, sqlite3_int64 id)
{
    QString name;
    sqlite3_stmt *st = nullptr;
    // Reads the main catalog only, so a temp table's id is not resolved here.
    if (sqlite3_prepare_v2(db, "SELECT name FROM main.sqlite_master WHERE rowid = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW)
            name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return name;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with u on return.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// COL_LENGTH('table', 'column'): the column's bytes; NULL when either is missing.
void fnColLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const char *schema = nullptr;
    const QString table = tableName(textArg(argv[0]), &schema);
    const Column c = columnOf(sqlite3_context_db_handle(ctx), schema, table, textArg(argv[1]));
    if (!c.found)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, typeLength(c.type));
}

// COLUMNPROPERTY(id, 'column', 'AllowsNull' | 'IsIdentity'): 1 or 0; NULL
// for a column, an object or a property it does not know.
void fnColumnProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Without this test a NULL id would be read as 0 and looked up as a row.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString table = nameOfId(db, sqlite3_value_int64(argv[0]));
    const QString property = textArg(argv[2]);
    const Column c = table.isEmpty() ? Column{} : columnOf(db, "main", table, textArg(argv[1]));
    if (!c.found)
        return sqlite3_result_null(ctx);
    // A key column reports 0 even when it was not declared NOT NULL, the same rule as is_nullable
    // in QV_SYS_COLUMNS.
    if (property.compare(QLatin1String("AllowsNull"), Qt::CaseInsensitive) == 0)
        return sqlite3_result_int(ctx, c.notNull || c.key ? 0 : 1);
    if (property.compare(QLatin1String("IsIdentity"), Qt::CaseInsensitive) == 0) {
        // the key the CREATE TABLE rule made of an IDENTITY column carries its mark
        bool identity = false;
        sqlite3_stmt *st = nullptr;
        // The cheap tests come first, so the table's CREATE text is read only for a key column
        // typed integer; otherwise st stays null and the answer is 0.
        if (c.key && c.type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0
            && sqlite3_prepare_v2(db, "SELECT sql FROM main.sqlite_master WHERE rowid = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, sqlite3_value_int64(argv[0]));
            if (sqlite3_step(st) == SQLITE_ROW)
                identity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                               .contains(QLatin1String(dialect::kIdentityMark));
        }
        sqlite3_finalize(st);
        return sqlite3_result_int(ctx, identity ? 1 : 0);
    }
    sqlite3_result_null(ctx);
}

void fnObjectName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString name = nameOfId(sqlite3_context_db_handle(ctx), sqlite3_value_int64(argv[0]));
    if (name.isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, name);
}

// A stored procedure's id for OBJECT_ID: past every catalog row's.
void fnProcedureId(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx),
                           "SELECT rowid FROM main.ENGINE_PROCEDURES WHERE NAME = ?1 COLLATE NOCASE", -1, &st,
                           nullptr) == SQLITE_OK) {
        // The argument is bound as it came; a NULL equals no name, so the result is NULL.
        sqlite3_bind_value(st, 1, argv[0]);
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The offset keeps procedures apart from catalog rowids: row 7 gives 1000000007.
            // nameOfId does not take it off again.
            sqlite3_result_int64(ctx, 1000000000 + sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            return;
        }
    }
    sqlite3_finalize(st);  // no table yet: no procedure
    sqlite3_result_null(ctx);
}

// Lets SQL reach the same length rule COL_LENGTH uses; a NULL type reads as empty and gives -1.
void fnTypeLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int64(ctx, typeLength(textArg(argv[0])));
}

} // namespace session

using namespace session;

void AddSessionFunctions(sqlite3 *db)
{
    // The four functions that read the catalog are not marked deterministic, since a schema change
    // can alter the answer for the same arguments. QV_TYPE_LENGTH depends on its argument alone,
    // so it is.
    sqlite3_create_function_v2(db, "COL_LENGTH", 2, SQLITE_UTF8, nullptr, fnColLength, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "COLUMNPROPERTY", 3, SQLITE_UTF8, nullptr, fnColumnProperty, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "OBJECT_NAME", 1, SQLITE_UTF8, nullptr, fnObjectName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_PROCEDURE_ID", 1, SQLITE_UTF8, nullptr, fnProcedureId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "QV_TYPE_LENGTH", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnTypeLength,
                               nullptr, nullptr, nullptr);
}

// Returns the CREATE statements without running them. TEMP views belong to one connection, so each
// handle needs them run again, and IF NOT EXISTS makes a repeat harmless. The underscore in the
// LIKE is escaped so that only names starting with 'sqlite_' are hidden, not one like 'sqliteX'.
// SQLite counts columns from 0, hence cid + 1.
const std::vector<const char *> &SessionCatalogViews()
{
    // sys.tables / sys.views / sys.columns: object_id is OBJECT_ID's, the catalog row
    static const std::vector<const char *> views = {
        "CREATE TEMP VIEW IF NOT EXISTS QV_SYS_TABLES AS SELECT name COLLATE SQLSRV AS name, rowid AS object_id, "
        "1 AS schema_id, 'U' AS type, 'USER_TABLE' AS type_desc FROM main.sqlite_master WHERE type = 'table' AND "
        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
        "CREATE TEMP VIEW IF NOT EXISTS QV_SYS_VIEWS AS SELECT name COLLATE SQLSRV AS name, rowid AS object_id, "
        "1 AS schema_id, 'V' AS type, 'VIEW' AS type_desc FROM main.sqlite_master WHERE type = 'view'",
        "CREATE TEMP VIEW IF NOT EXISTS QV_SYS_COLUMNS AS SELECT m.rowid AS object_id, c.name COLLATE SQLSRV AS name, "
        "c.cid + 1 AS column_id, QV_TYPE_LENGTH(c.type) AS max_length, CASE WHEN c.\"notnull\" OR c.pk THEN 0 "
        "ELSE 1 END AS is_nullable FROM main.sqlite_master m JOIN pragma_table_info(m.name) c WHERE m.type IN "
        "('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"};
    return views;
}

} // namespace ado
