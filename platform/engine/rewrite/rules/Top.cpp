// TOP n [PERCENT] [WITH TIES] at every query level.
//
// TOP n becomes LIMIT n at the end of its level. PERCENT and WITH TIES need
// the rest of the statement rewritten first (the "+" rule), so the first
// pass leaves a marker comment where TOP stood and the second pass, run
// last, turns the marker into a LIMIT computed from the same query:
//   PERCENT    -> LIMIT ceiling(count(*) of the query * n / 100)
//   WITH TIES  -> LIMIT the count of rows whose RANK() over the ORDER BY
//                 is at most n (ties sort together, so they come first).
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

const QString kMarker = QStringLiteral("/*\u0001TOP ");

struct TopSpec {
    QString count;
    bool percent = false;
    bool ties = false;
};

QString markerFor(const TopSpec &t)
{
    return kMarker + (t.percent ? "P" : "-") + (t.ties ? "T" : "-") + " " + t.count + "*/";
}

bool readMarker(const Node &n, TopSpec *t)
{
    if (!n.is(T::Comment) || !n.tok.text.startsWith(kMarker))
        return false;
    const QString body = n.tok.text.mid(kMarker.size(), n.tok.text.size() - kMarker.size() - 2);
    t->percent = body.at(0) == QLatin1Char('P');
    t->ties = body.at(1) == QLatin1Char('T');
    t->count = body.mid(3);
    return true;
}

int lastSig(const Seq &s)
{
    for (int k = int(s.size()) - 1; k >= 0; --k)
        if (s[k].significant())
            return k;
    return -1;
}

// Index of ORDER of "ORDER BY" of this level after `from`, or -1.
int orderByAt(const Seq &s, int from)
{
    for (int k = from; k >= 0 && k < int(s.size()); k = nextSig(s, k))
        if (s[k].isWord(QLatin1StringView("ORDER")) && isWordAt(s, nextSig(s, k), QLatin1StringView("BY")))
            return k;
    return -1;
}

int wordAt(const Seq &s, int from, int to, QLatin1StringView w)
{
    for (int k = from; k >= 0 && k < to; k = nextSig(s, k))
        if (s[k].isWord(w))
            return k;
    return -1;
}

// Splits s[from, to) at the commas of this level.
std::vector<Seq> splitCommas(const Seq &s, int from, int to)
{
    std::vector<Seq> out;
    if (from < 0)
        return out;
    int start = from;
    for (int k = from; k <= to; ++k) {
        if (k == to || s[k].is(T::Comma)) {
            out.push_back(trimmedSeq(s, size_t(start), size_t(k)));
            start = k + 1;
        }
    }
    return out;
}

struct SelectItem {
    QString expr;   // the expression as written
    QString alias;  // its output name, empty when unnamed
};

SelectItem itemOf(const Seq &item)
{
    SelectItem out;
    out.expr = render(item).trimmed();
    const int last = lastSig(item);
    if (last < 0)
        return out;
    const int before = prevSig(item, last);
    if (before >= 0 && item[before].isWord(QLatin1StringView("AS")) && isNamePart(item[last])) {
        out.alias = item[last].tok.nameText();
        out.expr = render(item, 0, size_t(before)).trimmed();
    } else if (before >= 0 && isNamePart(item[last]) && !isKeyword(item[last]) && !item[before].is(T::Dot)
               && !item[before].is(T::Op) && !isKeyword(item[before])) {
        out.alias = item[last].tok.nameText();
        out.expr = render(item, 0, size_t(last)).trimmed();
    } else if (item[last].is(T::Word) || item[last].is(T::Name)) {
        out.alias = item[last].tok.nameText();  // a column keeps its own name
    }
    return out;
}

// The ORDER BY terms with select-list aliases and ordinals replaced by the
// expressions they name (a window's ORDER BY sees no aliases).
QString orderForWindow(const Seq &order, const std::vector<SelectItem> &items, bool byOutputName)
{
    QStringList terms;
    for (const Seq &term : splitCommas(order, 0, int(order.size()))) {
        int first = firstSig(term);
        int second = nextSig(term, first);
        QString rest = second >= 0 ? render(term, size_t(second)).trimmed() : QString();
        const bool single = second < 0 || term[second].isWord(QLatin1StringView("ASC"))
                            || term[second].isWord(QLatin1StringView("DESC"))
                            || term[second].isWord(QLatin1StringView("COLLATE"));
        QString expr = render(term, 0, size_t(second < 0 ? term.size() : size_t(second))).trimmed();
        if (first >= 0 && single) {
            const SelectItem *hit = nullptr;
            if (term[first].is(T::Number)) {
                int k = term[first].tok.text.toInt();
                if (k >= 1 && k <= int(items.size()))
                    hit = &items[size_t(k - 1)];
            } else if (isNamePart(term[first])) {
                for (const SelectItem &it : items)
                    if (!it.alias.isEmpty() && it.alias.compare(term[first].tok.nameText(), Qt::CaseInsensitive) == 0) {
                        hit = &it;
                        break;
                    }
            }
            if (hit)
                expr = byOutputName && !hit->alias.isEmpty() ? "\"" + QString(hit->alias).replace('"', "\"\"") + "\""
                                                             : hit->expr;
        } else if (!single) {
            expr = render(term).trimmed();
            rest.clear();
        }
        terms << (rest.isEmpty() ? expr : expr + " " + rest);
    }
    return terms.join(", ");
}

