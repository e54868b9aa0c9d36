// DROP of several objects and ALTER TABLE ... DROP COLUMN of several
// columns: SQLite drops one a statement, so each becomes a statement of
// its own, run in the order written.
#include "platform/engine/rewrite/rules/Columns.h"
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

Seq copyOf(const Seq &s, int from, int to) { return Seq(s.begin() + from, s.begin() + to); }

void append(Seq &out, const Seq &part) { out.insert(out.end(), part.begin(), part.end()); }

// Commas of this level from `from` on.
std::vector<int> commasFrom(const Seq &s, int from)
{
    std::vector<int> out;
    for (int k = from; k < int(s.size()); ++k)
        if (s[k].is(T::Comma))
            out.push_back(k);
    return out;
}

void joinStatements(Seq &out, const Seq &statement)
{
    if (!out.empty())
        out.push_back(leafOf(T::Semicolon, QStringLiteral("; ")));
    append(out, statement);
}

} // namespace

void dropListRule(Seq &part)
{
    const int drop = firstSig(part);
    const int what = nextSig(part, drop);
    if (!isWordAt(part, what, W("TABLE")) && !isWordAt(part, what, W("VIEW")))
        return;
    int name = nextSig(part, what);
    if (isWordAt(part, name, W("IF")) && isWordAt(part, nextSig(part, name), W("EXISTS")))
        name = nextSig(part, nextSig(part, name));
    if (name < 0)
        return;
    const std::vector<int> commas = commasFrom(part, name);
    if (commas.empty())
        return;
    const Seq head = copyOf(part, drop, name);
    Seq out;
    int from = name;
    for (size_t i = 0; i <= commas.size(); ++i) {
        const int to = i < commas.size() ? commas[i] : int(part.size());
        Seq one = head;
        one.push_back(leafOf(T::Space, QStringLiteral(" ")));
        append(one, trimmedSeq(part, size_t(from), size_t(to)));
        joinStatements(out, one);
        from = to + 1;
    }
    part = std::move(out);
}

// ALTER TABLE T ADD a int, b varchar(3): one ADD each (a table constraint
// among them: as written).
void alterAdd(Seq &part, int alter, int add)
{
    const Seq head = copyOf(part, alter, add);
    int from = nextSig(part, add);
    const std::vector<int> commas = commasFrom(part, from < 0 ? int(part.size()) : from);
    if (from < 0 || commas.empty())
        return;
    Seq out;
    for (size_t i = 0; i <= commas.size(); ++i) {
        const int to = i < commas.size() ? commas[i] : int(part.size());
        const int c = nextSig(part, from - 1);
        if (c < 0 || c >= to)
            return;
        for (const char *w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"})
            if (part[c].isWord(W(w)))
                return;
        Seq one = head;
        append(one, snippet(QStringLiteral(" ADD ")));
        append(one, trimmedSeq(part, size_t(c), size_t(to)));
        joinStatements(out, one);
        from = to + 1;
    }
    part = std::move(out);
}

void alterDropRule(Seq &part, const TableShapes &shapes)
{
    const int alter = firstSig(part);
    const int table = nextSig(part, alter);
    int drop = nextSig(part, table);
    int last = -1;
    while (drop >= 0 && !part[drop].isWord(W("DROP")) && !part[drop].isWord(W("ADD")))
        last = drop, drop = nextSig(part, drop);
    if (drop >= 0 && last >= 0 && part[drop].isWord(W("ADD"))) {
        alterAdd(part, alter, drop);
        return;
    }
    int k = nextSig(part, drop);
    if (drop < 0 || last < 0 || !isWordAt(part, k, W("COLUMN")))
        return;
    const Seq head = copyOf(part, alter, drop);
    const auto *columns = shapes ? shapes(part[last].tok.nameText()) : nullptr;
    Seq out;
    int from = nextSig(part, k);
    const std::vector<int> commas = commasFrom(part, from < 0 ? int(part.size()) : from);
    for (size_t i = 0; from >= 0 && i <= commas.size(); ++i) {
        const int to = i < commas.size() ? commas[i] : int(part.size());
        int c = nextSig(part, from - 1);
        if (isWordAt(part, c, W("COLUMN")))
            c = nextSig(part, c);
        bool ifExists = false;
        if (isWordAt(part, c, W("IF")) && isWordAt(part, nextSig(part, c), W("EXISTS")))
            c = nextSig(part, nextSig(part, c)), ifExists = true;
        if (c < 0 || c >= to)
            return;  // DROP CONSTRAINT and the like: as written
        bool there = true;
        if (ifExists && columns) {
            there = false;
            for (const ColumnShape &col : *columns)
                there = there || col.name.compare(part[c].tok.nameText(), Qt::CaseInsensitive) == 0;
        }
        if (there) {
            Seq one = head;
            append(one, snippet(QStringLiteral(" DROP COLUMN ")));
            append(one, trimmedSeq(part, size_t(c), size_t(to)));
            joinStatements(out, one);
        }
        from = to + 1;
    }
    part = std::move(out);
}

} // namespace ado::dialect
