#pragma once
// The token tree the SQL Server rules work on, shared by the rule families
// of the dialect (each family in its own file).
#include "platform/ado/SqlServerDialect.h"
#include "platform/ado/SqlTokenizer.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <vector>

namespace ado::dialect {

using T = SqlToken;

// A token, or a group: a parenthesis with its contents, or CASE ... END.
struct Node {
    enum Group { Leaf, Paren, Case };
    Group group = Leaf;
    SqlToken tok;    // the leaf, or the opening token
    SqlToken close;  // ")" or END
    std::vector<Node> kids;

    bool leaf() const { return group == Leaf; }
    bool isWord(QLatin1StringView w) const { return group == Leaf && tok.isWord(w); }
    bool isOp(QLatin1StringView o) const { return group == Leaf && tok.isOp(o); }
    bool significant() const { return group != Leaf || tok.significant(); }
    bool is(T::Kind k) const { return group == Leaf && tok.kind == k; }
};
using Seq = std::vector<Node>;

inline Node leafOf(T::Kind k, const QString &text) { return Node{Node::Leaf, {k, text}, {}, {}}; }

inline void renderTo(const Seq &s, QString &out);

inline void renderNode(const Node &n, QString &out)
{
    out += n.tok.text;
    if (!n.leaf()) {
        renderTo(n.kids, out);
        out += n.close.text;
    }
}

inline void renderTo(const Seq &s, QString &out)
{
    for (const Node &n : s)
        renderNode(n, out);
}

inline QString render(const Seq &s, size_t from = 0, size_t to = size_t(-1))
{
    QString out;
    to = std::min(to, s.size());
    for (size_t k = from; k < to; ++k)
        renderNode(s[k], out);
    return out;
}

inline int nextSig(const Seq &s, int i)
{
    for (int k = i + 1; k < int(s.size()); ++k)
        if (s[k].significant())
            return k;
    return -1;
}

inline int prevSig(const Seq &s, int i)
{
    for (int k = i - 1; k >= 0; --k)
        if (s[k].significant())
            return k;
    return -1;
}

inline int firstSig(const Seq &s) { return nextSig(s, -1); }

inline bool isWordAt(const Seq &s, int i, QLatin1StringView w) { return i >= 0 && i < int(s.size()) && s[i].isWord(w); }

inline const QSet<QString> &keywords()
{
    static const QSet<QString> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ON", "AS", "SET", "VALUES", "WHEN", "THEN",
        "ELSE", "IN", "LIKE", "IS", "BETWEEN", "BY", "ORDER", "GROUP", "HAVING", "UNION", "ALL",
        "DISTINCT", "TOP", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "FULL", "INTO", "UPDATE",
        "DELETE", "INSERT", "RETURN", "EXISTS", "CASE", "END", "ESCAPE", "LIMIT", "WITH", "IF", "BEGIN",
        "EXCEPT", "INTERSECT", "ASC", "DESC", "COLLATE", "PERCENT"};
    return k;
}

inline bool isKeyword(const Node &n)
{
    return n.group == Node::Leaf && n.tok.kind == T::Word && keywords().contains(n.tok.text.toUpper());
}

inline bool isNamePart(const Node &n) { return n.is(T::Word) || n.is(T::Name); }

inline Seq trimmedSeq(const Seq &s, size_t from, size_t to)
{
    while (from < to && !s[from].significant())
        ++from;
    while (to > from && !s[to - 1].significant())
        --to;
    return Seq(s.begin() + long(from), s.begin() + long(to));
}

// A statement the rules found SQL Server would refuse (its error number
// and message); the statement then fails without running.
struct DialectError {
    long number = 0;
    QString message;
};

// Rule families in their own files.
void nulRule(Seq &s);                             // Nul.cpp: before the others
void catalogRule(Seq &s);                         // Catalog.cpp: SYSTEM_USER and the like
void topRule(Seq &s);                             // Top.cpp: first pass
// Top.cpp, after the other rules; nested: a subquery, whose rows may
// depend on the outer row (SQLite's LIMIT cannot).
void topTailRule(Seq &s, DialectError &error, bool nested);

// ResultTypes.cpp: the types of a SELECT's expression columns (one entry a
// column, Unknown for plain columns) and, when some depend on columns, the
// statement whose column types they are (still to be rewritten).
struct ResultTypeInference {
    std::vector<ResultType> columns;
    Seq probe;
    bool any = false;
};
ResultTypeInference inferResultTypes(const Seq &statement);

} // namespace ado::dialect
