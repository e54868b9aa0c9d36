#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"

#include <optional>

namespace ado::dialect {

namespace {

bool isSign(const Node &n) { return n.isOp(QLatin1StringView("-")) || n.isOp(QLatin1StringView("+")); }
bool isFactorOp(const Node &n)
{
    return n.isOp(QLatin1StringView("*")) || n.isOp(QLatin1StringView("/")) || n.isOp(QLatin1StringView("%"));
}

// A variable read (CAST(QV_VAR(...) AS type)) or an integer constant big
// enough that a product or sum of it can pass int: the cheap test before
// any typing.
bool mayOverflow(const Seq &s, bool &arithmetic)
{
    bool operand = false;
    for (const Node &n : s) {
        if (!n.leaf()) {
            operand = mayOverflow(n.kids, arithmetic) || operand;
            continue;
        }
        if (n.is(T::Op) && (isSign(n) || n.tok.text == QLatin1String("*")))
            arithmetic = true;
        else if (n.is(T::Number) && n.tok.text.size() >= 5)
            operand = true;
        else if (n.isWord(QLatin1StringView("QV_VAR")))
            operand = true;
    }
    return operand;
}

// A binary + - * between two operands neither of which is a text
// constant: what money or decimal arithmetic could be ('a' + b joins text).
bool exactCandidate(const Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        const Node &n = s[i];
        if (!n.leaf()) {
            if (exactCandidate(n.kids))
                return true;
            continue;
        }
        if (!n.is(T::Op) || !(isSign(n) || n.tok.text == QLatin1String("*")))
            continue;
        const int l = prevSig(s, i), r = nextSig(s, i);
        if (l < 0 || r < 0 || !endsOperand(s[l]) || s[l].is(T::String) || s[r].is(T::String))
            continue;
        return true;
    }
    return false;
}

bool integerType(const QString &base)
{
    return base == QLatin1String("int") || base == QLatin1String("bigint") || base == QLatin1String("smallint")
           || base == QLatin1String("tinyint");
}

// An operand exact arithmetic takes: an integer, money or a decimal.
bool exactOperand(const QString &type)
{
    const QString base = ExpressionTypes::baseOf(type).toLower();
    return integerType(base) || base == QLatin1String("bit") || ExpressionTypes::isExactNumber(base);
}

// A constant of more digits than a double holds, alone as an operand:
// passed as its text, which QV_EXACT reads digit by digit.
void exactConstant(Seq &operand)
{
    int only = -1;
    for (int k = 0; k < int(operand.size()); ++k)
        if (operand[k].significant()) {
            if (only >= 0)
                return;
            only = k;
        }
    if (only < 0 || !operand[only].is(T::Number))
        return;
    const QString &t = operand[only].tok.text;
    int digits = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            return;  // a float
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    if (digits > 15)
        operand[only] = leafOf(T::String, QuoteSqlString(t));
}

class Rule {
public:
    Rule(const StatementTables *tables, bool integers, bool exact) : types_(tables), integers_(integers), exact_(exact) {}

