/*
 * Rewrites a SELECT over a view, ordered by a looked-up name and then the row key under a LIMIT,
 * into a merge of three bounded parts, so that rows can be read in name order instead of joined
 * and sorted whole. LookupOrder::rewrite checks the schema version, which must precede use of
 * either cache, then hands the token tree to Rewriter. Rewriter::select asks lookupOf which table
 * gives the name, and findLookup works that out from the view's text in sqlite_master and the
 * table's indexes. A statement that fails one of the checks comes back as written. Lookups and
 * rewritten texts stay cached until the schema version changes.
 */
#include "platform/engine/file/SqliteLookupOrder.h"

#include "platform/engine/file/SqliteCalls.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/engine/rewrite/rules/Tree.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace ado {

namespace lookup_order {

using dialect::Node;
using dialect::Seq;

// Significant nodes of s in [from, to).
std::vector<const Node *> sig(const Seq &s, size_t from = 0, size_t to = size_t(-1))
{
    // The result points into s, so s must outlive it and must not be changed while the pointers
    // are in use.
    std::vector<const Node *> out;
    for (size_t i = from; i < s.size() && i < to; ++i)
        if (s[i].significant())
            out.push_back(&s[i]);
    return out;
}

// A Word counts as a name only when it is no keyword, which is how the parsers below tell an alias
// from a following clause word: in "v WHERE" the second token is not taken as an alias.
bool isName(const Node *n)
{
    return n->leaf() && (n->tok.kind == SqlToken::Name || (n->tok.kind == SqlToken::Word && !dialect::isKeyword(*n)));
}

// Quotes a name for SQL text, doubling quotes inside it: a"b becomes "a""b". Names read from the
// schema go into the rewritten statement through here, so blanks and keywords in them do no harm.
QString sqlIdent(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// Compares names without regard to case, as SQLite does for the ASCII letters of identifiers.
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The top-level clauses of a SELECT: indices into its sequence, -1 when
// absent; ok is false for anything beyond SELECT list FROM ... [WHERE ...]
// [ORDER BY ...] [LIMIT ...].
struct Clauses {
    bool ok = false;
    int select = -1, from = -1, where = -1, order = -1, limit = -1, end = -1;
};

// Walks the top level of the sequence once and notes where each clause keyword stands. The early
// returns leave ok false, so callers must test ok before using the indices. It serves both the
// statement and the definitions of views.
Clauses clausesOf(const Seq &s)
{
    Clauses c;
    int i = dialect::firstSig(s);
    if (!dialect::isWordAt(s, i, QLatin1StringView("SELECT")))
        return c;
    c.select = i;
    c.end = int(s.size());
    const int next = dialect::nextSig(s, i);
    // DISTINCT is refused because the merged parts each stop after a fixed number of rows, which
    // would be too few once duplicates fell away.
    if (dialect::isWordAt(s, next, QLatin1StringView("DISTINCT")) || dialect::isWordAt(s, next, QLatin1StringView("ALL")))
        return c;
    for (int k = next; k >= 0; k = dialect::nextSig(s, k)) {
        const Node &n = s[size_t(k)];
        if (n.is(SqlToken::Semicolon)) {
            // A closing semicolon ends the statement, but significant text after it means a second
            // statement, and that is refused.
            if (dialect::nextSig(s, k) >= 0)
                return c;
            c.end = k;
            break;
        }
        // Groups are skipped, so the FROM or ORDER of a subquery in parentheses is not mistaken
        // for a clause of this SELECT.
        if (n.group != Node::Leaf || n.tok.kind != SqlToken::Word)
            continue;
        // Each clause is taken once and in the order FROM, WHERE, ORDER, LIMIT. The keywords at
        // the end of the chain change which rows come out or how they combine, so they make the
        // statement unfit.
        if (n.isWord(QLatin1StringView("FROM")) && c.from < 0)
            c.from = k;
        else if (n.isWord(QLatin1StringView("WHERE")) && c.from >= 0 && c.where < 0 && c.order < 0)
            c.where = k;
        else if (n.isWord(QLatin1StringView("ORDER")) && c.from >= 0 && c.order < 0 && c.limit < 0)
            c.order = k;
        else if (n.isWord(QLatin1StringView("LIMIT")) && c.from >= 0 && c.limit < 0)
            c.limit = k;
        else if (n.isWord(QLatin1StringView("GROUP")) || n.isWord(QLatin1StringView("HAVING")) ||
                 n.isWord(QLatin1StringView("UNION")) || n.isWord(QLatin1StringView("EXCEPT")) ||
                 n.isWord(QLatin1StringView("INTERSECT")) || n.isWord(QLatin1StringView("WINDOW")) ||
                 (n.isWord(QLatin1StringView("SELECT")) && c.from >= 0))
            return c;
    }
    c.ok = c.from >= 0;
    return c;
}

// A column reference: name, or qualifier.name.
struct ColumnRef {
    QString qualifier, column;
    bool valid() const { return !column.isEmpty(); }
};

// Reads the tokens in [from, to) as a column: one name, or three tokens such as a.Name. Other
// shapes, an expression or main.a.Name for instance, give an invalid reference.
ColumnRef columnRef(const std::vector<const Node *> &t, size_t from, size_t to)
{
    if (to - from == 1 && isName(t[from]))
        return {QString(), t[from]->tok.nameText()};
    if (to - from == 3 && isName(t[from]) && t[from + 1]->is(SqlToken::Dot) && isName(t[from + 2]))
        return {t[from]->tok.nameText(), t[from + 2]->tok.nameText()};
    return {};
}

// One item of a select list: what it is called and, when it is a plain
// column reference, which one.
struct Item {
    QString name;
    ColumnRef ref;
};

// Splits the list at its top-level commas; commas inside a function call are within a group and do
// not split. An item that is an expression is still added, so its alias counts when itemNamed
// looks for duplicates, but its ref stays invalid.
std::vector<Item> itemsOf(const Seq &s, int from, int to)
{
    std::vector<Item> out;
    std::vector<const Node *> cur;
    auto flush = [&] {
        Item it;
        const size_t n = cur.size();
        // Three spellings are tried in turn: "a.Name AS Title" is called Title, "a.Name" is called
        // Name, and "a.Name Title" is called Title. The plain reference is tried before the alias
        // without AS, so that the column is not taken for an alias.
        if (n >= 3 && cur[n - 2]->isWord(QLatin1StringView("AS")) && isName(cur[n - 1])) {
            it.name = cur[n - 1]->tok.nameText();
            it.ref = columnRef(cur, 0, n - 2);
        } else if ((it.ref = columnRef(cur, 0, n)).valid()) {
            it.name = it.ref.column;
        } else if (n >= 2 && isName(cur[n - 1]) && (it.ref = columnRef(cur, 0, n - 1)).valid()) {
            it.name = cur[n - 1]->tok.nameText();
        }
        out.push_back(it);
        cur.clear();
    };
    for (const Node *n : sig(s, size_t(from), size_t(to))) {
        if (n->is(SqlToken::Comma))
            flush();
        else
            cur.push_back(n);
    }
    if (!cur.empty())
        flush();
    return out;
}

// Gives null both when no item has the name and when two have it, since a reference to a doubled
// name would not say which column is meant. The pointer lives as long as items does.
const Item *itemNamed(const std::vector<Item> &items, const QString &name)
{
    const Item *found = nullptr;
    for (const Item &i : items)
        if (same(i.name, name)) {
            if (found)
                return nullptr; // two columns of that name
            found = &i;
        }
    return found;
}

// One source of a FROM clause and how it is joined to those before it.
struct Source {
    QString name, alias;
    enum Join { First, Inner, Left, Other } join = First;
    // Filled only when the whole ON condition is one equality of two qualified columns; otherwise
    // both stay invalid, and findLookup turns the join down.
    ColumnRef onLeft, onRight; // a LEFT JOIN's single equality
};

// Reads "name [AS] alias" and the joins that follow it, one source for each turn of the loop. On a
// form it does not follow it returns early with *ok false, and the sources gathered so far must
// then be ignored.
std::vector<Source> sourcesOf(const Seq &s, int from, int to, bool *ok)
{
    std::vector<Source> out;
    const auto t = sig(s, size_t(from), size_t(to));
    *ok = false;
    size_t i = 0;
    Source::Join join = Source::First;
    while (i < t.size()) {
        // A qualified name such as main.t, or a subquery in parentheses, ends the parse with *ok
        // still false.
        if (!isName(t[i]) || (i + 1 < t.size() && t[i + 1]->is(SqlToken::Dot)))
            return out;
        Source src;
        src.join = join;
        // The alias starts as the name itself, so later code can match qualifiers against alias
        // alone whether or not one was written.
        src.name = src.alias = t[i++]->tok.nameText();
        if (i < t.size() && t[i]->isWord(QLatin1StringView("AS")))
            ++i;
        if (i < t.size() && isName(t[i]))
            src.alias = t[i++]->tok.nameText();
        if (join != Source::First) {
            if (i >= t.size() || !t[i]->isWord(QLatin1StringView("ON")))
                return out;
            // The condition runs up to the next join keyword at this level. Its tokens are counted
            // from here to recognise the single equality.
            const size_t on = ++i;
            while (i < t.size() && !(t[i]->leaf() && (t[i]->isWord(QLatin1StringView("JOIN")) ||
                                                      t[i]->isWord(QLatin1StringView("INNER")) ||
                                                      t[i]->isWord(QLatin1StringView("LEFT")) ||
                                                      t[i]->isWord(QLatin1StringView("RIGHT")) ||
                                                      t[i]->isWord(QLatin1StringView("FULL")) ||
                                                      t[i]->isWord(QLatin1StringView("CROSS")))))
                ++i;
            // "g.Id = a.GroupId" is seven tokens with the "=" at offset 3, so the sides are
            // offsets 0 to 2 and 4 to 6. A longer condition leaves both references invalid.
            if (i - on == 7 && t[on + 3]->isOp(QLatin1StringView("="))) {
                src.onLeft = columnRef(t, on, on + 3);
                src.onRight = columnRef(t, on + 4, on + 7);
            }
        }
        out.push_back(src);
        if (i >= t.size())
            break;
        if (t[i]->isWord(QLatin1StringView("JOIN"))) {
            join = Source::Inner;
            ++i;
        } else if (t[i]->isWord(QLatin1StringView("INNER")) && i + 1 < t.size() &&
                   t[i + 1]->isWord(QLatin1StringView("JOIN"))) {
            join = Source::Inner;
            i += 2;
        } else if (t[i]->isWord(QLatin1StringView("LEFT"))) {
            ++i;
            if (i < t.size() && t[i]->isWord(QLatin1StringView("OUTER")))
                ++i;
            if (i >= t.size() || !t[i]->isWord(QLatin1StringView("JOIN")))
                return out;
            join = Source::Left;
            ++i;
        } else {
            return out; // commas, RIGHT, FULL, CROSS, NATURAL ...
        }
    }
    *ok = !out.empty();
    return out;
}

// One text value of a query with bound texts (empty when no row).
QString queryText(sqlite3 *db, const char *sql, const QStringList &args)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    // A statement refused reads as no row; a read that fails is an error
    // (a lookup decided on it would read the wrong rows).
    int rc = sqlite::Prepare(db, sql, -1, &st);
    if (rc == SQLITE_OK) {
        for (int k = 0; k < args.size(); ++k) {
            const QByteArray a = args[k].toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the byte
            // array is gone at the end of this turn while the statement is stepped later.
            sqlite3_bind_text(st, k + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        if ((rc = sqlite::Step(st)) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    } else if (!sqlite::FileFailure(rc)) {
        // Turns a refused statement into an ordinary end of rows, so FinishRead is handed an error
        // code only for a file failure or a failed step.
        rc = SQLITE_DONE;
    }
    sqlite::FinishRead(db, st, rc);
    return out;
}

// The CREATE text of an object of the main schema, empty when there is none. The name is bound,
// but type is spliced into the SQL, so pass only fixed words such as "table" or "view".
QString objectSql(sqlite3 *db, const QString &name, const char *type)
{
    const QByteArray sql = QByteArray("SELECT sql FROM main.sqlite_master WHERE type = '") + type +
                           "' AND name = ?1 COLLATE NOCASE";
    return queryText(db, sql.constData(), {name});
}

// The SELECT of a view's definition as a tree (empty when name is no view).
Seq viewSelect(sqlite3 *db, const QString &name)
{
    const QString sql = objectSql(db, name, "view");
    if (sql.isEmpty())
        return {};
    size_t i = 0;
    Seq all = dialect::buildTree(TokenizeSql(sql), i, 0);
    // CREATE [TEMP] VIEW name [(columns)] AS select
    for (int k = dialect::firstSig(all); k >= 0; k = dialect::nextSig(all, k)) {
        if (!all[size_t(k)].leaf())
            return {}; // a column list renames: not followed
        if (all[size_t(k)].isWord(QLatin1StringView("AS")))
            return Seq(all.begin() + k + 1, all.end());
    }
    return {};
}

// The table a source reads: itself, or through views that are SELECT * of
// one source. Empty when it is neither.
QString baseTable(sqlite3 *db, const QString &name, int depth = 0)
{
    if (!objectSql(db, name, "table").isEmpty())
        return name;
    // Bounds the walk through nested views. Running out of depth gives an empty name, which makes
    // findLookup refuse the lookup.
    if (depth > 8)
        return {};
    const Seq v = viewSelect(db, name);
    const Clauses c = clausesOf(v);
    // A WHERE or LIMIT would make the view hold fewer rows than the table under it, so the table
    // could not stand for the view.
    if (!c.ok || c.where >= 0 || c.order >= 0 || c.limit >= 0)
        return {};
    const auto list = sig(v, size_t(c.select + 1), size_t(c.from));
    bool ok = false;
    const auto src = sourcesOf(v, c.from + 1, c.end, &ok);
    if (list.size() != 1 || !list[0]->isOp(QLatin1StringView("*")) || !ok || src.size() != 1)
        return {};
    return baseTable(db, src[0].name, depth + 1);
}

struct ColumnFacts {
    bool exists = false, primaryKey = false;
    QString type, collation;
};

// Asks SQLite for the declared type, the collation and whether the column is part of the primary
// key. When the call fails, exists stays false and the other fields keep their defaults.
ColumnFacts columnFacts(sqlite3 *db, const QString &table, const QString &column)
{
    ColumnFacts f;
    const char *type = nullptr, *coll = nullptr;
    int notNull = 0, pk = 0, autoinc = 0;
    if (sqlite3_table_column_metadata(db, "main", table.toUtf8().constData(), column.toUtf8().constData(), &type,
                                      &coll, &notNull, &pk, &autoinc) == SQLITE_OK) {
        f.exists = true;
        f.primaryKey = pk != 0;
        f.type = QString::fromUtf8(type ? type : "");
        f.collation = QString::fromUtf8(coll ? coll : "BINARY");
    }
    return f;
}

bool withoutRowid(sqlite3 *db, const QString &table)
{
    return objectSql(db, table, "table").contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
}

// column is the table's INTEGER PRIMARY KEY: the rowid itself.
bool isRowidAlias(sqlite3 *db, const QString &table, const QString &column)
{
    const ColumnFacts f = columnFacts(db, table, column);
    // The declared type must be exactly INTEGER: a column declared INT PRIMARY KEY is an ordinary
    // column with its own index, not the rowid.
    if (!f.primaryKey || !same(f.type, QStringLiteral("INTEGER")) || withoutRowid(db, table))
        return false;
    // In a composite key each member reports itself as a primary key column, so the members are
    // counted. With PRIMARY KEY (a, b) the count is 2, and neither is the rowid.
    return queryText(db, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0", {table}) == QLatin1String("1");
}

// A unique index (or primary key) on exactly that column.
bool uniqueOn(sqlite3 *db, const QString &table, const QString &column)
{
    if (isRowidAlias(db, table, column))
        return true;
    // Partial indexes are left out because they allow duplicates among the rows they do not cover.
    // An index on two columns is left out because it makes only the pair unique.
    const QString n = queryText(db,
                                "SELECT COUNT(*) FROM pragma_index_list(?1) l WHERE l.[unique] = 1 AND l.partial = 0 AND "
                                "(SELECT COUNT(*) FROM pragma_index_info(l.name)) = 1 AND "
                                "(SELECT name FROM pragma_index_info(l.name)) = ?2 COLLATE NOCASE",
                                {table, column});
    return n.toInt() > 0;
}

// A whole-table index whose first column is that one, under the column's
// own collation ("" when none).
QString indexLeadingOn(sqlite3 *db, const QString &table, const QString &column, const QString &collation)
{
    // The index found is later named in INDEXED BY, and SQLite refuses to prepare a statement
    // whose named index cannot be used. Hence it must cover every row and compare as the column
    // does.
    return queryText(db,
                     "SELECT l.name FROM pragma_index_list(?1) l WHERE l.partial = 0 AND EXISTS (SELECT 1 FROM "
                     "pragma_index_xinfo(l.name) x WHERE x.seqno = 0 AND x.name = ?2 COLLATE NOCASE AND x.coll = ?3 "
                     "COLLATE NOCASE AND x.desc = 0) ORDER BY l.seq LIMIT 1",
                     {table, column, collation});
}

} // namespace lookup_order

namespace lookup_order {

// An unqualified column is taken to belong to s, which is sound only where s is the sole source;
// findLookup calls it in that case alone.
bool refersTo(const ColumnRef &r, const Source &s) { return r.qualifier.isEmpty() || same(r.qualifier, s.alias); }

const Source *sourceAliased(const std::vector<Source> &src, const QString &alias)
{
    for (const Source &s : src)
        if (same(s.alias, alias))
            return &s;
    return nullptr;
}

// Traces column and keyColumn of a view down to the join that supplies them. Views over one source
// are followed by recursion with the columns' inner names; a view with joins must LEFT JOIN the
// table of the name to the table of the key. An empty Lookup means the order cannot be served this
// way.
LookupOrder::Lookup findLookup(sqlite3 *db, const QString &view, const QString &column, const QString &keyColumn,
                               int depth)
{
    LookupOrder::Lookup none;
    if (depth > 8)
        return none;
    const Seq v = viewSelect(db, view);
    const Clauses c = clausesOf(v);
    // A WHERE in the view is allowed here, unlike in baseTable, because the rewritten parts join
    // the view itself back in by key, and so its filter still applies.
    if (!c.ok || c.order >= 0 || c.limit >= 0)
        return none;
    const auto items = itemsOf(v, c.select + 1, c.from);
    const Item *col = itemNamed(items, column), *key = itemNamed(items, keyColumn);
    bool ok = false;
    const auto src = sourcesOf(v, c.from + 1, c.where >= 0 ? c.where : c.end, &ok);
    if (!col || !key || !col->ref.valid() || !key->ref.valid() || !ok)
        return none;
    if (src.size() == 1) {
        // A view over one source passes its columns on by name.
        if (!refersTo(col->ref, src[0]) || !refersTo(key->ref, src[0]))
            return none;
        // Carries on with the names used inside: if the view says "t.Nm AS Title", a request for
        // Title becomes one for Nm in the source.
        return findLookup(db, src[0].name, col->ref.column, key->ref.column, depth + 1);
    }
    // With several sources a bare column does not tell which one it comes from, so both references
    // must be qualified.
    if (col->ref.qualifier.isEmpty() || key->ref.qualifier.isEmpty())
        return none;
    const Source *x = sourceAliased(src, col->ref.qualifier);
    const Source *y = sourceAliased(src, key->ref.qualifier);
    // x supplies the name and y the key. y must be the first source or inner joined, so that each
    // view row has a real base row; x must be left joined on a single equality, so a missing match
    // shows as a null name.
    if (!x || !y || x == y || x->join != Source::Left || !(y->join == Source::First || y->join == Source::Inner) ||
        !x->onLeft.valid() || !x->onRight.valid())
        return none;
    // ON x.k = y.f, either way round.
    ColumnRef k = x->onLeft, f = x->onRight;
    // For "a.GroupId = g.Id" with g as the lookup, the sides are swapped, so that k is g.Id and f
    // is a.GroupId. The check after it refuses a condition that ties x to some third source.
    if (same(k.qualifier, y->alias) && same(f.qualifier, x->alias))
        std::swap(k, f);
    if (!same(k.qualifier, x->alias) || !same(f.qualifier, y->alias))
        return none;
    LookupOrder::Lookup l;
    l.table = baseTable(db, x->name);
    l.base = baseTable(db, y->name);
    // The rewritten query tells two lookup rows of the same name apart by their rowid, so a lookup
    // table without one cannot be used.
    if (l.table.isEmpty() || l.base.isEmpty() || same(l.table, l.base) || withoutRowid(db, l.table))
        return none;
    l.key = k.column;
    l.baseKey = key->ref.column;
    l.name = col->ref.column;
    l.foreign = f.column;
    // The collations of the two join columns must agree: an equality takes its collation from one
    // side, and the rewritten join may put the sides the other way round.
    const ColumnFacts fk = columnFacts(db, l.table, l.key), ff = columnFacts(db, l.base, l.foreign),
                      fn = columnFacts(db, l.table, l.name);
    // One looked-up row at most per article, compared as the view's join
    // compares; the rowid is the view's key; f can be walked in order.
    if (!fk.exists || !ff.exists || !fn.exists || !same(fk.collation, ff.collation) ||
        !uniqueOn(db, l.table, l.key) || !isRowidAlias(db, l.base, key->ref.column))
        return none;
    l.index = indexLeadingOn(db, l.base, l.foreign, ff.collation);
    if (l.index.isEmpty())
        return none;
    l.collation = fn.collation;
    return l;
}

// An ORDER BY item: [qualifier.]column [ASC|DESC].
struct OrderItem {
    ColumnRef ref;
    bool desc = false;
};

// Splits the ORDER BY list at commas and stops at the first item that is not a plain column with
// an optional direction. "Name COLLATE NOCASE" or "Name NULLS LAST" is therefore refused, since
// dropping the extra words would change the order.
bool orderItems(const Seq &s, int from, int to, std::vector<OrderItem> *out)
{
    std::vector<const Node *> cur;
    auto flush = [&] {
        OrderItem o;
        size_t n = cur.size();
        if (n && (cur[n - 1]->isWord(QLatin1StringView("ASC")) || cur[n - 1]->isWord(QLatin1StringView("DESC")))) {
            o.desc = cur[n - 1]->isWord(QLatin1StringView("DESC"));
            --n;
        }
        o.ref = columnRef(cur, 0, n);
        out->push_back(o);
        cur.clear();
        return o.ref.valid();
    };
    for (const Node *n : sig(s, size_t(from), size_t(to))) {
        if (n->is(SqlToken::Comma)) {
            if (!flush())
                return false;
        } else {
            cur.push_back(n);
        }
    }
    // An empty list or a trailing comma leaves cur empty and fails here.
    return !cur.empty() && flush();
}

// A form for comparison only, not valid SQL: "order by Name , Id" and "ORDER BY Name,Id" both
// become ORDERBYNAME,ID.
QString squeezed(const QString &text)
{
    QString out;
    for (const SqlToken &t : TokenizeSql(text))
        if (t.significant())
            out += t.kind == SqlToken::Name ? t.nameText().toUpper() : t.text.toUpper();
    return out;
}

// The select list with each ROW_NUMBER() OVER (<the statement's order>)
// numbered over the merged parts instead; false when the list holds a
// window or an aggregate that the parts would change.
bool listOver(const Seq &list, const QString &order, const QString &merged, QString *out)
{
    // These would be computed over the rows the parts keep rather than over the whole view: with
    // LIMIT 20, a COUNT would see at most 60 rows. One inside a subquery is refused too, because
    // groups are searched by the same call.
    static const char *const aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT", "STRING_AGG",
                                             "QV_SUM_INT", "QV_AVG_INT", "QV_AVG_BIGINT"};
    for (size_t i = 0; i < list.size(); ++i) {
        const Node &n = list[i];
        if (n.isWord(QLatin1StringView("OVER"))) {
            const int p = dialect::nextSig(list, int(i));
            const int f = dialect::prevSig(list, int(i));
            const int fn = dialect::prevSig(list, f);
            // What is accepted is ROW_NUMBER(), with nothing between its parentheses, OVER a
            // window whose text equals the statement's own order. Row numbers then stay right,
            // because the merged rows begin with the same first rows as the full result.
            if (p < 0 || list[size_t(p)].group != Node::Paren || f < 0 || list[size_t(f)].group != Node::Paren ||
                !sig(list[size_t(f)].kids).empty() || !dialect::isWordAt(list, fn, QLatin1StringView("ROW_NUMBER")) ||
                squeezed(dialect::render(list[size_t(p)].kids)) != squeezed(QStringLiteral("ORDER BY ") + order))
                return false;
            *out += dialect::render(list, i, size_t(p)) + QLatin1Char('(') + merged + QLatin1Char(')');
            // Skips the window's parentheses, whose replacement is already written; ROW_NUMBER()
            // itself was copied on the turns before.
            i = size_t(p);
            continue;
        }
        if (n.leaf() && n.tok.kind == SqlToken::Word)
            for (const char *a : aggregates)
                if (n.tok.isWord(QLatin1StringView(a)))
                    return false;
        if (!n.leaf()) {
            QString inner;
            if (!listOver(n.kids, order, merged, &inner))
                return false;
            *out += n.tok.text + inner + n.close.text;
        } else {
            *out += n.tok.text;
        }
    }
    return true;
}

// The condition rendered with its own references to the view's columns
// (not those of its subqueries) replaced: by[column] for each column named
// there, bare or qualified by the view's alias.
QString substituted(const Seq &s, size_t from, size_t to, const QString &alias, const QHash<QString, QString> &by)
{
    QString out;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) {
        const Node &n = s[i];
        if (!n.leaf()) {
            // A subquery is copied untouched: a name in it may be a column of its own tables. Its
            // references to the outer view still resolve, as the view stays joined in each part.
            const bool subquery = dialect::isWordAt(n.kids, dialect::firstSig(n.kids), QLatin1StringView("SELECT"));
            out += n.tok.text + (subquery ? dialect::render(n.kids) : substituted(n.kids, 0, n.kids.size(), alias, by)) +
                   n.close.text;
            continue;
        }
        if (isName(&n)) {
            // The neighbours decide what a name is: after a dot it is a column of some qualifier,
            // before a dot a qualifier, and before parentheses a function. A bare name with none
            // of these is looked up as a column.
            const int prev = dialect::prevSig(s, int(i)), next = dialect::nextSig(s, int(i));
            const bool afterDot = prev >= 0 && s[size_t(prev)].is(SqlToken::Dot);
            const bool beforeDot = next >= 0 && next < int(to) && s[size_t(next)].is(SqlToken::Dot);
            const bool call = next >= 0 && next < int(to) && s[size_t(next)].group == Node::Paren;
            if (!afterDot && beforeDot && same(n.tok.nameText(), alias)) {
                const int col = dialect::nextSig(s, next);
                if (col >= 0 && col < int(to) && isName(&s[size_t(col)])) {
                    const auto it = by.constFind(s[size_t(col)].tok.nameText().toUpper());
                    if (it != by.constEnd()) {
                        out += *it;
                        // Moves on to the column token, so that alias, dot and column are replaced
                        // as one: a.Id becomes QV_Q.qv_id.
                        i = size_t(col);
                        continue;
                    }
                }
            }
            if (!afterDot && !beforeDot && !call) {
                const auto it = by.constFind(n.tok.nameText().toUpper());
                if (it != by.constEnd()) {
                    out += *it;
                    continue;
                }
            }
        }
        out += n.tok.text;
    }
    return out;
}

} // namespace lookup_order

namespace {

using namespace lookup_order;

struct Rewriter {
    sqlite3 *db;
    LookupOrder *owner;

    // The SELECT s in the merged form, or "" when it is not of that form.
    QString select(const Seq &s)
    {
        const Clauses c = clausesOf(s);
        // Both ORDER BY and LIMIT are required, because the gain comes from each part stopping
        // early; without a bound, the parts would read everything.
        if (!c.ok || c.order < 0 || c.limit < 0 || c.limit < c.order || (c.where >= 0 && c.where > c.order))
            return {};
        // FROM view [[AS] alias]
        const auto from = sig(s, size_t(c.from + 1), size_t(c.where >= 0 ? c.where : c.order));
        if (from.empty() || !isName(from[0]))
            return {};
        const QString view = from[0]->tok.nameText();
        QString alias = view;
        size_t i = 1;
        if (i < from.size() && from[i]->isWord(QLatin1StringView("AS")))
            ++i;
        if (i < from.size() && isName(from[i]))
            alias = from[i++]->tok.nameText();
        if (i != from.size())
            return {};
        // ORDER BY name, key in one direction
        const int by = dialect::nextSig(s, c.order);
        if (!dialect::isWordAt(s, by, QLatin1StringView("BY")))
            return {};
        std::vector<OrderItem> order;
        // One direction is applied to name and key alike, in the parts and in the merge, so "Name
        // DESC, Id" is refused.
        if (!orderItems(s, by + 1, c.limit, &order) || order.size() != 2 || order[0].desc != order[1].desc)
            return {};
        for (const OrderItem &o : order)
            if (!o.ref.qualifier.isEmpty() && !same(o.ref.qualifier, alias))
                return {};
        // LIMIT n [OFFSET m]
        const auto lim = sig(s, size_t(c.limit + 1), size_t(c.end));
        // The row count must be known while the text is built, so parameters and expressions are
        // refused. So is "LIMIT 5, 10", whose middle token is a comma and not OFFSET.
        if (!(lim.size() == 1 || (lim.size() == 3 && lim[1]->isWord(QLatin1StringView("OFFSET")))) ||
            !lim[0]->is(SqlToken::Number) || (lim.size() == 3 && !lim[2]->is(SqlToken::Number)))
            return {};
        const long long n = lim[0]->tok.text.toLongLong(), skip = lim.size() == 3 ? lim[2]->tok.text.toLongLong() : 0;
        if (n <= 0 || skip < 0)
            return {};
        const LookupOrder::Lookup l = owner->lookupOf(db, view, order[0].ref.column, order[1].ref.column);
        if (!l.valid() || shadowed(view) || shadowed(l.table) || shadowed(l.base))
            return {};

        const QString d = order[0].desc ? QStringLiteral(" DESC") : QString();
        const QString coll = QStringLiteral(" COLLATE ") + sqlIdent(l.collation);
        // SQLite sorts nulls first going up and last going down, so rows without a name fall in
        // the merge where the original order had them. The collation is spelled out to compare
        // names as their column does, although QV_SN comes through a union with a bare NULL in one
        // part.
        const QString merged = QStringLiteral("ORDER BY QV_SN") + coll + d + QStringLiteral(", QV_SK") + d;
        const Seq listSeq(s.begin() + c.select + 1, s.begin() + c.from);
        QString list;
        const auto listSig = sig(listSeq);
        // The star is spelled out as the view's columns, because the merged source also carries
        // QV_SN and QV_SK, which a star would return to the caller.
        if (listSig.size() == 1 && listSig[0]->isOp(QLatin1StringView("*")))
            list = QLatin1Char(' ') + columnsOf(view) + QLatin1Char(' ');
        else if (!listOver(listSeq, dialect::render(s, size_t(by + 1), size_t(c.limit)), merged, &list))
            return {};
        if (list.trimmed().isEmpty())
            return {};

        const QString L = QStringLiteral("main.") + sqlIdent(l.table), B = QStringLiteral("main.") + sqlIdent(l.base), k = sqlIdent(l.key), nm = sqlIdent(l.name),
                      f = sqlIdent(l.foreign), ix = sqlIdent(l.index), id = sqlIdent(l.baseKey), V = dialect::render(s, size_t(c.from + 1),
                                                                  size_t(c.where >= 0 ? c.where : c.order)).trimmed();
        const QString q = sqlIdent(alias);
        // Within a part the name and the key are QV_Q's own (the same
        // values), so the statement's bounds on them reach the index walk.
        QHash<QString, QString> byNamed, byUnnamed;
        byNamed.insert(order[0].ref.column.toUpper(), QStringLiteral("QV_Q.qv_n"));
        byNamed.insert(order[1].ref.column.toUpper(), QStringLiteral("QV_Q.qv_id"));
        // Only the key is mapped for rows without a name: that part's inner query has no qv_n, so
        // a condition on the name reads the view's own column, which is null there.
        byUnnamed.insert(order[1].ref.column.toUpper(), QStringLiteral("QV_Q.qv_id"));
        auto where = [&](const QHash<QString, QString> &by) {
            // The condition is placed inside each part, before its LIMIT, so the limit counts
            // matching rows. The parentheses keep an OR in it together.
            return c.where >= 0 ? QStringLiteral(" WHERE (") +
                                      substituted(s, size_t(c.where + 1), size_t(c.order), alias, by).trimmed() +
                                      QLatin1Char(')')
                                : QString();
        };
        // Only the view's columns the list names are read in the parts.
        const QStringList viewColumns = columnNames(view);
        QString columns;
        bool all = false;
        QStringList used;
        // Matching any token of the list that spells a column may read one too many, for example
        // for a function of the same name, but that costs only an unused column. A star, even as
        // multiplication, takes them all.
        for (const SqlToken &t : TokenizeSql(list)) {
            if (t.isOp(QLatin1StringView("*")))
                all = true;
            else if (t.kind == SqlToken::Word || t.kind == SqlToken::Name)
                for (const QString &vc : viewColumns)
                    if (same(vc, t.nameText()) && !used.contains(vc))
                        used << vc;
        }
        for (const QString &vc : all ? viewColumns : used)
            columns += q + QLatin1Char('.') + sqlIdent(vc) + QStringLiteral(", ");
        // The offset is skipped after the merge, so a part cannot skip rows by itself: for LIMIT
        // 20 OFFSET 40 each part must offer its first 60, since all 60 may come from one of them.
        const QString top = QString::number(n + skip);
        // Builds one branch of the union. The outer SELECT * is needed because SQLite does not
        // allow ORDER BY and LIMIT directly on a branch. CROSS JOIN makes SQLite keep the written
        // join order, so QV_Q drives the read and the view is looked up by key for each row.
        auto part = [&](const QString &keys, const QString &rows, const QString &orderBy, const QHash<QString, QString> &by) {
            return QStringLiteral("SELECT * FROM (SELECT ") + columns + keys + QStringLiteral(" FROM (") + rows +
                   QStringLiteral(") AS QV_Q CROSS JOIN ") + V + QStringLiteral(" ON ") + q + QLatin1Char('.') +
                   sqlIdent(order[1].ref.column) + QStringLiteral(" = QV_Q.qv_id") + where(by) +
                   QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ") + top + QLatin1Char(')');
        };
        // Pairs each named lookup row with the base rows pointing to it, again in fixed join
        // order. The text ends in AND, so the caller must append a condition.
        const QString named = QStringLiteral("SELECT QR.") + nm + QStringLiteral(" AS qv_n, QR.rowid AS qv_r, QA.") + id + QStringLiteral(" AS qv_id FROM ") +
                              L + QStringLiteral(" AS QR CROSS JOIN ") + B + QStringLiteral(" AS QA ON QR.") + k +
                              QStringLiteral(" = QA.") + f + QStringLiteral(" WHERE QR.") + nm + QStringLiteral(" IS NOT NULL AND ");
        // True when another lookup row has the same name under the column's collation; in a NOCASE
        // column, Nut and nut are twins.
        const QString twin = QStringLiteral("EXISTS (SELECT 1 FROM ") + L + QStringLiteral(" AS QD WHERE QD.") + nm +
                             QStringLiteral(" = QR.") + nm + QStringLiteral(" AND QD.rowid <> QR.rowid)");
        // Values of f walked through its index, kept when they name no row
        // of L with a name.
        const QString unnamed =
            QStringLiteral("SELECT QA.") + id + QStringLiteral(" AS qv_id FROM ") + B + QStringLiteral(" AS QA INDEXED BY ") + ix +
            QStringLiteral(" WHERE QA.") + f + QStringLiteral(" IS NULL UNION ALL SELECT QA.") + id + QStringLiteral(" FROM ") + B +
            QStringLiteral(" AS QA INDEXED BY ") + ix + QStringLiteral(" WHERE QA.") + f +
            QStringLiteral(" IN (WITH RECURSIVE QV_F(x) AS (SELECT (SELECT MIN(") + f +
            QStringLiteral(") FROM ") + B + QStringLiteral(") UNION ALL SELECT (SELECT MIN(") + f + QStringLiteral(") FROM ") + B +
            QStringLiteral(" WHERE ") + f + QStringLiteral(" > QV_F.x) FROM QV_F WHERE QV_F.x IS NOT NULL) SELECT QV_F.x FROM QV_F WHERE "
                           "QV_F.x IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ") +
            L + QStringLiteral(" AS QE WHERE QE.") + k + QStringLiteral(" = QV_F.x AND QE.") + nm + QStringLiteral(" IS NOT NULL))");
        // The aliases must match those in merged, and the unnamed part must give the same columns
        // in the same places, as UNION ALL pairs them by position.
        const QString keys = QStringLiteral("QV_Q.qv_n AS QV_SN, QV_Q.qv_id AS QV_SK");
        // The parts do not overlap and together cover the view: names held by one lookup row,
        // names shared by several, and no name. If Bolt is row 3 and Nut is rows 5 and 8, Bolt's
        // rows come from the first and Nut's from the second. With a unique name, sorting by qv_r
        // before the key changes nothing and follows an index on the name, whose entries end in
        // the rowid; shared names must be ordered by key across their rows.
        const QString parts =
            part(keys, named + QStringLiteral("NOT ") + twin,
                 QStringLiteral("QV_Q.qv_n") + d + QStringLiteral(", QV_Q.qv_r") + d + QStringLiteral(", QV_Q.qv_id") + d,
                 byNamed) +
            QStringLiteral(" UNION ALL ") +
            part(keys, named + twin, QStringLiteral("QV_Q.qv_n") + d + QStringLiteral(", QV_Q.qv_id") + d, byNamed) +
            QStringLiteral(" UNION ALL ") +
            part(QStringLiteral("NULL AS QV_SN, QV_Q.qv_id AS QV_SK"), unnamed, QStringLiteral("QV_Q.qv_id") + d,
                 byUnnamed);
        // The union takes the view's alias, so qualified columns in the list still resolve. The
        // original LIMIT and OFFSET are then applied to the merged rows, while the WHERE is not
        // repeated, as the parts have applied it.
        return dialect::render(s, size_t(c.select), size_t(c.select + 1)) + list + QStringLiteral(" FROM (") + parts +
               QStringLiteral(") AS ") + q + QLatin1Char(' ') + merged + QLatin1Char(' ') +
               dialect::render(s, size_t(c.limit), size_t(c.end)).trimmed();
    }

    // A temporary object of that name hides the database's own.
    bool shadowed(const QString &name)
    {
        return !queryText(db, "SELECT 1 FROM sqlite_temp_master WHERE name = ?1 COLLATE NOCASE", {name}).isEmpty();
    }

    QString columnsOf(const QString &view)
    {
        QStringList names;
        for (const QString &c : columnNames(view))
            names << sqlIdent(c);
        return names.join(QStringLiteral(", "));
    }

    // Works for views as well as tables. If nothing can be read the result is empty, and select
    // then gives up on a starred list.
    QStringList columnNames(const QString &view)
    {
        QStringList names;
        sqlite3_stmt *st = nullptr;
        int rc = sqlite::Prepare(db, "SELECT name FROM pragma_table_info(?1)", -1, &st);
        if (rc == SQLITE_OK) {
            const QByteArray v = view.toUtf8();
            sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            while ((rc = sqlite::Step(st)) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite::FinishRead(db, st, rc);
        return names;
    }

    // The sequence rendered with each SELECT of the form merged.
    QString render(const Seq &s, bool *changed)
    {
        // Each sequence that begins with SELECT is tried, so a subquery in parentheses can be
        // merged even when the statement around it cannot. Once one is merged, what lies inside it
        // is not searched further.
        if (dialect::isWordAt(s, dialect::firstSig(s), QLatin1StringView("SELECT"))) {
            const QString r = select(s);
            if (!r.isEmpty()) {
                *changed = true;
                return r;
            }
        }
        QString out;
        for (const Node &n : s) {
            out += n.tok.text;
            if (!n.leaf()) {
                out += render(n.kids, changed);
                out += n.close.text;
            }
        }
        return out;
    }
};

} // namespace

// Remembers failures as well as finds, so a view that does not qualify is not examined again for
// the same columns until the caches are cleared.
LookupOrder::Lookup LookupOrder::lookupOf(sqlite3 *db, const QString &view, const QString &column,
                                          const QString &keyColumn)
{
    // The line feed keeps the parts apart: without it, view AB with column C would share a key
    // with view A and column BC.
    const QString id = view.toUpper() + QLatin1Char('\n') + column.toUpper() + QLatin1Char('\n') + keyColumn.toUpper();
    auto it = lookups_.constFind(id);
    if (it != lookups_.constEnd())
        return *it;
    const Lookup l = findLookup(db, view, column, keyColumn, 0);
    lookups_.insert(id, l);
    return l;
}

void LookupOrder::checkSchema(sqlite3 *db, std::optional<long long> schema)
{
    long long v = -1;
    if (schema) {
        v = *schema;
    } else {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    if (v != schema_) {
        clear();
        // Must follow clear(), which sets the version back to -1.
        schema_ = v;
    }
}

void LookupOrder::clear()
{
    lookups_.clear();
    texts_.clear();
    schema_ = -1;
}

QString LookupOrder::rewrite(sqlite3 *db, const QString &sql, std::optional<long long> schema)
{
    // A plain text test that spares most of the work for statements that cannot qualify: without
    // both phrases there is nothing to tokenize or cache.
    if (!db || !ContainsIgnoreCase(sql, QLatin1StringView("ORDER BY")) ||
        !ContainsIgnoreCase(sql, QLatin1StringView("LIMIT")))
        return sql;
    // A full-text match (the grid's search) narrows the rows to a few:
    // sorting those is cheaper than walking every name's articles for them.
    static const QRegularExpression match(QStringLiteral("\\bMATCH\\b"), QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(match))
        return sql;
    checkSchema(db, schema);
    auto it = texts_.constFind(sql);
    // A null entry records that the statement was examined and stays as written, which sets it
    // apart from a statement not seen yet.
    if (it != texts_.constEnd())
        return it->isNull() ? sql : *it;
    size_t i = 0;
    const Seq tree = dialect::buildTree(TokenizeSql(sql), i, 0);
    Rewriter r{db, this};
    bool changed = false;
    QString out = r.render(tree, &changed);
    // Keeps the cache bounded where statements carry literals and so keep differing. It is emptied
    // whole rather than by age, and this must come before the insert so that the new entry
    // survives.
    if (texts_.size() > 512)
        texts_.clear();
    texts_.insert(sql, changed ? out : QString());
    // When nothing was merged the caller's own text is returned, not the rendered copy of it.
    return changed ? out : sql;
}

} // namespace ado
