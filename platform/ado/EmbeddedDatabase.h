#pragma once
// Creation of the embedded database files: the suite's schema (from the
// sql/ resources), the demo data, and test fixtures.
//
// One file per database name in the data folder: <dataDir>/<NAME>.db. The
// main database and every replication target (point of sale, company
// group) have the same schema; the statistics database RX_BALDOSINERAS only
// its settings table.
//
// The demo data is deterministic: the same article count always gives the
// same rows, and the first articles of a larger demo equal those of a
// smaller one.
#include <QString>
#include <functional>
#include <stdexcept>

struct sqlite3;

namespace ado {

enum class EmbeddedKind { Main, Statistics, PointOfSale, CompanyGroup };

// Database names of the demo.
inline constexpr const char *kDemoMainDatabase = "TIENDA";
inline constexpr const char *kStatisticsDatabase = "RX_BALDOSINERAS";
inline constexpr const char *kDemoPointOfSale1 = "TPV_CENTRO";
inline constexpr const char *kDemoPointOfSale2 = "TPV_NORTE";
inline constexpr const char *kDemoCompanyGroup = "GRUPO_EMPRESAS";
inline constexpr int kDemoArticleCount = 2000;
// Replication targets of the demo hold at most this many of the articles.
inline constexpr int kDemoTargetArticleCount = 2000;
// Application users of the demo and the password they get when the creator
// is given the program's cipher (see DemoOptions::encipher).
inline constexpr const char *kDemoAdminUser = "ADMIN";
inline constexpr const char *kDemoSalesUser = "VENDEDOR";
inline constexpr const char *kDemoPassword = "demo";
// Articles 1..kDemoPictureCount have a picture when pictures are written.
inline constexpr int kDemoPictureCount = 6;

// A schema, data or fixture text that did not load; what() names the
// statement that failed and SQLite's message.
class EmbeddedDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EmbeddedOptions {
    bool demoData = false;
    int articleCount = kDemoArticleCount;   // demo articles (main kind)
    // Folder whose Imagenes/ImagenesWeb receives the demo pictures; empty:
    // no pictures, and no article names one.
    QString programDir;
    // Enciphers the demo users' password as the program stores it. Without
    // it the users are stored with no password (an empty one logs in).
    std::function<QString(const QString &)> encipher;
    QString fixtureSql;                     // run last, after schema and data
};

// <dataDir>/<databaseName>.db, the name upper-cased.
QString EmbeddedDatabaseFile(const QString &dataDir, const QString &databaseName);

// Text of one of the compiled-in sql/ files ("schema_main.sql" ...).
// Throws EmbeddedDatabaseError for an unknown name.
QString EmbeddedSqlText(const QString &fileName);

// Runs every statement of a text on an open handle (the SQL Server
// functions and collation registered), stopping at the first failure.
void ExecuteSqlScript(sqlite3 *db, const QString &text);

// Creates the file afresh (an existing file is replaced in one step) with
// the schema of its kind and, as asked, demo data and a fixture. The file
// appears only when everything loaded. It is readable by its owner only
// (0600), and so is a folder made for it (0700).
void CreateEmbeddedDatabase(const QString &path, EmbeddedKind kind, const EmbeddedOptions &options);
void CreateEmbeddedDatabase(const QString &path, EmbeddedKind kind, bool withDemoData);

// Adds the demo's articles (with their price-list rows, stock and unit
// equivalences) to an open database that holds the demo's reference data.
// Returns the number of price-list rows written.
long long GenerateDemoArticles(sqlite3 *db, int articleCount, bool withPictures);

// Writes the pictures (BMP) of articles 1..kDemoPictureCount, with their five
// thumbnails, under <programDir>/Imagenes/ImagenesWeb/.
void WriteDemoPictures(const QString &programDir);

struct DemoOptions {
    int articleCount = kDemoArticleCount;
    QString programDir;
    std::function<QString(const QString &)> encipher;
};

// Writes every database of the demo into dataDir: the main database, the
// statistics database, the two points of sale and the company group. The
// set is built whole in a folder of dataDir and then moved over the old one
// (each file replaced in one step), so a failed run leaves the old set as it
// was and a run killed midway is finished or discarded by the next call.
void CreateDemoDatabases(const QString &dataDir, const DemoOptions &options);
void CreateDemoDatabases(const QString &dataDir, int articleCount = kDemoArticleCount);

// Creates the demo when its main database file is missing (first run), after
// putting in place a set a killed run had completed. Returns true when it
// created or completed one.
bool EnsureDemoDatabases(const QString &dataDir, const DemoOptions &options);

} // namespace ado
