#include "platform/engine/rewrite/rules/BuiltinCalls.h"

namespace ado::dialect {

namespace {

// [from, to) of each top-level argument.
std::vector<std::pair<int, int>> argumentRanges(const Seq &args)
{
    std::vector<std::pair<int, int>> out;
    int start = 0;
    for (int k = 0; k <= int(args.size()); ++k)
        if (k == int(args.size()) || args[k].is(T::Comma)) {
            out.emplace_back(start, k);
            start = k + 1;
        }
    return out;
}

bool loneNull(const Seq &args, std::pair<int, int> r)
{
    int sig = -1, count = 0;
    for (int k = r.first; k < r.second; ++k)
        if (args[k].significant())
            sig = k, ++count;
    return count == 1 && args[sig].isWord(QLatin1StringView("NULL"));
}

// An argument written with a case-sensitive or binary collation
// ('x' COLLATE Latin1_General_CS_AS): the function compares as it says.
bool caseSensitiveArgument(const Seq &args)
{
    for (int k = 0; k < int(args.size()); ++k) {
        if (!args[k].is(T::Word))
            continue;
        const QString w = args[k].tok.text.trimmed();
        if (!w.startsWith(QLatin1String("COLLATE"), Qt::CaseInsensitive))
            continue;
        QString name = w.mid(7).trimmed();
        if (name.isEmpty() && nextSig(args, k) >= 0)
            name = args[nextSig(args, k)].tok.nameText();
        if (name.contains(QLatin1String("_CS"), Qt::CaseInsensitive) || name.contains(QLatin1String("BIN"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void appendSeq(Seq &to, const Seq &from) { to.insert(to.end(), from.begin(), from.end()); }

void appendComma(Seq &to)
{
    to.push_back(leafOf(T::Comma, QStringLiteral(",")));
    to.push_back(leafOf(T::Space, QStringLiteral(" ")));
}

void trimFrom(Node &fn, Node &call)
{
    Seq &args = call.kids;
    int from = -1;
    for (int k = 0; k < int(args.size()) && from < 0; ++k)
        if (args[k].isWord(QLatin1StringView("FROM")))
            from = k;
    if (from < 0)
        return;
    int a = firstSig(args);
    QString name = QStringLiteral("TRIM");
    if (isWordAt(args, a, QLatin1StringView("LEADING")))
        name = QStringLiteral("LTRIM"), a = nextSig(args, a);
    else if (isWordAt(args, a, QLatin1StringView("TRAILING")))
        name = QStringLiteral("RTRIM"), a = nextSig(args, a);
    else if (isWordAt(args, a, QLatin1StringView("BOTH")))
        a = nextSig(args, a);
    Seq chars = a >= 0 && a < from ? trimmedSeq(args, size_t(a), size_t(from)) : Seq{};
    if (chars.empty())
        chars.push_back(leafOf(T::String, QStringLiteral("' '")));
    Seq out = trimmedSeq(args, size_t(from) + 1, args.size());
    appendComma(out);
    appendSeq(out, chars);
    args = std::move(out);
    fn.tok.text = name;
}

// WITHIN GROUP (ORDER BY k [ASC|DESC], ...) after the call at g.
void stringAggOrder(Seq &s, int i, int g)
{
    int last = g;  // the call, or the COLLATE the collation rule put after it
    const int after = nextSig(s, g);
    if (after >= 0 && s[after].is(T::Word) && s[after].tok.text.trimmed().startsWith(QLatin1String("COLLATE"), Qt::CaseInsensitive))
        last = s[after].tok.text.trimmed().contains(QLatin1Char(' ')) ? after : nextSig(s, after);
    if (last < 0)
        return;
    const int within = nextSig(s, last);
    const int group = nextSig(s, within);
    const int order = nextSig(s, group);
    if (!isWordAt(s, within, QLatin1StringView("WITHIN")) || !isWordAt(s, group, QLatin1StringView("GROUP"))
        || order < 0 || s[order].group != Node::Paren)
        return;
    const Seq &o = s[order].kids;
    const int ord = firstSig(o), by = nextSig(o, ord);
    if (!isWordAt(o, ord, QLatin1StringView("ORDER")) || !isWordAt(o, by, QLatin1StringView("BY")))
        return;
    Seq keys = trimmedSeq(o, size_t(by) + 1, o.size());
    Seq &args = s[g].kids;
    for (const auto &r : argumentRanges(keys)) {
        Seq key = trimmedSeq(keys, size_t(r.first), size_t(r.second));
        if (key.empty())
            return;
        bool descending = false;
        if (key.back().isWord(QLatin1StringView("DESC")) || key.back().isWord(QLatin1StringView("ASC"))) {
            descending = key.back().isWord(QLatin1StringView("DESC"));
            key = trimmedSeq(key, 0, key.size() - 1);
        }
        appendComma(args);
        appendSeq(args, key);
        appendComma(args);
        args.push_back(leafOf(T::Number, descending ? QStringLiteral("1") : QStringLiteral("0")));
    }
    s[i].tok.text = QStringLiteral("QV_STRING_AGG");
    s.erase(s.begin() + last + 1, s.begin() + order + 1);
}

void stringSplit(Seq &s, int i, int g)
{
    const auto ranges = argumentRanges(s[g].kids);
    if (ranges.size() == 3) {
        const Seq third = trimmedSeq(s[g].kids, size_t(ranges[2].first), size_t(ranges[2].second));
        if (third.size() == 1 && third[0].is(T::Number) && third[0].tok.text == QLatin1String("1"))
            s[i].tok.text = QStringLiteral("QV_STRING_SPLIT_ORDINAL");
    }
    // CROSS APPLY f(...) / OUTER APPLY f(...): a table function joins its row's values
    const int apply = prevSig(s, i);
    const int kind = prevSig(s, apply);
    if (!isWordAt(s, apply, QLatin1StringView("APPLY")) || kind < 0)
        return;
    if (s[kind].isWord(QLatin1StringView("CROSS")))
        s[apply].tok.text = QStringLiteral("JOIN");
    else if (s[kind].isWord(QLatin1StringView("OUTER"))) {
        s[kind].tok.text = QStringLiteral("LEFT");
        s[apply].tok.text = QStringLiteral("JOIN");
    }
}

// value -> QV_CONVERT('varchar(30)', value, NULL, 'type'): CONVERT's text of it.
void asText(Seq &args, std::pair<int, int> r, const QString &type)
{
    Node call;
    call.group = Node::Paren;
    call.tok = {T::LParen, QStringLiteral("(")};
    call.close = {T::RParen, QStringLiteral(")")};
    call.kids.push_back(leafOf(T::String, QStringLiteral("'varchar(30)'")));
    appendComma(call.kids);
    appendSeq(call.kids, trimmedSeq(args, size_t(r.first), size_t(r.second)));
    appendComma(call.kids);
    call.kids.push_back(leafOf(T::Word, QStringLiteral("NULL")));
    appendComma(call.kids);
    call.kids.push_back(leafOf(T::String, QuoteSqlString(type)));
    args.erase(args.begin() + r.first, args.begin() + r.second);
    args.insert(args.begin() + r.first, std::move(call));
    args.insert(args.begin() + r.first, leafOf(T::Word, QStringLiteral("QV_CONVERT")));
    args.insert(args.begin() + r.first, leafOf(T::Space, QStringLiteral(" ")));
}

void appendType(Seq &args, const QString &type)
{
    appendComma(args);
    args.push_back(leafOf(T::String, QuoteSqlString(type)));
}

} // namespace

bool builtinCallRule(const QString &name, Seq &s, int i, int g)
{
    if (name == QLatin1String("TRIM")) {
        trimFrom(s[i], s[g]);
    } else if (name == QLatin1String("IIF")) {
        const auto r = argumentRanges(s[g].kids);
        if (r.size() == 3 && loneNull(s[g].kids, r[1]) && loneNull(s[g].kids, r[2])) {
            s[i].tok.text = QStringLiteral("QV_FAIL");
            s[g].kids = {leafOf(T::String, QStringLiteral("'At least one of the result expressions of IIF "
                                                          "must be an expression other than the NULL constant.'"))};
        }
    } else if (name == QLatin1String("CHARINDEX") || name == QLatin1String("REPLACE")) {
        if (caseSensitiveArgument(s[g].kids))
            s[i].tok.text = QStringLiteral("QV_%1_CS").arg(name);
    } else if (name == QLatin1String("CHAR")) {
        // CHAR(n) the function, not the type of a column, a CAST or a variable
        const int p = prevSig(s, i);
        if (p >= 0 && !s[p].is(T::Variable) && !s[p].is(T::Name) && !s[p].isWord(QLatin1StringView("AS"))
            && !(s[p].is(T::Word) && !isKeyword(s[p])))
            s[i].tok.text = QStringLiteral("QV_CHAR");
    } else if (name == QLatin1String("STRING_AGG")) {
        stringAggOrder(s, i, g);
    } else if (name == QLatin1String("STRING_SPLIT")) {
        stringSplit(s, i, g);
    } else {
        return false;
    }
    return true;
}

bool typedBuiltinCall(Node &fn, Node &group, const ExpressionTypes &types)
{
    if (fn.isWord(QLatin1StringView("TRIM"))) {
        trimFrom(fn, group);  // the value first, so it is converted to text as LTRIM's is
        return false;
    }
    // CEILING and FLOOR take no bit, nor DATEADD a bit for its date: SQL
    // Server refuses the call (8116) where SQLite would answer the 0 or 1
    const bool rounding = fn.isWord(QLatin1StringView("CEILING")) || fn.isWord(QLatin1StringView("FLOOR"));
    if (rounding || fn.isWord(QLatin1StringView("DATEADD"))) {
        const auto ranges = argumentRanges(group.kids);
        const size_t at = rounding ? 0 : 2;
        if (ranges.size() != (rounding ? 1u : 3u) || ranges[at].second <= ranges[at].first)
            return false;
        const QString type = types.typeOf(group.kids, ranges[at].first, ranges[at].second - 1);
        if (ExpressionTypes::baseOf(type).compare(QLatin1String("bit"), Qt::CaseInsensitive) != 0)
            return false;
        const QString message = QStringLiteral("Argument data type bit is invalid for argument %1 of %2 function.")
                                    .arg(at + 1)
                                    .arg(fn.tok.text.toLower());
        fn.tok.text = QStringLiteral("QV_FAIL");
        group.kids = {leafOf(T::String, QuoteSqlString(message))};
        return true;
    }
    const bool concat = fn.isWord(QLatin1StringView("CONCAT")) || fn.isWord(QLatin1StringView("CONCAT_WS"));
    const bool power = fn.isWord(QLatin1StringView("POWER")), abs = fn.isWord(QLatin1StringView("ABS"));
    const bool format = fn.isWord(QLatin1StringView("FORMAT")), agg = fn.isWord(QLatin1StringView("STRING_AGG"));
    const bool replicate = fn.isWord(QLatin1StringView("REPLICATE"));
    if (!concat && !power && !abs && !format && !agg && !replicate)
        return false;
    Seq &args = group.kids;
    auto ranges = argumentRanges(args);
    auto typeAt = [&](std::pair<int, int> r) { return r.second > r.first ? types.typeOf(args, r.first, r.second - 1) : QString(); };
    if (agg && !ranges.empty())
        ranges.resize(1);  // the values joined; the separator is text
    if (concat || agg) {
        // right to left: a rewritten argument moves the ones after it
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
            const QString type = typeAt(*r);
            if (ExpressionTypes::isExactNumber(type) || ExpressionTypes::isDate(type))
                asText(args, *r, type);
        }
        return true;
    }
    const QString type = ranges.empty() ? QString() : typeAt(ranges[0]);
    if (format) {
        if (ranges.size() < 2 || ranges.size() > 3)
            return true;
        fn.tok.text = QStringLiteral("QV_FORMAT");
        appendType(args, type);
        return true;
    }
    if (replicate) {
        // the text's type sets where the result stops (8,000 bytes unless (max))
        if (!type.isEmpty() && ranges.size() == 2)
            appendType(args, type);
        return true;
    }
    if (!type.isEmpty() && ranges.size() == (power ? 2u : 1u))
        appendType(args, type);
    return true;
}

} // namespace ado::dialect
