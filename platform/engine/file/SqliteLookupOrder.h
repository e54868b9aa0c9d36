#pragma once
// A page of a view sorted by a name the view looks up in a small table
// (a category's or brand's name, left-joined by its key), for SQLite.
//
// SQLite never reorders a LEFT JOIN, so "ORDER BY <name>, <key> LIMIT n"
// over such a view joins and sorts every row of it. When the view's
// definition shows that the column is L.n of a LEFT JOIN L ON L.k = B.f
// (k unique in L) and the view's key column is B's rowid, the same rows in
// the same order are read as three parts merged by (name, key), each at
// most n rows:
//   - names held by one row of L: L in name order, then B's rows of that
//     k through an index on B(f), which gives them in key order, so no
//     sort at all;
//   - names held by several rows of L (equal under the collation): those
//     groups' rows, sorted;
//   - NULL names (f NULL, f naming no row of L, or a row whose name is
//     NULL): the f values are found by walking an index on B(f), their
//     rows sorted by key.
// The statement's own WHERE is applied to each part, its references to the
// name and the key read from the part's walk (the same values), so a page
// read from a row starts at that row in the index. Only the view's columns
// the statement's list names are read. Every other statement is left as it
// is.
#include <QHash>
#include <QString>

#include <optional>

struct sqlite3;

namespace ado {

class LookupOrder {
public:
    // The statement with each SELECT of that form rewritten, or the text
    // itself.
    // `schema`: the main schema's version when the caller has just read it.
    QString rewrite(sqlite3 *db, const QString &sql, std::optional<long long> schema = std::nullopt);
    void clear();

    // What a view's column is looked up from (empty table: not a lookup).
    struct Lookup {
        QString table, key, name;  // L, k, n
        QString base, foreign;     // B, f
        QString index;             // on B, led by f
        QString baseKey;           // B's rowid column
        QString collation;         // n's
        bool valid() const { return !table.isEmpty(); }
    };
    // The lookup behind `column` of `view` when `keyColumn` is the view's
    // copy of B's rowid.
    Lookup lookupOf(sqlite3 *db, const QString &view, const QString &column, const QString &keyColumn);

private:
    void checkSchema(sqlite3 *db, std::optional<long long> schema);
    QHash<QString, Lookup> lookups_;
    QHash<QString, QString> texts_;
    long long schema_ = -1;
};

} // namespace ado
