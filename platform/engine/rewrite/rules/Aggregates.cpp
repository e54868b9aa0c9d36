// AVG and SUM of SQL Server's integer types: SQLite's AVG answers a float
// (1.5 where SQL Server's int answer is 1) and its SUM a bigint past int
// (SQL Server: 8115). Over an int, smallint or tinyint argument they become
// QV_SUM_INT and QV_AVG_INT, over a bigint QV_AVG_BIGINT: the sum kept in
// the argument's result type, the average its integer quotient; as window
// functions (OVER) too.
#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"

#include <QHash>
#include <optional>

namespace ado::dialect {

namespace {

bool isAggregate(const Node &n) { return n.isWord(QLatin1StringView("AVG")) || n.isWord(QLatin1StringView("SUM")); }

bool anyAggregate(const Seq &s)
{
    for (size_t k = 0; k < s.size(); ++k) {
        if (!s[k].leaf()) {
            if (anyAggregate(s[k].kids))
                return true;
            continue;
        }
        if (isAggregate(s[k]) && nextSig(s, int(k)) >= 0 && s[size_t(nextSig(s, int(k)))].group == Node::Paren)
            return true;
    }
    return false;
}

// The columns of the derived tables "(SELECT e AS c, ...) alias" (VALUES
// reaches here so written): alias -> column -> its expression.
using Derived = QHash<QString, QHash<QString, Seq>>;

void collectDerived(const Seq &s, Derived &out)
{
    for (int k = 0; k < int(s.size()); ++k) {
        const Node &n = s[k];
        if (n.leaf())
            continue;
        collectDerived(n.kids, out);
        const int first = firstSig(n.kids);
        if (n.group != Node::Paren || first < 0 || !n.kids[first].isWord(QLatin1StringView("SELECT")))
            continue;
        int a = nextSig(s, k);
        if (isWordAt(s, a, QLatin1StringView("AS")))
            a = nextSig(s, a);
        if (a < 0 || !isNamePart(s[a]) || isKeyword(s[a]))
            continue;
        QHash<QString, Seq> cols;
        int start = nextSig(n.kids, first);
        for (int c = start; c >= 0 && c <= int(n.kids.size()); ++c) {
            const bool end = c == int(n.kids.size()) || n.kids[c].is(T::Comma) || isWordAt(n.kids, c, QLatin1StringView("FROM"))
                             || isWordAt(n.kids, c, QLatin1StringView("UNION"));
            if (!end)
                continue;
            Seq item = trimmedSeq(n.kids, size_t(start), size_t(c));
            const int last = int(item.size()) - 1, as = prevSig(item, last);
            if (last >= 0 && as >= 0 && item[as].isWord(QLatin1StringView("AS")) && isNamePart(item[last])) {
                Seq e = trimmedSeq(item, 0, size_t(as));
                const int coll = prevSig(e, int(e.size()) - 1);
                if (coll >= 0 && e[coll].isWord(QLatin1StringView("COLLATE")))
                    e = trimmedSeq(e, 0, size_t(coll));
                cols.insert(item[last].tok.nameText().toUpper(), e);
            }
            if (c == int(n.kids.size()) || !n.kids[c].is(T::Comma))
                break;
            start = c + 1;
        }
        out.insert(s[a].tok.nameText().toUpper(), cols);
    }
}

class Rule {
public:
    Rule(const StatementTables *tables, const Seq &statement) : types_(tables)
    {
        collectDerived(statement, derived_);
    }

    void walk(Seq &s)
    {
        for (int k = 0; k < int(s.size()); ++k) {
            Node &n = s[k];
            if (!n.leaf()) {
                walk(n.kids);
                continue;
            }
            const int g = nextSig(s, k);
            if (!isAggregate(n) || g < 0 || s[g].group != Node::Paren)
                continue;
            const Seq &args = s[g].kids;
            int from = firstSig(args);
            if (from >= 0 && (args[from].isWord(QLatin1StringView("DISTINCT")) || args[from].isWord(QLatin1StringView("ALL"))))
                from = nextSig(args, from);
            if (from < 0)
                continue;
            const QString type = ExpressionTypes::baseOf(typeOf(args, from));
            const bool avg = n.isWord(QLatin1StringView("AVG"));
            QString fn;
            if (type == QLatin1String("int") || type == QLatin1String("smallint") || type == QLatin1String("tinyint"))
                fn = avg ? QStringLiteral("QV_AVG_INT") : QStringLiteral("QV_SUM_INT");
            else if (type == QLatin1String("bigint") && avg)
                fn = QStringLiteral("QV_AVG_BIGINT");  // SQLite's SUM of a bigint already fails past it
            if (!fn.isEmpty())
                n = leafOf(T::Word, fn);
        }
    }

private:
    QString typeOf(const Seq &args, int from)
    {
        int last = from;
        for (int k = from; k >= 0; k = nextSig(args, k))
            last = k;
        const QString t = types_.typeOf(args, from, last);
        if (!t.isEmpty())
            return t;
        // a column of a derived table: its expression's type
        QString alias, name;
        if (last == from && isNamePart(args[from])) {
            name = args[from].tok.nameText().toUpper();
        } else {
            const int dot = nextSig(args, from);
            if (dot < 0 || !args[dot].is(T::Dot) || nextSig(args, dot) != last || !isNamePart(args[last]))
                return {};
            alias = args[from].tok.nameText().toUpper();
            name = args[last].tok.nameText().toUpper();
        }
        const Seq *e = nullptr;
        for (auto it = derived_.constBegin(); it != derived_.constEnd(); ++it) {
            if (!alias.isEmpty() && it.key() != alias)
                continue;
            const auto c = it.value().constFind(name);
            if (c == it.value().constEnd())
                continue;
            if (e)
                return {};  // two derived tables of that column: not told
            e = &c.value();
        }
        return e && !e->empty() ? types_.typeOf(*e, 0, int(e->size()) - 1) : QString();
    }

    ExpressionTypes types_;
    Derived derived_;
};

} // namespace

void IntegerAggregateRule(Seq &statement, const TableShapes &shapes)
{
    if (!anyAggregate(statement))
        return;
    std::optional<StatementTables> tables;
    if (shapes)
        tables.emplace(statement, shapes);
    Rule(tables ? &*tables : nullptr, statement).walk(statement);
}

} // namespace ado::dialect
