// GROUP BY ROLLUP / CUBE / GROUPING SETS / WITH ROLLUP|CUBE: one grouped
// query per grouping set, joined by UNION ALL; GROUPING() and
// GROUPING_ID() the set's constants; the sort over the union.
#include "platform/engine/rewrite/rules/QueryForms.h"

#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

#include <QHash>
#include <algorithm>

namespace ado::dialect {

using namespace qparts;

namespace {

// ----------------------------------------- ROLLUP, CUBE, GROUPING SETS


QString keyOf(const QString &text) { return text.simplified().remove(QLatin1Char(' ')).toUpper(); }


// Turns a GROUP BY list into plain grouping sets and renders expressions for one set at a time.
// read() gives each distinct grouping column a number in order of appearance and stores each set
// as a list of those numbers; the other public methods are of use only after it has returned true.
// For GROUP BY ROLLUP(a, b) the columns are a = 0 and b = 1, and the sets are {0,1}, {0} and {}.
class GroupingSets {
public:
    // The grouping sets of a GROUP BY list; false when it has none of the forms.
    bool read(const Seq &g, int from, int to)
    {
        bool any = false;
        std::vector<std::vector<std::vector<int>>> elements;  // per element: its grouping sets
        int withAt = -1;
        for (int k = from; k < to; ++k)
            if (g[k].isWord(W("WITH")) && (isWordAt(g, nextSig(g, k), W("ROLLUP")) || isWordAt(g, nextSig(g, k), W("CUBE")))) {
                withAt = k;
                break;
            }
        // The list stops at WITH; otherwise the last item of "a, b WITH CUBE" would take in the
        // trailing words and be numbered as a column of its own.
        const int listEnd = withAt >= 0 ? withAt : to;
        for (const auto &[a, z] : commaItems(g, from, listEnd)) {
            const int f = nextSig(g, a - 1);
            if (f < 0 || f >= z)
                return false;
            const int p = nextSig(g, f);
            // The word counts as the form only when a parenthesis follows within the same item;
            // otherwise the item goes on to the later cases.
            if ((g[f].isWord(W("ROLLUP")) || g[f].isWord(W("CUBE"))) && p >= 0 && p < z && g[p].group == Node::Paren) {
                std::vector<std::vector<int>> parts = listOf(g[p].kids);
                elements.push_back(g[f].isWord(W("ROLLUP")) ? rollup(parts) : cube(parts));
                any = true;
            } else if (g[f].isWord(W("GROUPING")) && isWordAt(g, p, W("SETS"))) {
                const int l = nextSig(g, p);
                if (l < 0 || g[l].group != Node::Paren)
                    return false;
                // The members of GROUPING SETS stand side by side in one element, so they are
                // alternatives and are not combined with each other. A nested ROLLUP or CUBE adds
                // its sets to the same list: GROUPING SETS (ROLLUP(a, b), c) gives {0,1}, {0}, {}
                // and {2}.
                std::vector<std::vector<int>> sets;
                for (const auto &[sa, sz] : commaItems(g[l].kids, 0, int(g[l].kids.size()))) {
                    const int sf = nextSig(g[l].kids, sa - 1);
                    const int sp = sf >= 0 ? nextSig(g[l].kids, sf) : -1;
                    if (sf >= 0 && sf < sz && (g[l].kids[sf].isWord(W("ROLLUP")) || g[l].kids[sf].isWord(W("CUBE")))
                        && sp >= 0 && sp < sz && g[l].kids[sp].group == Node::Paren) {
                        const std::vector<std::vector<int>> parts = listOf(g[l].kids[sp].kids);
                        for (const auto &set : g[l].kids[sf].isWord(W("ROLLUP")) ? rollup(parts) : cube(parts))
                            sets.push_back(set);
                        continue;
                    }
                    // A parenthesis is a set only when it fills the whole item. With something
                    // after it, as in (a) + 1, or with a SELECT inside, the item is one expression
                    // and is numbered as a single column.
                    if (sf >= 0 && sf < sz && g[l].kids[sf].group == Node::Paren
                        && (nextSig(g[l].kids, sf) < 0 || nextSig(g[l].kids, sf) >= sz)
                        && !isWordAt(g[l].kids[sf].kids, firstSig(g[l].kids[sf].kids), W("SELECT")))
                        sets.push_back(flat(listOf(g[l].kids[sf].kids)));
                    else
                        sets.push_back({column(g[l].kids, sa, sz)});
                }
                elements.push_back(sets);
                any = true;
            } else if (g[f].group == Node::Paren && (p < 0 || p >= z) && !isWordAt(g[f].kids, firstSig(g[f].kids), W("SELECT"))) {
                // (a, b) one grouping set; () the grand total
                const std::vector<int> set = flat(listOf(g[f].kids));
                // Only an empty parenthesis makes the list special here. GROUP BY (a, b) means the
                // same as GROUP BY a, b, so alone it leaves the query to be kept as written.
                any = any || set.empty();
                elements.push_back({set});
            } else {
                elements.push_back({{column(g, a, z)}});
            }
        }
        if (withAt >= 0) {
            // a, b WITH ROLLUP|CUBE: the whole list rolled up
            std::vector<std::vector<int>> parts;
            // A plain item or a parenthesis has left exactly one set, so front() is that whole
            // item, and it becomes one part of the roll-up. "a, b WITH CUBE" thus gives {0,1},
            // {0}, {1} and {}.
            for (const auto &e : elements)
                parts.push_back(e.front());
            const bool isRollup = isWordAt(g, nextSig(g, withAt), W("ROLLUP"));
            elements = {isRollup ? rollup(parts) : cube(parts)};
            any = true;
        }
        if (!any)
            return false;
        // Elements separated by commas multiply: each set so far is joined with each set of the
        // next element. The start is one empty set, since starting with no set would leave the
        // product empty. GROUP BY a, ROLLUP(b, c) gives {0,1,2}, {0,1} and {0}. A column is kept
        // once within a set, but equal sets are kept: ROLLUP(a), ROLLUP(a) yields {0} three times
        // and then {}, and each becomes a branch of its own.
        sets_ = {{}};
        for (const auto &e : elements) {
            std::vector<std::vector<int>> product;
            for (const auto &left : sets_)
                for (const auto &right : e) {
                    std::vector<int> u = left;
                    for (int c : right)
                        if (std::find(u.begin(), u.end(), c) == u.end())
                            u.push_back(c);
                    product.push_back(u);
                }
            sets_ = std::move(product);
        }
        return true;
    }

