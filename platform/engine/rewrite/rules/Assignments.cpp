#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"

#include <limits>
#include <optional>

namespace ado::dialect {

namespace {

// What a value written into a column must go through.
// Datetime: only a value of another date type or a text converts.
enum class Fit { None, Exact, Text, Datetime };

// The integer types and their ranges.
bool integerRange(const QString &type, qint64 *lo, qint64 *hi)
{
    const QString base = ExpressionTypes::baseOf(type);
    if (base == "int" || base == "integer")
        *lo = -2147483648LL, *hi = 2147483647LL;
    else if (base == "smallint")
        *lo = -32768, *hi = 32767;
    else if (base == "tinyint")
        *lo = 0, *hi = 255;
    else if (base == "bit")
        *lo = 0, *hi = 1;
    else if (base == "bigint")
        *lo = std::numeric_limits<qint64>::min(), *hi = std::numeric_limits<qint64>::max();
    else
        return false;
    return true;
}

Fit fitOf(const ColumnShape *c)
{
    if (!c)
        return Fit::None;
    // Asked for every value of every INSERT: the type's base is read once.
    const QString base = ExpressionTypes::baseOf(c->type);
    // (a smalldatetime goes through its conversion too: to the minute; a
    // date loses its time, a time and a datetime2 keep their decimals)
    for (const char *exact : {"money", "smallmoney", "decimal", "numeric", "int", "integer", "smallint", "tinyint",
                              "bit", "bigint", "smalldatetime", "date", "time", "datetime2"})
        if (base == QLatin1StringView(exact))
            return Fit::Exact;
    if (base == QLatin1StringView("datetime"))
        return Fit::Datetime;
    for (const char *text : {"varchar", "nvarchar", "char", "nchar"})
        if (base == QLatin1StringView(text))
            return ExpressionTypes::textLength(c->type) > 0 ? Fit::Text : Fit::None;
    return Fit::None;
}

// Precision and scale of a declared exact type (money: 19,4).
std::pair<int, int> precisionOf(const QString &type)
{
    const QString base = ExpressionTypes::baseOf(type);
    if (base == "money")
        return {19, 4};
    if (base == "smallmoney")
        return {10, 4};
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open < 0)
        return {18, 0};
    const QString args = type.mid(open + 1).section(QLatin1Char(')'), 0, 0);
    const int p = args.section(QLatin1Char(','), 0, 0).trimmed().toInt();
    const int sc = args.section(QLatin1Char(','), 1, 1).trimmed().toInt();
    return {p > 0 ? p : 18, sc};
}

// A plain number already in the column's precision and scale.
bool literalFits(const Node &n, const QString &type)
{
    qint64 lo, hi;
    if (integerRange(type, &lo, &hi)) {
        bool ok = false;
        const qint64 v = n.tok.text.toLongLong(&ok);
        return ok && v >= lo && v <= hi;
    }
    const QString base = ExpressionTypes::baseOf(type);
    if (base == "money" || base == "smallmoney") {
        // money's range ends inside its digits: 922337203685478 has 15 of them
        const double limit = base == "money" ? 922337203685477.0 : 214748.0;
        bool ok = false;
        const double v = n.tok.text.toDouble(&ok);
        if (!ok || v >= limit || v <= -limit)
            return false;
    }
    const QString lit = ExpressionTypes::literalType(n);
    if (ExpressionTypes::baseOf(lit) == "int")
        return precisionOf(type).first - precisionOf(type).second >= 10;
    if (ExpressionTypes::baseOf(lit) != "numeric")
        return false;
    const auto [p, sc] = precisionOf(lit);
    const auto [cp, csc] = precisionOf(type);
    return sc <= csc && p - sc <= cp - csc;
}

class Rule {
public:
    Rule(Seq &stmt, const TableShapes &shapes) : stmt_(stmt), shapes_(shapes) {}

    void run()
    {
        const int first = statementVerb(stmt_);
        if (isWordAt(stmt_, first, QLatin1StringView("INSERT")))
            insert(first);
        else if (isWordAt(stmt_, first, QLatin1StringView("UPDATE")))
            update(first);
    }

private:
    const StatementTables &tables()
    {
        if (!tables_)
            tables_.emplace(stmt_, shapes_);
        return *tables_;
    }

