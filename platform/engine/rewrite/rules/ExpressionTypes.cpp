#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/DateFunctionTypes.h"

#include "platform/engine/rewrite/ResultTypes.h"

namespace ado::dialect {

namespace {

std::vector<int> significantIn(const Seq &s, int from, int to)
{
    std::vector<int> out;
    for (int k = std::max(from, 0); k <= to && k < int(s.size()); ++k)
        if (s[k].significant())
            out.push_back(k);
    return out;
}

bool isArithmetic(const Node &n, bool additive)
{
    if (!n.is(T::Op))
        return false;
    return additive ? (n.tok.text == "+" || n.tok.text == "-")
                    : (n.tok.text == "*" || n.tok.text == "/" || n.tok.text == "%");
}

// The first argument of a call: the nodes before its first comma.
int firstArgumentEnd(const Seq &args)
{
    int end = 0;
    while (end < int(args.size()) && !args[end].is(T::Comma))
        ++end;
    return end - 1;
}

} // namespace

bool endsOperand(const Node &n)
{
    if (!n.leaf())
        return true;
    switch (n.tok.kind) {
    case T::String:
    case T::Number:
    case T::Name:
    case T::Variable:
        return true;
    case T::Word:
        return !isKeyword(n) || n.tok.isWord(QLatin1StringView("NULL"));
    default:
        return false;
    }
}

QString ExpressionTypes::baseOf(const QString &type)
{
    // Asked for every value written into a typed column: a type already in
    // its base form (plain lower-case ASCII) is given back without a copy.
    const qsizetype open = type.indexOf(QLatin1Char('('));
    const QStringView base = (open < 0 ? QStringView(type) : QStringView(type).left(open)).trimmed();
    if (base.size() == type.size()) {
        bool lower = true;
        for (const QChar c : base)
            lower = lower && c.unicode() < 0x80 && !(c.unicode() >= 'A' && c.unicode() <= 'Z');
        if (lower)
            return type;
    }
    return base.toString().toLower();
}

bool ExpressionTypes::isExactNumber(const QString &type)
{
    const QString t = baseOf(type);
    return t == "money" || t == "smallmoney" || t == "decimal" || t == "numeric";
}

bool ExpressionTypes::isText(const QString &type)
{
    const QString t = baseOf(type);
    return t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar";
}

bool ExpressionTypes::isDate(const QString &type)
{
    const QString t = baseOf(type);
    return t == "datetime" || t == "smalldatetime";
}

int ExpressionTypes::textLength(const QString &type)
{
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open < 0)
        return -1;
    QStringView inside = QStringView(type).mid(open + 1);
    const qsizetype close = inside.indexOf(QLatin1Char(')'));
    if (close >= 0)
        inside = inside.left(close);
    bool ok = false;
    const int n = inside.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString ExpressionTypes::literalType(const Node &n)
{
    if (n.is(T::String)) {
        const QString v = n.tok.stringValue();
        const bool wide = n.tok.text.startsWith(QLatin1Char('N')) || n.tok.text.startsWith(QLatin1Char('n'));
        return QStringLiteral("%1varchar(%2)").arg(wide ? "n" : "").arg(std::max<qsizetype>(1, v.size()));
    }
    if (!n.is(T::Number))
        return {};
    const QString t = n.tok.text;
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? QString() : QStringLiteral("float");
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? t : t.left(dot);
    const int scale = dot < 0 ? 0 : int(t.size() - dot - 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole == QLatin1String("0"))
        whole.clear();
    if (dot < 0) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok && v <= 2147483647LL)
            return QStringLiteral("int");
        return QStringLiteral("numeric(%1,0)").arg(std::min<qsizetype>(38, std::max<qsizetype>(1, whole.size())));
    }
    const int precision = std::max(1, int(whole.size()) + scale);
    return QStringLiteral("numeric(%1,%2)").arg(std::min(38, precision)).arg(std::min(38, scale));
}

QString ExpressionTypes::functionType(const Node &fn, const Node &group) const
{
    const QString name = fn.tok.text.toUpper();
    const Seq &args = group.kids;
    if (name == "SUM" || name == "MIN" || name == "MAX" || name == "AVG" || name == "ISNULL" || name == "ABS"
        || name == "ROUND" || name == "IFNULL")
        return typeOf(args, 0, firstArgumentEnd(args));
    if (name == "CEILING" || name == "FLOOR" || name == "SIGN" || name == "POWER") {
        // the argument's type; CEILING and FLOOR of a decimal lose its scale
        const QString t = typeOf(args, 0, firstArgumentEnd(args));
        const QString base = baseOf(t);
        if ((name == "CEILING" || name == "FLOOR") && (base == "numeric" || base == "decimal"))
            return QStringLiteral("numeric(%1,0)").arg(t.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0).trimmed());
        return t;
    }
    if (name == "DATEADD") {
        // the type of its date: datetime for a text
        int second = -1, third = int(args.size()), commas = 0;
        for (int k = 0; k < int(args.size()); ++k)
            if (args[k].is(T::Comma) && ++commas == 2)
                second = k;
            else if (args[k].is(T::Comma) && commas == 3)
                third = k;  // the type the rewriter told it
        const QString t = second < 0 ? QString() : baseOf(typeOf(args, second + 1, third - 1)).toLower();
        return t == "date" || t == "time" || t == "smalldatetime" || t == "datetime2" ? t : QStringLiteral("datetime");
    }
    if (name == "GETDATE" || name == "DATEADD" || name == "GETUTCDATE")
        return QStringLiteral("datetime");
    if (const QString t = DateFunctionType(name); !t.isEmpty())
        return t;
    if (name == "COUNT" || name == "LEN" || name == "CHARINDEX" || name == "DATEDIFF" || name == "DATEPART"
        || name == "YEAR" || name == "MONTH" || name == "DAY" || name == "DATALENGTH")
        return QStringLiteral("int");
    if (name == "CONVERT" || name == "TRY_CONVERT") {
        const int end = firstArgumentEnd(args);
        return render(trimmedSeq(args, 0, size_t(end + 1))).simplified().toLower();
    }
    if (name == "COALESCE") {
        QStringList types;
        int from = 0;
        for (int k = 0; k <= int(args.size()); ++k)
            if (k == int(args.size()) || args[k].is(T::Comma)) {
                if (!branchType(args, from, k - 1, types))
                    return {};
                from = k + 1;
            }
        return PrecedenceResultType(types);
    }
    if (name == "QV_INT" || name == "QV_EXACT")  // a sum or product already checked: its type is its last argument
        return args.empty() || !args.back().is(T::String) ? QString() : args.back().tok.stringValue();
    if (name == "QV_CONVERT" || name == "QV_TRY_CONVERT") {
        const int a = firstSig(args);
        return a >= 0 && args[a].is(T::String) ? args[a].tok.stringValue().toLower() : QString();
    }
    if (name == "CAST" || name == "TRY_CAST") {
        for (int k = int(args.size()) - 1; k >= 0; --k)
            if (args[k].isWord(QLatin1StringView("AS")))
                return render(trimmedSeq(args, size_t(k) + 1, args.size())).simplified().toLower();
    }
    return {};
}

