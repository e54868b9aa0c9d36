#include "platform/engine/rewrite/rules/Collation.h"

#include <algorithm>

namespace ado::dialect {

namespace {

enum class Operand { Column, Number, Null, Subquery, Collated, Star, Row, Expression, Empty };

Operand classify(const Seq &s, int from, int to)
{
    int count = 0, first = -1, last = -1;
    bool name = true;  // [qualifier.]name or qualifier.*
    for (int k = std::max(from, 0); k <= to && k < int(s.size()); ++k) {
        const Node &n = s[k];
        if (!n.significant())
            continue;
        if (n.isWord(QLatin1StringView("COLLATE")))
            return Operand::Collated;
        const bool wantName = count % 2 == 0;
        if (name && (wantName ? !((isNamePart(n) && !isKeyword(n)) || n.isOp(QLatin1StringView("*"))) : !n.is(T::Dot)))
            name = false;
        if (name && !wantName && last >= 0 && s[last].isOp(QLatin1StringView("*")))
            name = false;  // nothing follows a star
        if (first < 0)
            first = k;
        last = k;
        ++count;
    }
    if (count == 0)
        return Operand::Empty;
    const Node &f = s[first];
    if (count == 1) {
        if (f.is(T::Number))
            return Operand::Number;
        if (f.isWord(QLatin1StringView("NULL")))
            return Operand::Null;
        if (f.isOp(QLatin1StringView("*")))
            return Operand::Star;
        if (f.group == Node::Paren && isWordAt(f.kids, firstSig(f.kids), QLatin1StringView("SELECT")))
            return Operand::Subquery;
        // A row value (the grid's own comparisons: T-SQL has none): each
        // item compares under its own collation, and none may follow it.
        if (f.group == Node::Paren && std::any_of(f.kids.begin(), f.kids.end(), [](const Node &k) { return k.is(T::Comma); }))
            return Operand::Row;
    }
    if (count == 2 && (f.isOp(QLatin1StringView("-")) || f.isOp(QLatin1StringView("+"))) && s[last].is(T::Number))
        return Operand::Number;
    if (name && count % 2 == 1)
        return s[last].isOp(QLatin1StringView("*")) ? Operand::Star : Operand::Column;
    return Operand::Expression;
}

bool needsCollation(Operand o) { return o == Operand::Expression; }

Node collateLeaf() { return leafOf(T::Word, QStringLiteral(" COLLATE SQLSRV")); }

// Words that end a select list or a BY list.
bool isClauseWord(const Node &n)
{
    if (!n.is(T::Word))
        return false;
    if (isKeyword(n)) {
        static const char *const words[] = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                                            "INTERSECT", "INTO", "LIMIT", "SELECT", "ON"};
        for (const char *w : words)
            if (n.tok.isWord(QLatin1StringView(w)))
                return true;
        return false;
    }
    return n.tok.isWord(QLatin1StringView("FOR")) || n.tok.isWord(QLatin1StringView("OPTION"));
}

// Index of the first significant node of the select list after SELECT at i.
int selectListStart(const Seq &s, int i, bool &distinct)
{
    int k = nextSig(s, i);
    distinct = false;
    if (isWordAt(s, k, QLatin1StringView("DISTINCT"))) {
        distinct = true;
        k = nextSig(s, k);
    } else if (isWordAt(s, k, QLatin1StringView("ALL"))) {
        k = nextSig(s, k);
    }
    if (isWordAt(s, k, QLatin1StringView("TOP"))) {
        k = nextSig(s, nextSig(s, k));
        if (isWordAt(s, k, QLatin1StringView("PERCENT")))
            k = nextSig(s, k);
        if (isWordAt(s, k, QLatin1StringView("WITH")) && isWordAt(s, nextSig(s, k), QLatin1StringView("TIES")))
            k = nextSig(s, nextSig(s, k));
    }
    return k;
}

// One select-list item [from, to]: where its expression ends and whether it
// has an alias.
void selectItem(const Seq &s, int from, int to, bool collapse, std::vector<int> &at)
{
    std::vector<int> sig;
    for (int k = from; k <= to; ++k)
        if (s[k].significant())
            sig.push_back(k);
    if (sig.empty())
        return;
    int exprFrom = sig.front(), exprTo = sig.back();
    bool alias = false;
    const Node &last = s[sig.back()];
    const bool lastIsName = (last.is(T::Word) && !isKeyword(last)) || last.is(T::Name) || last.is(T::String);
    if (sig.size() >= 3 && s[sig[1]].isOp(QLatin1StringView("=")) && isNamePart(s[sig[0]])) {
        alias = true;  // alias = expression
        exprFrom = sig[2];
    } else if (sig.size() >= 3 && lastIsName && s[sig[sig.size() - 2]].isWord(QLatin1StringView("AS"))) {
        alias = true;
        exprTo = sig[sig.size() - 3];
    } else if (sig.size() >= 2 && lastIsName && !last.is(T::String)) {
        const Node &before = s[sig[sig.size() - 2]];
        const bool operandEnds = !before.leaf() || before.is(T::String) || before.is(T::Number)
                                 || before.is(T::Name) || (before.is(T::Word) && !isKeyword(before));
        if (operandEnds && !before.is(T::Dot)) {
            alias = true;
            exprTo = sig[sig.size() - 2];
        }
    }
    if ((alias || collapse) && needsCollation(classify(s, exprFrom, exprTo)))
        at.push_back(exprTo + 1);
}

class Rule {
public:
    void level(Seq &s, bool caseBody)
    {
        for (Node &n : s)
            if (!n.leaf())
                level(n.kids, n.group == Node::Case);
        std::vector<int> at;
        bool compound = false;
        for (const Node &n : s)
            compound = compound || ((n.isWord(QLatin1StringView("UNION")) || n.isWord(QLatin1StringView("EXCEPT"))
                                     || n.isWord(QLatin1StringView("INTERSECT"))) && isKeyword(n));
        if (caseBody)
            caseBase(s, at);
        for (int i = 0; i < int(s.size()); ++i) {
            const Node &n = s[i];
            if (!n.leaf() || !(n.is(T::Op) || n.is(T::Word)))
                continue;
            if (!isKeyword(n)) {
                if (isComparison(n))
                    comparison(s, i, at);
                else if (n.is(T::Word))
                    aggregate(s, i);
                continue;
            }
            if (isComparison(n)) {
                comparison(s, i, at);
            } else if (n.isWord(QLatin1StringView("IN")) || n.isWord(QLatin1StringView("BETWEEN"))) {
                int l = prevSig(s, i);
                if (isWordAt(s, l, QLatin1StringView("NOT")))
                    l = prevSig(s, l);
                if (l >= 0 && !windowFrameAt(s, l) && needsCollation(classify(s, operandStart(s, l), l)))
                    at.push_back(l + 1);
            } else if (n.isWord(QLatin1StringView("SELECT"))) {
                selectList(s, i, compound, at);
            } else if ((n.isWord(QLatin1StringView("ORDER")) || n.isWord(QLatin1StringView("GROUP")))
                       && isWordAt(s, nextSig(s, i), QLatin1StringView("BY"))) {
                byList(s, nextSig(s, i), at);
            } else if (n.is(T::Word)) {
                aggregate(s, i);
            }
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (auto it = at.rbegin(); it != at.rend(); ++it)
            s.insert(s.begin() + *it, collateLeaf());
    }

private:
    static void comparison(const Seq &s, int i, std::vector<int> &at)
    {
        const int lEnd = prevSig(s, i), rStart = nextSig(s, i);
        if (lEnd < 0 || rStart < 0)
            return;
        const Operand l = classify(s, operandStart(s, lEnd), lEnd);
        const Operand r = classify(s, rStart, operandEnd(s, rStart));
        // Either side a column, a number, NULL, a subquery or an explicit
        // collation: SQLite already compares it rightly.
        if (l == Operand::Expression && r == Operand::Expression)
            at.push_back(lEnd + 1);
    }

    static void caseBase(const Seq &s, std::vector<int> &at)
    {
        const int first = firstSig(s);
        if (first < 0 || s[first].isWord(QLatin1StringView("WHEN")))
            return;
        int when = first;
        while (when >= 0 && !s[when].isWord(QLatin1StringView("WHEN")))
            when = nextSig(s, when);
        if (when < 0)
            return;
        const int end = prevSig(s, when);
        if (needsCollation(classify(s, first, end)))
            at.push_back(end + 1);
    }

    static void selectList(const Seq &s, int i, bool compound, std::vector<int> &at)
    {
        bool distinct = false;
        int k = selectListStart(s, i, distinct);
        if (k < 0)
            return;
        int from = k;
        for (; k <= int(s.size()); ++k) {
            const bool stop = k == int(s.size()) || isClauseWord(s[k]);
            if (stop || s[k].is(T::Comma)) {
                if (k - 1 >= from)
                    selectItem(s, from, k - 1, distinct || compound, at);
                from = k + 1;
            }
            if (stop)
                break;
        }
    }

    // ROWS|RANGE|GROUPS BETWEEN ..., UNBOUNDED PRECEDING, CURRENT ROW, n
    // PRECEDING: the frame of an OVER's ORDER BY, no sort key.
    static bool windowFrameAt(const Seq &s, int k)
    {
        const Node &n = s[k];
        if (!n.is(T::Word) || n.tok.text.size() < 4 || n.tok.text.size() > 6
            || !(n.isWord(QLatin1StringView("ROWS")) || n.isWord(QLatin1StringView("RANGE"))
                 || n.isWord(QLatin1StringView("GROUPS"))))
            return false;
        const int a = nextSig(s, k);
        if (isWordAt(s, a, QLatin1StringView("BETWEEN")) || isWordAt(s, a, QLatin1StringView("UNBOUNDED"))
            || isWordAt(s, a, QLatin1StringView("CURRENT")))
            return true;
        return a >= 0 && s[a].is(T::Number) && isWordAt(s, nextSig(s, a), QLatin1StringView("PRECEDING"));
    }

    static void byList(const Seq &s, int by, std::vector<int> &at)
    {
        int from = by + 1;
        for (int k = from; k <= int(s.size()); ++k) {
            const bool stop = k == int(s.size()) || (isClauseWord(s[k]) && !s[k].isWord(QLatin1StringView("FOR")))
                              || windowFrameAt(s, k);
            if (stop || s[k].is(T::Comma)) {
                int end = k - 1;
                while (end >= from && !s[end].significant())
                    --end;
                if (end >= from && (s[end].isWord(QLatin1StringView("ASC")) || s[end].isWord(QLatin1StringView("DESC"))))
                    end = prevSig(s, end);
                if (end >= from && needsCollation(classify(s, from, end)))
                    at.push_back(end + 1);
                from = k + 1;
            }
            if (stop)
                break;
        }
    }

    static void aggregate(Seq &s, int i)
    {
        const SqlToken &w = s[i].tok;
        if (w.text.size() < 3 || w.text.size() > 5)
            return;
        const bool count = w.isWord(QLatin1StringView("COUNT"));
        if (!count && !w.isWord(QLatin1StringView("MIN")) && !w.isWord(QLatin1StringView("MAX")))
            return;
        const QString name = count ? QStringLiteral("COUNT") : QString();
        const int g = nextSig(s, i);
        if (g < 0 || s[g].group != Node::Paren)
            return;
        Seq &args = s[g].kids;
        int from = firstSig(args);
        if (from < 0)
            return;
        if (args[from].isWord(QLatin1StringView("DISTINCT")) || args[from].isWord(QLatin1StringView("ALL"))) {
            if (name == "COUNT" && !args[from].isWord(QLatin1StringView("DISTINCT")))
                return;
            from = nextSig(args, from);
        } else if (name == "COUNT") {
            return;
        }
        if (from < 0)
            return;
        int end = int(args.size()) - 1;
        while (end >= from && !args[end].significant())
            --end;
        if (needsCollation(classify(args, from, end)))
            args.insert(args.begin() + end + 1, collateLeaf());
    }
};

} // namespace

void CollationRule(Seq &statement) { Rule().level(statement, false); }

} // namespace ado::dialect
