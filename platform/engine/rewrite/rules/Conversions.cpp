#include "platform/engine/rewrite/rules/Conversions.h"

#include "platform/engine/rewrite/rules/BuiltinCalls.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include <QSet>

namespace ado::dialect {

namespace {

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
    Rule(const Seq &stmt, const TableShapes &shapes) : tables_(stmt, shapes), types_(&tables_) {}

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
            if (s[i].isWord(QLatin1StringView("CONVERT")) || s[i].isWord(QLatin1StringView("TRY_CONVERT")))
                convert(s[i], s[g]);
            else if (s[i].isWord(QLatin1StringView("CAST")) || s[i].isWord(QLatin1StringView("TRY_CAST")))
                cast(s[i], s[g]);
            else if (s[i].isWord(QLatin1StringView("ISNULL")))
                isnull(s[g]);
            else if (s[i].isWord(QLatin1StringView("ROUND")))
                round(s[g]);
            else if (typedBuiltinCall(s[i], s[g], types_))
                continue;
            else if (takesText(s[i]))
                textArgument(s[g]);
            else if (s[i].isWord(QLatin1StringView("DATEADD")))
                DateaddSourceType(s[g], types_);
        }
        for (int i = 0; i < int(s.size()); ++i)
            if (isComparison(s[i]) && !exactComparison(s, i))
                comparison(s, i);
    }

