#include "platform/ado/dialect/Tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

namespace {
// Up to eight upper-case letters packed in one integer (first letter in the
// high byte, so packed words sort as the words do).
constexpr std::uint64_t pack(const char *w)
{
    std::uint64_t k = 0;
    int n = 0;
    for (; w[n] && n < 8; ++n)
        k = (k << 8) | std::uint8_t(w[n]);
    for (; n < 8; ++n)
        k <<= 8;
    return k;
}
} // namespace

int keywordIndex(const Node &n)
{
    if (n.group != Node::Leaf || n.tok.kind != T::Word)
        return -1;
    // Sorted: looked up without building a string. INTERSECT is the one
    // word past eight letters.
    static const char *const words[] = {
        "ALL",  "AND",   "AS",     "ASC",      "BEGIN",     "BETWEEN", "BY",     "CASE",   "COLLATE", "CROSS",
        "DELETE", "DESC", "DISTINCT", "ELSE",  "END",       "ESCAPE",  "EXCEPT", "EXISTS", "FROM",    "FULL",
        "GROUP", "HAVING", "IF",   "IN",       "INNER",     "INSERT",  "INTERSECT", "INTO", "IS",     "JOIN",
        "LEFT", "LIKE",  "LIMIT",  "NOT",      "ON",        "OR",      "ORDER",  "OUTER",  "PERCENT", "RETURN",
        "RIGHT", "SELECT", "SET",  "THEN",     "TOP",       "UNION",   "UPDATE", "VALUES", "WHEN",    "WHERE",
        "WITH"};
    static const auto keys = [] {
        std::array<std::uint64_t, std::size(words)> k{};
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = pack(words[i]);
        return k;
    }();
    const QString &t = n.tok.text;
    const qsizetype len = t.size();
    if (len > 9 || len < 2)
        return -1;
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        char16_t c = i < len ? t.at(i).unicode() : 0;
        if (c >= 0x80)
            return -1;
        if (c >= 'a' && c <= 'z')
            c -= 32;
        key = (key << 8) | std::uint8_t(c);
    }
    if (len == 9) {
        const char16_t last = t.at(8).unicode();
        if (key != pack("INTERSEC") || (last != 'T' && last != 't'))
            return -1;
    }
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key)
        return -1;
    const int idx = int(it - keys.begin());
    return (len == 9) == (std::strlen(words[idx]) == 9) ? idx : -1;
}

bool isKeyword(const Node &n) { return keywordIndex(n) >= 0; }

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