bool ExpressionTypes::branchType(const Seq &s, int from, int to, QStringList &types) const
{
    const std::vector<int> sig = significantIn(s, from, to);
    if (sig.size() == 1 && s[sig[0]].isWord(QLatin1StringView("NULL")))
        return true;  // a NULL has no say
    const QString t = typeOf(s, from, to);
    types << t;
    return !t.isEmpty();
}

// THEN and ELSE results by precedence; "" when one of them is unknown.
QString ExpressionTypes::caseType(const Seq &kids) const
{
    QStringList types;
    int start = -1;
    for (int k = 0; k <= int(kids.size()); ++k) {
        const bool stop = k == int(kids.size()) || kids[k].isWord(QLatin1StringView("WHEN"))
                          || kids[k].isWord(QLatin1StringView("ELSE")) || kids[k].isWord(QLatin1StringView("THEN"));
        if (!stop)
            continue;
        if (start >= 0 && !branchType(kids, start, k - 1, types))
            return {};
        start = k < int(kids.size()) && (kids[k].isWord(QLatin1StringView("THEN")) || kids[k].isWord(QLatin1StringView("ELSE")))
                    ? k + 1
                    : -1;
    }
    return PrecedenceResultType(types);
}

QString ExpressionTypes::typeOf(const Seq &s, int from, int to) const
{
    const std::vector<int> sig = significantIn(s, from, to);
    if (sig.empty())
        return {};
    if (sig.size() == 1) {
        const Node &n = s[sig[0]];
        if (n.group == Node::Paren)
            return typeOf(n.kids, 0, int(n.kids.size()) - 1);
        if (n.group == Node::Case)
            return caseType(n.kids);
        if (n.isWord(QLatin1StringView("CURRENT_TIMESTAMP")))
            return QStringLiteral("datetime");
        if (n.is(T::String) || n.is(T::Number))
            return literalType(n);
    }
    if (tables_)
        if (const ColumnShape *c = tables_->columnAt(s, sig.front(), sig.back()))
            return c->type;
    if (sig.size() == 2 && s[sig[0]].is(T::Word) && s[sig[1]].group == Node::Paren)
        return functionType(s[sig[0]], s[sig[1]]);
    // The last binary operator of the lowest precedence splits the expression.
    for (const bool additive : {true, false}) {
        for (int k = int(sig.size()) - 1; k > 0; --k) {
            const Node &op = s[sig[size_t(k)]];
            if (!isArithmetic(op, additive) || !endsOperand(s[sig[size_t(k - 1)]]))
                continue;
            QString a = typeOf(s, sig.front(), sig[size_t(k - 1)]);
            QString b = typeOf(s, sig[size_t(k)] + 1, sig.back());
            if (a.isEmpty() || b.isEmpty())
                return {};
            // beside a decimal, an integer constant is a decimal of its own digits (1.0 / 3: 0.333333)
            const auto digits = [&](int lo, int hi) {
                const std::vector<int> one = significantIn(s, lo, hi);
                if (one.size() != 1 || !s[one[0]].is(T::Number))
                    return 0;
                const QString &t = s[one[0]].tok.text;
                for (const QChar c : t)
                    if (!c.isDigit())
                        return 0;
                return int(t.size()) <= 10 ? int(t.size()) : 0;
            };
            if (baseOf(a) == "numeric" || baseOf(a) == "decimal")
                if (const int n = digits(sig[size_t(k)] + 1, sig.back()))
                    b = QStringLiteral("numeric(%1,0)").arg(n);
            if (baseOf(b) == "numeric" || baseOf(b) == "decimal")
                if (const int n = digits(sig.front(), sig[size_t(k - 1)]))
                    a = QStringLiteral("numeric(%1,0)").arg(n);
            return ArithmeticResultType(op.tok.text, a, b);
        }
    }
    if (s[sig[0]].isOp(QLatin1StringView("-")) || s[sig[0]].isOp(QLatin1StringView("+")))
        return typeOf(s, sig[0] + 1, sig.back());
    return {};
}

} // namespace ado::dialect
