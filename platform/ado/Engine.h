#pragma once
// The contract between the ADO-style object model (Connection, Recordset,
// Field, Errors) and the engines that run statements: the embedded SQLite
// engine, which speaks SQL Server's dialect through its rewriter, and the
// ODBC engine for real SQL Server and Oracle servers.
//
// Values: a database Null is an invalid QVariant (QVariant()); text is
// QString, integers qlonglong, bit bool, float/money/numeric double,
// datetime QDateTime, binary QByteArray.
#include <QMap>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

// ADO DataTypeEnum codes reported by Field::Type.
enum DataType : int {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6,
    adDate = 7, adBSTR = 8, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16,
    adUnsignedTinyInt = 17, adBigInt = 20, adGUID = 72, adBinary = 128, adChar = 129, adWChar = 130, adNumeric = 131,
    adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135, adVarChar = 200, adLongVarChar = 201,
    adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205
};

struct ColumnInfo {
    QString name;
    int type = adVarChar;  // DataType
    long definedSize = 0;  // characters for text, bytes otherwise
    int precision = 0;
    int numericScale = 0;
    QString baseTable;     // table the column comes from, when known
    QString baseColumn;
    bool isKey = false;    // part of the base table's primary key
    bool isAutoIncrement = false;
    bool nullable = true;
};

// One item of a connection's error list.
struct EngineError {
    long number = 0;       // ADO-style number, e.g. -2147217900 (0x80040E14)
    QString description;
    QString sqlState;
    long nativeError = 0;  // SQL Server's native number, whatever the engine
    QString source;
};

// A statement's result, read whole into memory (client-side cursor).
struct ResultSet {
    bool returnsRows = false;              // false for a statement with no result set
    std::vector<ColumnInfo> columns;       // present even when rows is empty
    std::vector<std::vector<QVariant>> rows;
    // Informational messages of the batch (PRINT): the connection lists them
    // in its Errors without failing, as SQL Server's provider does.
    std::vector<EngineError> messages;
};

// Raised by an engine for a failed operation; the Connection copies the
// items into its Errors list and raises vb::ErrorVB from the first.
class EngineFailure : public std::exception {
public:
    explicit EngineFailure(std::vector<EngineError> errors) : errors_(std::move(errors)) {}
    explicit EngineFailure(EngineError e) { errors_.push_back(std::move(e)); }
    const std::vector<EngineError> &errors() const noexcept { return errors_; }
    const char *what() const noexcept override { return "database engine failure"; }

private:
    std::vector<EngineError> errors_;
};

// What a connection string said, parsed as ADO parses it (keys upper-cased,
// blanks around keys and values trimmed).
struct OpenParams {
    QString connectionString;
    QMap<QString, QString> keys;
    QString provider;   // PROVIDER
    QString server;     // SERVER / DATA SOURCE
    QString database;   // DATABASE / INITIAL CATALOG
    QString user;       // UID / USER ID, or the Open argument
    QString password;   // PWD / PASSWORD, or the Open argument
    int commandTimeout = 30;
    int connectionTimeout = 15;
    // Set by the engine factory for the SQLite engine: the database file to
    // open, and the folder whose other files (<dataDir>/<NAME>.db) serve
    // cross-database names such as [DB].dbo.T.
    QString filePath;
    QString dataDir;
    // Set by Connection::SetWholeFileCheck: a small database file (a copy's
    // target) is walked whole at its first opening, not only its roots.
    bool wholeFileCheck = false;
    // Set by the engine factory for the ODBC engine: the ODBC connection
    // string, every value already quoted.
    QString odbcConnectionString;
};

// Schema rowsets (Connection::OpenSchema).
enum SchemaEnum : int { adSchemaColumns = 4, adSchemaTables = 20 };

// The native number of the error an engine raises when a group of grouped
// commits (Engine::setGroupedWrites) could neither be committed nor run
// again: nothing of the group is stored (GroupedWrites::kGrupoNoGuardado).
inline constexpr long kGrupoNoGuardado = 3930;

