#include "platform/ado/dialect/Tree.h"

#include <QSet>

namespace ado::dialect {

Node leafOf(T::Kind k, const QString &text) { return Node{Node::Leaf, {k, text}, {}, {}}; }

Seq buildTree(const std::vector<SqlToken> &toks, size_t &i, int closeKind)
{
    Seq out;
    while (i < toks.size()) {
        const SqlToken &t = toks[i];
        if (closeKind == 1 && t.kind == T::RParen)
            return out;
        if (closeKind == 2 && t.isWord(QLatin1StringView("END")))
            return out;
        if (t.kind == T::LParen) {
            Node g{Node::Paren, t, {}, {}};
            ++i;
            g.kids = buildTree(toks, i, 1);
            if (i < toks.size())
                g.close = toks[i++];
            out.push_back(std::move(g));
        } else if (t.isWord(QLatin1StringView("CASE"))) {
            Node g{Node::Case, t, {}, {}};
            ++i;
            g.kids = buildTree(toks, i, 2);
            if (i < toks.size())
                g.close = toks[i++];
            out.push_back(std::move(g));
        } else {
            out.push_back(Node{Node::Leaf, t, {}, {}});
            ++i;
        }
    }
    return out;
}

namespace {
void renderNode(const Node &n, QString &out)
{
    out += n.tok.text;
    if (!n.leaf()) {
        renderTo(n.kids, out);
        out += n.close.text;
    }
}
} // namespace

void renderTo(const Seq &s, QString &out)
{
    for (const Node &n : s)
        renderNode(n, out);
}

QString render(const Seq &s, size_t from, size_t to)
{
    QString out;
    to = std::min(to, s.size());
    for (size_t k = from; k < to; ++k)
        renderNode(s[k], out);
    return out;
}

int nextSig(const Seq &s, int i)
{
    for (int k = i + 1; k < int(s.size()); ++k)
        if (s[k].significant())
            return k;
    return -1;
}

int prevSig(const Seq &s, int i)
{
    for (int k = i - 1; k >= 0; --k)
        if (s[k].significant())
            return k;
    return -1;
}

bool isWordAt(const Seq &s, int i, QLatin1StringView w) { return i >= 0 && i < int(s.size()) && s[i].isWord(w); }

bool isKeyword(const Node &n)
{
    static const QSet<QString> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ON", "AS", "SET", "VALUES", "WHEN", "THEN",
        "ELSE", "IN", "LIKE", "IS", "BETWEEN", "BY", "ORDER", "GROUP", "HAVING", "UNION", "ALL",
        "DISTINCT", "TOP", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "FULL", "INTO", "UPDATE",
        "DELETE", "INSERT", "RETURN", "EXISTS", "CASE", "END", "ESCAPE", "LIMIT", "WITH", "IF", "BEGIN",
        "EXCEPT", "INTERSECT", "ASC", "DESC", "COLLATE", "PERCENT"};
    return n.group == Node::Leaf && n.tok.kind == T::Word && k.contains(n.tok.text.toUpper());
}

bool isNamePart(const Node &n) { return n.is(T::Word) || n.is(T::Name); }

Seq trimmedSeq(const Seq &s, size_t from, size_t to)
{
    while (from < to && !s[from].significant())
        ++from;
    while (to > from && !s[to - 1].significant())
        --to;
    return Seq(s.begin() + long(from), s.begin() + long(to));
}

bool isComparison(const Node &n)
{
    if (!n.is(T::Op))
        return false;
    const QString &o = n.tok.text;
    return o == "=" || o == "<>" || o == "!=" || o == "<" || o == ">" || o == "<=" || o == ">=" || o == "!<"
           || o == "!>";
}

namespace {
bool operandBoundary(const Node &n)
{
    if (n.is(T::Comma) || n.is(T::Semicolon) || isComparison(n))
        return true;
    return isKeyword(n);
}
} // namespace

int operandStart(const Seq &s, int i)
{
    int start = i;
    for (int k = i; k >= 0; --k) {
        if (!s[k].significant())
            continue;
        if (s[k].isWord(QLatin1StringView("COLLATE")) && k != i) {
            start = k;
            continue;
        }
        if (operandBoundary(s[k]))
            break;
        start = k;
    }
    return start;
}

int operandEnd(const Seq &s, int i)
{
    int end = i;
    for (int k = i; k < int(s.size()); ++k) {
        if (!s[k].significant())
            continue;
        if (s[k].isWord(QLatin1StringView("COLLATE"))) {
            const int name = nextSig(s, k);
            if (name < 0)
                break;
            end = k = name;
            continue;
        }
        if (operandBoundary(s[k]))
            break;
        end = k;
    }
    return end;
}

} // namespace ado::dialect
