#include "platform/ado/dialect/Conversions.h"

namespace ado::dialect {

namespace {

bool isTextType(const QString &type)
{
    const QString t = type.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    return t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar";
}

bool isExactNumber(const QString &type)
{
    const QString t = type.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    return t == "money" || t == "smallmoney" || t == "decimal" || t == "numeric";
}

// Significant node indexes of [from, to).
std::vector<int> significant(const Seq &s, int from, int to)
{
    std::vector<int> out;
    for (int k = std::max(from, 0); k < to && k < int(s.size()); ++k)
        if (s[k].significant())
            out.push_back(k);
    return out;
}

class Rule {
public:
    Rule(const Seq &stmt, const TableShapes &shapes) : tables_(stmt, shapes) {}

    void walk(Seq &s)
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        for (int i = 0; i < int(s.size()); ++i) {
            if (!s[i].is(T::Word))
                continue;
            const int g = nextSig(s, i);
            if (g < 0 || s[g].group != Node::Paren)
                continue;
            if (s[i].isWord(QLatin1StringView("CONVERT")))
                convert(s[i], s[g]);
            else if (s[i].isWord(QLatin1StringView("CAST")))
                cast(s[i], s[g]);
        }
    }

private:
    // The declared type of the value between from and to, or "".
    QString typeOf(const Seq &s, int from, int to) const
    {
        const std::vector<int> sig = significant(s, from, to + 1);
        if (sig.empty())
            return {};
        if (const ColumnShape *c = tables_.columnAt(s, sig.front(), sig.back()))
            return c->type;
        if (sig.size() == 2 && s[sig[0]].is(T::Word) && s[sig[1]].group == Node::Paren) {
            const QString fn = s[sig[0]].tok.text.toUpper();
            if (fn == "SUM" || fn == "MIN" || fn == "MAX" || fn == "AVG" || fn == "ISNULL") {
                const Seq &args = s[sig[1]].kids;
                int end = 0;
                while (end < int(args.size()) && !args[end].is(T::Comma))
                    ++end;
                return typeOf(args, 0, end - 1);
            }
        }
        return {};
    }

    static void rewrite(Node &fn, Node &group, const QString &type, Seq expr, Seq style, const QString &source)
    {
        Seq out;
        out.push_back(leafOf(T::String, QuoteSqlString(type)));
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        out.push_back(leafOf(T::Space, QStringLiteral(" ")));
        out.insert(out.end(), expr.begin(), expr.end());
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        if (style.empty())
            out.push_back(leafOf(T::Word, QStringLiteral(" NULL")));
        else
            out.insert(out.end(), style.begin(), style.end());
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        out.push_back(leafOf(T::String, QuoteSqlString(source)));
        group.kids = std::move(out);
        fn.tok.text = QStringLiteral("QV_CONVERT");
    }

    void convert(Node &fn, Node &group) const
    {
        Seq &args = group.kids;
        std::vector<int> commas;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].is(T::Comma))
                commas.push_back(k);
        if (commas.empty() || commas.size() > 2)
            return;
        const QString type = render(trimmedSeq(args, 0, size_t(commas[0]))).simplified();
        const int exprEnd = commas.size() > 1 ? commas[1] : int(args.size());
        if (!isTextType(type))
            return;
        const QString source = typeOf(args, commas[0] + 1, exprEnd - 1);
        if (!isExactNumber(source))
            return;
        Seq expr = trimmedSeq(args, size_t(commas[0]) + 1, size_t(exprEnd));
        Seq style = commas.size() > 1 ? trimmedSeq(args, size_t(commas[1]) + 1, args.size()) : Seq();
        rewrite(fn, group, type, std::move(expr), std::move(style), source);
    }

    void cast(Node &fn, Node &group) const
    {
        Seq &args = group.kids;
        int as = -1;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].isWord(QLatin1StringView("AS")))
                as = k;
        if (as < 0)
            return;
        const QString type = render(trimmedSeq(args, size_t(as) + 1, args.size())).simplified();
        if (!isTextType(type))
            return;
        const QString source = typeOf(args, 0, as - 1);
        if (!isExactNumber(source))
            return;
        rewrite(fn, group, type, trimmedSeq(args, 0, size_t(as)), Seq(), source);
    }

    StatementTables tables_;
};

} // namespace

void TypedConversionRule(Seq &statement, const TableShapes &shapes)
{
    if (!shapes)
        return;
    Rule(statement, shapes).walk(statement);
}

} // namespace ado::dialect
