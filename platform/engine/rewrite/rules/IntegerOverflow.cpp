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

class Rule {
public:
    explicit Rule(const StatementTables *tables) : types_(tables) {}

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
            const QString type = ExpressionTypes::baseOf(types_.typeOf(s, start, end));
            if (type != QLatin1String("int") && type != QLatin1String("bigint") && type != QLatin1String("smallint")
                && type != QLatin1String("tinyint"))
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

    ExpressionTypes types_;
};

} // namespace

void IntegerOverflowRule(Seq &statement, const TableShapes &shapes)
{
    bool arithmetic = false;
    if (!mayOverflow(statement, arithmetic) || !arithmetic)
        return;
    std::optional<StatementTables> tables;
    if (shapes)
        tables.emplace(statement, shapes);
    Rule(tables ? &*tables : nullptr).walk(statement);
}

} // namespace ado::dialect