    const std::vector<std::vector<int>> &sets() const { return sets_; }
    const QStringList &columns() const { return texts_; }

    // e rewritten for the rows of grouping set `set`: the columns outside it
    // NULL, GROUPING(c) and GROUPING_ID(...) their values.
    QString expression(const Seq &e, int from, int to, const std::vector<int> &set) const
    {
        // A grouping expression such as YEAR(d) has to be matched as a whole before its parts are
        // looked at. Plain columns are left to the name branch below, which also matches them
        // without their qualifier.
        const int whole = indexOf(render(e, size_t(from), size_t(to)));
        if (whole >= 0 && columnName(e, from, to).isEmpty())
            return inSet(set, whole) ? render(e, size_t(from), size_t(to)) : QStringLiteral(" NULL ");
        QString out;
        for (int k = from; k < to; ++k) {
            const Node &n = e[k];
            const int p = nextSig(e, k);
            if ((n.isWord(W("GROUPING")) || n.isWord(W("GROUPING_ID"))) && p >= 0 && p < to && e[p].group == Node::Paren) {
                // The arguments are read as binary digits, the leftmost the highest: 0 for a
                // column in the set, 1 for one outside it. GROUPING_ID(a, b) is 1 for the set {a}
                // and 3 for the grand total; GROUPING(a) is the case of one digit.
                long long v = 0;
                for (const auto &[a, z] : commaItems(e[p].kids, 0, int(e[p].kids.size()))) {
                    const int c = indexOf(render(e[p].kids, size_t(a), size_t(z)));
                    v = v * 2 + ((c >= 0 && inSet(set, c)) ? 0 : 1);
                }
                out += QStringLiteral(" %1 ").arg(v);
                k = p;
                continue;
            }
            // An aggregate reads the source rows, where a column outside the set still has its
            // values, so its argument is copied untouched. This test must come before the one for
            // names, or SUM(a) would turn into SUM(NULL) in the sets without a.
            if (isAggregateWord(n) && p >= 0 && p < to && e[p].group == Node::Paren) {
                out += render(e, size_t(k), size_t(p) + 1);
                k = p;
                continue;
            }
            if (isNamePart(n) && !isKeyword(n)) {
                // z moves past each further ".part", so t.c is looked up and replaced as one name;
                // replacing its parts separately would leave t.NULL. A name that is no grouping
                // column is rendered as it stands.
                int z = k + 1;
                while (z + 1 < to && e[z].is(T::Dot) && isNamePart(e[z + 1]))
                    z += 2;
                const int c = indexOfColumn(e, k, z);
                out += (c >= 0 && !inSet(set, c)) ? QStringLiteral("NULL") : render(e, size_t(k), size_t(z));
                k = z - 1;
                continue;
            }
            if (n.group == Node::Paren) {
                // The children of a group node come without their delimiters, so the parentheses
                // here, and CASE and END below, are written back around the result.
                out += QLatin1Char('(') + expression(n.kids, 0, int(n.kids.size()), set) + QLatin1Char(')');
                continue;
            }
            if (n.group == Node::Case) {
                out += QStringLiteral(" CASE ") + expression(n.kids, 0, int(n.kids.size()), set) + QStringLiteral(" END ");
                continue;
            }
            out += render(e, size_t(k), size_t(k) + 1);
        }
        return out;
    }

private:
    static bool inSet(const std::vector<int> &set, int c) { return std::find(set.begin(), set.end(), c) != set.end(); }

