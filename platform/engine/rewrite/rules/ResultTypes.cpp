// The SQL Server type of each expression column of a SELECT, read from the
// text: SQLite gives a type only to plain column references, so without
// this a CONVERT(decimal(14,2), x) or a SUM(money) would be typed by its
// values (and not at all on an empty result).
#include "platform/engine/rewrite/rules/Rules.h"
#include "platform/engine/rewrite/rules/DateFunctionTypes.h"

namespace ado::dialect {

namespace {

using RT = ResultType;

RT declared(const QString &t)
{
    RT r;
    r.op = RT::Declared;
    r.declared = t;
    return r;
}

RT unary(RT::Op op, RT arg)
{
    RT r;
    r.op = op;
    r.args.push_back(std::move(arg));
    return r;
}

std::vector<Seq> argsOf(const Node &paren)
{
    std::vector<Seq> out;
    size_t start = 0;
    for (size_t k = 0; k <= paren.kids.size(); ++k)
        if (k == paren.kids.size() || paren.kids[k].is(T::Comma)) {
            out.push_back(trimmedSeq(paren.kids, start, k));
            start = k + 1;
        }
    return out;
}

class Inference {
public:
    Seq probeColumns;  // "a, b, c" of the probe
    int probes = 0;

    RT typeOf(const Seq &e)
    {
        const int a = firstSig(e);
        if (a < 0)
            return {};
        int last = a;
        for (int k = a; k >= 0; k = nextSig(e, k))
            last = k;
        const Node &n = e[a];
        if (a == last) {
            if (n.is(T::String)) {
                const bool wide = !n.tok.text.startsWith(QLatin1Char('\''));
                const qsizetype len = std::max<qsizetype>(1, n.tok.stringValue().size());
                return declared(QStringLiteral("%1(%2)").arg(wide ? "nvarchar" : "varchar").arg(len));
            }
            if (n.is(T::Number))
                return numberType(n.tok.text);
            if (n.group == Node::Paren)
                return typeOf(n.kids);
            if (n.group == Node::Case)
                return caseType(n.kids);
            if (isNamePart(n) && !isKeyword(n))
                return probe(e);
            return {};
        }
        // a dotted column name: t.c, dbo.t.c
        bool dotted = true;
        for (int k = a; k >= 0; k = nextSig(e, k))
            dotted = dotted && (e[k].is(T::Dot) || (isNamePart(e[k]) && !isKeyword(e[k])));
        if (dotted)
            return probe(e);
        // a function call: name ( args )
        const int g = nextSig(e, a);
        if (g == last && n.is(T::Word) && e[g].group == Node::Paren)
            return callType(n.tok.text.toUpper(), e[g]);
        // a window function: name ( args ) OVER ( ... )
        const int over = g >= 0 ? nextSig(e, g) : -1;
        if (over >= 0 && n.is(T::Word) && e[g].group == Node::Paren && e[over].isWord(QLatin1StringView("OVER"))
            && nextSig(e, over) == last && e[last].group == Node::Paren)
            return windowType(n.tok.text.toUpper(), e[g]);
        return arithmetic(e);
    }

private:
    RT probe(const Seq &column)
    {
        if (probes > 0)
            probeColumns.push_back(leafOf(T::Comma, QStringLiteral(", ")));
        probeColumns.insert(probeColumns.end(), column.begin(), column.end());
        RT r;
        r.op = RT::Probe;
        r.probe = probes++;
        return r;
    }

    // a + b - c, a * b / c: left to right, * / % before + -. Anything else
    // (comparisons, keywords) is left to the values.
    RT arithmetic(const Seq &e)
    {
        std::vector<Seq> terms;
        QStringList ops;
        if (!splitAt(e, {"+", "-"}, terms, ops))
            return {};
        if (terms.size() == 1)
            return termType(terms[0], true);
        RT acc = termType(terms[0], false);
        for (size_t k = 1; k < terms.size(); ++k)
            acc = binary(ops[int(k - 1)], std::move(acc), termType(terms[k], false));
        return acc;
    }

    // whole: the term is the whole expression being typed (no operator
    // around it), so a lone factor is no arithmetic.
    RT termType(const Seq &term, bool whole)
    {
        std::vector<Seq> factors;
        QStringList ops;
        if (!splitAt(term, {"*", "/", "%"}, factors, ops) || factors.empty())
            return {};
        if (factors.size() == 1) {
            Seq f = factors[0];
            const int a = firstSig(f);
            if (a >= 0 && (f[a].isOp(QLatin1StringView("-")) || f[a].isOp(QLatin1StringView("+"))))
                f = trimmedSeq(f, size_t(a) + 1, f.size());  // a sign keeps the type
            if (whole && f.size() == term.size())
                return {};  // not an arithmetic expression after all
            return typeOf(f);
        }
        RT acc = typeOf(factors[0]);
        for (size_t k = 1; k < factors.size(); ++k)
            acc = binary(ops[int(k - 1)], std::move(acc), typeOf(factors[k]));
        return acc;
    }