// Where the schemas a connection reads stand: equal marks of one connection
// mean no database it has open (the main file, its temporary objects, the
// files attached) changed its schema between the two reads. `connection`
// tells one open connection from any other, or a reopened one.
// `inTransaction`: read inside a transaction, whose changes a rollback may
// undo without a later mark telling.
// Asked with the rows too, it holds each database's data version (moved by
// another connection's commit) and the rows the connection itself changed
// so far: equal too, no row of any of them changed in between.
// `reading`: the session settings that change what a statement's text
// reads (how its date literals read); equal rows under other settings may
// still answer otherwise.
struct SchemaMark {
    quint64 connection = 0;
    QStringList databases; // "name=file", in the connection's order
    std::vector<long long> versions;
    std::vector<long long> data; // empty: the rows were not asked
    long long changes = -1;
    QString reading;
    bool inTransaction = false;
    bool sameSchema(const SchemaMark &o) const
    {
        return connection == o.connection && versions == o.versions && databases == o.databases;
    }
    bool sameRows(const SchemaMark &o) const
    {
        return sameSchema(o) && !data.empty() && data == o.data && changes >= 0 && changes == o.changes &&
               reading == o.reading;
    }
};

class Engine {
public:
    virtual ~Engine() = default;

    virtual void open(const OpenParams &params) = 0;   // throws EngineFailure
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Runs a text of one or several statements, in order, stopping at the
    // first failure (throws EngineFailure). Returns the first result set
    // that has rows/columns (or an empty one); recordsAffected gets the rows
    // the statements changed, as SQL Server would count them (-1 for a query).
    virtual ResultSet execute(const QString &text, long *recordsAffected) = 0;

    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
    virtual int transactionLevel() const = 0;

    virtual void setCommandTimeout(int seconds) = 0;
    virtual void setDefaultDatabase(const QString &name) = 0;
    virtual QString defaultDatabase() const = 0;

    // Rows with TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE (tables)
    // or TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE,
    // CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE
    // (columns). Restrictions follow ADO's order: catalog, schema, table[, column/type].
    virtual ResultSet openSchema(int schema, const QVariantList &restrictions) = 0;

    // "SQLOLEDB"-style name the program reads as the connection's provider.
    virtual QString providerName() const = 0;

    // The isolation level (ADO IsolationLevelEnum) for the next transaction.
    virtual void setIsolationLevel(int /*level*/) {}

    // Grouped commits, for long runs of statements that each commit on
    // their own: while on, such statements share one transaction of the
    // engine's, committed by flushGroupedWrites, when it is a moment old,
    // before anything that cannot share it (a transaction of the caller's,
    // a schema change) and at close. Each statement and each failure leaves
    // what its own commit would have left. Engines without it ignore both.
    virtual void setGroupedWrites(bool /*on*/) {}
    virtual void flushGroupedWrites() {}

    // A long batch handed over in parts, each a whole number of its
    // statements, so that no text holds all of it. Check: each part is
    // adapted and checked as its batch would be before it runs (a refused
    // statement fails the call) and nothing runs; Run: each part runs as the
    // batch's statements run, with no check, and once an error has ended the
    // batch the parts after it run nothing. Off: every text a batch of its
    // own again, for other texts sent between two parts; the parts go on as
    // they were when Run is set again, and Check begins another batch.
    // Only a batch of rows alone (INSERT ... VALUES of literals, its own
    // transaction steps, SET NOCOUNT) is taken in parts: the mode set after a
    // Check answers false when the part checked was anything else. False
    // too when the engine cannot take a batch in parts. Either way the
    // caller sends the batch whole.
    enum class BatchParts { Off, Check, Run };
    virtual bool setBatchParts(BatchParts /*mode*/) { return false; }

    // A script running: while on, the engine keeps no more of the database
    // file in memory than a small cache, so that a long run's memory does
    // not grow with what it writes. Engines without a cache of their own
    // ignore it.
    virtual void setScriptRun(bool /*on*/) {}

    // A value written as a literal of this engine's SQL, for the statements
    // a recordset writes back (Null as NULL, text quoted with '' doubled).
    virtual QString sqlLiteral(const QVariant &value, int type) const;

    // The primary-key columns of a table, for a recordset write-back whose
    // columns carry no key flag; empty when the engine cannot tell.
    virtual QStringList primaryKey(const QString & /*table*/) { return QStringList(); }

    // The schemas' mark now, read with no statement of the caller's (and so
    // no rewrite, no rows); none when the engine cannot tell or the read
    // failed: the caller then reads what it needs as always.
    virtual std::optional<SchemaMark> schemaMark(bool /*rows*/ = false) { return std::nullopt; }

    // Whether the rows of `source` (a table or view as a FROM clause names
    // it) change only by writes, never with the time or a chance value:
    // a table of the main database, or a view read from the table kept for
    // it. False when the engine cannot tell.
    virtual bool rowsByWritesAlone(const QString & /*source*/) { return false; }
};

} // namespace ado
