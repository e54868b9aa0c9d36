// Scalar subqueries: SQLite takes the first row of a subquery used as a
// value, SQL Server raises 512 when it gives more than one. Every subquery
// in a value's place that may give several rows is read through a group of
// its rows that raises 512 past the first; IN / EXISTS / ANY / ALL read a
// set and derived tables are rows, so they stay as they are.
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

bool isQuery(const Node &n) { return n.group == Node::Paren && isWordAt(n.kids, firstSig(n.kids), W("SELECT")); }

bool anyWord(const Node &n, std::initializer_list<const char *> words)
{
    if (!n.is(T::Word))
        return false;
    for (const char *w : words)
        if (n.tok.isWord(W(w)))
            return true;
    return false;
}

// Words after which a parenthesis is a value: a subquery there is scalar.
bool valueAfterWord(const Node &n)
{
    return anyWord(n, {"SELECT", "DISTINCT", "WHERE", "ON", "HAVING", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE",
                       "CASE", "BY", "BETWEEN", "LIKE", "RETURN", "VALUES", "TOP"});
}

bool isAggregateCall(const Seq &s, int k)
{
    // QV_SUM_INT and the like: SUM and AVG of integers as the expression rules wrote them
    if (!anyWord(s[k], {"COUNT", "SUM", "AVG", "MIN", "MAX", "COUNT_BIG", "STDEV", "STDEVP", "VAR", "VARP", "QV_SUM_INT",
                        "QV_AVG_INT", "QV_AVG_BIGINT"}))
        return false;
    const int args = nextSig(s, k);
    if (args < 0 || s[args].group != Node::Paren)
        return false;
    return !isWordAt(s, nextSig(s, args), W("OVER"));  // a window gives a value a row
}

// A query that gives one row at most whatever the data: TOP 1, no FROM, or
// an aggregate without GROUP BY. Anything else is checked.
bool oneRowAtMost(const Seq &q)
{
    bool from = false, aggregate = false;
    int k = nextSig(q, firstSig(q));
    if (isWordAt(q, k, W("TOP"))) {
        // TOP 1 / TOP (1), not PERCENT nor WITH TIES
        const int n = nextSig(q, k);
        const Node *count = n < 0 ? nullptr : (q[n].group == Node::Paren && q[n].kids.size() == 1 ? &q[n].kids[0] : &q[n]);
        const int after = n < 0 ? -1 : nextSig(q, n);
        return count && count->is(T::Number) && count->tok.text == QLatin1String("1")
               && !isWordAt(q, after, W("PERCENT")) && !isWordAt(q, after, W("WITH"));
    }
    for (int i = 0; i < int(q.size()); ++i) {
        const Node &n = q[i];
        if (!n.is(T::Word))
            continue;
        if (anyWord(n, {"GROUP", "UNION", "EXCEPT", "INTERSECT"}))
            return false;
        if (n.isWord(W("FROM")))
            from = true;
        else if (!from && isAggregateCall(q, i))
            aggregate = true;
    }
    return !from || aggregate;
}

} // namespace

ScalarPlan planScalarSubqueries(const Seq &s, bool firstIsValue)
{
    ScalarPlan plan;
    plan.marks.assign(s.size(), ScalarPlan::None);
    bool inFrom = false;  // a comma there parts tables, not values
    int prev = -1;
    for (int i = 0; i < int(s.size()); ++i) {
        const Node &n = s[i];
        if (!n.significant())
            continue;
        if (n.group == Node::Paren) {
            const Node *p = prev >= 0 ? &s[prev] : nullptr;
            const bool value = !p ? firstIsValue
                                  : p->is(T::Op) || (p->is(T::Comma) && !inFrom) || valueAfterWord(*p);
            if (isQuery(n)) {
                if (value && !oneRowAtMost(n.kids))
                    plan.marks[size_t(i)] = ScalarPlan::Check;
            } else if (value || (p && isNamePart(*p) && !isKeyword(*p) && !p->is(T::Name))) {
                plan.marks[size_t(i)] = ScalarPlan::ValueInside;  // a call's arguments, ((SELECT ...) + 1)
            }
        } else if (n.group == Node::Case) {
            plan.marks[size_t(i)] = ScalarPlan::ValueInside;  // CASE (SELECT ...) WHEN
        } else if (n.is(T::Word)) {
            if (anyWord(n, {"FROM", "JOIN", "APPLY"}))
                inFrom = true;
            else if (anyWord(n, {"WHERE", "ON", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "SELECT",
                                 "SET", "VALUES", "OPTION"}))
                inFrom = false;
        }
        prev = i;
    }
    return plan;
}

void checkScalarSubqueries(Seq &s, const ScalarPlan &plan)
{
    // (q) -> (SELECT qv_one.* FROM (q) AS qv_one GROUP BY NULL HAVING ...):
    // one evaluation of q, its column's type and affinity kept, no row
    // when q has none, 512 when it has two
    static const Seq head = snippet(QStringLiteral("SELECT qv_one.* FROM "));
    static const Seq tail = snippet(QStringLiteral(" AS qv_one GROUP BY NULL HAVING QV_SINGLE(COUNT(*), 1)"));
    for (size_t i = 0; i < s.size() && i < plan.marks.size(); ++i) {
        if (plan.marks[i] != ScalarPlan::Check)
            continue;
        Node inner;
        inner.group = Node::Paren;
        inner.tok = s[i].tok;
        inner.close = s[i].close;
        inner.kids = std::move(s[i].kids);
        Seq kids = head;
        kids.push_back(std::move(inner));
        kids.insert(kids.end(), tail.begin(), tail.end());
        s[i].kids = std::move(kids);
    }
}

} // namespace ado::dialect