private:
    // The declared type of the value between from and to, or "".
    QString typeOf(const Seq &s, int from, int to) const { return types_.typeOf(s, from, to); }

    // What a conversion to text must know of its value's type.
    static bool tellsText(const QString &source)
    {
        const QString base = ExpressionTypes::baseOf(source).toLower();
        // a float's text keeps six digits (style 0), not all a double has
        return ExpressionTypes::isExactNumber(source) || ExpressionTypes::isDate(source) || base == QLatin1String("float")
               || base == QLatin1String("real");
    }

    // Money converted to an integer type rounds (1.56 -> 2) where other
    // numbers are cut: the conversion must know its value is money.
    static bool moneyToInteger(const QString &type, const QString &source)
    {
        static const QStringList integers = {"int", "integer", "smallint", "tinyint", "bigint"};
        const QString from = ExpressionTypes::baseOf(source), to = ExpressionTypes::baseOf(type);
        // a decimal past smallint or tinyint is 8115, not an int's 220
        if ((from == "numeric" || from == "decimal") && (to == "smallint" || to == "tinyint"))
            return true;
        return (from == "money" || from == "smallmoney") && integers.contains(to);
    }

    static void rewrite(Node &fn, Node &group, const QString &type, Seq expr, Seq style, const QString &source)
    {
        Seq out;
        out.push_back(leafOf(T::String, QuoteSqlString(type)));
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        out.push_back(leafOf(T::Space, QStringLiteral(" ")));
        ExactLiteral(expr);
        out.insert(out.end(), expr.begin(), expr.end());
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        if (style.empty())
            out.push_back(leafOf(T::Word, QStringLiteral(" NULL")));
        else
            out.insert(out.end(), style.begin(), style.end());
        out.push_back(leafOf(T::Comma, QStringLiteral(",")));
        out.push_back(leafOf(T::String, QuoteSqlString(source)));
        group.kids = std::move(out);
        fn.tok.text = fn.tok.text.startsWith(QLatin1String("TRY_"), Qt::CaseInsensitive) ? QStringLiteral("QV_TRY_CONVERT")
                                                                                          : QStringLiteral("QV_CONVERT");
    }

    // A datetime converted to float is its days since 1900-01-01, the time
    // of day as the fraction; SQLite holds it as text, which is no number.
    static bool datetimeToFloat(const QString &type, const QString &source)
    {
        const QString target = ExpressionTypes::baseOf(type).toLower();
        const QString from = ExpressionTypes::baseOf(source).toLower();
        return (target == "float" || target == "real") && (from == "datetime" || from == "smalldatetime");
    }

    static Seq daysSince1900(const Seq &expr)
    {
        Node value;
        value.group = Node::Paren;
        value.tok = {T::LParen, QStringLiteral("(")};
        value.close = {T::RParen, QStringLiteral(")")};
        value.kids = expr;
        Node days = value;
        days.kids = {leafOf(T::Word, QStringLiteral("julianday")), std::move(value), leafOf(T::Space, QStringLiteral(" ")),
                     leafOf(T::Op, QStringLiteral("-")), leafOf(T::Space, QStringLiteral(" ")),
                     leafOf(T::Number, QStringLiteral("2415020.5"))};
        return {std::move(days)};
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
        if (datetimeToFloat(type, typeOf(args, commas[0] + 1, exprEnd - 1))) {
            const Seq days = daysSince1900(trimmedSeq(args, size_t(commas[0]) + 1, size_t(exprEnd)));
            args.erase(args.begin() + commas[0] + 1, args.begin() + exprEnd);
            args.insert(args.begin() + commas[0] + 1, days.begin(), days.end());
            return;
        }
        const QString source = typeOf(args, commas[0] + 1, exprEnd - 1);
        if (!(ExpressionTypes::isText(type) && tellsText(source)) && !moneyToInteger(type, source))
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
        if (datetimeToFloat(type, typeOf(args, 0, as - 1))) {
            Seq days = daysSince1900(trimmedSeq(args, 0, size_t(as)));
            days.push_back(leafOf(T::Space, QStringLiteral(" ")));
            args.erase(args.begin(), args.begin() + as);
            args.insert(args.begin(), days.begin(), days.end());
            return;
        }
        const QString source = typeOf(args, 0, as - 1);
        if (!(ExpressionTypes::isText(type) && tellsText(source)) && !moneyToInteger(type, source))
            return;
        rewrite(fn, group, type, trimmedSeq(args, 0, size_t(as)), Seq(), source);
    }

    // A text function's first argument (LTRIM, LEFT, LEN...) of money, a
    // decimal or a date is converted to text first, as SQL Server does
    // implicitly: LTRIM of money 12356 is '12356.00'.
    static bool takesText(const Node &fn)
    {
        static const QSet<QString> names = {"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "LEFT", "RIGHT", "SUBSTRING",
                                            "LEN", "REVERSE", "REPLACE", "STUFF", "REPLICATE"};
        return names.contains(fn.tok.text.toUpper());
    }

    void textArgument(Node &group) const
    {
        Seq &args = group.kids;
        int end = 0;
        while (end < int(args.size()) && !args[end].is(T::Comma))
            ++end;
        const QString source = typeOf(args, 0, end - 1);
        if (!tellsText(source))
            return;
        Node fn = leafOf(T::Word, QStringLiteral("CAST"));
        Node call;
        call.group = Node::Paren;
        call.tok = {T::LParen, QStringLiteral("(")};
        call.close = {T::RParen, QStringLiteral(")")};
        rewrite(fn, call, QStringLiteral("varchar(30)"), trimmedSeq(args, 0, size_t(end)), Seq(), source);
        args.erase(args.begin(), args.begin() + end);
        args.insert(args.begin(), std::move(call));
        args.insert(args.begin(), std::move(fn));
    }

    static bool isNumberType(const QString &base)
    {
        static const QSet<QString> numbers = {"int", "integer", "smallint", "tinyint", "bigint", "bit", "money",
                                              "smallmoney", "decimal", "numeric", "float", "real"};
        return numbers.contains(base);
    }

    // ISNULL(a, b): the result has a's type, so a text b is cut to a
    // varchar's length. A literal is cut here; another text value at run time.
    void isnull(Node &group) const
    {
        Seq &args = group.kids;
        int comma = -1;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].is(T::Comma)) {
                if (comma >= 0)
                    return;
                comma = k;
            }
        if (comma < 0)
            return;
        const QString type = typeOf(args, 0, comma - 1);
        const QString base = ExpressionTypes::baseOf(type);
        const int length = ExpressionTypes::textLength(type);
        const std::vector<int> b = significant(args, comma + 1, int(args.size()));
        if (b.empty())
            return;
        // a number in place of a text is that text ('0' of ISNULL(name, 0)),
        // which then compares as text; a text in place of a number converts
        if (b.size() == 1 && args[b[0]].is(T::Number) && ExpressionTypes::isText(type)) {
            const QString v = args[b[0]].tok.text;
            args[b[0]].tok = {T::String, QuoteSqlString(length > 0 && v.size() > length ? v.left(length) : v)};
            return;
        }
        if (b.size() == 1 && args[b[0]].is(T::String) && isNumberType(base)) {
            args[b[0]].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(type), args[b[0]].tok.text)};
            return;
        }
        if ((base != "varchar" && base != "nvarchar") || length <= 0)
            return;
        if (b.size() == 1 && args[b[0]].is(T::String)) {
            const QString v = args[b[0]].tok.stringValue();
            if (v.size() > length)
                args[b[0]].tok.text = QuoteSqlString(v.left(length));
            return;
        }
        if (!ExpressionTypes::isText(typeOf(args, b.front(), b.back())))
            return;
        Node inner;
        inner.group = Node::Paren;
        inner.tok = {T::LParen, QStringLiteral("(")};
        inner.close = {T::RParen, QStringLiteral(")")};
        inner.kids.push_back(leafOf(T::String, QuoteSqlString(type)));
        inner.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        inner.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        inner.kids.insert(inner.kids.end(), args.begin() + b.front(), args.begin() + b.back() + 1);
        args.erase(args.begin() + b.front(), args.begin() + b.back() + 1);
        args.insert(args.begin() + b.front(), leafOf(T::Word, QStringLiteral("QV_CONVERT")));
        args.insert(args.begin() + b.front() + 1, std::move(inner));
    }

    // ROUND of a decimal keeps its type: a result past its precision fails
    // (ROUND(748.58, -3) needs a digit numeric(5,2) has not). The type goes
    // along as a fourth argument.
    void round(Node &group) const
    {
        Seq &args = group.kids;
        std::vector<int> commas;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].is(T::Comma))
                commas.push_back(k);
        if (commas.empty() || commas.size() > 2)
            return;
        const QString type = typeOf(args, 0, commas[0] - 1);
        if (ExpressionTypes::baseOf(type) != "numeric" && ExpressionTypes::baseOf(type) != "decimal")
            return;
        if (commas.size() == 1) {
            args.push_back(leafOf(T::Comma, QStringLiteral(",")));
            args.push_back(leafOf(T::Number, QStringLiteral(" 0")));
        }
        args.push_back(leafOf(T::Comma, QStringLiteral(",")));
        args.push_back(leafOf(T::String, QLatin1Char(' ') + QuoteSqlString(type)));
    }

    // number_column = 'x': SQL Server converts the text to the column's
    // type, and a text that is no number fails the statement.
    void comparison(Seq &s, int i) const
    {
        const int lEnd = prevSig(s, i), rStart = nextSig(s, i);
        if (lEnd < 0 || rStart < 0)
            return;
        const int lStart = operandStart(s, lEnd), rEnd = operandEnd(s, rStart);
        int lit = -1;
        QString type;
        if (loneString(s, rStart, rEnd) >= 0) {
            lit = loneString(s, rStart, rEnd);
            if (const ColumnShape *c = tables_.columnAt(s, lStart, lEnd))
                type = c->type;
        } else if (loneString(s, lStart, lEnd) >= 0) {
            lit = loneString(s, lStart, lEnd);
            if (const ColumnShape *c = tables_.columnAt(s, rStart, rEnd))
                type = c->type;
        }
        if (lit < 0 || type.isEmpty())
            return;
        const QString base = ExpressionTypes::baseOf(type);
        static const QStringList numbers = {"int", "integer", "smallint", "tinyint", "bigint", "bit", "money",
                                            "smallmoney", "decimal", "numeric", "float", "real"};
        if (!numbers.contains(base))
            return;
        const QString v = s[lit].tok.stringValue().trimmed();
        bool ok = v.isEmpty();
        if (!ok) {
            if (base == "float" || base == "real" || ExpressionTypes::isExactNumber(base))
                v.toDouble(&ok);
            else
                v.toLongLong(&ok);
        }
        if (ok)
            return;
        s[lit].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(base), s[lit].tok.text)};
    }

    // An operand that may answer the exact text of money or a decimal past
    // a double's digits: a call, an expression, a long constant (a column
    // never holds one: such a write fails).
    static bool mayHoldExactText(const Seq &s, int from, int to)
    {
        const std::vector<int> sig = significant(s, from, to + 1);
        if (sig.size() != 1)
            return true;
        const Node &n = s[sig[0]];
        if (n.group == Node::Paren)
            return mayHoldExactText(n.kids, 0, int(n.kids.size()) - 1);
        if (!n.is(T::Number))
            return false;
        int digits = 0;
        for (const QChar c : n.tok.text)
            if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
                ++digits;
        return digits > 15;
    }

    static bool exactOrInteger(const QString &type)
    {
        static const QStringList numbers = {"int", "integer", "smallint", "tinyint", "bigint", "bit", "money",
                                            "smallmoney", "decimal", "numeric"};
        return numbers.contains(ExpressionTypes::baseOf(type).toLower());
    }

    // a < b of money or decimals where either may be an exact text:
    // QV_CMP(a, b) < 0 compares their digits (SQLite puts any text above
    // every number). Only in conditions: SET x = ..., SELECT a = ... assign.
    bool exactComparison(Seq &s, int &i) const
    {
        const int lEnd = prevSig(s, i), rStart = nextSig(s, i);
        if (lEnd < 0 || rStart < 0)
            return false;
        const int lStart = operandStart(s, lEnd), rEnd = operandEnd(s, rStart);
        const int before = prevSig(s, lStart);
        static const char *const conditions[] = {"WHERE", "AND", "OR", "ON", "HAVING", "WHEN", "NOT", "IF", "WHILE"};
        bool condition = before < 0;
        for (const char *w : conditions)
            condition = condition || s[before].isWord(QLatin1StringView(w));
        if (!condition || lStart > lEnd || rStart > rEnd)
            return false;
        if (!mayHoldExactText(s, lStart, lEnd) && !mayHoldExactText(s, rStart, rEnd))
            return false;
        const QString lt = types_.typeOf(s, lStart, lEnd), rt = types_.typeOf(s, rStart, rEnd);
        if (!exactOrInteger(lt) || !exactOrInteger(rt)
            || !(ExpressionTypes::isExactNumber(lt) || ExpressionTypes::isExactNumber(rt)))
            return false;
        Node args;
        args.group = Node::Paren;
        args.tok = {T::LParen, QStringLiteral("(")};
        args.close = {T::RParen, QStringLiteral(")")};
        // a long constant alone is read digit by digit, as its text
        const auto constantAsText = [](Seq side) {
            const std::vector<int> sig = significant(side, 0, int(side.size()));
            if (sig.size() == 1 && side[sig[0]].is(T::Number) && mayHoldExactText(side, 0, int(side.size()) - 1))
                side[sig[0]].tok = {T::String, QuoteSqlString(side[sig[0]].tok.text)};
            return side;
        };
        const Seq left = constantAsText(Seq(s.begin() + lStart, s.begin() + lEnd + 1));
        const Seq right = constantAsText(Seq(s.begin() + rStart, s.begin() + rEnd + 1));
        args.kids = left;
        args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        args.kids.insert(args.kids.end(), right.begin(), right.end());
        const Node op = s[i];
        Seq out{leafOf(T::Word, QStringLiteral("QV_CMP")), std::move(args), leafOf(T::Space, QStringLiteral(" ")), op,
                leafOf(T::Space, QStringLiteral(" ")), leafOf(T::Number, QStringLiteral("0"))};
        s.erase(s.begin() + lStart, s.begin() + rEnd + 1);
        s.insert(s.begin() + lStart, out.begin(), out.end());
        i = lStart + 3;
        return true;
    }

    static int loneString(const Seq &s, int from, int to)
    {
        const std::vector<int> sig = significant(s, from, to + 1);
        return sig.size() == 1 && s[sig[0]].is(T::String) ? sig[0] : -1;
    }

    StatementTables tables_;
    ExpressionTypes types_;
};

} // namespace

