#include "platform/engine/rewrite/rules/Columns.h"

namespace ado::dialect {

namespace {
QString upperName(const Node &n) { return n.tok.nameText().toUpper(); }
} // namespace

StatementTables::StatementTables(const Seq &statement, const TableShapes &shapes) : shapes_(shapes)
{
    collect(statement);
}

int StatementTables::readTableRef(const Seq &s, int k, QString *table, QString *alias)
{
    if (k < 0 || !isNamePart(s[k]) || isKeyword(s[k]))
        return k;
    int last = k;
    for (;;) {
        int d = nextSig(s, last);
        if (d < 0 || !s[d].is(T::Dot))
            break;
        int x = nextSig(s, d);
        while (x >= 0 && s[x].is(T::Dot))  // DB..T
            x = nextSig(s, x);
        if (x < 0 || !isNamePart(s[x]))
            break;
        last = x;
    }
    *table = upperName(s[last]);
    int a = nextSig(s, last);
    if (isWordAt(s, a, QLatin1StringView("AS")))
        a = nextSig(s, a);
    if (a >= 0 && (s[a].is(T::Name) || (s[a].is(T::Word) && !isKeyword(s[a]) && !s[a].isWord(QLatin1StringView("WITH"))))) {
        if (alias)
            *alias = upperName(s[a]);
        return nextSig(s, a);
    }
    return a;
}

int StatementTables::pastTop(const Seq &s, int k)
{
    if (!isWordAt(s, k, QLatin1StringView("TOP")))
        return k;
    k = nextSig(s, nextSig(s, k));
    if (isWordAt(s, k, QLatin1StringView("PERCENT")))
        k = nextSig(s, k);
    return k;
}

void StatementTables::collect(const Seq &s)
{
    bool inFrom = false;
    auto read = [&](int k) {
        QString table, alias;
        readTableRef(s, k, &table, &alias);
        if (table.isEmpty())
            return;
        addName(table, table);
        if (!alias.isEmpty())
            addName(alias, table);
        all_ << table;
    };
    for (int k = 0; k < int(s.size()); ++k) {
        const Node &n = s[k];
        if (!n.leaf()) {
            collect(n.kids);
            continue;
        }
        if (n.isWord(QLatin1StringView("FROM")) || n.isWord(QLatin1StringView("JOIN"))
            || n.isWord(QLatin1StringView("UPDATE")) || n.isWord(QLatin1StringView("INTO"))) {
            inFrom = n.isWord(QLatin1StringView("FROM"));
            read(n.isWord(QLatin1StringView("UPDATE")) ? pastTop(s, nextSig(s, k)) : nextSig(s, k));
        } else if (inFrom && n.is(T::Comma)) {
            read(nextSig(s, k));
        } else if (isKeyword(n) && !n.isWord(QLatin1StringView("AS"))) {
            inFrom = false;
        }
    }
}

void StatementTables::addName(const QString &nameOrAlias, const QString &table)
{
    for (auto &[n, t] : byName_)
        if (n == nameOrAlias) {
            t = table;  // the last one named wins
            return;
        }
    byName_.emplace_back(nameOrAlias, table);
}

QString StatementTables::tableNamed(const QString &upper) const
{
    for (const auto &[n, t] : byName_)
        if (n == upper)
            return t;
    return upper;
}

const ColumnShape *StatementTables::columnIn(const TableShapes &shapes, const QString &table, const QString &name)
{
    if (const auto *cols = shapes ? shapes(table) : nullptr)
        for (const ColumnShape &c : *cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

const ColumnShape *StatementTables::columnAt(const Seq &s, int from, int to) const
{
    std::vector<int> parts;
    bool dot = true;
    for (int k = from; k <= to; ++k) {
        if (k < 0 || k >= int(s.size()) || !s[k].significant())
            continue;
        if (s[k].is(T::Dot)) {
            if (dot)
                return nullptr;
            dot = true;
            continue;
        }
        if (!dot || !isNamePart(s[k]) || isKeyword(s[k]))
            return nullptr;
        dot = false;
        parts.push_back(k);
    }
    if (parts.empty() || dot)
        return nullptr;
    const QString name = s[parts.back()].tok.nameText();
    if (parts.size() >= 2) {
        const QString q = upperName(s[parts[parts.size() - 2]]);
        return column(tableNamed(q), name);
    }
    const ColumnShape *found = nullptr;
    for (const QString &t : all_) {
        const ColumnShape *c = column(t, name);
        if (!c)
            continue;
        if (found && found->type != c->type)
            return nullptr;
        found = c;
    }
    return found;
}

} // namespace ado::dialect
