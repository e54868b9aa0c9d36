// Table sources SQL Server reads that SQLite lacks: CROSS / OUTER APPLY and
// PIVOT / UNPIVOT.
#include "platform/engine/rewrite/rules/QueryForms.h"

#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

#include <QHash>
#include <algorithm>

namespace ado::dialect {

using namespace qparts;

namespace {

// ------------------------------------------------ CROSS / OUTER APPLY

bool isStarList(const Seq &s)
{
    // the enclosing level's select list holds * or alias.*
    const int sel = firstSig(s);
    if (!isWordAt(s, sel, W("SELECT")))
        return false;
    for (int k = nextSig(s, sel); k >= 0 && !s[k].isWord(W("FROM")); k = nextSig(s, k))
        if (s[k].isOp(W("*"))) {
            const int p = prevSig(s, k);
            if (p < 0 || s[p].is(T::Comma) || s[p].is(T::Dot) || s[p].isWord(W("SELECT")) || s[p].isWord(W("DISTINCT")))
                return true;
        }
    return false;
}

// x.c anywhere in s: the text for c, the whole name given its own alias
// where it stands alone as a select item.
void replaceQualified(Seq &s, const QString &alias, const QHash<QString, QString> &columns, bool selectLevel)
{
    for (int k = 0; k < int(s.size()); ++k) {
        if (!s[k].leaf()) {
            replaceQualified(s[k].kids, alias, columns, false);
            continue;
        }
        if (!isNamePart(s[k]) || s[k].tok.nameText().compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        const int dot = nextSig(s, k);
        const int col = dot >= 0 && s[dot].is(T::Dot) ? nextSig(s, dot) : -1;
        if (col < 0 || !isNamePart(s[col]))
            continue;
        const auto it = columns.constFind(s[col].tok.nameText().toUpper());
        if (it == columns.constEnd())
            continue;
        QString text = it.value();
        if (selectLevel) {
            // a select item of its own keeps the column's name
            const int before = prevSig(s, k), after = nextSig(s, col);
            bool inList = false;
            for (int j = before; j >= 0; j = prevSig(s, j)) {
                if (s[j].isWord(W("FROM")) || s[j].isWord(W("WHERE")) || s[j].isWord(W("ORDER")) || s[j].isWord(W("GROUP")))
                    break;
                if (s[j].isWord(W("SELECT"))) {
                    inList = true;
                    break;
                }
            }
            const bool alone = before >= 0 && (s[before].is(T::Comma) || s[before].isWord(W("SELECT")) || s[before].isWord(W("DISTINCT")))
                               && (after < 0 || s[after].is(T::Comma) || s[after].isWord(W("FROM")));
            if (inList && alone)
                text += " AS " + quoted(s[col].tok.nameText());
        }
        const Seq repl = snippet(text);
        s.erase(s.begin() + k, s.begin() + col + 1);
        s.insert(s.begin() + k, repl.begin(), repl.end());
        k += int(repl.size()) - 1;
    }
}

// CROSS|OUTER APPLY (VALUES (a, b), (c, d)) x (m, n): one row a number,
// x.m that row's value.
bool applyValues(Seq &s, int word, int g, int alias, int cols, bool outer)
{
    QStringList names;
    if (cols < 0 || !nameList(s[cols], &names))
        return false;
    std::vector<std::vector<QString>> rows;
    const Seq &v = s[g].kids;
    for (int r = nextSig(v, firstSig(v)); r >= 0; r = nextSig(v, r)) {
        if (v[r].is(T::Comma))
            continue;
        if (v[r].group != Node::Paren)
            return false;
        std::vector<QString> row;
        for (const auto &[a, z] : commaItems(v[r].kids, 0, int(v[r].kids.size())))
            row.push_back(render(v[r].kids, size_t(a), size_t(z)).trimmed());
        if (row.size() != size_t(names.size()))
            return false;
        rows.push_back(row);
    }
    if (rows.empty())
        return false;
    const QString x = s[alias].tok.nameText();
    const QString key = quoted("qv_apply_" + x);
    QHash<QString, QString> columns;
    for (int c = 0; c < names.size(); ++c) {
        QString e = QStringLiteral("(CASE %1.qv_k").arg(key);
        for (size_t r = 0; r < rows.size(); ++r)
            e += QStringLiteral(" WHEN %1 THEN (%2)").arg(r + 1).arg(rows[r][size_t(c)]);
        columns.insert(names[c].toUpper(), e + " END)");
    }
    QStringList keys;
    for (size_t r = 0; r < rows.size(); ++r)
        keys << QStringLiteral("SELECT %1 AS qv_k").arg(r + 1);
    const Seq join = snippet(QStringLiteral("%1 JOIN (%2) AS %3 ON 1 = 1 ").arg(outer ? "LEFT" : "INNER", keys.join(" UNION ALL "), key));
    s.erase(s.begin() + word, s.begin() + cols + 1);
    s.insert(s.begin() + word, join.begin(), join.end());
    replaceQualified(s, x, columns, true);
    return true;
}

// CROSS|OUTER APPLY (SELECT [TOP n] list FROM X [a] [WHERE p] [ORDER BY o]) x:
// X's rows as a joined table, the outer row's own ones picked by their rowid.
bool applySelect(Seq &s, int word, int g, int alias, bool outer)
{
    const Seq &q = s[g].kids;
    const int sel = firstSig(q);
    int list = nextSig(q, sel);
    QString top;
    if (isWordAt(q, list, W("TOP"))) {
        const int n = nextSig(q, list);
        if (n < 0)
            return false;
        top = "TOP " + render(q, size_t(n), size_t(n) + 1) + " ";
        list = nextSig(q, n);
        if (isWordAt(q, list, W("PERCENT")) || isWordAt(q, list, W("WITH")))
            return false;
    }
    const int from = topWord(q, list, "FROM");
    if (list < 0 || from < 0 || isWordAt(q, list, W("DISTINCT")))
        return false;
    int where = -1, order = -1;
    for (int k = nextSig(q, from); k >= 0 && order < 0; k = nextSig(q, k)) {
        const Node &n = q[k];
        if ((n.is(T::Comma) && where < 0) || n.isWord(W("JOIN")) || n.isWord(W("GROUP")) || n.isWord(W("HAVING")) || n.isWord(W("UNION"))
            || n.isWord(W("EXCEPT")) || n.isWord(W("INTERSECT")) || n.isWord(W("APPLY"))
            || (n.group == Node::Paren && where < 0))
            return false;
        if (n.isWord(W("WHERE")))
            where = k;
        else if (n.isWord(W("ORDER")))
            order = k;
    }
    bool aggregate = false;
    for (int k = list; k < from; ++k) {
        if (q[k].isOp(W("*")))
            return false;
        if (isAggregateWord(q[k]) && nextSig(q, k) >= 0 && q[nextSig(q, k)].group == Node::Paren)
            aggregate = true;
    }
    if (aggregate) {
        // one row for every outer row: x.c is c's own correlated subquery
        if (!top.isEmpty())
            return false;
        QHash<QString, QString> columns;
        const QString rest = render(q, size_t(from), q.size()).trimmed();
        for (const auto &[a, z] : commaItems(q, list, from)) {
            int last = prevSig(q, z), before = last >= a ? prevSig(q, last) : -1;
            QString name = columnName(q, a, z);
            int exprEnd = z;
            if (last >= a && isNamePart(q[last]) && !isKeyword(q[last]) && before >= a && !q[before].is(T::Dot)
                && !q[before].is(T::Op)) {
                name = q[last].tok.nameText();
                exprEnd = q[before].isWord(W("AS")) ? before : last;
            }
            if (name.isEmpty())
                return false;
            columns.insert(name.toUpper(), "(SELECT " + render(q, size_t(a), size_t(exprEnd)).trimmed() + " " + rest + ")");
        }
        const QString x = s[alias].tok.nameText();
        const Seq join = snippet(QStringLiteral("INNER JOIN (SELECT 1 AS qv_k) AS %1 ON 1 = 1 ").arg(quoted("qv_apply_" + x)));
        s.erase(s.begin() + word, s.begin() + alias + 1);
        s.insert(s.begin() + word, join.begin(), join.end());
        replaceQualified(s, x, columns, true);
        return true;
    }
    const int tableEnd = where >= 0 ? where : order >= 0 ? order : int(q.size());
    bool named = false;
    const QString table = aliasOf(q, from + 1, tableEnd, &named);
    if (table.isEmpty())
        return false;
    const QString fromText = render(q, size_t(from), size_t(tableEnd)).trimmed();
    const QString tail = render(q, size_t(tableEnd), q.size()).trimmed();
    const QString x = s[alias].tok.nameText();
    const QString text = QStringLiteral("%1 JOIN (SELECT %2, %3.rowid AS qv_apply %4) AS %5 ON %5.qv_apply IN (SELECT %6%3.rowid %4 %7) ")
                             .arg(outer ? "LEFT" : "INNER", render(q, size_t(list), size_t(from)).trimmed(),
                                  quoted(table), fromText, quoted(x), top, tail);
    const Seq join = snippet(text);
    s.erase(s.begin() + word, s.begin() + alias + 1);
    s.insert(s.begin() + word, join.begin(), join.end());
    return true;
}

// A select item's name as SQL Server gives it: its alias (with AS or
// without), or a column's own name; empty for an expression without one.
QString lateralName(const Seq &q, int from, int to)
{
    std::vector<int> sig;
    for (int k = from; k < to; ++k)
        if (q[k].significant())
            sig.push_back(k);
    if (sig.empty())
        return {};
    if (sig.size() >= 3 && isNamePart(q[sig[0]]) && !isKeyword(q[sig[0]]) && q[sig[1]].isOp(W("=")))
        return q[sig[0]].tok.nameText();  // name = expression
    const Node &last = q[sig.back()];
    if (!isNamePart(last) || isKeyword(last))
        return {};
    if (sig.size() == 1)
        return last.tok.nameText();
    const Node &prev = q[sig[sig.size() - 2]];
    if (prev.is(T::Dot))
        return columnName(q, from, to);  // t.c, not 'x' + t.c
    if (prev.is(T::Op) || prev.is(T::Comma))
        return {};
    return last.tok.nameText();  // expr AS c, expr c
}

// The stars of the select list at this level: true when every one is x.*.
bool onlyStarsOf(const Seq &s, const QString &x)
{
    const int sel = firstSig(s);
    if (!isWordAt(s, sel, W("SELECT")))
        return true;
    for (int k = nextSig(s, sel); k >= 0 && !s[k].isWord(W("FROM")); k = nextSig(s, k))
        if (s[k].isOp(W("*"))) {
            const int p = prevSig(s, k);
            if (p < 0 || s[p].is(T::Comma) || s[p].isWord(W("SELECT")) || s[p].isWord(W("DISTINCT")))
                return false;  // a bare *: the columns of tables the rule does not know
            const int a = s[p].is(T::Dot) ? prevSig(s, p) : -1;
            if (a >= 0 && s[p].is(T::Dot) && isNamePart(s[a]) && s[a].tok.nameText().compare(x, Qt::CaseInsensitive) != 0)
                continue;  // t.*: a table's own
        }
    return true;
}

// CROSS|OUTER APPLY (any query) x [(names)]: SQLite joins no query that
// reads the outer row, but a table function's argument may, so the query's
// rows come as one JSON array per outer row, x.c its row's value in place.
bool applyLateral(Seq &s, int word, int g, int alias, bool outer)
{
    const QString x = s[alias].tok.nameText();
    if (!onlyStarsOf(s, x))
        return false;
    const Seq &q = s[g].kids;
    int cut = int(q.size());
    for (const char *w : {"UNION", "EXCEPT", "INTERSECT"})
        if (const int u = topWord(q, firstSig(q), w); u >= 0)
            cut = std::min(cut, u);
    const Seq first(q.begin(), q.begin() + cut);
    int from = 0, end = 0;
    if (!selectList(first, &from, &end))
        return false;
    // the query with a name for each of its columns (the first member's
    // names are the whole query's)
    QStringList names;
    QString query = render(first, 0, size_t(from));
    const auto items = commaItems(first, from, end);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto [a, z] = items[i];
        int lastSig = -1;
        for (int k = a; k < z; ++k)
            if (first[k].significant())
                lastSig = k;
        if (lastSig >= 0 && first[lastSig].isOp(W("*")))
            return false;  // the query's columns must be known by name
        int nameFrom = a;
        if (i == 0 && isWordAt(first, firstSig(first) < 0 ? -1 : from, W("TOP"))) {
            nameFrom = nextSig(first, nextSig(first, from));  // TOP n, TOP (n)
            if (isWordAt(first, nameFrom, W("PERCENT")))
                nameFrom = nextSig(first, nameFrom);
            if (isWordAt(first, nameFrom, W("WITH")))
                nameFrom = nextSig(first, nextSig(first, nameFrom));
            if (nameFrom < 0 || nameFrom >= z)
                return false;
        }
        QString name = lateralName(first, nameFrom, z);
        query += (i ? QStringLiteral(",") : QString()) + render(first, size_t(a), size_t(z));
        if (name.isEmpty()) {
            name = QStringLiteral("qv_c%1").arg(i + 1);
            query += " AS " + quoted(name) + " ";
        }
        names << name;
    }
    query += render(q, size_t(end), q.size());
    QStringList outerNames = names;  // x (a, b): the names the outer query reads
    int last = alias;
    const int list = nextSig(s, alias);
    if (list >= 0 && s[list].group == Node::Paren) {
        QStringList given;
        if (!nameList(s[list], &given) || given.size() != names.size())
            return false;
        outerNames = given;
        last = list;
    }
    const QString key = quoted("qv_apply_" + x);
    QStringList items2;
    QStringList all;  // x.*
    QHash<QString, QString> columns;
    for (int c = 0; c < names.size(); ++c) {
        items2 << "qv_q." + quoted(names[c]);
        const QString value = QStringLiteral("json_extract(%1.value, '$[%2]')").arg(key).arg(c);
        columns.insert(outerNames[c].toUpper(), value);
        all << value + " AS " + quoted(outerNames[c]);
    }
    const QString text = QStringLiteral("%1 JOIN json_each((SELECT json_group_array(json_array(%2)) FROM (%3) AS qv_q)) "
                                        "AS %4 ON 1 = 1 ")
                             .arg(outer ? "LEFT" : "INNER", items2.join(", "), query.trimmed(), key);
    const Seq join = snippet(text);
    s.erase(s.begin() + word, s.begin() + last + 1);
    s.insert(s.begin() + word, join.begin(), join.end());
    // x.* in the select list: each of x's columns
    const int sel = firstSig(s);
    if (isWordAt(s, sel, W("SELECT")))
        for (int k = nextSig(s, sel); k >= 0 && !s[k].isWord(W("FROM")); k = nextSig(s, k)) {
            const int dot = nextSig(s, k), star = dot >= 0 ? nextSig(s, dot) : -1;
            if (isNamePart(s[k]) && s[k].tok.nameText().compare(x, Qt::CaseInsensitive) == 0 && dot >= 0 && s[dot].is(T::Dot)
                && star >= 0 && s[star].isOp(W("*"))) {
                const Seq cols = snippet(all.join(", "));
                s.erase(s.begin() + k, s.begin() + star + 1);
                s.insert(s.begin() + k, cols.begin(), cols.end());
                k += int(cols.size()) - 1;
            }
        }
    replaceQualified(s, x, columns, true);
    return true;
}

void applyWalk(Seq &s)
{
    for (Node &n : s)
        if (!n.leaf())
            applyWalk(n.kids);
    for (int k = 0; k < int(s.size()); ++k) {
        if (!s[k].isWord(W("CROSS")) && !s[k].isWord(W("OUTER")))
            continue;
        const int apply = nextSig(s, k);
        const int g = isWordAt(s, apply, W("APPLY")) ? nextSig(s, apply) : -1;
        if (g >= 0 && isNamePart(s[g])) {
            // CROSS|OUTER APPLY [dbo.]f(args) x: a table function, which reads the outer row as a join
            int call = g;
            while (call >= 0 && (isNamePart(s[call]) || s[call].is(T::Dot)))
                call = nextSig(s, call);
            if (call >= 0 && s[call].group == Node::Paren) {
                s[apply].tok.text = QStringLiteral("JOIN");
                if (s[k].isWord(W("OUTER")))
                    s[k].tok.text = QStringLiteral("LEFT");
                else
                    s[k].tok.text = QStringLiteral("INNER");
            }
            continue;
        }
        if (g < 0 || s[g].group != Node::Paren)
            continue;
        int alias = nextSig(s, g);
        if (isWordAt(s, alias, W("AS")))
            alias = nextSig(s, alias);
        if (alias < 0 || !isNamePart(s[alias]) || isKeyword(s[alias]))
            continue;
        const bool outer = s[k].isWord(W("OUTER"));
        const int first = firstSig(s[g].kids);
        if (isWordAt(s[g].kids, first, W("VALUES")))
            applyValues(s, k, g, alias, nextSig(s, alias), outer);
        else if (isWordAt(s[g].kids, first, W("SELECT"))
                 && ((nextSig(s, alias) < 0 || s[nextSig(s, alias)].group != Node::Paren) && !isStarList(s)
                         ? applySelect(s, k, g, alias, outer) || applyLateral(s, k, g, alias, outer)
                         : applyLateral(s, k, g, alias, outer)))
            continue;
    }
}

} // namespace

namespace {

// ------------------------------------------------------ PIVOT, UNPIVOT

// The column names of a derived table's SELECT, empty when one is unnamed.
QStringList derivedColumns(const Node &g)
{
    QStringList out;
    const Seq &q = g.kids;
    int from = 0, end = 0;
    if (!selectList(q, &from, &end) || topWord(q, firstSig(q), "UNION") >= 0)
        return {};
    for (const auto &[a, z] : commaItems(q, from, end)) {
        const QString c = itemName(q, a, z);
        if (c.isEmpty())
            return {};
        out << c;
    }
    return out;
}

QString pivotValue(const Node &n)
{
    // [1] is the value 1, [Caja] the text 'Caja'
    const QString v = n.tok.nameText();
    bool number = false;
    v.toDouble(&number);
    return number ? v : QuoteSqlString(v);
}

void pivotWalk(Seq &s)
{
    for (Node &n : s)
        if (!n.leaf())
            pivotWalk(n.kids);
    for (int k = 0; k < int(s.size()); ++k) {
        const bool pivot = s[k].isWord(W("PIVOT")), unpivot = s[k].isWord(W("UNPIVOT"));
        if (!pivot && !unpivot)
            continue;
        const int g = nextSig(s, k);
        if (g < 0 || s[g].group != Node::Paren)
            continue;
        // the source: (SELECT ...) [AS] s
        int srcAlias = prevSig(s, k), src = prevSig(s, srcAlias);
        if (isWordAt(s, src, W("AS")))
            src = prevSig(s, src);
        if (src < 0 || s[src].group != Node::Paren || srcAlias < 0 || !isNamePart(s[srcAlias]))
            continue;
        int alias = nextSig(s, g);
        if (isWordAt(s, alias, W("AS")))
            alias = nextSig(s, alias);
        if (alias < 0 || !isNamePart(s[alias]) || isKeyword(s[alias]))
            continue;
        const QStringList cols = derivedColumns(s[src]);
        if (cols.isEmpty())
            continue;
        const Seq &p = s[g].kids;
        const int forAt = topWord(p, firstSig(p), "FOR");
        const int pcol = forAt >= 0 ? nextSig(p, forAt) : -1;
        const int in = pcol >= 0 ? nextSig(p, pcol) : -1;
        const int list = in >= 0 ? nextSig(p, in) : -1;
        QStringList values;
        if (!isWordAt(p, in, W("IN")) || list < 0 || !nameList(p[list], &values) || !isNamePart(p[pcol]))
            continue;
        std::vector<const Node *> valueNodes;
        for (const Node &v : p[list].kids)
            if (isNamePart(v))
                valueNodes.push_back(&v);
        const QString source = render(s, size_t(src), size_t(srcAlias) + 1).trimmed();
        const QString forCol = p[pcol].tok.nameText();
        QString text;
        if (pivot) {
            // agg(value) FOR column IN ([a], [b]): one group a row of the other columns
            const int agg = firstSig(p), args = nextSig(p, agg);
            if (agg < 0 || !isAggregateWord(p[agg]) || args < 0 || p[args].group != Node::Paren || nextSig(p, args) != forAt)
                continue;
            const QString valueCol = columnName(p[args].kids, 0, int(p[args].kids.size()));
            if (valueCol.isEmpty())
                continue;
            QStringList groups, items;
            for (const QString &c : cols)
                if (c.compare(valueCol, Qt::CaseInsensitive) != 0 && c.compare(forCol, Qt::CaseInsensitive) != 0)
                    groups << quoted(c);
            items = groups;
            for (size_t v = 0; v < valueNodes.size(); ++v)
                items << QStringLiteral("%1(CASE WHEN %2 = %3 THEN %4 END) AS %5")
                             .arg(p[agg].tok.text, quoted(forCol), pivotValue(*valueNodes[v]), quoted(valueCol),
                                  quoted(values[int(v)]));
            text = "(SELECT " + items.join(", ") + " FROM " + source
                   + (groups.isEmpty() ? QString() : " GROUP BY " + groups.join(", ")) + ") ";
        } else {
            // value FOR name IN (a, b): a row for each column that is not NULL
            const int valueAt = firstSig(p);
            if (valueAt < 0 || !isNamePart(p[valueAt]) || nextSig(p, valueAt) != forAt)
                continue;
            const QString valueCol = p[valueAt].tok.nameText();
            QStringList others;
            for (const QString &c : cols)
                if (!values.contains(c, Qt::CaseInsensitive))
                    others << quoted(c);
            QStringList branches;
            for (const QString &v : values)
                branches << QStringLiteral("SELECT %1%2 AS %3, %4 AS %5 FROM %6 WHERE %4 IS NOT NULL")
                                .arg(others.isEmpty() ? QString() : others.join(", ") + ", ", QuoteSqlString(v),
                                     quoted(forCol), quoted(v), quoted(valueCol), source);
            text = "(" + branches.join(" UNION ALL ") + ") ";
        }
        const Seq table = snippet(text);
        s.erase(s.begin() + src, s.begin() + alias);
        s.insert(s.begin() + src, table.begin(), table.end());
        k = src + int(table.size());
    }
}

} // namespace

void applyRule(Seq &s) { applyWalk(s); }

void pivotRule(Seq &s) { pivotWalk(s); }

} // namespace ado::dialect
