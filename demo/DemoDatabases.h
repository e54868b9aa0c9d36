#pragma once
// The demo databases and the test fixtures, loaded on top of the schema the
// embedded engine creates: the demo's reference rows (sql/demo_*.sql), its
// generated articles, pictures and users, and a fixture text run last.
// Kept in the engine's namespace beside the loader it builds on.
//
// The demo data is deterministic: the same article count always gives the
// same rows, and the first articles of a larger demo equal those of a
// smaller one.
#include "platform/engine/file/EmbeddedDatabase.h"

#include <QString>
#include <functional>

struct sqlite3;

namespace ado {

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

// Creates the file afresh with the schema of its kind and, as asked, demo
// data and a fixture (see CreateSchemaDatabase): the file appears only when
// everything loaded.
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
