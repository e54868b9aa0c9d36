#include "platform/engine/rewrite/rules/Conversions.h"

#include "platform/engine/rewrite/rules/BuiltinCalls.h"
#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/QueryParts.h"
#include "platform/engine/rewrite/ResultTypes.h"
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
        for (int k = 0; k < int(s.size()); ++k)
            if (s[k].group == Node::Case)
                caseTypes(s, k);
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
            else if (s[i].isWord(QLatin1StringView("COALESCE")))
                coalesce(s[g]);
            else if (s[i].isWord(QLatin1StringView("NULLIF")))
                nullif(s, i, g);
            else if (s[i].isWord(QLatin1StringView("IIF")))
                coalesce(s[g], 1);  // IIF(c, a, b): a CASE's two values
            else if (s[i].isWord(QLatin1StringView("ROUND")))
                round(s[g]);
            else if (typedBuiltinCall(s[i], s[g], types_))
                continue;
            else if (takesText(s[i]))
                textArgument(s[g]);
            else if (s[i].isWord(QLatin1StringView("DATEADD")))
                DateaddSourceType(s[g], types_);
        }
        for (int i = 0; i < int(s.size()); ++i) {
            if (isComparison(s[i]) && !exactComparison(s, i))
                comparison(s, i);
            else if (s[i].isWord(QLatin1StringView("IN")) || s[i].isWord(QLatin1StringView("BETWEEN")))
                listed(s, i);
        }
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
        // any other value of the other kind converts to a's type
        const QString bType = typeOf(args, b.front(), b.back());
        if (dateRank(type) >= 0 && ExpressionTypes::isText(bType)) {
            textAs(args, b.front(), b.back(), type);
            return;
        }
        if ((isNumberType(base) && ExpressionTypes::isText(bType)) || (ExpressionTypes::isText(type) && isNumber(bType))) {
            convertTo(args, b.front(), b.back(), type);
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
        if (!ExpressionTypes::isText(bType))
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

    static bool isNumber(const QString &type) { return !type.isEmpty() && isNumberType(ExpressionTypes::baseOf(type)); }

    // Date and time types by precedence (higher last); -1 for any other.
    static int dateRank(const QString &type)
    {
        static const QStringList order = {"time", "date", "smalldatetime", "datetime", "datetime2"};
        return type.isEmpty() ? -1 : int(order.indexOf(ExpressionTypes::baseOf(type)));
    }
    // Above every text: a number or a date.
    static bool isAboveText(const QString &type) { return isNumber(type) || dateRank(type) >= 0; }

    // The type a list of values of these types takes: a date type above any
    // number, else the numbers' (decimals widened to hold them all).
    static QString highestOf(const QStringList &types)
    {
        QString date;
        QStringList numbers;
        for (const QString &t : types)
            if (dateRank(t) > dateRank(date))
                date = t;
            else if (isNumber(t))
                numbers << t;
        if (!date.isEmpty())
            return date;
        if (numbers.size() == 1)
            return numbers.front();
        return numbers.isEmpty() ? QString() : PrecedenceResultType(numbers);
    }

    // The text value [from, to] of s as a value of type: a literal made one
    // here (a date literal in its storage form), anything else converted
    // when it runs. The index past them moves by the returned count.
    static int textAs(Seq &s, int from, int to, const QString &type)
    {
        if (const int lit = loneString(s, from, to); lit >= 0) {
            if (dateRank(type) >= 0)
                DateLiteralAs(s[lit], type);
            else
                s[lit].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(type), s[lit].tok.text)};
            return 0;
        }
        return convertTo(s, from, to, type);
    }

    // The nodes [from, to] of s as QV_CONVERT('type', nodes); the index
    // past them moves by the returned count.
    static int convertTo(Seq &s, int from, int to, const QString &type)
    {
        Node call;
        call.group = Node::Paren;
        call.tok = {T::LParen, QStringLiteral("(")};
        call.close = {T::RParen, QStringLiteral(")")};
        call.kids.push_back(leafOf(T::String, QuoteSqlString(type)));
        call.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        call.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        call.kids.insert(call.kids.end(), std::make_move_iterator(s.begin() + from),
                         std::make_move_iterator(s.begin() + to + 1));
        s.erase(s.begin() + from, s.begin() + to + 1);
        s.insert(s.begin() + from, std::move(call));
        s.insert(s.begin() + from, leafOf(T::Word, QStringLiteral("QV_CONVERT")));
        return 2 - (to - from + 1);
    }

    // Whether a text literal converts to a number type as SQLite's number
    // affinity reads it; one that does not needs SQL Server's conversion,
    // which fails the statement.
    static bool readsAsNumber(const QString &literal, const QString &base)
    {
        const QString v = literal.trimmed();
        bool ok = v.isEmpty();
        if (!ok) {
            if (base == "float" || base == "real" || ExpressionTypes::isExactNumber(base))
                v.toDouble(&ok);
            else
                v.toLongLong(&ok);
        }
        return ok;
    }

    // A text literal at lit beside the value [from, to]: a number column
    // converts a literal of its type itself (the column's affinity); any
    // other number value, or a literal that is no number, converts here.
    void literalBeside(Seq &s, int lit, int from, int to) const
    {
        if (const ColumnShape *c = tables_.columnAt(s, from, to)) {
            const QString base = ExpressionTypes::baseOf(c->type);
            if (isNumberType(base) && !readsAsNumber(s[lit].tok.stringValue(), base))
                s[lit].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(base), s[lit].tok.text)};
            return;
        }
        const QString type = typeOf(s, from, to);
        if (isNumber(type))
            s[lit].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(type), s[lit].tok.text)};
        else if (dateRank(type) >= 0 && !isDateCall(s, from, to))
            DateLiteralAs(s[lit], type);  // MAX(date), ISNULL(date, ...): DateLiteralRule read the calls it knows
    }

    // The calls DateLiteralRule puts a literal beside in their own form.
    static bool isDateCall(const Seq &s, int from, int to)
    {
        const int fn = firstSigIn(s, from, to + 1);
        if (fn < 0 || !s[fn].is(T::Word))
            return false;
        for (const char *w : {"CONVERT", "CAST", "DATEADD", "GETDATE", "GETUTCDATE", "SYSDATETIME", "CURRENT_TIMESTAMP"})
            if (s[fn].isWord(QLatin1StringView(w)))
                return true;
        return false;
    }

    // The type of a value; of a scalar subquery, its one column's.
    QString operandType(const Seq &s, int from, int to) const
    {
        const int only = firstSigIn(s, from, to + 1);
        if (only >= 0 && only == lastSigIn(s, from, to + 1) && s[only].group == Node::Paren) {
            const Seq &q = s[only].kids;
            int first = -1, end = -1;
            if (isWordAt(q, firstSig(q), QLatin1StringView("SELECT"))) {
                if (!qparts::selectList(q, &first, &end) || qparts::commaItems(q, first, end).size() != 1
                    || lastSigIn(q, first, end) < first)
                    return {};
                return typeOf(q, first, lastSigIn(q, first, end));
            }
        }
        return typeOf(s, from, to);
    }

    // a = b by data type precedence: a text beside a number is converted
    // to the number's type (and a text that is no number fails the
    // statement) where SQLite would compare both as text.
    void comparison(Seq &s, int &i) const
    {
        const int lEnd = prevSig(s, i), rStart = nextSig(s, i);
        if (lEnd < 0 || rStart < 0)
            return;
        const int lStart = operandStart(s, lEnd), rEnd = operandEnd(s, rStart);
        const int ll = loneString(s, lStart, lEnd), rl = loneString(s, rStart, rEnd);
        if (ll >= 0 && rl >= 0)
            return;
        if (rl >= 0 || ll >= 0) {
            if (rl >= 0)
                literalBeside(s, rl, lStart, lEnd);
            else
                literalBeside(s, ll, rStart, rEnd);
            return;
        }
        const QString lt = operandType(s, lStart, lEnd);
        const bool lText = ExpressionTypes::isText(lt);
        if (!lText && !isAboveText(lt))
            return;
        const QString rt = operandType(s, rStart, rEnd);
        if (lText && isAboveText(rt))
            i += convertTo(s, lStart, lEnd, rt);
        else if (!lText && ExpressionTypes::isText(rt))
            convertTo(s, rStart, rEnd, lt);
    }

    // The values of an IN list, a BETWEEN's bounds or a simple CASE's WHEN
    // values beside the value [from, to] they are compared with: the
    // highest type of them all wins as in a comparison. ranges: the other
    // values, each [from, to] in its own sequence.
    struct Operand {
        Seq *s;
        int from, to;
    };
    void compareAll(Operand value, std::vector<Operand> &others) const
    {
        const QString vt = operandType(*value.s, value.from, value.to);
        if (ExpressionTypes::isText(vt)) {
            QStringList above;
            for (const Operand &o : others) {
                const QString t = operandType(*o.s, o.from, o.to);
                if (isAboveText(t))
                    above << t;
            }
            const QString target = highestOf(above);
            if (target.isEmpty())
                return;
            // the others first: the value's own place moves when it is wrapped
            for (auto o = others.rbegin(); o != others.rend(); ++o)
                if (ExpressionTypes::isText(typeOf(*o->s, o->from, o->to)))
                    textAs(*o->s, o->from, o->to, target);
            convertTo(*value.s, value.from, value.to, target);
            return;
        }
        if (dateRank(vt) >= 0) {
            // a literal beside a date column DateLiteralRule took already
            for (auto o = others.rbegin(); o != others.rend(); ++o)
                if (loneString(*o->s, o->from, o->to) < 0 && ExpressionTypes::isText(typeOf(*o->s, o->from, o->to)))
                    convertTo(*o->s, o->from, o->to, vt);
            return;
        }
        if (!isNumber(vt))
            return;
        for (auto o = others.rbegin(); o != others.rend(); ++o) {
            if (const int lit = loneString(*o->s, o->from, o->to); lit >= 0) {
                // beside a number column SQLite converts a literal of its type
                const ColumnShape *c = tables_.columnAt(*value.s, value.from, value.to);
                if (!c || !readsAsNumber((*o->s)[lit].tok.stringValue(), ExpressionTypes::baseOf(vt)))
                    (*o->s)[lit].tok = {T::Word, QStringLiteral("QV_CONVERT(%1, %2)").arg(QuoteSqlString(vt), (*o->s)[lit].tok.text)};
            } else if (ExpressionTypes::isText(typeOf(*o->s, o->from, o->to))) {
                convertTo(*o->s, o->from, o->to, vt);
            }
        }
    }

    // x [NOT] IN (a, b, ...) and x [NOT] BETWEEN a AND b at i.
    void listed(Seq &s, int &i) const
    {
        int lEnd = prevSig(s, i);
        if (isWordAt(s, lEnd, QLatin1StringView("NOT")))
            lEnd = prevSig(s, lEnd);
        if (lEnd < 0 || !endsOperand(s[lEnd]))
            return;
        const int lStart = operandStart(s, lEnd);
        std::vector<Operand> others;
        const bool in = s[i].isWord(QLatin1StringView("IN"));
        if (in) {
            const int g = nextSig(s, i);
            if (g < 0 || s[g].group != Node::Paren)
                return;
            Seq &items = s[g].kids;
            if (isWordAt(items, firstSig(items), QLatin1StringView("SELECT"))) {
                // x IN (SELECT y ...): x against the subquery's one column
                int first = -1, end = -1;
                if (!qparts::selectList(items, &first, &end) || qparts::commaItems(items, first, end).size() != 1
                    || lastSigIn(items, first, end) < first)
                    return;
                others.push_back({&items, first, lastSigIn(items, first, end)});
                const int before = int(s.size());
                compareAll({&s, lStart, lEnd}, others);
                i += int(s.size()) - before;
                return;
            }
            int from = 0;
            for (int k = 0; k <= int(items.size()); ++k)
                if (k == int(items.size()) || items[k].is(T::Comma)) {
                    if (firstSigIn(items, from, k) >= 0)
                        others.push_back({&items, firstSigIn(items, from, k), lastSigIn(items, from, k)});
                    from = k + 1;
                }
        } else {
            const int a = nextSig(s, i);
            int andAt = a;
            while (andAt >= 0 && !s[andAt].isWord(QLatin1StringView("AND")))
                andAt = nextSig(s, andAt);
            const int b = andAt < 0 ? -1 : nextSig(s, andAt);
            if (a < 0 || b < 0 || prevSig(s, andAt) < a)
                return;
            others.push_back({&s, a, prevSig(s, andAt)});
            others.push_back({&s, b, operandEnd(s, b)});
        }
        const int before = int(s.size());
        compareAll({&s, lStart, lEnd}, others);
        i += int(s.size()) - before;
    }

    static int firstSigIn(const Seq &s, int from, int to)
    {
        for (int k = from; k < to; ++k)
            if (s[k].significant())
                return k;
        return -1;
    }
    static int lastSigIn(const Seq &s, int from, int to)
    {
        for (int k = to - 1; k >= from; --k)
            if (s[k].significant())
                return k;
        return -1;
    }

    // CASE x WHEN a THEN ...: x against each WHEN value by precedence. The
    // result has the highest type of its THEN and ELSE values: a text
    // among numbers is converted (and fails when it is no number).
    void caseTypes(Seq &s, int at) const
    {
        Seq &k = s[at].kids;
        const int first = firstSig(k);
        if (first < 0)
            return;
        if (!k[first].isWord(QLatin1StringView("WHEN"))) {
            int when = first;
            while (when >= 0 && !k[when].isWord(QLatin1StringView("WHEN")))
                when = nextSig(k, when);
            if (when < 0 || prevSig(k, when) < first)
                return;
            std::vector<Operand> values;
            for (int w = when; w >= 0; w = nextSig(k, w)) {
                if (!k[w].isWord(QLatin1StringView("WHEN")))
                    continue;
                int then = nextSig(k, w);
                while (then >= 0 && !k[then].isWord(QLatin1StringView("THEN")))
                    then = nextSig(k, then);
                if (then < 0 || prevSig(k, then) <= w)
                    return;
                values.push_back({&k, nextSig(k, w), prevSig(k, then)});
                w = then;
            }
            compareAll({&k, first, prevSig(k, when)}, values);
        }
        std::vector<std::pair<int, int>> branches;
        int start = -1;
        for (int j = 0; j <= int(k.size()); ++j) {
            const bool stop = j == int(k.size()) || k[j].isWord(QLatin1StringView("WHEN")) || k[j].isWord(QLatin1StringView("ELSE"))
                              || k[j].isWord(QLatin1StringView("THEN"));
            if (!stop)
                continue;
            if (start >= 0 && lastSigIn(k, start, j) >= 0)
                branches.emplace_back(firstSigIn(k, start, j), lastSigIn(k, start, j));
            start = j < int(k.size()) && !k[j].isWord(QLatin1StringView("WHEN")) ? j + 1 : -1;
        }
        textsAsHighest(k, branches);
    }

    // NULLIF(a, b) compares a and b by precedence and gives a's value: a
    // text b beside a higher a converts; a text a beside a higher b is
    // compared converted and given as it is.
    void nullif(Seq &s, int fn, int g) const
    {
        Seq &args = s[g].kids;
        const std::vector<std::pair<int, int>> ab = [&] {
            std::vector<std::pair<int, int>> out;
            int from = 0;
            for (int k = 0; k <= int(args.size()); ++k)
                if (k == int(args.size()) || args[k].is(T::Comma)) {
                    out.emplace_back(firstSigIn(args, from, k), lastSigIn(args, from, k));
                    from = k + 1;
                }
            return out;
        }();
        if (ab.size() != 2 || ab[0].first < 0 || ab[1].first < 0)
            return;
        const QString at = typeOf(args, ab[0].first, ab[0].second), bt = typeOf(args, ab[1].first, ab[1].second);
        if (isAboveText(at) && ExpressionTypes::isText(bt)) {
            textAs(args, ab[1].first, ab[1].second, at);
            return;
        }
        if (!ExpressionTypes::isText(at) || !isAboveText(bt))
            return;
        Seq compared(args.begin() + ab[0].first, args.begin() + ab[0].second + 1);
        convertTo(compared, 0, int(compared.size()) - 1, bt);
        const QString a = render(args, size_t(ab[0].first), size_t(ab[0].second) + 1).trimmed();
        const QString b = render(args, size_t(ab[1].first), size_t(ab[1].second) + 1).trimmed();
        Seq made = snippet("CASE WHEN " + render(compared).trimmed() + " = " + b + " THEN NULL ELSE " + a + " END");
        s.erase(s.begin() + fn, s.begin() + g + 1);
        s.insert(s.begin() + fn, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }

    // COALESCE(a, b, ...) has the highest type of its values: a text among
    // numbers or dates is converted to it.
    // skip: the arguments before the values (IIF's condition).
    void coalesce(Node &group, size_t skip = 0) const
    {
        Seq &args = group.kids;
        std::vector<std::pair<int, int>> values;
        int from = 0;
        for (int k = 0; k <= int(args.size()); ++k)
            if (k == int(args.size()) || args[k].is(T::Comma)) {
                if (firstSigIn(args, from, k) < 0)
                    return;
                values.emplace_back(firstSigIn(args, from, k), lastSigIn(args, from, k));
                from = k + 1;
            }
        if (values.size() <= skip)
            return;
        values.erase(values.begin(), values.begin() + std::ptrdiff_t(skip));
        textsAsHighest(args, values);
    }

    // Values that make one result (a CASE's branches, COALESCE's
    // arguments): the text ones take the highest type among them, when
    // every value's type is known and one of them is text.
    void textsAsHighest(Seq &s, const std::vector<std::pair<int, int>> &values) const
    {
        QStringList types;
        bool text = false;
        for (const auto &[a, b] : values) {
            const QString t = typeOf(s, a, b);
            if (t.isEmpty() && !(a == b && s[a].isWord(QLatin1StringView("NULL"))))
                return;  // an unknown value: its type may be any
            text = text || ExpressionTypes::isText(t);
            types << t;
        }
        const QString type = text ? highestOf(types) : QString();
        if (type.isEmpty())
            return;
        for (auto v = values.rbegin(); v != values.rend(); ++v)
            if (ExpressionTypes::isText(typeOf(s, v->first, v->second)))
                textAs(s, v->first, v->second, type);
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