    // Goes by the normalised key, so Year( d ) and YEAR(d) are the same column; -1 when there is
    // none.
    int indexOf(const QString &text) const { return int(keys_.indexOf(keyOf(text))); }

    int indexOfColumn(const Seq &e, int from, int to) const
    {
        // The full text goes first, so that with both x.id and y.id grouped, y.id finds its own
        // entry. The bare name is the fallback that lets t.a match GROUP BY a. An empty name must
        // not be looked up, because it would match the entry of a grouping expression.
        const int c = indexOf(render(e, size_t(from), size_t(to)));
        if (c >= 0)
            return c;
        const QString name = columnName(e, from, to);
        return name.isEmpty() ? -1 : int(names_.indexOf(name.toUpper()));
    }

    int column(const Seq &g, int from, int to)
    {
        const QString text = render(g, size_t(from), size_t(to)).trimmed();
        // A column met again returns its first number. New entries go to all three lists together,
        // since one number indexes them all and also names the hidden column qv_g<number> in
        // groupingLevel.
        int c = indexOf(text);
        if (c < 0) {
            c = int(texts_.size());
            texts_ << text;
            keys_ << keyOf(text);
            names_ << columnName(g, from, to).toUpper();
        }
        return c;
    }

    // (a, (b, c), d): one part per item, a parenthesis of several columns one part
    std::vector<std::vector<int>> listOf(const Seq &l)
    {
        std::vector<std::vector<int>> parts;
        for (const auto &[a, z] : commaItems(l, 0, int(l.size()))) {
            const int f = nextSig(l, a - 1);
            if (f >= 0 && f < z && l[f].group == Node::Paren && nextSig(l, f) >= z
                && !isWordAt(l[f].kids, firstSig(l[f].kids), W("SELECT")))
                parts.push_back(flat(listOf(l[f].kids)));
            else if (f >= 0 && f < z)
                parts.push_back({column(l, a, z)});
            else
                parts.push_back({});  // ()
        }
        return parts;
    }