    void insert(int first)
    {
        Seq &s = stmt_;
        int t = nextSig(s, first);
        if (isWordAt(s, t, QLatin1StringView("INTO")))
            t = nextSig(s, t);
        QString table;
        int after = StatementTables::readTableRef(s, t, &table, nullptr);
        if (table.isEmpty())
            return;
        std::vector<const ColumnShape *> cols;
        bool any = false;
        // The target's own columns: an INSERT reads no other table's.
        if (after >= 0 && s[after].group == Node::Paren) {
            for (const Node &c : s[after].kids)
                if (isNamePart(c)) {
                    cols.push_back(StatementTables::columnIn(shapes_, table, c.tok.nameText()));
                    any = any || fitOf(cols.back()) != Fit::None;
                }
            after = nextSig(s, after);
        } else if (const auto *shape = shapes_ ? shapes_(table) : nullptr) {
            for (const ColumnShape &c : *shape) {
                cols.push_back(&c);
                any = any || fitOf(&c) != Fit::None;
            }
        }
        if (!any)
            return;
        if (isWordAt(s, after, QLatin1StringView("VALUES"))) {
            for (int g = nextSig(s, after); g >= 0; g = nextSig(s, g)) {
                if (s[g].is(T::Comma))
                    continue;
                if (s[g].group != Node::Paren)
                    break;
                items(s[g].kids, 0, int(s[g].kids.size()), cols, false);
            }
        } else if (isWordAt(s, after, QLatin1StringView("SELECT"))) {
            // each branch's list of a SELECT [UNION [ALL] SELECT ...]
            std::vector<std::pair<int, int>> lists;
            for (int sel = after; sel >= 0;) {
                const int k = listStart(s, sel);
                int end = k;
                while (end >= 0 && end < int(s.size()) && !s[end].isWord(QLatin1StringView("FROM")) && !isSetOperator(s[end]))
                    ++end;
                if (k < 0 || hasStar(s, k, end))
                    return;  // SELECT *: the columns' places are unknown here
                lists.push_back({k, end});
                int u = end;
                while (u < int(s.size()) && !isSetOperator(s[u]))
                    ++u;
                if (u >= int(s.size()))
                    break;
                sel = nextSig(s, u);
                if (isWordAt(s, sel, QLatin1StringView("ALL")))
                    sel = nextSig(s, sel);
                if (!isWordAt(s, sel, QLatin1StringView("SELECT")))
                    return;  // a branch in parentheses: left alike with the others
            }
            for (auto it = lists.rbegin(); it != lists.rend(); ++it)
                items(s, it->first, it->second, cols, true);
        }
    }

    static bool isSetOperator(const Node &n)
    {
        return n.isWord(QLatin1StringView("UNION")) || n.isWord(QLatin1StringView("EXCEPT"))
               || n.isWord(QLatin1StringView("INTERSECT"));
    }

    // The first item of the list of the SELECT at sel.
    static int listStart(const Seq &s, int sel)
    {
        int k = nextSig(s, sel);
        if (isWordAt(s, k, QLatin1StringView("DISTINCT")) || isWordAt(s, k, QLatin1StringView("ALL")))
            k = nextSig(s, k);
        if (isWordAt(s, k, QLatin1StringView("TOP"))) {
            k = nextSig(s, nextSig(s, k));
            if (isWordAt(s, k, QLatin1StringView("PERCENT")))
                k = nextSig(s, k);
        }
        return k;
    }

    static bool hasStar(const Seq &s, int from, int to)
    {
        for (int u = from; u >= 0 && u < to; ++u)
            if (s[u].isOp(QLatin1StringView("*"))) {
                const int p = prevSig(s, u), n = nextSig(s, u);
                if ((p < from || s[p].is(T::Comma) || s[p].is(T::Dot)) && (n < 0 || n >= to || s[n].is(T::Comma)))
                    return true;
            }
        return false;
    }

