// Spellings SQL Server takes that the other rules and SQLite do not know:
// dec is decimal (dec(p, s), CAST(x AS dec), CONVERT(dec, x), a column
// declared dec); $12.50 is a money constant.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

bool isDec(const Node &n)
{
    return n.leaf() && n.tok.kind == T::Word && n.tok.text.size() == 3 && n.tok.text.compare(QLatin1String("dec"), Qt::CaseInsensitive) == 0;
}

// Whether the dec at i stands where a type does: before its (p, s), after
// CAST's AS, first in CONVERT's arguments, or after a column's name in a
// table's definition.
enum class Call { None, Convert, Cast };

bool typePosition(const Seq &s, int i, Call call, bool columnList)
{
    const int next = nextSig(s, i), prev = prevSig(s, i);
    if (next >= 0 && s[next].group == Node::Paren)
        return true;
    if (call == Call::Cast && prev >= 0 && s[prev].isWord(QLatin1StringView("AS")))
        return next < 0;
    if (call == Call::Convert && prev < 0)
        return next >= 0 && s[next].is(T::Comma);
    return columnList && prev >= 0 && isNamePart(s[prev]) && !isKeyword(s[prev]);
}

bool isCurrency(const Node &n)
{
    return n.leaf() && n.tok.kind == T::Op && n.tok.text == QLatin1String("$");
}

void walk(Seq &s, Call call, bool columnList)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (isCurrency(n) && i + 1 < int(s.size()) && s[i + 1].is(T::Number)) {
            // the sign right before the digits: QV_CONVERT('money', digits)
            Node args;
            args.group = Node::Paren;
            args.tok = {T::LParen, QStringLiteral("(")};
            args.close = {T::RParen, QStringLiteral(")")};
            args.kids = {leafOf(T::String, QStringLiteral("'money'")), leafOf(T::Comma, QStringLiteral(",")),
                         leafOf(T::Space, QStringLiteral(" ")), s[i + 1]};
            n.tok = {T::Word, QStringLiteral("QV_CONVERT")};
            s[i + 1] = std::move(args);
            ++i;
            continue;
        }
        if (!n.leaf()) {
            const int f = prevSig(s, i);
            Call inner = Call::None;
            if (n.group == Node::Paren && f >= 0) {
                if (s[f].isWord(QLatin1StringView("CONVERT")) || s[f].isWord(QLatin1StringView("TRY_CONVERT")))
                    inner = Call::Convert;
                else if (s[f].isWord(QLatin1StringView("CAST")) || s[f].isWord(QLatin1StringView("TRY_CAST")))
                    inner = Call::Cast;
            }
            // CREATE TABLE name (...): the columns' definitions
            bool columns = false;
            if (n.group == Node::Paren && f >= 0 && isNamePart(s[f])) {
                const int t = prevSig(s, f);
                columns = t >= 0 && s[t].isWord(QLatin1StringView("TABLE"));
            }
            walk(n.kids, inner, columns || (columnList && n.group != Node::Paren));
            continue;
        }
        if (isDec(n) && typePosition(s, i, call, columnList))
            n.tok.text = QStringLiteral("decimal");
    }
}

// A quick look first: most statements hold neither.
bool anyDec(const Seq &s)
{
    for (const Node &n : s)
        if (n.leaf() ? isDec(n) || isCurrency(n) : anyDec(n.kids))
            return true;
    return false;
}

} // namespace

void valueFormsRule(Seq &s)
{
    if (anyDec(s))
        walk(s, Call::None, false);
}

} // namespace ado::dialect