    static std::vector<int> flat(const std::vector<std::vector<int>> &parts)
    {
        std::vector<int> out;
        for (const auto &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    static std::vector<std::vector<int>> rollup(const std::vector<std::vector<int>> &parts)
    {
        // The prefixes of the parts, longest first, down to the empty one: n parts give n + 1
        // sets. A composite part is dropped as a unit, so ROLLUP((a, b), c) has the sets (a, b,
        // c), (a, b) and (), but not (a).
        std::vector<std::vector<int>> sets;
        for (size_t n = parts.size() + 1; n-- > 0;)
            sets.push_back(flat({parts.begin(), parts.begin() + long(n)}));
        return sets;
    }

    static std::vector<std::vector<int>> cube(const std::vector<std::vector<int>> &parts)
    {
        std::vector<std::vector<int>> sets;
        // The cap keeps the result to 2^12 = 4096 sets. The mask counts down with the first part
        // as its highest bit, so for (a, b) the masks 3, 2, 1, 0 give {a,b}, {a}, {b}, {}.
        const size_t n = std::min<size_t>(parts.size(), 12);
        for (size_t mask = (size_t(1) << n); mask-- > 0;) {
            std::vector<int> set;
            for (size_t i = 0; i < n; ++i)
                if (mask & (size_t(1) << (n - 1 - i)))
                    set.insert(set.end(), parts[i].begin(), parts[i].end());
            sets.push_back(set);
        }
        return sets;
    }

    // Parallel lists with one entry per grouping column: the text to render, the normalised key to
    // compare, and the upper-case bare name, which is empty for an expression.
    QStringList texts_, keys_, names_;
    std::vector<std::vector<int>> sets_;
};

// One query level: SELECT list FROM ... GROUP BY <sets> [HAVING] [ORDER BY].
void groupingLevel(Seq &q)
{
    const int sel = firstSig(q);
    if (!isWordAt(q, sel, W("SELECT")))
        return;
    // Only words of this level are seen, as a nested query sits inside its own group node. The
    // positions are indexes into q and hold until q is changed at the very end.
    int from = -1, group = -1, having = -1, order = -1, end = int(q.size());
    for (int k = sel; k >= 0; k = nextSig(q, k)) {
        const Node &n = q[k];
        if (n.isWord(W("UNION")) || n.isWord(W("EXCEPT")) || n.isWord(W("INTERSECT")) || n.isWord(W("TOP"))
            || n.isWord(W("INTO")))
            return;
        if (n.isWord(W("FROM")) && from < 0)
            from = k;
        else if (n.isWord(W("GROUP")) && isWordAt(q, nextSig(q, k), W("BY")))
            group = k;
        else if (n.isWord(W("HAVING")))
            having = k;
        else if (n.isWord(W("ORDER")) && isWordAt(q, nextSig(q, k), W("BY")))
            order = k;
    }
    if (group < 0 || from < 0)
        return;
    const int groupEnd = having >= 0 ? having : order >= 0 ? order : end;
    GroupingSets g;
    // False means an ordinary GROUP BY, and the query is left as it is.
    if (!g.read(q, nextSig(q, group) + 1, groupEnd))
        return;
    int listFrom = nextSig(q, sel);
    if (isWordAt(q, listFrom, W("DISTINCT")) || isWordAt(q, listFrom, W("ALL")))
        listFrom = nextSig(q, listFrom);
    const auto items = commaItems(q, listFrom, from);
    // each item's expression and the name of its column
    struct Item {
        int from, to;
        QString name;
    };
    std::vector<Item> list;
    for (const auto &[a, z] : items) {
        // A closing name is an alias after AS, or when no dot or operator stands before it:
        // "SUM(x) AS total" and "SUM(x) total" are both named total, while t.a and a + b have no
        // alias. The item then ends before the alias, so that only the expression is rewritten for
        // each set.
        int last = prevSig(q, z), before = last >= a ? prevSig(q, last) : -1;
        Item it{a, z, {}};
        if (last >= a && isNamePart(q[last]) && !isKeyword(q[last]) && before >= a
            && (q[before].isWord(W("AS")) || (!q[before].is(T::Dot) && !q[before].is(T::Op)))) {
            it.name = q[last].tok.nameText();
            it.to = q[before].isWord(W("AS")) ? before : last;
        } else {
            it.name = columnName(q, a, z);
            if (it.name.isEmpty())
                it.name = render(q, size_t(a), size_t(z)).simplified();
        }
        list.push_back(it);
    }
    // FROM up to GROUP, WHERE included, is repeated in each branch.
    const QString source = render(q, size_t(from), size_t(group));
    QStringList branches;
    for (const auto &set : g.sets()) {
        // The branches use positional names, so the union's columns agree even when two items of
        // the list share a name. The qv_g columns carry each column's GROUPING value for the sort;
        // the outer list leaves them out of the result.
        QStringList cols;
        for (size_t i = 0; i < list.size(); ++i)
            cols << g.expression(q, list[i].from, list[i].to, set) + QStringLiteral(" AS qv_c%1").arg(i + 1);
        for (int c = 0; c < int(g.columns().size()); ++c)
            cols << QStringLiteral("%1 AS qv_g%2").arg(std::find(set.begin(), set.end(), c) == set.end() ? 1 : 0).arg(c);
        QString branch = "SELECT " + cols.join(", ") + " " + source;
        QStringList by;
        for (int c : set)
            by << g.columns()[c];
        // The set {} has no column to list, so its branch has no GROUP BY.
        if (!by.isEmpty())
            branch += " GROUP BY " + by.join(", ");
        // HAVING is rewritten for each set as well: GROUPING(a) = 0 reads 0 = 0 where a is grouped
        // and 1 = 0 where it is not, which drops the rows of that branch.
        if (having >= 0)
            branch += " HAVING " + g.expression(q, nextSig(q, having), order >= 0 ? order : end, set);
        branches << branch;
    }
    QStringList outer;
    for (size_t i = 0; i < list.size(); ++i)
        outer << QStringLiteral("qv_c%1 AS %2").arg(i + 1).arg(quoted(list[i].name));
    // UNION ALL, because a group whose real key is NULL can produce the same row as a total, and
    // both must stay.
    QString text = "SELECT " + outer.join(", ") + " FROM (" + branches.join(" UNION ALL ") + ")";
    if (order >= 0) {
        // GROUPING(c) of the sort: the hidden column of c
        std::vector<int> none;
        QString by;
        const Seq &o = q;
        for (int k = nextSig(o, order) + 1; k < end; ++k) {
            const int p = nextSig(o, k);
            // Outside the union there is no grouping left to ask about, so the branch's flag is
            // read instead. With the columns a and b, ORDER BY GROUPING(b), b sorts by qv_g1 and
            // then b.
            if (o[k].isWord(W("GROUPING")) && p >= 0 && o[p].group == Node::Paren) {
                const int c = int(g.columns().indexOf(render(o[p].kids).trimmed(), 0));
                by += c >= 0 ? QStringLiteral(" qv_g%1").arg(c) : render(o, size_t(k), size_t(p) + 1);
                k = p;
                continue;
            }
            // The tables and aliases of FROM are known only inside the branches, so a qualifier
            // would not resolve in the outer sort. The name is dropped here and its dot by the
            // next test.
            if (isNamePart(o[k]) && !isKeyword(o[k]) && p >= 0 && o[p].is(T::Dot))
                continue;  // t.c: the union's column c
            if (o[k].is(T::Dot))
                continue;
            by += render(o, size_t(k), size_t(k) + 1);
        }
        text += " ORDER BY" + by;
    }
    // The new text was rendered from q, so it must be complete before q is cut. Whatever stands
    // before SELECT is kept.
    Seq rewritten = snippet(text);
    q.erase(q.begin() + sel, q.end());
    q.insert(q.end(), rewritten.begin(), rewritten.end());
}

void groupingWalk(Seq &s)
{
    // Inner levels go first, since the source text is copied into each branch and so carries
    // derived tables that are already rewritten. The level itself changes only after the loop,
    // because replacing the nodes of s would invalidate the iteration.
    for (Node &n : s)
        if (!n.leaf())
            groupingWalk(n.kids);
    groupingLevel(s);
}

} // namespace

void groupingSetsRule(Seq &part) { groupingWalk(part); }

} // namespace ado::dialect