void TypedConversionRule(Seq &statement, const TableShapes &shapes)
{
    if (!shapes)
        return;
    Rule(statement, shapes).walk(statement);
}

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// CONVERT ( ... ) LIKE / NOT LIKE at i.
bool convertBeforeLike(const Seq &s, int i)
{
    if (!s[i].isWord(W("CONVERT")))
        return false;
    const int g = nextSig(s, i);
    if (g < 0 || s[g].group != Node::Paren)
        return false;
    const int after = nextSig(s, g);
    return after >= 0
           && (s[after].isWord(W("LIKE")) || (s[after].isWord(W("NOT")) && isWordAt(s, nextSig(s, after), W("LIKE"))));
}

bool anyConvertBeforeLike(const Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i)
        if ((!s[i].leaf() && anyConvertBeforeLike(s[i].kids)) || convertBeforeLike(s, i))
            return true;
    return false;
}

// The UTF-16 units a value of the text type can hold at most (a character
// may take two), -1 without a bound, 0 for no text type.
int mostUnits(const QString &type)
{
    const QString base = ExpressionTypes::baseOf(type);
    if (base == "text" || base == "ntext")
        return -1;
    if (!ExpressionTypes::isText(type))
        return 0;
    const int n = ExpressionTypes::textLength(type);
    if (n > 0)
        return 2 * n;
    return type.contains(QLatin1Char('(')) ? -1 : 2;  // (max), or char alone: one character
}