    static RT binary(const QString &op, RT a, RT b)
    {
        RT r;
        r.op = RT::Arithmetic;
        r.declared = op;
        r.args.push_back(std::move(a));
        r.args.push_back(std::move(b));
        return r;
    }

    // Splits e at the binary operators given (a leading sign is no split).
    static bool splitAt(const Seq &e, std::initializer_list<const char *> opsWanted, std::vector<Seq> &parts,
                        QStringList &ops)
    {
        size_t start = 0;
        bool operand = false;  // an operand was seen since the last split
        for (size_t k = 0; k < e.size(); ++k) {
            const Node &n = e[k];
            if (!n.significant())
                continue;
            bool isWanted = false;
            for (const char *o : opsWanted)
                isWanted = isWanted || n.isOp(QLatin1StringView(o));
            if (isWanted && operand) {
                parts.push_back(trimmedSeq(e, start, k));
                ops << n.tok.text;
                start = k + 1;
                operand = false;
                continue;
            }
            if (n.is(T::Op) && !isWanted) {
                static const char *const arith[] = {"+", "-", "*", "/", "%"};
                bool other = true;
                for (const char *o : arith)
                    other = other && !n.isOp(QLatin1StringView(o));
                if (other)
                    return false;  // a comparison or another operator
                operand = false;
                continue;
            }
            if (isKeyword(n) && !n.isWord(QLatin1StringView("NULL")))
                return false;
            operand = operand || !n.is(T::Op);
        }
        parts.push_back(trimmedSeq(e, start, e.size()));
        for (const Seq &p : parts)
            if (firstSig(p) < 0)
                return false;
        return true;
    }

    static RT numberType(const QString &t)
    {
        if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? RT{} : declared(QStringLiteral("float"));
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            bool ok = false;
            const qlonglong v = t.toLongLong(&ok);
            if (ok && v <= 2147483647LL) {
                RT r = declared(QStringLiteral("int"));
                r.literalDigits = int(t.size());
                return r;
            }
            return declared(QStringLiteral("numeric(%1,0)").arg(t.size()));
        }
        QString whole = t.left(dot);
        while (whole.startsWith(QLatin1Char('0')))
            whole.remove(0, 1);
        const qsizetype scale = t.size() - dot - 1;
        return declared(QStringLiteral("numeric(%1,%2)").arg(std::max<qsizetype>(1, whole.size() + scale)).arg(scale));
    }

    RT caseType(const Seq &kids)
    {
        // the THEN and ELSE results
        RT r;
        r.op = RT::Precedence;
        int k = firstSig(kids);
        while (k >= 0) {
            if (kids[k].isWord(QLatin1StringView("THEN")) || kids[k].isWord(QLatin1StringView("ELSE"))) {
                int end = nextSig(kids, k);
                int stop = end;
                while (stop >= 0 && !kids[stop].isWord(QLatin1StringView("WHEN")) && !kids[stop].isWord(QLatin1StringView("ELSE")))
                    stop = nextSig(kids, stop);
                if (end >= 0)
                    r.args.push_back(typeOf(trimmedSeq(kids, size_t(end), stop < 0 ? kids.size() : size_t(stop))));
                k = stop;
                continue;
            }
            k = nextSig(kids, k);
        }
        return r;
    }

    static bool loneString(const Seq &arg)
    {
        const int k = firstSig(arg);
        return k >= 0 && arg[k].is(T::String) && nextSig(arg, k) < 0;
    }

    RT windowType(const QString &name, const Node &paren)
    {
        if (name == "ROW_NUMBER" || name == "RANK" || name == "DENSE_RANK" || name == "NTILE")
            return declared(QStringLiteral("bigint"));
        if (name == "PERCENT_RANK" || name == "CUME_DIST")
            return declared(QStringLiteral("float"));
        if (name == "LAG" || name == "LEAD" || name == "FIRST_VALUE" || name == "LAST_VALUE") {
            const std::vector<Seq> args = argsOf(paren);
            return args.empty() ? RT{} : unary(RT::Same, typeOf(args[0]));
        }
        return callType(name, paren);
    }

