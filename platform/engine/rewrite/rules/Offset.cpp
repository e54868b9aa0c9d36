// ORDER BY ... OFFSET n {ROW|ROWS} [FETCH {FIRST|NEXT} m {ROW|ROWS} ONLY]
// at every query level.
//
// It becomes SQLite's LIMIT m OFFSET n (LIMIT -1 without FETCH) at the end
// of its level. The counts keep their own nodes, so the rules run after
// this one still rewrite what they hold. It runs before the expression
// rules: those read an ORDER BY term up to a clause word, and LIMIT is one.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

bool isRowWord(const Node &n) { return n.isWord(QLatin1StringView("ROW")) || n.isWord(QLatin1StringView("ROWS")); }

bool isFirstOrNext(const Seq &s, int k)
{
    return isWordAt(s, k, QLatin1StringView("FIRST")) || isWordAt(s, k, QLatin1StringView("NEXT"));
}

void fail(DialectError &error, long number, const QString &message)
{
    if (error.number != 0)
        return;
    error.number = number;
    error.message = message;
}

void syntaxNear(DialectError &error, const Node &n)
{
    fail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(n.tok.text));
}

// The significant nodes from `from` up to the next ROW or ROWS word of the
// level: the count. -1 when there is no such word or no count before it.
int countEnd(const Seq &s, int from)
{
    int k = from;
    while (k >= 0 && !isRowWord(s[size_t(k)]))
        k = nextSig(s, k);
    return k == from ? -1 : k;
}

struct Count {
    Seq nodes;
    bool negative = false;
    bool zero = false;
    bool fraction = false;
};

Count countOf(const Seq &s, int from, int to)
{
    Count c;
    c.nodes = trimmedSeq(s, size_t(from), size_t(to));
    // Only a literal is known here; an expression's value is the engine's.
    const int a = firstSig(c.nodes);
    const int b = nextSig(c.nodes, a);
    const int lit = c.nodes[size_t(a)].is(T::Number) ? a : (b >= 0 && c.nodes[size_t(b)].is(T::Number)) ? b : -1;
    if (lit < 0 || nextSig(c.nodes, lit) >= 0 || (lit == b && !c.nodes[size_t(a)].isOp(QLatin1StringView("-"))
                                                   && !c.nodes[size_t(a)].isOp(QLatin1StringView("+"))))
        return c;
    const QString &text = c.nodes[size_t(lit)].tok.text;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    c.fraction = !ok;
    c.negative = lit == b && c.nodes[size_t(a)].isOp(QLatin1StringView("-")) && (!ok || v != 0);
    c.zero = ok && v == 0;
    return c;
}

// Whether the first SELECT of the level takes a TOP.
bool levelHasTop(const Seq &s)
{
    for (int k = firstSig(s); k >= 0; k = nextSig(s, k)) {
        if (!s[size_t(k)].isWord(QLatin1StringView("SELECT")))
            continue;
        int t = nextSig(s, k);
        if (isWordAt(s, t, QLatin1StringView("DISTINCT")) || isWordAt(s, t, QLatin1StringView("ALL")))
            t = nextSig(s, t);
        return isWordAt(s, t, QLatin1StringView("TOP"));
    }
    return false;
}

bool orderByBefore(const Seq &s, int end)
{
    for (int k = firstSig(s); k >= 0 && k < end; k = nextSig(s, k))
        if (s[size_t(k)].isWord(QLatin1StringView("ORDER")) && isWordAt(s, nextSig(s, k), QLatin1StringView("BY")))
            return true;
    return false;
}

void offsetLevel(Seq &s, DialectError &error)
{
    for (int k = firstSig(s); k >= 0; k = nextSig(s, k)) {
        const Node &n = s[size_t(k)];
        if (n.isWord(QLatin1StringView("FETCH")) && isFirstOrNext(s, nextSig(s, k)) && orderByBefore(s, k)) {
            // FETCH needs an OFFSET before it
            fail(error, 153,
                 QStringLiteral("Invalid usage of the option %1 in the FETCH statement.").arg(s[size_t(nextSig(s, k))].tok.text));
            return;
        }
        if (!n.isWord(QLatin1StringView("OFFSET")))
            continue;
        const int rows = countEnd(s, nextSig(s, k));
        if (rows < 0)
            continue; // a name that happens to be OFFSET
        if (!orderByBefore(s, k)) {
            syntaxNear(error, n);
            return;
        }
        if (levelHasTop(s)) {
            fail(error, 10741, QStringLiteral("A TOP can not be used in the same query or sub-query as a OFFSET."));
            return;
        }
        const Count skip = countOf(s, nextSig(s, k), rows);
        if (skip.fraction) {
            fail(error, 10743, QStringLiteral("The number of rows provided for a OFFSET clause must be an integer."));
            return;
        }
        if (skip.negative) {
            fail(error, 10742, QStringLiteral("The offset specified in a OFFSET clause may not be negative."));
            return;
        }
        int last = rows;
        Count take;
        bool fetch = false;
        const int f = nextSig(s, rows);
        if (isWordAt(s, f, QLatin1StringView("FETCH"))) {
            const int which = nextSig(s, f);
            if (!isFirstOrNext(s, which)) {
                syntaxNear(error, s[size_t(f)]);
                return;
            }
            const int from = nextSig(s, which);
            const int fetchRows = from < 0 ? -1 : countEnd(s, from);
            const int only = fetchRows < 0 ? -1 : nextSig(s, fetchRows);
            if (only < 0 || !s[size_t(only)].isWord(QLatin1StringView("ONLY"))) {
                syntaxNear(error, s[size_t(fetchRows < 0 ? which : fetchRows)]);
                return;
            }
            take = countOf(s, from, fetchRows);
            if (take.negative || take.zero) {
                fail(error, 10744, QStringLiteral("The number of rows provided for a FETCH clause must be greater then zero."));
                return;
            }
            fetch = true;
            last = only;
        }
        // Words of their own: the later rules know LIMIT as a clause word.
        const Node space = leafOf(T::Space, QStringLiteral(" "));
        Seq clause{leafOf(T::Word, QStringLiteral("LIMIT")), space};
        if (fetch)
            clause.insert(clause.end(), take.nodes.begin(), take.nodes.end());
        else
            clause.push_back(leafOf(T::Number, QStringLiteral("-1")));
        clause.insert(clause.end(), {space, leafOf(T::Word, QStringLiteral("OFFSET")), space});
        clause.insert(clause.end(), skip.nodes.begin(), skip.nodes.end());
        s.erase(s.begin() + k, s.begin() + last + 1);
        s.insert(s.begin() + k, clause.begin(), clause.end());
        return; // one clause a level
    }
}

} // namespace

void offsetRule(Seq &s, DialectError &error)
{
    for (Node &n : s)
        if (!n.leaf())
            offsetRule(n.kids, error);
    if (error.number == 0)
        offsetLevel(s, error);
}

} // namespace ado::dialect
