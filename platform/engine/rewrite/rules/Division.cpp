#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"

#include <optional>

namespace ado::dialect {

namespace {

bool isUnary(const Node &n) { return n.isOp(QLatin1StringView("-")) || n.isOp(QLatin1StringView("+")) || n.isOp(QLatin1StringView("~")); }
bool isMultiplicative(const Node &n)
{
    return n.isOp(QLatin1StringView("*")) || n.isOp(QLatin1StringView("/")) || n.isOp(QLatin1StringView("%"));
}
bool isCallName(const Node &n) { return (n.is(T::Word) && !isKeyword(n)) || n.is(T::Name); }

} // namespace

// Start of the primary that ends at i (a value, a dotted name, a call, a group); -1 when none ends there.
int primaryStart(const Seq &s, int i)
{
    const Node &n = s[i];
    int start = i;
    if (n.group == Node::Paren) {
        const int f = prevSig(s, i);
        if (f < 0 || !isCallName(s[f]))
            return i;
        start = f;
    } else if (n.group == Node::Case || n.is(T::String) || n.is(T::Number) || n.is(T::Variable)) {
        return i;
    } else if (!isNamePart(n) || (isKeyword(n) && !n.isWord(QLatin1StringView("NULL")))) {
        return -1;
    }
    for (;;) {
        const int d = prevSig(s, start);
        if (d < 0 || !s[d].is(T::Dot))
            return start;
        const int x = prevSig(s, d);
        if (x < 0 || !isNamePart(s[x]))
            return start;
        start = x;
    }
}

// End of the primary that starts at i; -1 when none starts there.
int primaryEnd(const Seq &s, int i)
{
    if (i < 0)
        return -1;
    const Node &n = s[i];
    if (n.group != Node::Leaf || n.is(T::String) || n.is(T::Number) || n.is(T::Variable))
        return i;
    if (!isNamePart(n) || (isKeyword(n) && !n.isWord(QLatin1StringView("NULL"))))
        return -1;
    int end = i;
    for (;;) {
        const int d = nextSig(s, end);
        if (d < 0 || !s[d].is(T::Dot))
            break;
        const int x = nextSig(s, d);
        if (x < 0 || !isNamePart(s[x]))
            break;
        end = x;
    }
    const int g = nextSig(s, end);
    return g >= 0 && s[g].group == Node::Paren ? g : end;
}

namespace {

bool isNonZeroNumber(const Seq &s, int from, int to)
{
    int only = -1;
    for (int k = from; k <= to; ++k)
        if (s[k].significant()) {
            if (only >= 0)
                return false;
            only = k;
        }
    if (only < 0 || !s[only].is(T::Number))
        return false;
    bool ok = false;
    const double v = s[only].tok.text.toDouble(&ok);
    return ok && v != 0;
}

class Rule {
public:
    explicit Rule(const StatementTables *tables) : types_(tables) {}

    void walk(Seq &s)
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        for (int i = 0; i < int(s.size()); ++i) {
            if (!s[i].isOp(QLatin1StringView("/")) && !s[i].isOp(QLatin1StringView("%")))
                continue;
            const int l = prevSig(s, i);
            if (l < 0 || !endsOperand(s[l]))
                continue;
            int start = primaryStart(s, l);
            if (start < 0)
                continue;
            // a * b / c divides a * b; a unary sign belongs to its operand
            for (;;) {
                const int op = prevSig(s, start);
                if (op < 0)
                    break;
                if (isMultiplicative(s[op])) {
                    const int x = prevSig(s, op);
                    const int xs = x >= 0 && endsOperand(s[x]) ? primaryStart(s, x) : -1;
                    if (xs < 0)
                        break;
                    start = xs;
                    continue;
                }
                if (isUnary(s[op])) {
                    const int x = prevSig(s, op);
                    if (x < 0 || !endsOperand(s[x]))
                        start = op;
                }
                break;
            }
            int r = nextSig(s, i);
            while (r >= 0 && isUnary(s[r]))
                r = nextSig(s, r);
            const int end = primaryEnd(s, r);
            if (end < 0)
                continue;
            const bool modulo = s[i].isOp(QLatin1StringView("%"));
            // SQLite divides integers as integers: a money or decimal value
            // it holds as an integer must still divide exactly.
            const QString type = types_.typeOf(s, start, end);
            const QString base = ExpressionTypes::baseOf(type);
            const bool money = base == "money" || base == "smallmoney";
            const bool exact = money || base == "numeric" || base == "decimal" || base == "float" || base == "real";
            // (SQLite's % cuts both sides to integers: 10 % 4.5 is 1.0, not 2)
            if (isNonZeroNumber(s, nextSig(s, i), end) && !exact)
                continue;  // SQLite's own operator answers alike
            Node args;
            args.group = Node::Paren;
            args.tok = {T::LParen, QStringLiteral("(")};
            args.close = {T::RParen, QStringLiteral(")")};
            args.kids.assign(s.begin() + start, s.begin() + l + 1);
            args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
            args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
            args.kids.insert(args.kids.end(), s.begin() + nextSig(s, i), s.begin() + end + 1);
            // money divided keeps four decimals, as SQL Server's money does
            if (exact && !modulo) {
                args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
                // a decimal's at its type's scale, computed in its digits
                QString decimals = money ? QStringLiteral(" 4") : QStringLiteral(" -1");
                const qsizetype comma = type.indexOf(QLatin1Char(','));
                if ((base == "numeric" || base == "decimal") && comma > 0 && type.endsWith(QLatin1Char(')'))) {
                    bool ok = false;
                    const int scale = type.mid(comma + 1, type.size() - comma - 2).trimmed().toInt(&ok);
                    if (ok && scale >= 0 && scale <= 38)
                        decimals = QStringLiteral(" %1").arg(scale);
                }
                args.kids.push_back(leafOf(T::Number, decimals));
            }
            s.erase(s.begin() + start, s.begin() + end + 1);
            s.insert(s.begin() + start, leafOf(T::Word, modulo ? QStringLiteral("QV_MOD") : QStringLiteral("QV_DIV")));
            s.insert(s.begin() + start + 1, std::move(args));
            i = start + 1;
        }
    }

private:
    ExpressionTypes types_;
};

// datetime - n is the date n days before (SQLite would read the date's
// text as its year and subtract from that): d - a - b ->
// QV_ADD(QV_ADD(d, -(a)), -(b)), QV_ADD adding days to a date.
class DateMinusRule {
public:
    explicit DateMinusRule(const StatementTables *tables) : types_(tables) {}

