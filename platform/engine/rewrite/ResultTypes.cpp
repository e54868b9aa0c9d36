#include "platform/engine/rewrite/ResultTypes.h"


#include <QRegularExpression>

namespace ado {

namespace {

// A SQL Server type: base name, length (-1 max), precision, scale.
struct SqlType {
    QString base;
    int len = 0;
    int p = 0, s = 0;

    bool valid() const { return !base.isEmpty(); }
    bool isText() const { return base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar"; }
    bool isWide() const { return base.startsWith(QLatin1Char('n')); }
    bool isInteger() const { return base == "int" || base == "smallint" || base == "tinyint" || base == "bit"; }
    QString text() const
    {
        if (isText())
            return len < 0 ? base + "(max)" : QStringLiteral("%1(%2)").arg(base).arg(len);
        if (base == "decimal" || base == "numeric")
            return QStringLiteral("numeric(%1,%2)").arg(p).arg(s);
        return base;
    }
};

SqlType parse(const QString &declared, bool castTarget)
{
    SqlType t;
    static const QRegularExpression re(
        QStringLiteral("^\\s*([a-z][a-z0-9_ ]*?)\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declared);
    if (!m.hasMatch())
        return t;
    t.base = m.captured(1).toLower();
    if (t.base == "character")
        t.base = "char";
    if (t.base == "sysname")
        t.base = "nvarchar", t.len = 128;
    if (t.base == "integer")
        t.base = "int";
    if (t.base == "double precision")
        t.base = "float";
    if (t.isText()) {
        if (m.captured(2).compare("max", Qt::CaseInsensitive) == 0)
            t.len = -1;
        else if (!m.captured(2).isEmpty())
            t.len = m.captured(2).toInt();
        else
            t.len = castTarget ? 30 : 1;  // CAST/CONVERT without a length: 30
    } else if (t.base == "decimal" || t.base == "numeric") {
        t.base = "numeric";
        t.p = m.captured(2).isEmpty() ? 18 : m.captured(2).toInt();
        t.s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    }
    return t;
}

// Higher wins (SQL Server's data type precedence).
int precedence(const SqlType &t)
{
    static const char *const order[] = {"char", "varchar", "nchar", "nvarchar", "uniqueidentifier", "text", "ntext", "bit", "tinyint",
                                        "smallint", "int", "bigint", "smallmoney", "money", "numeric", "real",
                                        "float", "smalldatetime", "datetime"};
    for (int k = 0; k < int(std::size(order)); ++k)
        if (t.base == QLatin1String(order[k]))
            return k;
    return -1;
}

SqlType asDecimal(const SqlType &t)
{
    if (t.base == "numeric")
        return t;
    SqlType d;
    d.base = "numeric";
    if (t.base == "bigint") d.p = 19;
    else if (t.base == "int") d.p = 10;
    else if (t.base == "smallint") d.p = 5;
    else if (t.base == "tinyint" || t.base == "bit") d.p = 3;
    else if (t.base == "money") d.p = 19, d.s = 4;
    else if (t.base == "smallmoney") d.p = 10, d.s = 4;
    return d;
}

SqlType resolve(const ResultType &r, const QStringList &probes);

SqlType combine(const std::vector<ResultType> &args, const QStringList &probes)
{
    SqlType best;
    std::vector<SqlType> all;
    for (const ResultType &a : args) {
        SqlType t = resolve(a, probes);
        if (!t.valid())
            continue;  // NULL or unknown: no say
        all.push_back(t);
        if (!best.valid() || precedence(t) > precedence(best))
            best = t;
    }
    if (!best.valid())
        return best;
    if (best.base == "text" || best.base == "ntext") {
        // text beside char or varchar is text, unpadded; beside a Unicode one ntext
        for (const SqlType &t : all)
            if ((t.isText() && t.isWide()) || t.base == "ntext")
                best.base = "ntext";
    } else if (best.isText()) {
        bool wide = false;
        for (const SqlType &t : all)
            if (t.isText()) {
                wide = wide || t.isWide();
                best.len = (best.len < 0 || t.len < 0) ? -1 : std::max(best.len, t.len);
            }
        const bool fixed = best.base.endsWith(QLatin1String("char")) && !best.base.contains(QLatin1String("var"));
        best.base = QString(wide ? "n" : "") + (fixed ? "char" : "varchar");
        for (const SqlType &t : all)
            if (t.isText() && t.base.contains(QLatin1String("var")))
                best.base = wide ? "nvarchar" : "varchar";
    } else if (best.base == "numeric") {
        int whole = 0, scale = 0;
        for (const SqlType &t : all) {
            if (precedence(t) < precedence(SqlType{"tinyint"}) || precedence(t) > precedence(SqlType{"numeric"}))
                continue;
            const SqlType d = asDecimal(t);
            whole = std::max(whole, d.p - d.s);
            scale = std::max(scale, d.s);
        }
        best.p = std::min(38, whole + scale);
        best.s = scale;
    }
    return best;
}

bool isNumber(const SqlType &t)
{
    return precedence(t) >= precedence(SqlType{"bit"}) && precedence(t) <= precedence(SqlType{"float"});
}

SqlType capDecimal(SqlType t, bool keepSix)
{
    if (t.p > 38) {
        const int whole = t.p - t.s;
        t.s = std::max(keepSix ? std::min(t.s, 6) : 0, 38 - whole);
        t.p = 38;
    }
    return t;
}

// SQL Server's result of a op b.
SqlType arithmetic(const QString &op, const SqlType &a, const SqlType &b)
{
    if (!a.valid() || !b.valid())
        return {};
    if (op == "+" && a.isText() && b.isText()) {
        SqlType t;
        t.base = a.isWide() || b.isWide() ? "nvarchar" : "varchar";
        t.len = (a.len < 0 || b.len < 0) ? -1 : std::min(a.len + b.len, t.base == "nvarchar" ? 4000 : 8000);
        return t;
    }
    if ((a.base.endsWith(QLatin1String("datetime")) && isNumber(b)) || (b.base.endsWith(QLatin1String("datetime")) && isNumber(a)))
        return op == "+" || op == "-" ? (a.base.endsWith(QLatin1String("datetime")) ? a : b) : SqlType{};
    if (!isNumber(a) || !isNumber(b))
        return {};
    const SqlType &high = precedence(a) >= precedence(b) ? a : b;
    if (high.base == "float" || high.base == "real")
        return SqlType{"float"};
    if (high.base == "money" || high.base == "smallmoney")
        return SqlType{"money"};
    if (high.base != "numeric") {
        // integers: the higher type; two smallints (or tinyints, or one of
        // each) stay smallint (tinyint), a bit counts as an int
        SqlType t = high;
        const auto small = [](const SqlType &x) { return x.base == "smallint" || x.base == "tinyint"; };
        if (t.base != "bigint" && !(small(a) && small(b)))
            t.base = "int";
        return t;
    }
    const SqlType x = asDecimal(a), y = asDecimal(b);
    SqlType t;
    t.base = "numeric";
    if (op == "+" || op == "-") {
        t.s = std::max(x.s, y.s);
        t.p = t.s + std::max(x.p - x.s, y.p - y.s) + 1;
        return capDecimal(t, false);
    }
    if (op == "*") {
        t.p = x.p + y.p + 1;
        t.s = x.s + y.s;
        return capDecimal(t, true);
    }
    if (op == "/") {
        t.s = std::max(6, x.s + y.p + 1);
        t.p = x.p - x.s + y.s + t.s;
        return capDecimal(t, true);
    }
    t.s = std::max(x.s, y.s);  // %
    t.p = std::min(x.p - x.s, y.p - y.s) + t.s;
    return capDecimal(t, false);
}

SqlType resolve(const ResultType &r, const QStringList &probes)
{
    switch (r.op) {
    case ResultType::Arithmetic: {
        if (r.args.size() != 2)
            return {};
        SqlType a = resolve(r.args[0], probes), b = resolve(r.args[1], probes);
        // beside a decimal, an integer constant is a decimal of its own digits (1.0 / 3: 0.333333)
        const auto digitsOf = [](const ResultType &x) {
            SqlType d;
            d.base = "numeric";
            d.p = x.literalDigits;
            return d;
        };
        if (a.base == "numeric" && r.args[1].literalDigits > 0)
            b = digitsOf(r.args[1]);
        if (b.base == "numeric" && r.args[0].literalDigits > 0)
            a = digitsOf(r.args[0]);
        return arithmetic(r.declared, a, b);
    }
    case ResultType::Unknown:
        return {};
    case ResultType::Declared:
        return parse(r.declared, true);
    case ResultType::Probe:
        return r.probe >= 0 && r.probe < probes.size() ? parse(probes[r.probe], false) : SqlType{};
    case ResultType::Same:
        return r.args.empty() ? SqlType{} : resolve(r.args[0], probes);
    case ResultType::TextOf: {
        const SqlType t = r.args.empty() ? SqlType{} : resolve(r.args[0], probes);
        if (!t.valid() || t.isText())
            return t;
        return parse(QStringLiteral("varchar(30)"), true);
    }
    case ResultType::Substring: {
        SqlType t = r.args.empty() ? SqlType{} : resolve(r.args[0], probes);
        if (!t.isText())
            return {};
        t.base = t.isWide() ? "nvarchar" : "varchar";
        return t;
    }
    case ResultType::Sum:
    case ResultType::Avg: {
        SqlType t = r.args.empty() ? SqlType{} : resolve(r.args[0], probes);
        if (t.isInteger())
            t.base = "int";
        else if (t.base == "smallmoney")
            t.base = "money";
        else if (t.base == "real")
            t.base = "float";
        else if (t.base == "numeric")
            t.p = 38, t.s = r.op == ResultType::Avg ? std::max(t.s, 6) : t.s;
        else if (t.base != "bigint" && t.base != "money" && t.base != "float")
            return {};
        return t;
    }
    case ResultType::Precedence:
        return combine(r.args, probes);
    }
    return {};
}

} // namespace

QString ArithmeticResultType(const QString &op, const QString &a, const QString &b)
{
    const SqlType t = arithmetic(op, parse(a, false), parse(b, false));
    return t.valid() ? t.text() : QString();
}

QString PrecedenceResultType(const QStringList &types)
{
    std::vector<ResultType> args;
    for (const QString &t : types) {
        ResultType r;
        r.op = ResultType::Declared;
        r.declared = t;
        args.push_back(std::move(r));
    }
    const SqlType t = combine(args, {});
    return t.valid() ? t.text() : QString();
}

QString ResolvedResultType(const ResultType &type, const QStringList &probeTypes)
{
    const SqlType t = resolve(type, probeTypes);
    return t.valid() ? t.text() : QString();
}

} // namespace ado
