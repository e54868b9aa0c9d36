#pragma once
// Tables kept in place of views, for SQLite, as SQL Server keeps an indexed
// view: a SELECT reads the table where it names the view.
//
// The registry ENGINE_VIEW_TABLES (VIEW_NAME, TABLE_NAME, DEFINITION and,
// optionally, PENDING_TABLE and REFRESH) names each view, the table that
// holds its rows (kept exact by the database's own triggers) and the
// definition the table was made for: the view's text
// followed by the texts of the views it reads, each once in the order first
// named, joined by ";" (see definitionOf). A view is read from its table
// only while that definition, compared token by token (blanks, line ends
// and comments do not count), is the registered one, so a view remade
// otherwise is read as written. Writes that are costly to carry into the
// table at once may leave rows to redo in a pending table (PENDING_TABLE):
// before a statement reads the table, the registry's REFRESH statement
// folds them in when there are any (if it fails, the view is read as
// written). Only statements that read are rewritten:
// writes, DDL and anything else are left as they are. The registry is read
// at open and again after every change of the schema; a database without
// it is never rewritten.
#include "platform/ado/Engine.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

class KeptViews {
public:
    KeptViews() = default;
    KeptViews(const KeptViews &) = delete;
    KeptViews &operator=(const KeptViews &) = delete;
    ~KeptViews();

    // The statement with each reference to a kept view read from its table,
    // or the text itself.
    QString rewrite(sqlite3 *db, const QString &sql);
    void clear();
    // The main schema's version as the last rewrite read it, when nothing
    // it ran since could have changed it; none otherwise.
    std::optional<long long> schemaRead() const { return schemaRead_; }
    // The schema versions of every database open on db now (main, temp and
    // those attached, each named with its file), each read by a statement
    // kept compiled, with `rows` the pagers' data versions those reads
    // brought up to date and the connection's total changes too; none when
    // one cannot be read. A new
    // connection, or one cleared, answers under a new connection number.
    std::optional<SchemaMark> schemaMark(sqlite3 *db, bool rows = false);
    // A FROM source that is one name (bare, dbo. or main., with or without
    // an alias): a table of the main database, or a view the last rewrite
    // found read from its kept table.
    bool rowsByWritesAlone(sqlite3 *db, const QString &source) const;

    // The view's definition as the registry holds it, from sqlite_master;
    // empty when there is no such view.
    static QString definitionOf(sqlite3 *db, const QString &view);
    // A definition's significant tokens joined by single blanks.
    static QString normalized(const QString &definition);

private:
    struct Refresh {
        QString probe;      // a row of the pending table, if any
        QString statement;  // folds the pending rows into the table
    };
    void checkSchema(sqlite3 *db);
    void load(sqlite3 *db);
    bool bringUpToDate(sqlite3 *db, const QString &view, const Refresh &r);
    QHash<QString, QString> tables_;  // upper-case view name -> table, those that match
    QHash<QString, Refresh> refresh_; // upper-case view name -> its pending rows' fold
    QHash<QString, QString> texts_;   // statement -> rewritten text (null: unchanged)
    long long schema_ = -1;
    // The schema's version and whether each pending table has rows, read in
    // one statement (one read lock) instead of one statement for each.
    QString check_;
    QStringList checkViews_;   // upper-case view names, in the check's order
    QSet<QString> pending_;    // those with rows, as the last check read them
    bool pendingKnown_ = false;
    // the check kept compiled (reset after each read, so it holds no lock)
    sqlite3 *checkDb_ = nullptr;
    sqlite3_stmt *checkSt_ = nullptr;
    void dropCheck();
    std::optional<long long> schemaRead_;
    // schemaMark's statements, one for each database in sqlite3_db_name's order
    struct MarkRead {
        QByteArray name, file; // as SQLite gives them
        QString database;      // "name=file"
        sqlite3_stmt *st = nullptr;
    };
    std::vector<MarkRead> marks_;
    sqlite3 *marksDb_ = nullptr;
    quint64 connection_ = 0; // 0: none given yet
    void dropMarks(size_t from = 0);
};

} // namespace ado