    void walk(Seq &s)
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        for (int i = 0; i < int(s.size()); ++i) {
            if (!s[i].isOp(QLatin1StringView("-")))
                continue;
            const int l = prevSig(s, i);
            if (l < 0 || !endsOperand(s[l]))
                continue;
            const int start = primaryStart(s, l);
            if (start < 0)
                continue;
            const int before = prevSig(s, start);
            if (before >= 0 && (isMultiplicative(s[before]) || s[before].isOp(QLatin1StringView("+"))
                                || s[before].isOp(QLatin1StringView("-"))))
                continue;  // the left operand is not this primary alone
            if (!ExpressionTypes::isDate(types_.typeOf(s, start, l)))
                continue;
            QString acc = render(s, size_t(start), size_t(l) + 1).trimmed();
            int op = i, end = l;
            while (op >= 0 && s[op].isOp(QLatin1StringView("-"))) {
                const int r = nextSig(s, op);
                const int rEnd = termEnd(s, r);
                if (rEnd < 0)
                    break;
                const QString rType = types_.typeOf(s, r, rEnd);
                if (rType.isEmpty() || ExpressionTypes::isDate(rType) || ExpressionTypes::isText(rType))
                    break;  // date - date and the unknown stay as they were
                acc = "QV_ADD(" + acc + ", -(" + render(s, size_t(r), size_t(rEnd) + 1).trimmed() + "))";
                end = rEnd;
                op = nextSig(s, rEnd);
            }
            if (end == l)
                continue;
            s.erase(s.begin() + start, s.begin() + end + 1);
            Seq add = snippet(acc);
            s.insert(s.begin() + start, add.begin(), add.end());
            i = start;
        }
    }

private:
    // End of the operand of a binary minus that starts at i: a signed
    // primary and the products and quotients after it.
    static int termEnd(const Seq &s, int i)
    {
        while (i >= 0 && isUnary(s[i]))
            i = nextSig(s, i);
        int end = primaryEnd(s, i);
        while (end >= 0) {
            const int op = nextSig(s, end);
            if (op < 0 || !isMultiplicative(s[op]))
                break;
            int r = nextSig(s, op);
            while (r >= 0 && isUnary(s[r]))
                r = nextSig(s, r);
            const int e = primaryEnd(s, r);
            if (e < 0)
                return -1;
            end = e;
        }
        return end;
    }

    ExpressionTypes types_;
};

bool holdsMinus(const Seq &s)
{
    for (const Node &n : s)
        if (n.isOp(QLatin1StringView("-")) || (!n.leaf() && holdsMinus(n.kids)))
            return true;
    return false;
}

bool holdsDivision(const Seq &s)
{
    for (const Node &n : s)
        if (n.isOp(QLatin1StringView("/")) || n.isOp(QLatin1StringView("%")) || (!n.leaf() && holdsDivision(n.kids)))
            return true;
    return false;
}

} // namespace

void DivisionRule(Seq &statement, const TableShapes &shapes)
{
    const bool division = holdsDivision(statement), minus = holdsMinus(statement);
    if (!division && !minus)
        return;
    std::optional<StatementTables> tables;
    if (shapes)
        tables.emplace(statement, shapes);
    if (minus)
        DateMinusRule(tables ? &*tables : nullptr).walk(statement);
    if (division)
        Rule(tables ? &*tables : nullptr).walk(statement);
}

} // namespace ado::dialect
