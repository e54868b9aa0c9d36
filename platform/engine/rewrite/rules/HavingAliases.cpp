// HAVING reads the query's columns, not its select list: SQL Server refuses
// a select-list alias there (207), where SQLite would take it.
#include "platform/engine/rewrite/rules/Rules.h"

#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

namespace ado::dialect {

namespace {

using qparts::W;

bool endsClause(const Node &n)
{
    for (const char *w : {"ORDER", "UNION", "EXCEPT", "INTERSECT", "FOR", "OPTION"})
        if (n.isWord(W(w)))
            return true;
    return false;
}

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

// The columns of every table the FROM clause [from, to) names; false when
// one of them is no table of known shape (a derived table, an unknown name).
bool fromColumns(const Seq &s, int from, int to, const TableShapes &shapes, QStringList &columns)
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
        if (n.group != Node::Leaf || !isNamePart(n) || isKeyword(n))
            return false;
        QString table;
        const int after = StatementTables::readTableRef(s, k, &table, nullptr);
        const std::vector<ColumnShape> *cols = table.isEmpty() || !shapes ? nullptr : shapes(table);
        if (!cols)
            return false;
        for (const ColumnShape &c : *cols)
            columns << c.name;
        wantTable = false;
        if (after > k)
            k = prevSig(s, after) >= k ? prevSig(s, after) : k;
    }
    return true;
}

// The first name in [from, to) (groups inside, subqueries aside) that is one
// of the aliases.
QString aliasUsed(const Seq &s, int from, int to, const QStringList &aliases)
{
    for (int k = from; k < to; ++k) {
        const Node &n = s[k];
        if (!n.leaf()) {
            if (!isSubquery(n)) {
                const QString inner = aliasUsed(n.kids, 0, int(n.kids.size()), aliases);
                if (!inner.isEmpty())
                    return inner;
            }
            continue;
        }
        if (!isNamePart(n) || isKeyword(n))
            continue;
        const int before = prevSig(s, k), next = nextSig(s, k);
        if ((before >= 0 && s[before].is(T::Dot)) || (next >= 0 && (s[next].is(T::Dot) || s[next].group == Node::Paren)))
            continue;  // a qualified column, a qualifier, a call
        const QString name = n.tok.nameText();
        if (aliases.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

void level(Seq &s, const TableShapes &shapes, DialectError &error)
{
    for (Node &n : s)
        if (!n.leaf())
            level(n.kids, shapes, error);
    if (error.number != 0)
        return;
    for (int h = 0; h < int(s.size()); ++h) {
        if (!s[h].isWord(W("HAVING")))
            continue;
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
        int stop = h + 1;
        while (stop < int(s.size()) && !endsClause(s[stop]))
            ++stop;
        const QString used = aliasUsed(s, h + 1, stop, aliases);
        if (used.isEmpty())
            continue;
        // a table's own column of that name is what HAVING reads
        int fromAt = end;
        while (fromAt < h && !s[fromAt].isWord(W("FROM")))
            ++fromAt;
        int fromEnd = fromAt;
        while (fromEnd < h && !s[fromEnd].isWord(W("WHERE")) && !s[fromEnd].isWord(W("GROUP")))
            ++fromEnd;
        QStringList columns;
        if (fromAt < h && (!fromColumns(s, nextSig(s, fromAt), fromEnd, shapes, columns)
                           || columns.contains(used, Qt::CaseInsensitive)))
            continue;
        error = {207, QStringLiteral("Invalid column name '%1'.").arg(used)};
        return;
    }
}

} // namespace

void havingAliasRule(Seq &s, const TableShapes &shapes, DialectError &error)
{
    level(s, shapes, error);
}

} // namespace ado::dialect
