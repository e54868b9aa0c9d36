// Pieces of a query the query-form rules read alike.
#include "platform/engine/rewrite/rules/QueryParts.h"

namespace ado::dialect::qparts {

QString quoted(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

int topWord(const Seq &s, int from, const char *w)
{
    for (int k = from; k >= 0; k = nextSig(s, k))
        if (s[k].isWord(W(w)))
            return k;
    return -1;
}

// The names of a parenthesis that holds "a, b, c" only.
bool nameList(const Node &p, QStringList *names)
{
    if (p.group != Node::Paren)
        return false;
    bool wantName = true;
    for (const Node &k : p.kids) {
        if (!k.significant())
            continue;
        if (wantName && isNamePart(k) && !isKeyword(k)) {
            names->push_back(k.tok.nameText());
            wantName = false;
        } else if (!wantName && k.is(T::Comma)) {
            wantName = true;
        } else {
            return false;
        }
    }
    return !wantName && !names->isEmpty();
}

// Top-level items of a list separated by commas, as [from, to) ranges.
std::vector<std::pair<int, int>> commaItems(const Seq &s, int from, int to)
{
    std::vector<std::pair<int, int>> items;
    int start = from;
    for (int k = from; k <= to; ++k)
        if (k == to || s[k].is(T::Comma)) {
            items.emplace_back(start, k);
            start = k + 1;
        }
    return items;
}

// The select list of a member: [first, end) after SELECT [DISTINCT|ALL].
bool selectList(const Seq &m, int *first, int *end)
{
    int sel = firstSig(m);
    if (!isWordAt(m, sel, W("SELECT")))
        return false;
    int k = nextSig(m, sel);
    if (isWordAt(m, k, W("DISTINCT")) || isWordAt(m, k, W("ALL")))
        k = nextSig(m, k);
    if (k < 0)
        return false;
    *first = k;
    int e = k;
    while (e < int(m.size()) && !m[e].isWord(W("FROM")) && !m[e].isWord(W("WHERE")) && !m[e].isWord(W("GROUP"))
           && !m[e].isWord(W("HAVING")) && !m[e].isWord(W("ORDER")))
        ++e;
    *end = e;
    return true;
}

// A select item's column name: its alias, or a column's own name.
QString itemName(const Seq &m, int from, int to)
{
    int last = -1, prev = -1;
    for (int k = from; k < to; ++k)
        if (m[k].significant())
            prev = last, last = k;
    if (last < 0 || !isNamePart(m[last]) || isKeyword(m[last]))
        return {};
    if (prev < 0 || m[prev].is(T::Dot) || m[prev].isWord(W("AS")) || (isNamePart(m[prev]) && !isKeyword(m[prev])))
        return m[last].tok.nameText();
    return {};
}

bool isAggregateWord(const Node &n)
{
    static const char *const names[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "COUNT_BIG", "STDEV", "STDEVP",
                                        "VAR", "VARP", "STRING_AGG", "CHECKSUM_AGG"};
    if (!n.is(T::Word))
        return false;
    for (const char *w : names)
        if (n.tok.isWord(W(w)))
            return true;
    return false;
}

// The last name of a plain or dotted column, empty for anything else.
QString columnName(const Seq &e, int from, int to)
{
    QString last;
    bool wantName = true;
    for (int k = from; k < to; ++k) {
        if (!e[k].significant())
            continue;
        if (wantName && isNamePart(e[k]) && !isKeyword(e[k]))
            last = e[k].tok.nameText(), wantName = false;
        else if (!wantName && e[k].is(T::Dot))
            wantName = true;
        else
            return {};
    }
    return wantName ? QString() : last;
}

// The alias a FROM item ends with ("T AS t", "T t", "(...) AS s"), else
// its last name.
QString aliasOf(const Seq &s, int from, int to, bool *hasAlias)
{
    int last = -1, prev = -1;
    for (int k = from; k < to; ++k)
        if (s[k].significant())
            prev = last, last = k;
    *hasAlias = false;
    if (last < 0 || !isNamePart(s[last]))
        return {};
    if (prev >= 0 && (s[prev].isWord(W("AS")) || s[prev].group == Node::Paren
                      || (isNamePart(s[prev]) && !isKeyword(s[prev]))))
        *hasAlias = true;
    return s[last].tok.nameText();
}

} // namespace ado::dialect::qparts