    RT callType(const QString &name, const Node &paren)
    {
        const std::vector<Seq> args = argsOf(paren);
        auto arg = [&](size_t i) { return i < args.size() ? typeOf(args[i]) : RT{}; };
        if ((name == "CONVERT" || name == "TRY_CONVERT") && args.size() >= 2)
            return declared(render(args[0]).simplified());
        if (name == "DATENAME")
            return declared(QStringLiteral("nvarchar(30)"));
        if (name == "QUOTENAME")
            return declared(QStringLiteral("nvarchar(258)"));
        if ((name == "CAST" || name == "TRY_CAST") && args.size() == 1) {
            const Seq &x = args[0];
            for (int k = int(x.size()) - 1; k >= 0; --k)
                if (x[k].isWord(QLatin1StringView("AS")))
                    return declared(render(x, size_t(k) + 1).simplified());
            return {};
        }
        if (name == "SUM")
            return unary(RT::Sum, arg(0));
        if (name == "AVG")
            return unary(RT::Avg, arg(0));
        if (name == "UPPER" || name == "LOWER" || name == "LTRIM" || name == "RTRIM" || name == "REPLACE")
            return unary(RT::TextOf, arg(0));
        if (name == "MIN" || name == "MAX" || name == "ISNULL" || name == "ABS" || name == "ROUND" || name == "FLOOR"
            || name == "CEILING")
            return unary(RT::Same, arg(0));
        if (name == "DATEADD")  // of a text: a datetime
            return args.size() > 2 && loneString(args[2]) ? declared(QStringLiteral("datetime")) : unary(RT::Same, arg(2));
        if (name == "SUBSTRING" || name == "LEFT" || name == "RIGHT")
            return unary(RT::Substring, arg(0));
        if (name == "COALESCE") {
            RT r;
            r.op = RT::Precedence;
            for (size_t i = 0; i < args.size(); ++i)
                r.args.push_back(arg(i));
            return r;
        }
        if (name == "COUNT" || name == "LEN" || name == "CHARINDEX" || name == "DATEDIFF" || name == "DATEPART"
            || name == "YEAR" || name == "MONTH" || name == "DAY" || name == "DATALENGTH")
            return declared(QStringLiteral("int"));
        if (name == "COUNT_BIG")
            return declared(QStringLiteral("bigint"));
        if (name == "GETDATE")
            return declared(QStringLiteral("datetime"));
        if (const QString t = DateFunctionType(name); !t.isEmpty())
            return declared(t);
        if (name == "DATETRUNC" || name == "DATE_BUCKET") {  // of a text: a datetime2
            const size_t k = name == "DATETRUNC" ? 1 : 2;
            return args.size() > k && loneString(args[k]) ? declared(QStringLiteral("datetime2")) : unary(RT::Same, arg(k));
        }
        return {};
    }
};

// End of the FROM clause of this level.
bool endsFrom(const Node &n)
{
    static const char *const words[] = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT"};
    for (const char *w : words)
        if (n.isWord(QLatin1StringView(w)))
            return true;
    return false;
}

// The items of a select list between k and listEnd, their aliases dropped
// ("expr AS name", "expr name").
std::vector<Seq> selectItems(const Seq &s, int k, int listEnd)
{
    std::vector<Seq> items;
    if (k < 0)
        return items;  // SELECT with nothing after it
    int start = k;
    for (int c = k; c <= listEnd; ++c) {
        if (c < listEnd && !s[c].is(T::Comma))
            continue;
        Seq item = trimmedSeq(s, size_t(start), size_t(c));
        start = c + 1;
        const int last = int(item.size()) - 1;
        const int before = prevSig(item, last);
        if (before >= 0 && item[before].isWord(QLatin1StringView("AS")))
            item = trimmedSeq(item, 0, size_t(before));
        else if (before >= 0 && isNamePart(item[last]) && !isKeyword(item[last]) && !item[before].is(T::Dot)
                 && !item[before].is(T::Op))
            item = trimmedSeq(item, 0, size_t(last));
        items.push_back(std::move(item));
    }
    return items;
}

// SELECT ... UNION [ALL] SELECT ...: a column's type is the highest of every
// branch's (decimal(5,1) and decimal(10,2) give decimal(10,2)), as SQL
// Server types a set operation. A branch whose column needs its table's
// types leaves that column to the values.
void unionBranches(const Seq &s, int from, ResultTypeInference &out)
{
    std::vector<std::vector<ResultType>> branches;
    for (int u = from; u >= 0; u = nextSig(s, u)) {
        if (!s[u].isWord(QLatin1StringView("UNION")) && !s[u].isWord(QLatin1StringView("EXCEPT"))
            && !s[u].isWord(QLatin1StringView("INTERSECT")))
            continue;
        int sel = nextSig(s, u);
        if (isWordAt(s, sel, QLatin1StringView("ALL")))
            sel = nextSig(s, sel);
        if (!isWordAt(s, sel, QLatin1StringView("SELECT")))
            return;
        int k = nextSig(s, sel);
        if (isWordAt(s, k, QLatin1StringView("DISTINCT")) || isWordAt(s, k, QLatin1StringView("ALL")))
            k = nextSig(s, k);
        int end = k;
        while (end >= 0 && !s[end].isWord(QLatin1StringView("FROM")) && !endsFrom(s[end]))
            end = nextSig(s, end);
        std::vector<ResultType> types;
        for (Seq &item : selectItems(s, k, end < 0 ? int(s.size()) : end)) {
            Inference inf;
            ResultType t = inf.typeOf(item);
            if (inf.probes > 0)
                t = ResultType{};
            types.push_back(std::move(t));
        }
        branches.push_back(std::move(types));
        u = end < 0 ? int(s.size()) - 1 : end - 1;
        if (end < 0)
            break;
    }
    for (size_t c = 0; c < out.columns.size() && !branches.empty(); ++c) {
        ResultType combined;
        combined.op = ResultType::Precedence;
        combined.args.push_back(out.columns[c]);
        bool known = out.columns[c].op != ResultType::Unknown;
        for (const auto &b : branches) {
            known = known && c < b.size() && b[c].op != ResultType::Unknown;
            if (c < b.size())
                combined.args.push_back(b[c]);
        }
        out.columns[c] = known ? std::move(combined) : ResultType{};
    }
}

} // namespace

