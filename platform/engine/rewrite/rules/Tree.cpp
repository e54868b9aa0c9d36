#include "platform/engine/rewrite/rules/Tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace ado::dialect {

Node leafOf(T::Kind k, const QString &text) { return Node{Node::Leaf, {k, text}, {}, {}}; }

namespace {

// Builds the groups of one nesting level after another. Each level gathers
// its nodes in a list kept for the next group of that level, so a group's
// list is allocated once at its size, and the tokens are moved into the
// tree when the caller gives them up (a script of 100,000 statements is one
// text of millions of tokens).
template <bool Move>
struct TreeBuilder {
    std::conditional_t<Move, std::vector<SqlToken>, const std::vector<SqlToken>> &toks;
    std::vector<Seq> levels;

    SqlToken take(size_t k)
    {
        if constexpr (Move)
            return std::move(toks[k]);
        else
            return toks[k];
    }

    Seq level(size_t &i, int closeKind, size_t depth)
    {
        if (levels.size() <= depth)
            levels.resize(depth + 1);
        if (depth == 0)
            levels[0].reserve(toks.size() - std::min(i, toks.size()));
        while (i < toks.size()) {
            const SqlToken &t = toks[i];
            if (closeKind == 1 && t.kind == T::RParen)
                break;
            if (closeKind == 2 && t.isWord(QLatin1StringView("END")))
                break;
            const bool paren = t.kind == T::LParen;
            if (paren || t.isWord(QLatin1StringView("CASE"))) {
                Node g{paren ? Node::Paren : Node::Case, take(i), {}, {}};
                ++i;
                g.kids = level(i, paren ? 1 : 2, depth + 1);
                if (i < toks.size())
                    g.close = take(i++);
                levels[depth].push_back(std::move(g));
            } else {
                levels[depth].push_back(Node{Node::Leaf, take(i), {}, {}});
                ++i;
            }
        }
        if (depth == 0)
            return std::move(levels[0]);
        Seq &gathered = levels[depth];
        Seq out(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
        gathered.clear();
        return out;
    }
};

} // namespace

Seq buildTree(const std::vector<SqlToken> &toks, size_t &i, int closeKind)
{
    return TreeBuilder<false>{toks, {}}.level(i, closeKind, 0);
}

Seq buildTree(std::vector<SqlToken> &&toks)
{
    size_t i = 0;
    Seq tree = TreeBuilder<true>{toks, {}}.level(i, 0, 0);
    std::vector<SqlToken>().swap(toks);  // emptied: its room is not kept while the tree is read
    return tree;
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

namespace {
qsizetype renderedLength(const Node &n)
{
    qsizetype length = n.tok.text.size();
    if (!n.leaf()) {
        for (const Node &k : n.kids)
            length += renderedLength(k);
        length += n.close.text.size();
    }
    return length;
}
} // namespace

QString render(const Seq &s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    if (from + 1 == to && s[from].leaf())
        return s[from].tok.text;
    // Sized first: a statement is rendered once per rule that reads it whole.
    qsizetype length = 0;
    for (size_t k = from; k < to; ++k)
        length += renderedLength(s[k]);
    QString out;
    out.reserve(length);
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
constexpr size_t slotOf(std::uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 56); }
} // namespace

int keywordIndex(const Node &n)
{
    if (n.group != Node::Leaf || n.tok.kind != T::Word)
        return -1;
    // Looked up without building a string. INTERSECT is the one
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
    // Open addressing on the packed word: a probe or two in place of a
    // binary search, for the scans that ask it of nearly every token.
    struct Slot {
        std::uint64_t key = 0;
        int index = -1;
    };
    static const auto probes = [] {
        std::array<Slot, 256> t{};
        for (size_t i = 0; i < std::size(words); ++i) {
            size_t h = slotOf(keys[i]);
            while (t[h].index >= 0)
                h = (h + 1) % t.size();
            t[h] = {keys[i], int(i)};
        }
        return t;
    }();
    const QString &t = n.tok.text;
    const qsizetype len = t.size();
    if (len > 9 || len < 2)
        return -1;
    const auto *p = reinterpret_cast<const char16_t *>(t.constData());
    // The letters keywords start with: most names are turned away by the first.
    static const std::uint32_t initials = [] {
        std::uint32_t m = 0;
        for (const char *w : words)
            m |= 1u << (w[0] - 'A');
        return m;
    }();
    const char16_t c0 = p[0] >= u'a' && p[0] <= u'z' ? char16_t(p[0] - 32) : p[0];
    if (c0 < u'A' || c0 > u'Z' || !(initials >> (c0 - u'A') & 1u))
        return -1;
    const qsizetype m = len < 8 ? len : 8;
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < m; ++i) {
        char16_t c = p[i];
        if (c >= 0x80)
            return -1;
        if (c >= 'a' && c <= 'z')
            c -= 32;
        key = (key << 8) | std::uint8_t(c);
    }
    key <<= 8 * (8 - m);
    if (len == 9) {
        const char16_t last = t.at(8).unicode();
        if (key != pack("INTERSEC") || (last != 'T' && last != 't'))
            return -1;
    }
    int idx = -1;
    for (size_t h = slotOf(key); probes[h].index >= 0; h = (h + 1) % probes.size())
        if (probes[h].key == key) {
            idx = probes[h].index;
            break;
        }
    if (idx < 0)
        return -1;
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
    // by characters: this runs for nearly every token of a rule's scan
    const QString &o = n.tok.text;
    if (o.size() == 1) {
        const QChar c = o.at(0);
        return c == u'=' || c == u'<' || c == u'>';
    }
    if (o.size() != 2)
        return false;
    const QChar a = o.at(0), b = o.at(1);
    if (a == u'<')
        return b == u'>' || b == u'=';
    if (a == u'>')
        return b == u'=';
    return a == u'!' && (b == u'=' || b == u'<' || b == u'>');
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
