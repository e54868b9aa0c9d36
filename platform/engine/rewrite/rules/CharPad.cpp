#include "platform/engine/rewrite/rules/CharPad.h"

#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// Functions for which trailing blanks do not count.
bool ignoresPadding(const QString &fn)
{
    static const char *const names[] = {"LEN", "RTRIM", "COUNT", "MIN", "MAX", "SUM", "AVG", "IN", "EXISTS",
                                        "OBJECT_ID", "VALUES", "OVER"};
    for (const char *n : names)
        if (fn.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isPlus(const Node &n) { return n.isOp(W("+")); }

// A bare [q.]name at i: its last node, or -1.
int nameRange(const Seq &s, int i)
{
    if (!isNamePart(s[i]) || isKeyword(s[i]))
        return -1;
    const int p = prevSig(s, i);
    if (p >= 0 && s[p].is(T::Dot))
        return -1;
    int end = i;
    for (;;) {
        const int d = nextSig(s, end);
        if (d < 0 || !s[d].is(T::Dot))
            break;
        const int x = nextSig(s, d);
        if (x < 0 || !isNamePart(s[x]))
            return -1;
        end = x;
    }
    const int after = nextSig(s, end);
    if (after >= 0 && s[after].group == Node::Paren)
        return -1;  // a call
    return end;
}

// The function whose arguments the group at i holds; empty for a column
// list (INSERT INTO T (...)) or any other group.
QString callName(const Seq &s, int i)
{
    const int p = prevSig(s, i);
    if (p < 0 || !s[p].is(T::Word))
        return {};
    if (isKeyword(s[p]) && !s[p].isWord(W("LEFT")) && !s[p].isWord(W("RIGHT")))
        return {};
    int q = prevSig(s, p);
    while (q >= 0 && s[q].is(T::Dot) && prevSig(s, q) >= 0)
        q = prevSig(s, prevSig(s, q));  // INTO db.dbo.T (...)
    if (q >= 0 && (s[q].isWord(W("INTO")) || s[q].isWord(W("INSERT")) || s[q].isWord(W("TABLE"))
                   || s[q].isWord(W("VIEW"))))
        return {};
    return s[p].tok.text;
}

bool anyCandidate(const Seq &s, bool inCall)
{
    for (int i = 0; i < int(s.size()); ++i) {
        const Node &n = s[i];
        if (isPlus(n) || n.isWord(W("LIKE")) || (inCall && n.is(T::Comma)))
            return true;
        if (n.group == Node::Paren) {
            if (!callName(s, i).isEmpty() || anyCandidate(n.kids, false))
                return true;
        } else if (!n.leaf() && anyCandidate(n.kids, false)) {
            return true;
        }
    }
    return false;
}

int widthOf(const ColumnShape &c, bool *unicode)
{
    const QString base = c.type.section('(', 0, 0).trimmed();
    *unicode = base.startsWith('n');
    if (base != QLatin1String("char") && base != QLatin1String("nchar") && base != QLatin1String("character"))
        return 0;
    const QString size = c.type.section('(', 1).section(')', 0, 0).trimmed();
    if (size.isEmpty())
        return 1;
    bool ok = false;
    const int n = size.toInt(&ok);
    return ok && n > 0 && n <= 8000 ? n : 0;
}

// Whether the expression between from and to (both in) is of a Unicode
// text type; a text function's result has its first argument's type.
bool unicodeText(const Seq &s, int from, int to, const StatementTables &tables)
{
    const QString base = ExpressionTypes::baseOf(ExpressionTypes(&tables).typeOf(s, from, to)).toLower();
    if (!base.isEmpty())
        return base == QLatin1String("nchar") || base == QLatin1String("nvarchar") || base == QLatin1String("ntext");
    static const char *const sameType[] = {"UPPER", "LOWER", "LTRIM", "RTRIM", "TRIM", "LEFT", "RIGHT", "SUBSTRING",
                                           "REPLACE", "REVERSE", "STUFF", "REPLICATE", "ISNULL", "COALESCE"};
    const int g = nextSig(s, from);
    if (g != to || !s[from].is(T::Word) || s[g].group != Node::Paren)
        return false;
    bool known = false;
    for (const char *f : sameType)
        known = known || s[from].tok.text.compare(QLatin1String(f), Qt::CaseInsensitive) == 0;
    const Seq &args = s[g].kids;
    const int a = firstSig(args);
    if (!known || a < 0)
        return false;
    int z = a;
    for (int k = nextSig(args, a); k >= 0 && !args[k].is(T::Comma); k = nextSig(args, k))
        z = k;
    return unicodeText(args, a, z, tables);
}

QString padded(const QString &column, int n)
{
    return QStringLiteral("QV_PAD(%1, %2)").arg(column).arg(n);
}

void padLevel(Seq &s, const StatementTables &tables, const QString &fn)
{
    // ISNULL(charcol, x) is the column's char(n), x padded too
    std::vector<std::pair<int, int>> isnulls;  // the call's group, its width
    std::vector<int> wide;                       // DATALENGTH of Unicode text: two bytes a character
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (n.leaf())
            continue;
        const QString call = n.group == Node::Paren ? callName(s, i) : QString();
        if (call.compare(QLatin1String("DATALENGTH"), Qt::CaseInsensitive) == 0) {
            const int a = firstSig(n.kids);
            const int e = a >= 0 && n.kids[a].is(T::String) ? a : (a >= 0 ? nameRange(n.kids, a) : -1);
            bool unicode = false;
            if (e >= 0 && nextSig(n.kids, e) < 0) {
                if (n.kids[a].is(T::String))
                    unicode = !n.kids[a].tok.text.startsWith(QLatin1Char('\''));
                else if (const ColumnShape *c = tables.columnAt(n.kids, a, e))
                    unicode = c->type.startsWith(QLatin1Char('n'));
            } else if (a >= 0) {
                // any other expression of a Unicode type: a CAST or CONVERT
                // to nchar/nvarchar, N'' joined, a function of one
                int z = a;
                for (int k = nextSig(n.kids, a); k >= 0; k = nextSig(n.kids, k))
                    z = k;
                unicode = unicodeText(n.kids, a, z, tables);
            }
            if (unicode)
                wide.push_back(i);
        }
        if (call.compare(QLatin1String("ISNULL"), Qt::CaseInsensitive) == 0) {
            const int a = firstSig(n.kids);
            const int e = a >= 0 ? nameRange(n.kids, a) : -1;
            const ColumnShape *c = nullptr;
            if (e >= 0 && nextSig(n.kids, e) >= 0 && n.kids[nextSig(n.kids, e)].is(T::Comma))
                c = tables.columnAt(n.kids, a, e);
            bool unicode = false;
            if (const int width = c ? widthOf(*c, &unicode) : 0; width > 0)
                isnulls.push_back({i, width});
        }
        padLevel(n.kids, tables, call);
    }
    for (auto it = wide.rbegin(); it != wide.rend(); ++it) {
        const int g = *it, p = prevSig(s, g);
        Seq add = snippet("(" + render(s, size_t(p), size_t(g) + 1).trimmed() + " * 2)");
        s.erase(s.begin() + p, s.begin() + g + 1);
        s.insert(s.begin() + p, add.begin(), add.end());
        for (auto &nl : isnulls)
            if (nl.first > g)
                nl.first -= g - p + 1 - int(add.size());
    }
    const bool argsPad = !fn.isEmpty() && !ignoresPadding(fn);
    for (auto it = isnulls.rbegin(); it != isnulls.rend(); ++it) {
        const int g = it->first, p = prevSig(s, g);
        const int before = prevSig(s, p), after = nextSig(s, g);
        const bool plusOperand = (before >= 0 && isPlus(s[before]) && prevSig(s, before) >= 0)
                                 || (after >= 0 && isPlus(s[after]));
        const bool wholeArg = argsPad && (before < 0 || s[before].is(T::Comma))
                              && (after < 0 || s[after].is(T::Comma) || s[after].isWord(W("AS")));
        if (!plusOperand && !wholeArg)
            continue;
        Seq add = snippet(padded(render(s, size_t(p), size_t(g) + 1).trimmed(), it->second));
        s.erase(s.begin() + p, s.begin() + g + 1);
        s.insert(s.begin() + p, add.begin(), add.end());
    }
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        if (!s[i].leaf() || !isNamePart(s[i]))
            continue;
        // the start of the name that ends here
        int start = i;
        while (prevSig(s, start) >= 0 && s[prevSig(s, start)].is(T::Dot) && prevSig(s, prevSig(s, start)) >= 0
               && isNamePart(s[prevSig(s, prevSig(s, start))]))
            start = prevSig(s, prevSig(s, start));
        const int end = nameRange(s, start);
        if (end != i)
            continue;
        const int before = prevSig(s, start), after = nextSig(s, end);
        const bool plusOperand = (before >= 0 && isPlus(s[before]) && prevSig(s, before) >= 0)
                                 || (after >= 0 && isPlus(s[after]));
        const bool wholeArg = argsPad && (before < 0 || s[before].is(T::Comma))
                              && (after < 0 || s[after].is(T::Comma) || s[after].isWord(W("AS")));
        const bool likeOperand = after >= 0 && (s[after].isWord(W("LIKE"))
                                                || (s[after].isWord(W("NOT")) && isWordAt(s, nextSig(s, after), W("LIKE"))));
        if (!plusOperand && !wholeArg && !likeOperand) {
            i = start;
            continue;
        }
        const ColumnShape *c = tables.columnAt(s, start, end);
        bool unicode = false;
        const int width = c ? widthOf(*c, &unicode) : 0;
        const QString text = render(s, size_t(start), size_t(end + 1)).trimmed();
        if (likeOperand) {
            int patStart = nextSig(s, after);
            if (s[after].isWord(W("NOT")))
                patStart = nextSig(s, patStart);
            // Unicode when the column or the pattern (N'...') is
            const bool nPattern = patStart >= 0 && s[patStart].is(T::String) && !s[patStart].tok.text.startsWith('\'');
            const bool textColumn = c && (c->type.contains(QLatin1String("char")) || c->type.contains(QLatin1String("text")));
            if (textColumn && (unicode || nPattern) && patStart >= 0) {
                // Unicode LIKE: the value's trailing blanks count; a mark
                // after value and pattern keeps them from being ignored.
                int patEnd = patStart;
                for (int k = patStart; k >= 0; k = nextSig(s, k)) {
                    if (s[k].isWord(W("ESCAPE")) || s[k].isWord(W("AND")) || s[k].isWord(W("OR"))
                        || s[k].isWord(W("THEN")) || s[k].is(T::Comma) || isKeyword(s[k]))
                        break;
                    patEnd = k;
                }
                Seq mark = snippet(QStringLiteral(" || char(1)"));
                s.insert(s.begin() + patEnd + 1, mark.begin(), mark.end());
                const QString value = (width > 0 ? padded(text, width) : text) + " || char(1)";
                s.erase(s.begin() + start, s.begin() + end + 1);
                Seq add = snippet(value);
                s.insert(s.begin() + start, add.begin(), add.end());
            }
            i = start;
            continue;
        }
        if (width <= 0) {
            i = start;
            continue;
        }
        Seq add = snippet(padded(text, width));
        s.erase(s.begin() + start, s.begin() + end + 1);
        s.insert(s.begin() + start, add.begin(), add.end());
        i = start;
    }
}

} // namespace

void CharPadRule(Seq &statement, const TableShapes &shapes)
{
    if (!shapes)
        return;
    const int first = firstSig(statement);
    if (first < 0 || !(statement[first].isWord(W("SELECT")) || statement[first].isWord(W("UPDATE"))
                       || statement[first].isWord(W("INSERT")) || statement[first].isWord(W("DELETE"))
                       || statement[first].isWord(W("IF")) || statement[first].group == Node::Paren))
        return;
    if (!anyCandidate(statement, false))
        return;
    const StatementTables tables(statement, shapes);
    padLevel(statement, tables, QString());
}

} // namespace ado::dialect