    void update(int first)
    {
        Seq &s = stmt_;
        int k = StatementTables::pastTop(s, nextSig(s, first));
        QString target;
        StatementTables::readTableRef(s, k, &target, nullptr);
        target_ = target.isEmpty() ? QString() : tables().tableOf(target);
        while (k >= 0 && !s[k].isWord(QLatin1StringView("SET")))
            k = nextSig(s, k);
        if (k < 0)
            return;
        int from = k + 1;
        for (int j = from; j <= int(s.size()); ++j) {
            const bool stop = j == int(s.size()) || s[j].isWord(QLatin1StringView("WHERE"))
                              || s[j].isWord(QLatin1StringView("FROM")) || s[j].is(T::Semicolon);
            if (stop || s[j].is(T::Comma)) {
                j += assignment(s, from, j - 1);  // the item's nodes changed in number
                from = j + 1;
            }
            if (stop)
                break;
        }
    }

    // col = value between from and to; returns how many nodes it added.
    int assignment(Seq &s, int from, int to)
    {
        int eq = from;
        while (eq <= to && !s[eq].isOp(QLatin1StringView("=")))
            ++eq;
        if (eq > to)
            return 0;
        const std::vector<int> target = sigOf(s, from, eq - 1);
        if (target.empty())
            return 0;
        // SET names a column of the target, whatever else the FROM clause joins
        const ColumnShape *c = nullptr;
        if (!target_.isEmpty() && isNamePart(s[target.back()]))
            c = tables().column(target_, s[target.back()].tok.nameText());
        if (!c)
            c = tables().columnAt(s, target.front(), target.back());
        const int before = int(s.size());
        fit(s, eq + 1, to, c);
        return int(s.size()) - before;
    }

    static std::vector<int> sigOf(const Seq &s, int from, int to)
    {
        std::vector<int> out;
        for (int k = from; k <= to; ++k)
            if (s[k].significant())
                out.push_back(k);
        return out;
    }

    void items(Seq &s, int from, int to, const std::vector<const ColumnShape *> &cols, bool selectList)
    {
        size_t pos = 0;
        int start = from;
        for (int k = from; k <= to; ++k) {
            if (k != to && !s[k].is(T::Comma))
                continue;
            int end = k - 1;
            if (selectList) {
                // "expr AS name": the value is expr; "expr name" is left alone
                const std::vector<int> sig = sigOf(s, start, end);
                if (sig.size() >= 3 && s[sig[sig.size() - 2]].isWord(QLatin1StringView("AS")))
                    end = sig[sig.size() - 2] - 1;
                else if (sig.size() >= 2 && isNamePart(s[sig.back()]) && isNamePart(s[sig[sig.size() - 2]])
                         && !isKeyword(s[sig.back()]))
                    end = -1;
            }
            if (pos < cols.size() && end >= start) {
                const int before = int(s.size());
                fit(s, start, end, cols[pos]);
                const int grew = int(s.size()) - before;
                k += grew;
                to += grew;
            }
            ++pos;
            start = k + 1;
        }
    }

