// WHERE, GROUP BY and HAVING read the query's columns, not its select list:
// SQL Server refuses a select-list alias there (207), where SQLite would
// take it. ORDER BY, read after the list, takes it.
#include "platform/engine/rewrite/rules/Rules.h"

#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

namespace ado::dialect {

namespace {

using qparts::W;

// The end of a WHERE, GROUP BY or HAVING clause.
bool endsClause(const Node &n)
{
    for (const char *w : {"GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "FOR", "OPTION"})
        if (n.isWord(W(w)))
            return true;
    return false;
}

bool startsClause(const Node &n) { return n.isWord(W("WHERE")) || n.isWord(W("GROUP")) || n.isWord(W("HAVING")); }

bool endsSelectList(const Node &n)
{
    for (const char *w : {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER"})
        if (n.isWord(W(w)))
            return true;
    return false;
}

bool isSubquery(const Node &n) { return n.group == Node::Paren && isWordAt(n.kids, firstSig(n.kids), W("SELECT")); }

// The aliases a select list [from, to) gives: "e AS n", "e n", "n = e",
// "e AS 'n'"; a column under its own name is no alias.
QStringList aliasesIn(const Seq &s, int from, int to)
{
    QStringList out;
    for (const auto &[a, b] : qparts::commaItems(s, from, to)) {
        int last = -1, prev = -1, first = -1;
        for (int k = a; k < b; ++k)
            if (s[k].significant()) {
                if (first < 0)
                    first = k;
                prev = last, last = k;
            }
        if (last < 0)
            continue;
        if (s[last].is(T::Word) && s[last].tok.text.trimmed().startsWith(QLatin1String("AS \""), Qt::CaseInsensitive)) {
            // "n = e" already made e AS "n" (Forms.cpp) in one word
            out << s[last].tok.text.trimmed().mid(4).chopped(1).replace(QLatin1String("\"\""), QLatin1String("\""));
            continue;
        }
        const int second = nextSig(s, first);
        if (second >= 0 && second < b && s[second].isOp(W("=")) && (isNamePart(s[first]) || s[first].is(T::String))
            && !isKeyword(s[first])) {
            out << (s[first].is(T::String) ? s[first].tok.stringValue() : s[first].tok.nameText());
            continue;
        }
        if (prev < 0)
            continue;
        const bool named = s[prev].isWord(W("AS")) || (!s[prev].is(T::Dot) && !s[prev].is(T::Op) && !s[prev].is(T::Comma));
        if (!named)
            continue;
        if (s[last].is(T::String) && s[prev].isWord(W("AS")))
            out << s[last].tok.stringValue();
        else if (isNamePart(s[last]) && !isKeyword(s[last]))
            out << s[last].tok.nameText();
    }
    return out;
}

struct FromTable {
    QString qualifier;  // its alias, or its name
    const std::vector<ColumnShape> *columns;
    bool has(const QString &name) const
    {
        return std::any_of(columns->begin(), columns->end(),
                           [&](const ColumnShape &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    }
};

// The tables the FROM clause [from, to) names; false when one of them is no
// table of known shape (a derived table, an unknown name). skip: a derived
// table passed over (the one the query being read sits in, which sees
// none of its neighbours).
bool fromTables(const Seq &s, int from, int to, const TableShapes &shapes, std::vector<FromTable> &out,
                const Node *skip = nullptr)
{
    bool wantTable = true;
    for (int k = from; k >= 0 && k < to; k = nextSig(s, k)) {
        const Node &n = s[k];
        if (n.is(T::Comma) || n.isWord(W("JOIN")) || n.isWord(W("APPLY"))) {
            wantTable = true;
            continue;
        }
        if (!wantTable)
            continue;
        wantTable = false;
        if (&n == skip)
            continue;
        if (n.group != Node::Leaf || !isNamePart(n) || isKeyword(n))
            return false;
        QString table, alias;
        const int after = StatementTables::readTableRef(s, k, &table, &alias);
        const std::vector<ColumnShape> *cols = table.isEmpty() || !shapes ? nullptr : shapes(table);
        if (!cols)
            return false;
        out.push_back({alias.isEmpty() ? table : alias, cols});
        if (after > k)
            k = prevSig(s, after) >= k ? prevSig(s, after) : k;
    }
    return true;
}

// The tables of every FROM clause of one level.
bool levelTables(const Seq &s, const TableShapes &shapes, std::vector<FromTable> &out, const Node *skip)
{
    for (int f = 0; f < int(s.size()); ++f) {
        if (!s[f].isWord(W("FROM")))
            continue;
        int end = f + 1;
        while (end < int(s.size()) && !s[end].isWord(W("WHERE")) && !endsClause(s[end]))
            ++end;
        if (!fromTables(s, nextSig(s, f), end, shapes, out, skip))
            return false;
    }
    return true;
}

// The names in [from, to) (groups inside, subqueries aside) that are one
// of the aliases.
void aliasUses(Seq &s, int from, int to, const QStringList &aliases, std::vector<std::pair<Seq *, int>> &out)
{
    for (int k = from; k < to; ++k) {
        Node &n = s[k];
        if (!n.leaf()) {
            if (!isSubquery(n))
                aliasUses(n.kids, 0, int(n.kids.size()), aliases, out);
            continue;
        }
        if (!isNamePart(n) || isKeyword(n))
            continue;
        const int before = prevSig(s, k), next = nextSig(s, k);
        if ((before >= 0 && s[before].is(T::Dot)) || (next >= 0 && (s[next].is(T::Dot) || s[next].group == Node::Paren)))
            continue;  // a qualified column, a qualifier, a call
        if (aliases.contains(n.tok.nameText(), Qt::CaseInsensitive))
            out.emplace_back(&s, k);
    }
}

// The levels around a query, innermost last, each with the group the way in
// goes through.
using Path = std::vector<std::pair<const Seq *, const Node *>>;

void level(Seq &s, const TableShapes &shapes, Path &path, DialectError &error)
{
    for (Node &n : s)
        if (!n.leaf()) {
            path.emplace_back(&s, &n);
            level(n.kids, shapes, path, error);
            path.pop_back();
        }
    if (error.number != 0)
        return;
    for (int h = 0; h < int(s.size()); ++h) {
        if (!startsClause(s[h]) || (s[h].isWord(W("GROUP")) && !isWordAt(s, nextSig(s, h), W("BY"))))
            continue;  // WITHIN GROUP (ORDER BY ...) is an aggregate's
        int sel = h;
        while (sel >= 0 && !s[sel].isWord(W("SELECT")))
            --sel;
        if (sel < 0)
            continue;
        int first = nextSig(s, sel);
        if (isWordAt(s, first, W("DISTINCT")) || isWordAt(s, first, W("ALL")))
            first = nextSig(s, first);
        if (isWordAt(s, first, W("TOP"))) {
            first = nextSig(s, nextSig(s, first));
            if (isWordAt(s, first, W("PERCENT")))
                first = nextSig(s, first);
            if (isWordAt(s, first, W("WITH")))
                first = nextSig(s, nextSig(s, first));
        }
        if (first < 0 || first > h)
            continue;
        int end = first;
        while (end < h && !endsSelectList(s[end]))
            ++end;
        const QStringList aliases = aliasesIn(s, first, end);
        if (aliases.isEmpty())
            continue;
        if (s[h].isWord(W("WHERE")) && isWordAt(s, nextSig(s, h), W("CURRENT")))
            continue;  // WHERE CURRENT OF: no condition
        int stop = h + 1;
        while (stop < int(s.size()) && !endsClause(s[stop]))
            ++stop;
        std::vector<std::pair<Seq *, int>> uses;
        aliasUses(s, h + 1, stop, aliases, uses);
        if (uses.empty())
            continue;
        int fromAt = end;
        while (fromAt < h && !s[fromAt].isWord(W("FROM")))
            ++fromAt;
        int fromEnd = fromAt;
        while (fromEnd < h && !s[fromEnd].isWord(W("WHERE")) && !s[fromEnd].isWord(W("GROUP")))
            ++fromEnd;
        std::vector<FromTable> own;
        if (fromAt < h && !fromTables(s, nextSig(s, fromAt), fromEnd, shapes, own))
            continue;  // what the name stands for is not known here
        // the last use first: a qualified one takes three places
        for (auto u = uses.rbegin(); u != uses.rend(); ++u) {
            Seq &in = *u->first;
            const QString name = in[u->second].tok.nameText();
            if (std::any_of(own.begin(), own.end(), [&](const FromTable &t) { return t.has(name); }))
                continue;  // the table's own column of that name
            // an outer query's column, which SQLite would read as the alias:
            // named with its table
            bool known = true, outer = false;
            for (auto p = path.rbegin(); p != path.rend() && known && !outer; ++p) {
                std::vector<FromTable> tables;
                known = levelTables(*p->first, shapes, tables, p->second);
                const auto t = std::find_if(tables.begin(), tables.end(), [&](const FromTable &x) { return x.has(name); });
                if (known && t != tables.end()) {
                    outer = true;
                    const QString q = t->qualifier;
                    in[u->second] = leafOf(T::Name, QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'));
                    in.insert(in.begin() + u->second, leafOf(T::Dot, QStringLiteral(".")));
                    in.insert(in.begin() + u->second,
                              leafOf(T::Name, QLatin1Char('"') + QString(q).replace('"', "\"\"") + QLatin1Char('"')));
                }
            }
            if (!known || outer)
                continue;
            error = {207, QStringLiteral("Invalid column name '%1'.").arg(name)};
            return;
        }
    }
}

} // namespace

void havingAliasRule(Seq &s, const TableShapes &shapes, DialectError &error)
{
    Path path;
    level(s, shapes, path, error);
}

} // namespace ado::dialect
