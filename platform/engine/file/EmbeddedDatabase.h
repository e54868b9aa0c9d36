#pragma once
// Creation of the embedded database files with the suite's schema (from the
// sql/ resources); the demo data and test fixtures are loaded on top of it
// by demo/DemoDatabases.
//
// One file per database name in the data folder: <dataDir>/<NAME>.db. The
// main database and every replication target (point of sale, company
// group) have the same schema; the statistics database RX_BALDOSINERAS only
// its settings table.
#include <QString>
#include <functional>
#include <stdexcept>

struct sqlite3;

namespace ado {

enum class EmbeddedKind { Main, Statistics, PointOfSale, CompanyGroup };

// A schema, data or fixture text that did not load, or a file that could
// not be made; what() names the statement that failed and SQLite's message.
class EmbeddedDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// <dataDir>/<databaseName>.db, the name upper-cased.
QString EmbeddedDatabaseFile(const QString &dataDir, const QString &databaseName);

// Text of one of the compiled-in sql/ files ("schema_main.sql" ...).
// Throws EmbeddedDatabaseError for an unknown name.
QString EmbeddedSqlText(const QString &fileName);

// Runs every statement of a text on an open handle (the SQL Server
// functions and collation registered), stopping at the first failure.
void ExecuteSqlScript(sqlite3 *db, const QString &text);

// Runs one statement (or several without results) on an open handle.
void ExecuteSql(sqlite3 *db, const char *sql);

// A main database whose article search view is not the compiled-in one (a
// file made by an earlier version) gets the compiled-in view, and every
// article whose text in the search tables differs from the new view's is
// noted for them (MA_BUSQUEDA_PENDIENTE): the next searches fold them in
// again and find them as noted meanwhile. Done once, on opening; a file
// that cannot be written now is left as it is.
void UpgradeSearchTexts(sqlite3 *db);

// Makes a folder for database files; the folders it makes are readable by
// their owner only (0700), one that already exists is left as it is.
void MakeDatabaseFolder(const QString &folder);

// Puts from in the place of to in one step: there is never a moment with no
// file at to. False when the move failed.
bool ReplaceDatabaseFile(const QString &from, const QString &to);

// Creates the file afresh (an existing file is replaced in one step) with
// the schema of its kind, then lets fill add to it (outside a transaction;
// fill opens its own). The file appears only when everything loaded, its
// planner statistics gathered; a throw from fill discards it. It is
// readable by its owner only (0600), and so is a folder made for it (0700).
void CreateSchemaDatabase(const QString &path, EmbeddedKind kind,
                          const std::function<void(sqlite3 *)> &fill = {});

} // namespace ado