class LikeConversion {
public:
    LikeConversion(const Seq &stmt, const TableShapes &shapes) : tables_(stmt, shapes) {}

    void walk(Seq &s) const
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        for (int i = 0; i < int(s.size()); ++i) {
            if (!convertBeforeLike(s, i) || !wholeOperand(s, i))
                continue;
            const int g = nextSig(s, i);
            Seq value = unchangedValue(s[g].kids);
            if (value.empty())
                continue;
            s.erase(s.begin() + i, s.begin() + g + 1);
            s.insert(s.begin() + i, value.begin(), value.end());
        }
    }

private:
    // Nothing before the call binds to it: it is LIKE's whole left operand.
    static bool wholeOperand(const Seq &s, int i)
    {
        const int p = prevSig(s, i);
        if (p < 0 || s[p].is(T::Comma))
            return true;
        for (const char *w : {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN", "IF", "WHILE"})
            if (s[p].isWord(W(w)))
                return true;
        return false;
    }

    // The column's shape when [from, to] is a bare column, else nullptr.
    const ColumnShape *bareColumn(const Seq &s, int from, int to) const
    {
        return from >= 0 && to >= from ? tables_.columnAt(s, from, to) : nullptr;
    }

    // The CONVERT's value when converting it leaves it as it is; empty otherwise.
    Seq unchangedValue(const Seq &args) const
    {
        std::vector<int> commas;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].is(T::Comma))
                commas.push_back(k);
        if (commas.size() != 1)
            return {};  // a style, or no value
        const QString target = render(trimmedSeq(args, 0, size_t(commas[0]))).simplified().toLower();
        const QString base = ExpressionTypes::baseOf(target);
        if (base != "nvarchar" && base != "varchar")
            return {};
        // the UTF-16 units the target holds (-1 no bound); SQL Server's length when none is written is 30
        int room = 30;
        if (target.contains(QLatin1String("max"))) {
            room = -1;
        } else if (target.contains(QLatin1Char('('))) {
            room = ExpressionTypes::textLength(target);
            if (room <= 0)
                return {};
        }
        const std::vector<int> v = significant(args, commas[0] + 1, int(args.size()));
        if (v.empty())
            return {};
        const ColumnShape *column = bareColumn(args, v.front(), v.back());
        int units = column ? mostUnits(column->type) : 0;
        if (!column && v.size() == 2 && args[v[0]].isWord(W("QV_PAD")) && args[v[1]].group == Node::Paren) {
            // a char column padded to its width: exactly that many characters
            const Seq &pad = args[v[1]].kids;
            const std::vector<int> p = significant(pad, 0, int(pad.size()));
            if (p.size() >= 3 && pad[p.back()].is(T::Number) && pad[p[p.size() - 2]].is(T::Comma)) {
                column = bareColumn(pad, p.front(), p[p.size() - 3]);
                bool ok = false;
                const int width = pad[p.back()].tok.text.toInt(&ok);
                units = column && ok && width > 0 && mostUnits(column->type) != 0 ? 2 * width : 0;
            }
        }
        if (!column || units == 0 || (room >= 0 && (units < 0 || units > room)))
            return {};
        // a Unicode value converted to varchar is no longer the same text on SQL Server
        if (base == "varchar" && ExpressionTypes::baseOf(column->type).startsWith(QLatin1Char('n')))
            return {};
        return trimmedSeq(args, size_t(commas[0]) + 1, args.size());
    }

    StatementTables tables_;
};

} // namespace