QString quoted(const QString &name) { return "\"" + QString(name).replace('"', "\"\"") + "\""; }

// Names every column of a select list: an unnamed or repeated one gets a
// name of its own (only a subquery's rows matter, not its column names).
// False for a *, whose columns are not known here.
bool nameOutputs(std::vector<SelectItem> &items)
{
    QStringList seen;
    for (size_t k = 0; k < items.size(); ++k) {
        SelectItem &it = items[k];
        if (it.expr.endsWith(QLatin1Char('*')))
            return false;
        if (it.alias.isEmpty() || seen.contains(it.alias, Qt::CaseInsensitive))
            it.alias = QStringLiteral("qv_c%1").arg(k + 1);
        seen << it.alias;
    }
    return !items.empty();
}

bool wrapNested(Seq &s, int sel, int m, int ob, int end, const TopSpec &top)
{
    const bool distinct = isWordAt(s, nextSig(s, sel), QLatin1StringView("DISTINCT"));
    const int bodyEnd = ob < 0 ? end + 1 : ob;
    const int from = wordAt(s, m, bodyEnd, QLatin1StringView("FROM"));
    std::vector<SelectItem> items;
    const int listStart = nextSig(s, m);
    if (listStart < 0) // no select list after the TOP clause: the engine reports it
        return false;
    for (const Seq &it : splitCommas(s, listStart, from < 0 ? bodyEnd : from))
        items.push_back(itemOf(it));
    if (!nameOutputs(items))
        return false;
    QStringList outer, list;
    for (const SelectItem &it : items) {
        outer << quoted(it.alias);
        list << it.expr + " AS " + quoted(it.alias);
    }
    const QString select = QString(distinct ? "SELECT DISTINCT " : "SELECT ") + list.join(", ");
    const QString fromText = from < 0 ? QString() : render(s, size_t(from), size_t(bodyEnd)).trimmed();
    QString order;
    if (ob >= 0)
        order = orderForWindow(trimmedSeq(s, size_t(nextSig(s, nextSig(s, ob))), size_t(end + 1)), items, distinct);
    const QString number = QStringLiteral("%1() OVER (%2) AS qv_n, COUNT(*) OVER () AS qv_total")
                               .arg(top.ties ? "RANK" : "ROW_NUMBER", order.isEmpty() ? QString() : "ORDER BY " + order);
    const QString inner = distinct ? QStringLiteral("SELECT *, %1 FROM (%2 %3)").arg(number, select, fromText)
                                   : select + ", " + number + " " + fromText;
    const QString limit = top.percent ? QStringLiteral("CAST(qv_total * (%1) / 100.0 AS INTEGER) + (qv_total * (%1) / "
                                                       "100.0 > CAST(qv_total * (%1) / 100.0 AS INTEGER))")
                                            .arg(top.count)
                                      : top.count;
    const QString text = QStringLiteral("SELECT %1 FROM (%2) WHERE qv_n <= %3 ORDER BY qv_n")
                             .arg(outer.join(", "), inner, limit);
    s.erase(s.begin() + sel, s.begin() + end + 1);
    s.insert(s.begin() + sel, leafOf(T::Word, text));
    return true;
}

// The rewrite repeats parts of the query; TOP nested in TOP could grow it
// without bound, where SQL Server gives up on a query that complex.
constexpr qsizetype kMaxRewrite = 256 * 1024;

void tooComplex(DialectError &error)
{
    error.number = 8623;
    error.message = QStringLiteral("The query processor ran out of internal resources and could not produce a query "
                                   "plan. This is a rare event and only expected for extremely complex queries or "
                                   "queries that reference a very large number of tables or partitions. Please "
                                   "simplify the query.");
}