    void walk(Seq &s)
    {
        for (Node &n : s)
            if (!n.leaf())
                walk(n.kids);
        // products first, then sums: a + b * c checks b * c, then the sum
        pass(s, false);
        pass(s, true);
    }

private:
    void pass(Seq &s, bool additive)
    {
        for (int i = 0; i < int(s.size()); ++i) {
            const Node &op = s[i];
            if (!op.is(T::Op) || (additive ? !isSign(op) : op.tok.text != QLatin1String("*")))
                continue;
            const int l = prevSig(s, i);
            if (l < 0 || !endsOperand(s[l]))
                continue;  // a sign, not an operator
            int start = primaryStart(s, l);
            if (start < 0)
                continue;
            // the operand must be this primary alone: in a / b * c or a * b + c
            // the operator binds what is already bound
            const int before = prevSig(s, start);
            if (before >= 0 && isFactorOp(s[before]))
                continue;
            if (before >= 0 && s[before].isWord(QLatin1StringView("TOP")))
                continue;  // TOP 10 -x: the count, then a negated column
            // a leading sign belongs to the left operand (-a * b)
            if (before >= 0 && isSign(s[before])) {
                const int x = prevSig(s, before);
                if (x < 0 || !endsOperand(s[x]))
                    start = before;
            }
            int r = nextSig(s, i);
            while (r >= 0 && isSign(s[r]))
                r = nextSig(s, r);
            const int end = primaryEnd(s, r);
            if (end < 0)
                continue;
            const int after = nextSig(s, end);
            if (additive && after >= 0 && isFactorOp(s[after]))
                continue;  // a + b * c whose product was left: the sum is not a + b
            // a * b / c: the product is checked, the quotient is left alone
            const QString full = types_.typeOf(s, start, end);
            const QString type = ExpressionTypes::baseOf(full);
            if (exact_ && ExpressionTypes::isExactNumber(type)) {
                if (exact(s, i, start, end, full.simplified().toLower()))
                    i = start + 1;
                continue;
            }
            if (!integers_ || !integerType(type))
                continue;
            Node args;
            args.group = Node::Paren;
            args.tok = {T::LParen, QStringLiteral("(")};
            args.close = {T::RParen, QStringLiteral(")")};
            args.kids.assign(s.begin() + start, s.begin() + end + 1);
            args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
            args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
            args.kids.push_back(leafOf(T::String, QStringLiteral("'%1'").arg(type)));
            s.erase(s.begin() + start, s.begin() + end + 1);
            s.insert(s.begin() + start, leafOf(T::Word, QStringLiteral("QV_INT")));
            s.insert(s.begin() + start + 1, std::move(args));
            i = start + 1;
        }
    }

    // Money and decimals: QV_EXACT(a, 'op', b, 'type') computes in decimal
    // digits what SQLite would in doubles (past 15 digits they are lost),
    // when both operands are exact numbers.
    bool exact(Seq &s, int op, int start, int end, const QString &type)
    {
        const int l = prevSig(s, op);
        if (!exactOperand(types_.typeOf(s, start, l)) || !exactOperand(types_.typeOf(s, op + 1, end)))
            return false;
        Node args;
        args.group = Node::Paren;
        args.tok = {T::LParen, QStringLiteral("(")};
        args.close = {T::RParen, QStringLiteral(")")};
        args.kids.assign(s.begin() + start, s.begin() + l + 1);
        exactConstant(args.kids);
        args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        args.kids.push_back(leafOf(T::String, QStringLiteral("'%1'").arg(s[op].tok.text)));
        args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        Seq right(s.begin() + op + 1, s.begin() + end + 1);
        exactConstant(right);
        args.kids.insert(args.kids.end(), right.begin(), right.end());
        args.kids.push_back(leafOf(T::Comma, QStringLiteral(",")));
        args.kids.push_back(leafOf(T::Space, QStringLiteral(" ")));
        args.kids.push_back(leafOf(T::String, QuoteSqlString(type)));
        s.erase(s.begin() + start, s.begin() + end + 1);
        s.insert(s.begin() + start, leafOf(T::Word, QStringLiteral("QV_EXACT")));
        s.insert(s.begin() + start + 1, std::move(args));
        return true;
    }

    ExpressionTypes types_;
    bool integers_, exact_;
};

} // namespace

void IntegerOverflowRule(Seq &statement, const TableShapes &shapes)
{
    bool arithmetic = false;
    const bool integers = mayOverflow(statement, arithmetic);
    if (!arithmetic)
        return;
    const bool exact = exactCandidate(statement);
    if (!integers && !exact)
        return;
    std::optional<StatementTables> tables;
    if (shapes)
        tables.emplace(statement, shapes);
    Rule(tables ? &*tables : nullptr, integers, exact).walk(statement);
}

} // namespace ado::dialect