void LikeConversionRule(Seq &statement, const TableShapes &shapes)
{
    if (!shapes || !anyConvertBeforeLike(statement))
        return;
    LikeConversion(statement, shapes).walk(statement);
}

bool ExactLiteral(Seq &expr)
{
    std::vector<int> sig;
    for (int k = 0; k < int(expr.size()); ++k)
        if (expr[k].significant())
            sig.push_back(k);
    if (sig.empty() || sig.size() > 2 || !expr[sig.back()].is(T::Number))
        return false;
    const bool signed_ = sig.size() == 2;
    if (signed_ && !expr[sig[0]].isOp(QLatin1StringView("-")) && !expr[sig[0]].isOp(QLatin1StringView("+")))
        return false;
    const QString t = expr[sig.back()].tok.text;
    int digits = 0;
    bool started = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('.'))
            continue;
        if (!c.isDigit())
            return false;  // an exponent or a hexadecimal: no decimal literal
        started = started || c != QLatin1Char('0');
        digits += started ? 1 : 0;
    }
    if (digits <= 15)
        return false;
    const QString text = (signed_ ? expr[sig[0]].tok.text : QString()) + t;
    expr.erase(expr.begin() + sig.front(), expr.begin() + sig.back() + 1);
    expr.insert(expr.begin() + sig.front(), leafOf(T::String, QuoteSqlString(text)));
    return true;
}

} // namespace ado::dialect