ResultTypeInference inferResultTypes(const Seq &s)
{
    ResultTypeInference out;
    int i = firstSig(s);
    if (!isWordAt(s, i, QLatin1StringView("SELECT")))
        return out;
    int k = nextSig(s, i);
    if (isWordAt(s, k, QLatin1StringView("DISTINCT")) || isWordAt(s, k, QLatin1StringView("ALL")))
        k = nextSig(s, k);
    if (isWordAt(s, k, QLatin1StringView("TOP"))) {
        k = nextSig(s, nextSig(s, k));
        if (isWordAt(s, k, QLatin1StringView("PERCENT")))
            k = nextSig(s, k);
        if (isWordAt(s, k, QLatin1StringView("WITH")))
            k = nextSig(s, nextSig(s, k));
    }
    if (k < 0)
        return out;
    int from = k;
    while (from >= 0 && !s[from].isWord(QLatin1StringView("FROM")) && !endsFrom(s[from])
           && !s[from].isWord(QLatin1StringView("INTO")))
        from = nextSig(s, from);
    if (from >= 0 && s[from].isWord(QLatin1StringView("INTO")))
        return out;  // SELECT INTO returns no rows
    Inference inf;
    const int listEnd = from < 0 ? int(s.size()) : from;
    for (Seq &item : selectItems(s, k, listEnd)) {
        // a plain column is typed by SQLite itself
        const int f = firstSig(item);
        bool plain = f >= 0;
        for (int x = f; x >= 0; x = nextSig(item, x))
            plain = plain && (item[x].is(T::Dot) || (isNamePart(item[x]) && !isKeyword(item[x])) || item[x].isOp(QLatin1StringView("*")));
        if (plain) {
            out.columns.emplace_back();
            continue;
        }
        out.columns.push_back(inf.typeOf(item));
        out.any = out.any || out.columns.back().op != ResultType::Unknown;
    }
    unionBranches(s, from, out);
    if (inf.probes > 0) {
        out.probe.push_back(leafOf(T::Word, QStringLiteral("SELECT ")));
        out.probe.insert(out.probe.end(), inf.probeColumns.begin(), inf.probeColumns.end());
        if (from >= 0) {
            int end = nextSig(s, from);
            while (end >= 0 && !endsFrom(s[end]))
                end = nextSig(s, end);
            out.probe.push_back(leafOf(T::Space, QStringLiteral(" ")));
            const Seq fromPart = trimmedSeq(s, size_t(from), end < 0 ? s.size() : size_t(end));
            out.probe.insert(out.probe.end(), fromPart.begin(), fromPart.end());
        }
    }
    return out;
}

} // namespace ado::dialect