void finishTop(Seq &s, int m, const TopSpec &top, DialectError &error, bool nested)
{
    if (error.number != 0)
        return;
    int sel = m;
    while (sel >= 0 && !s[sel].isWord(QLatin1StringView("SELECT")))
        sel = prevSig(s, sel);
    if (sel < 0)
        return;
    const int end = lastSig(s);
    const int ob = orderByAt(s, m);
    if (ob >= 0 && nextSig(s, nextSig(s, ob)) < 0) {
        error.number = 102;  // ORDER BY with nothing after it
        error.message = QStringLiteral("Incorrect syntax near 'BY'.");
        return;
    }
    if (top.percent) {
        bool known = false;
        const double value = top.count.toDouble(&known);
        if (known && (value < 0 || value > 100)) {
            error.number = 1031;
            error.message = QStringLiteral("Percent values must be between 0 and 100.");
            return;
        }
    }
    if (top.ties && ob < 0) {
        error.number = 1062;
        error.message = QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause.");
        return;
    }
    s[m] = leafOf(T::Space, QStringLiteral(" "));
    const int bodyEnd = ob < 0 ? end + 1 : ob;
    const QString body = render(s, size_t(sel), size_t(bodyEnd)).trimmed();
    if (body.size() > kMaxRewrite) {
        tooComplex(error);
        return;
    }
    if (nested && wrapNested(s, sel, m, ob, end, top))
        return;
    QString n = top.count;
    if (top.percent)
        n = QStringLiteral("(SELECT CAST(qv_c AS INTEGER) + (qv_c > CAST(qv_c AS INTEGER)) FROM (SELECT count(*) * (%1) "
                           "/ 100.0 AS qv_c FROM (%2)))")
                .arg(top.count, body);
    QString limit = n;
    if (top.ties) {
        const bool distinct = isWordAt(s, nextSig(s, sel), QLatin1StringView("DISTINCT"));
        const int from = wordAt(s, m, bodyEnd, QLatin1StringView("FROM"));
        std::vector<SelectItem> items;
        for (const Seq &it : splitCommas(s, nextSig(s, distinct ? nextSig(s, sel) : sel), from < 0 ? bodyEnd : from))
            items.push_back(itemOf(it));
        const Seq order = trimmedSeq(s, size_t(nextSig(s, nextSig(s, ob))), size_t(end + 1));
        QString ranked;
        if (distinct)
            ranked = QStringLiteral("SELECT RANK() OVER (ORDER BY %1) AS qv_rank FROM (%2)")
                         .arg(orderForWindow(order, items, true), body);
        else
            ranked = QStringLiteral("SELECT RANK() OVER (ORDER BY %1) AS qv_rank %2")
                         .arg(orderForWindow(order, items, false),
                              from < 0 ? QString() : render(s, size_t(from), size_t(bodyEnd)).trimmed());
        limit = QStringLiteral("(SELECT count(*) FROM (%1) WHERE qv_rank <= %2)").arg(ranked, n);
    }
    s.insert(s.begin() + end + 1, leafOf(T::Word, " LIMIT " + limit));
}

} // namespace

void topRule(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (!s[i].isWord(QLatin1StringView("SELECT")))
            continue;
        int t = nextSig(s, i);
        if (isWordAt(s, t, QLatin1StringView("DISTINCT")) || isWordAt(s, t, QLatin1StringView("ALL")))
            t = nextSig(s, t);
        if (!isWordAt(s, t, QLatin1StringView("TOP")))
            continue;
        int c = nextSig(s, t);
        if (c < 0)
            continue;
        TopSpec top;
        if (s[c].is(T::Number))
            top.count = s[c].tok.text;
        else if (s[c].group == Node::Paren)
            top.count = render(s[c].kids).trimmed();
        else
            continue;
        int last = c;
        int p = nextSig(s, c);
        if (isWordAt(s, p, QLatin1StringView("PERCENT"))) {
            top.percent = true;
            last = p;
            p = nextSig(s, p);
        }
        if (isWordAt(s, p, QLatin1StringView("WITH")) && isWordAt(s, nextSig(s, p), QLatin1StringView("TIES"))) {
            top.ties = true;
            last = nextSig(s, p);
        }
        s.erase(s.begin() + t, s.begin() + last + 1);
        bool known = false;
        const double value = top.count.toDouble(&known);
        // Out of range: the marker stays for topTailRule to refuse it.
        bool whole = top.percent && known && value == 100;
        if (whole && !top.ties) {
            s.insert(s.begin() + t, leafOf(T::Space, " "));  // every row
        } else if (top.percent || top.ties) {
            if (whole)
                top.percent = false, top.count = QStringLiteral("2147483647");
            s.insert(s.begin() + t, leafOf(T::Comment, markerFor(top)));
            s.insert(s.begin() + t + 1, leafOf(T::Space, " "));
        } else {
            s.insert(s.begin() + t, leafOf(T::Space, " "));
            // LIMIT ends this query level: the end of the sequence.
            size_t end = s.size();
            while (end > 0 && !s[end - 1].significant())
                --end;
            s.insert(s.begin() + long(end), leafOf(T::Word, " LIMIT " + top.count));
        }
    }
}

void topTailRule(Seq &s, DialectError &error, bool nested)
{
    for (int i = 0; i < int(s.size()); ++i) {
        TopSpec top;
        if (readMarker(s[i], &top))
            finishTop(s, i, top, error, nested);
    }
}

} // namespace ado::dialect