    // The value between from and to, put into column c as SQL Server
    // assigns it: exact numbers rounded to the column's scale (8115 past
    // its precision), integers cut of their fraction, text cut of the
    // blanks past its length.
    void fit(Seq &s, int from, int to, const ColumnShape *c)
    {
        Fit f = fitOf(c);
        if (f == Fit::None)
            return;
        std::vector<int> sig = sigOf(s, from, to);
        if (sig.empty())
            return;
        if (sig.size() == 1) {
            const Node &n = s[sig[0]];
            if (n.isWord(QLatin1StringView("NULL")) || n.isWord(QLatin1StringView("DEFAULT")))
                return;
            if (f == Fit::Exact && n.is(T::Number) && literalFits(n, c->type)) {
                Seq one{n};
                if (!ExactLiteral(one))
                    return;  // a double holds it as written
            }
            if (f == Fit::Text) {
                if (n.is(T::String))
                    trimLiteral(s[sig[0]], ExpressionTypes::textLength(c->type));
                if (!n.leaf() || n.is(T::String) || n.is(T::Number) || n.is(T::Variable) || isNamePart(n))
                    return;  // a column or a literal: nothing to cut at run time
            }
        }
        if (f == Fit::Datetime) {
            // a datetime2, date or time value (or a text) becomes a datetime:
            // rounded to its 1/300 s; a literal is already one (DateLiteralRule)
            if (sig.size() == 1 && s[sig[0]].leaf() && !isNamePart(s[sig[0]]))
                return;
            const QString t = ExpressionTypes::baseOf(ExpressionTypes(&tables()).typeOf(s, sig.front(), sig.back()));
            if (t != QLatin1String("datetime2") && t != QLatin1String("date") && t != QLatin1String("time")
                && !ExpressionTypes::isText(t))
                return;
            f = Fit::Exact;
            if (t != QLatin1String("date") && !ExpressionTypes::isText(t)) {
                // its decimals past the milliseconds are no datetime text: rounded first
                Node inner;
                inner.group = Node::Paren;
                inner.tok = {T::LParen, QStringLiteral("(")};
                inner.close = {T::RParen, QStringLiteral(")")};
                inner.kids = {leafOf(T::String, QStringLiteral("'datetime2(3)'")), leafOf(T::Comma, QStringLiteral(",")),
                              leafOf(T::Space, QStringLiteral(" "))};
                inner.kids.insert(inner.kids.end(), s.begin() + sig.front(), s.begin() + sig.back() + 1);
                s.erase(s.begin() + sig.front(), s.begin() + sig.back() + 1);
                s.insert(s.begin() + sig.front(), std::move(inner));
                s.insert(s.begin() + sig.front(), leafOf(T::Word, QStringLiteral("QV_CONVERT")));
                sig = {sig.front(), sig.front() + 1};
            }
        }
        if (f == Fit::Text && sig.size() == 3 && s[sig[1]].is(T::Dot))
            return;  // t.column
        Node args;
        args.group = Node::Paren;
        args.tok = {T::LParen, QStringLiteral("(")};
        args.close = {T::RParen, QStringLiteral(")")};
        if (f == Fit::Exact) {
            args.kids.push_back(leafOf(T::String, QuoteSqlString(c->type)));
            args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
            args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        }
        Seq value(s.begin() + sig.front(), s.begin() + sig.back() + 1);
        if (f == Fit::Exact)
            ExactLiteral(value);  // past a double's digits: the conversion reads its text
        args.kids.insert(args.kids.end(), value.begin(), value.end());
        if (f == Fit::Text) {
            args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
            args.kids.push_back(leafOf(T::Number, QStringLiteral(" %1").arg(ExpressionTypes::textLength(c->type))));
        }
        s.erase(s.begin() + sig.front(), s.begin() + sig.back() + 1);
        s.insert(s.begin() + sig.front(), leafOf(T::Word, f == Fit::Exact ? QStringLiteral("QV_CONVERT") : QStringLiteral("QV_FIT")));
        s.insert(s.begin() + sig.front() + 1, std::move(args));
    }

    // A literal longer than the column by blanks alone loses those blanks.
    static void trimLiteral(Node &lit, int length)
    {
        // The value is shorter than its text by the opening quote, and by the
        // closing one when the text ends in a quote (a doubled one at least).
        const QString &text = lit.tok.text;
        const qsizetype most = text.size() - (text.size() >= 2 && text.endsWith(QLatin1Char('\'')) ? 2 : 1);
        if (length <= 0 || most <= length)
            return;
        const QString v = lit.tok.stringValue();
        if (length <= 0 || v.size() <= length)
            return;
        for (qsizetype k = length; k < v.size(); ++k)
            if (v.at(k) != QLatin1Char(' '))
                return;  // longer by more than blanks: 8152 as before
        lit.tok.text = QuoteSqlString(v.left(length));
    }

    Seq &stmt_;
    const TableShapes &shapes_;
    std::optional<StatementTables> tables_;
    QString target_;  // the table an UPDATE writes
};

} // namespace

void AssignmentRule(Seq &statement, const TableShapes &shapes)
{
    if (!shapes)
        return;
    Rule(statement, shapes).run();
}

} // namespace ado::dialect
