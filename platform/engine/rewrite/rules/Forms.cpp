#include "platform/engine/rewrite/rules/Forms.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/rewrite/rules/Columns.h"

namespace ado::dialect {

Seq snippet(const QString &sql)
{
    const std::vector<SqlToken> toks = TokenizeSql(sql);
    size_t i = 0;
    return buildTree(toks, i, 0);
}

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

QString quotedName(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

void insertSeq(Seq &s, int at, Seq add) { s.insert(s.begin() + at, std::make_move_iterator(add.begin()), std::make_move_iterator(add.end())); }

Node parenOf(Seq kids)
{
    Node g{Node::Paren, {T::LParen, QStringLiteral("(")}, {T::RParen, QStringLiteral(")")}, std::move(kids)};
    return g;
}

int lastSigOf(const Seq &s)
{
    for (int k = int(s.size()) - 1; k >= 0; --k)
        if (s[k].significant())
            return k;
    return -1;
}

// ------------------------------------------------------------ ODBC escapes

// 'yyyy-mm-dd[ hh:mm:ss[.fff]]' in the form SQL Server reads whatever the
// date order: 'yyyymmdd hh:mm:ss.fff'.
QString odbcDate(const QString &v)
{
    QString t = v.trimmed();
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-'))
        t = t.left(4) + t.mid(5, 2) + t.mid(8, 2) + t.mid(10);
    return t;
}

QString odbcFunction(const QString &name)
{
    static const QHash<QString, QString> map = {{"UCASE", "UPPER"},       {"LCASE", "LOWER"},   {"NOW", "GETDATE"},
                                                {"CURDATE", "GETDATE"},   {"LENGTH", "LEN"},    {"IFNULL", "ISNULL"},
                                                {"CURRENT_DATE", "GETDATE"}, {"SUBSTRING", "SUBSTRING"}};
    return map.value(name.toUpper(), name);
}

void odbcEscapes(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (!s[i].isOp(W("{")))
            continue;
        int close = -1;
        for (int k = i + 1; k < int(s.size()); ++k)
            if (s[k].isOp(W("}"))) {
                close = k;
                break;
            }
        const int kind = nextSig(s, i);
        if (close < 0 || kind < 0 || kind >= close || !s[kind].is(T::Word))
            continue;
        const QString k = s[kind].tok.text.toLower();
        const int lit = nextSig(s, kind);
        QString text;
        if ((k == "ts" || k == "d") && lit >= 0 && s[lit].is(T::String) && nextSig(s, lit) == close) {
            text = "CAST(" + QuoteSqlString(odbcDate(s[lit].tok.stringValue())) + " AS datetime)";
        } else if (k == "t" && lit >= 0 && s[lit].is(T::String) && nextSig(s, lit) == close) {
            text = "CAST(CONVERT(varchar(8), GETDATE(), 112) + ' ' + " + QuoteSqlString(s[lit].tok.stringValue())
                   + " AS datetime)";
        } else if (k == "fn" || k == "oj") {
            Seq inner(s.begin() + kind + 1, s.begin() + close);
            if (k == "fn") {
                const int f = firstSig(inner);
                if (f >= 0 && inner[f].is(T::Word))
                    inner[f].tok.text = odbcFunction(inner[f].tok.text);
            }
            s.erase(s.begin() + i, s.begin() + close + 1);
            insertSeq(s, i, std::move(inner));
            continue;
        } else {
            continue;
        }
        s.erase(s.begin() + i, s.begin() + close + 1);
        insertSeq(s, i, snippet(text));
    }
}

// ----------------------------------------------------------------- names

bool isTempDb(const Node &n) { return isNamePart(n) && n.tok.nameText().compare("tempdb", Qt::CaseInsensitive) == 0; }

void hashNames(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (n.is(T::Word) && (n.tok.text.contains(QLatin1Char('#')) || n.tok.text.contains(QLatin1Char('$'))))
            n.tok = {T::Name, quotedName(n.tok.text)};
        // tempdb..#t, tempdb.dbo.#t: the connection's temporary table
        if (!isTempDb(n))
            continue;
        int d1 = nextSig(s, i);
        if (d1 < 0 || !s[d1].is(T::Dot))
            continue;
        int m = nextSig(s, d1);
        if (m >= 0 && isNamePart(s[m]) && s[m].tok.nameText().compare("dbo", Qt::CaseInsensitive) == 0)
            m = nextSig(s, m);
        if (m < 0 || !s[m].is(T::Dot))
            continue;
        s.erase(s.begin() + i + 1, s.begin() + m);
        n.tok = {T::Word, QStringLiteral("temp")};
    }
}

// OBJECT_ID('name'[, 'type']) -> the object's id in the catalog; names of
// temporary tables (#t, tempdb..#t) in the connection's temporary schema.
void objectIdCalls(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        if (!s[i].isWord(W("OBJECT_ID")))
            continue;
        const int g = nextSig(s, i);
        if (g < 0 || s[g].group != Node::Paren)
            continue;
        const int a = firstSig(s[g].kids);
        if (a < 0 || !s[g].kids[a].is(T::String))
            continue;
        QString name = s[g].kids[a].tok.stringValue();
        bool temp = false;
        if (name.startsWith(QLatin1String("tempdb."), Qt::CaseInsensitive)) {
            name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
            temp = true;
        }
        name = name.section(QLatin1Char('.'), -1);
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        temp = temp || name.startsWith(QLatin1Char('#'));
        const QString sql = temp ? "(SELECT rowid FROM temp.sqlite_master WHERE type = 'table' AND name = "
                                       + QuoteSqlString(name) + ")"
                                 : "COALESCE((SELECT id FROM sysobjects WHERE name = " + QuoteSqlString(name)
                                       + "), QV_PROCEDURE_ID(" + QuoteSqlString(name) + "))";
        s.erase(s.begin() + i, s.begin() + g + 1);
        insertSeq(s, i, snippet(sql));
    }
}

// ----------------------------------------------------------- select lists

bool endsSelectList(const Node &n)
{
    if (n.is(T::Semicolon))
        return true;
    if (!n.is(T::Word))
        return false;
    static const char *const words[] = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                                        "INTERSECT", "OPTION", "FOR"};
    for (const char *w : words)
        if (n.tok.isWord(W(w)))
            return true;
    return false;
}

int selectListStart(const Seq &s, int sel)
{
    int k = nextSig(s, sel);
    if (isWordAt(s, k, W("DISTINCT")) || isWordAt(s, k, W("ALL")))
        k = nextSig(s, k);
    if (isWordAt(s, k, W("TOP"))) {
        k = nextSig(s, nextSig(s, k));
        if (isWordAt(s, k, W("PERCENT")))
            k = nextSig(s, k);
        if (isWordAt(s, k, W("WITH")) && isWordAt(s, nextSig(s, k), W("TIES")))
            k = nextSig(s, nextSig(s, k));
    }
    return k;
}

int selectListEnd(const Seq &s, int from)
{
    int k = from;
    while (k < int(s.size()) && !endsSelectList(s[k]))
        ++k;
    return k;
}

struct Range {
    int from, to;  // significant ends, inclusive
};

std::vector<Range> items(const Seq &s, int from, int end)
{
    std::vector<Range> out;
    // No start (nothing significant after the keyword, as in a statement
    // that ends at SET) is an empty list.
    end = std::min(end, int(s.size()));
    if (from < 0 || from > end)
        return out;
    int start = from;
    for (int k = from; k <= end; ++k) {
        if (k == end || s[k].is(T::Comma)) {
            int a = start, b = k - 1;
            while (a <= b && !s[a].significant())
                ++a;
            while (b >= a && !s[b].significant())
                --b;
            if (a <= b)
                out.push_back({a, b});
            start = k + 1;
        }
    }
    return out;
}

// x = expr and 'x' = expr in a select list -> expr AS "x"
void aliasAssignments(Seq &s, int from, int end)
{
    const std::vector<Range> list = items(s, from, end);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const int f = it->from;
        const int eq = nextSig(s, f);
        if (eq < 0 || eq > it->to || !s[eq].isOp(W("=")) || nextSig(s, eq) < 0 || nextSig(s, eq) > it->to)
            continue;
        const Node &n = s[f];
        if (!(n.is(T::String) || n.is(T::Name) || (n.is(T::Word) && !isKeyword(n))))
            continue;
        const QString alias = n.is(T::String) ? n.tok.stringValue() : n.tok.nameText();
        s.insert(s.begin() + it->to + 1, leafOf(T::Word, " AS " + quotedName(alias)));
        s.erase(s.begin() + f, s.begin() + nextSig(s, eq));
    }
}

// The output names of a select list.
QStringList aliasesOf(const Seq &s, int from, int end)
{
    QStringList out;
    for (const Range &r : items(s, from, end)) {
        const Node &last = s[r.to];
        const int before = prevSig(s, r.to);
        QString name;
        if (last.is(T::String) && before >= r.from)
            name = last.tok.stringValue();
        else if (isNamePart(last) && !isKeyword(last))
            name = last.tok.nameText();
        out << name;
    }
    return out;
}

// ORDER BY 'alias' (SQL Server's old form) orders by that column.
void orderByLiterals(Seq &s, const QStringList &aliases, DialectError &error)
{
    int ob = -1;
    for (int k = 0; k < int(s.size()); ++k)
        if (s[k].isWord(W("ORDER")) && isWordAt(s, nextSig(s, k), W("BY")))
            ob = k;
    if (ob < 0)
        return;
    const int from = nextSig(s, nextSig(s, ob));
    if (from < 0)
        return;
    int end = from;
    while (end < int(s.size()) && !s[end].isWord(W("OPTION")) && !s[end].isWord(W("FOR")) && !s[end].is(T::Semicolon))
        ++end;
    int position = 0;
    for (const Range &r : items(s, from, end)) {
        ++position;
        if (!s[r.from].is(T::String))
            continue;
        const int after = nextSig(s, r.from);
        if (after >= 0 && after <= r.to && !s[after].isWord(W("ASC")) && !s[after].isWord(W("DESC")))
            continue;
        const QString v = s[r.from].tok.stringValue();
        if (aliases.contains(v, Qt::CaseInsensitive)) {
            s[r.from].tok = {T::Name, quotedName(v)};
        } else if (error.number == 0) {
            error.number = 408;
            error.message = QStringLiteral("A constant expression was encountered in the ORDER BY list, position %1.")
                                .arg(position);
        }
    }
}

// --------------------------------------------------------------- unions

bool isCompoundWord(const Node &n)
{
    return n.isWord(W("UNION")) || n.isWord(W("EXCEPT")) || n.isWord(W("INTERSECT"));
}

bool hasTop(const Seq &s, int sel)
{
    int k = nextSig(s, sel);
    if (isWordAt(s, k, W("DISTINCT")) || isWordAt(s, k, W("ALL")))
        k = nextSig(s, k);
    return isWordAt(s, k, W("TOP"));
}

// SQLite takes neither a parenthesised branch nor a LIMIT inside one:
// such a branch becomes SELECT * FROM (branch).
void compoundBranches(Seq &s)
{
    std::vector<int> ops;
    for (int k = 0; k < int(s.size()); ++k)
        if (isCompoundWord(s[k]))
            ops.push_back(k);
    if (ops.empty())
        return;
    std::vector<Range> branches;
    int firstEnd = prevSig(s, ops[0]);
    if (firstEnd < 0)
        return;
    // A parenthesised first branch stands alone at its level; one after a
    // SELECT of this level ends that branch (x IN (SELECT ...) UNION ...).
    int firstStart = prevSig(s, firstEnd);
    while (firstStart >= 0 && !s[firstStart].isWord(W("SELECT")))
        firstStart = prevSig(s, firstStart);
    if (firstStart < 0) {
        if (s[firstEnd].group != Node::Paren)
            return;
        firstStart = firstEnd;
    }
    branches.push_back({firstStart, firstEnd});
    for (size_t o = 0; o < ops.size(); ++o) {
        int start = nextSig(s, ops[o]);
        if (isWordAt(s, start, W("ALL")) || isWordAt(s, start, W("DISTINCT")))
            start = nextSig(s, start);
        if (start < 0)
            return;
        int end;
        if (o + 1 < ops.size()) {
            end = prevSig(s, ops[o + 1]);
        } else {
            end = lastSigOf(s);
            for (int k = start; k >= 0 && k <= end; k = nextSig(s, k))
                if (s[k].isWord(W("ORDER")) && isWordAt(s, nextSig(s, k), W("BY"))) {
                    end = prevSig(s, k);
                    break;
                }
        }
        if (end < start)
            return;
        branches.push_back({start, end});
    }
    for (auto it = branches.rbegin(); it != branches.rend(); ++it) {
        const Range &b = *it;
        const bool paren = b.from == b.to && s[b.from].group == Node::Paren;
        if (!paren && !(s[b.from].isWord(W("SELECT")) && hasTop(s, b.from)))
            continue;
        if (!paren) {
            Seq inner(s.begin() + b.from, s.begin() + b.to + 1);
            s.erase(s.begin() + b.from, s.begin() + b.to + 1);
            s.insert(s.begin() + b.from, parenOf(std::move(inner)));
        }
        insertSeq(s, b.from, snippet(QStringLiteral("SELECT * FROM ")));
    }
}

// ------------------------------------------------- HAVING without GROUP BY

bool isAggregateName(const Node &n)
{
    static const char *const names[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "COUNT_BIG", "STDEV", "STDEVP", "VAR", "VARP"};
    for (const char *a : names)
        if (n.isWord(W(a)))
            return true;
    return false;
}

bool isSubquery(const Node &n) { return n.group == Node::Paren && isWordAt(n.kids, firstSig(n.kids), W("SELECT")); }

bool hasAggregate(const Seq &s, int from, int to)
{
    for (int k = from; k < to; ++k) {
        if (isAggregateName(s[k]) && nextSig(s, k) >= 0 && s[nextSig(s, k)].group == Node::Paren)
            return true;
        if (!s[k].leaf() && !isSubquery(s[k]) && hasAggregate(s[k].kids, 0, int(s[k].kids.size())))
            return true;
    }
    return false;
}

// A column named outside an aggregate: its index, or -1.
int bareColumn(const Seq &s, int from, int to)
{
    for (int k = from; k < to; ++k) {
        const Node &n = s[k];
        const int next = nextSig(s, k);
        if (isAggregateName(n) && next >= 0 && s[next].group == Node::Paren) {
            k = next;
            continue;
        }
        if (!n.leaf()) {
            if (!isSubquery(n) && bareColumn(n.kids, 0, int(n.kids.size())) >= 0)
                return k;
            continue;
        }
        if (!isNamePart(n) || isKeyword(n) || (next >= 0 && next < to && s[next].group == Node::Paren))
            continue;
        const int before = prevSig(s, k);
        if (before >= 0 && before >= from && s[before].isWord(W("AS")))
            continue;  // an alias
        if (next >= 0 && next < to && s[next].is(T::Dot))
            continue;  // the qualifier: the column follows
        return k;
    }
    return -1;
}

// SELECT ... HAVING cond without GROUP BY: the rows are one group, as SQL
// Server reads it. A list without an aggregate (constants only) is made one
// that SQLite reads so, with the same value; a column outside an aggregate
// raises 8120.
void havingWithoutGroup(Seq &s, DialectError &error)
{
    for (int h = 0; h < int(s.size()); ++h) {
        if (!s[h].isWord(W("HAVING")))
            continue;
        int sel = h;
        bool grouped = false;
        while (sel >= 0 && !s[sel].isWord(W("SELECT"))) {
            grouped = grouped || s[sel].isWord(W("GROUP"));
            --sel;
        }
        if (sel < 0 || grouped)
            continue;
        const int from = selectListStart(s, sel);
        if (from < 0)
            continue;
        const int end = selectListEnd(s, from);
        if (const int bare = bareColumn(s, from, end); bare >= 0) {
            QString name = render(s, size_t(bare), size_t(bare) + 1).trimmed();
            if (const int dot = prevSig(s, bare); dot >= from && s[dot].is(T::Dot))
                name = s[prevSig(s, dot)].tok.nameText() + "." + s[bare].tok.nameText();
            else
                for (int f = end; f < h; ++f)
                    if (s[f].isWord(W("FROM")) && nextSig(s, f) >= 0) {
                        name = s[nextSig(s, f)].tok.nameText() + "." + s[bare].tok.nameText();
                        break;
                    }
            if (error.number == 0)
                error = {8120, QStringLiteral("Column '%1' is invalid in the select list because it is not contained in "
                                              "either an aggregate function or the GROUP BY clause.")
                                   .arg(name)};
            return;
        }
        if (hasAggregate(s, from, end))
            continue;
        const std::vector<Range> list = items(s, from, end);
        if (list.empty())
            continue;
        // e [AS x] -> COALESCE(MAX(e), e) [AS x]: the one group's value, also when it has no rows
        int last = list[0].to;
        const int as = prevSig(s, last);
        if (as > list[0].from && s[as].isWord(W("AS")))
            last = prevSig(s, as);
        const QString e = render(s, size_t(list[0].from), size_t(last) + 1).trimmed();
        Seq made = snippet("COALESCE(MAX(" + e + "), " + e + ")");
        s.erase(s.begin() + list[0].from, s.begin() + last + 1);
        insertSeq(s, list[0].from, std::move(made));
        h = sel;  // read again past the rewritten list
        while (h < int(s.size()) && !s[h].isWord(W("HAVING")))
            ++h;
    }
}

// What a level holds, read in one pass, so a statement without these
// forms costs one look at each token.
struct LevelFlags {
    bool brace = false, oddName = false, objectId = false, select = false, equals = false, orderLiteral = false,
         compound = false, having = false;
};

LevelFlags flagsOf(const Seq &s)
{
    LevelFlags f;
    bool order = false;
    for (const Node &n : s) {
        if (!n.leaf())
            continue;
        switch (n.tok.kind) {
        case T::Op:
            f.brace = f.brace || n.tok.text == QLatin1String("{");
            f.equals = f.equals || n.tok.text == QLatin1String("=");
            break;
        case T::String:
            f.orderLiteral = f.orderLiteral || order;
            break;
        case T::Name:
            f.oddName = f.oddName || n.tok.text.size() == 8;  // [tempdb]
            break;
        case T::Word: {
            const QString &t = n.tok.text;
            const qsizetype len = t.size();
            if (!f.oddName)
                for (const QChar ch : t)
                    if (ch == QLatin1Char('#') || ch == QLatin1Char('$')) {
                        f.oddName = true;  // #tmp, Row#
                        break;
                    }
            if (len == 6) {
                f.oddName = f.oddName || n.isWord(W("tempdb"));
                f.select = f.select || n.isWord(W("SELECT"));
                f.having = f.having || n.isWord(W("HAVING"));
                f.compound = f.compound || n.isWord(W("EXCEPT"));
            } else if (len == 9) {
                f.objectId = f.objectId || n.isWord(W("OBJECT_ID"));
                f.compound = f.compound || n.isWord(W("INTERSECT"));
            } else if (len == 5) {
                order = order || n.isWord(W("ORDER"));
                f.compound = f.compound || n.isWord(W("UNION"));
            }
            break;
        }
        default:
            break;
        }
    }
    return f;
}

void levelForms(Seq &s, DialectError &error)
{
    LevelFlags f = flagsOf(s);
    if (f.brace) {
        odbcEscapes(s);
        f = flagsOf(s);
    }
    for (Node &n : s)
        if (!n.leaf())
            levelForms(n.kids, error);
    if (f.oddName)
        hashNames(s);
    if (f.objectId)
        objectIdCalls(s);
    int firstSelect = -1;
    for (int i = 0; f.select && i < int(s.size()); ++i) {
        if (!s[i].isWord(W("SELECT")))
            continue;
        const int from = selectListStart(s, i);
        if (from < 0)
            continue;
        const int end = selectListEnd(s, from);
        if (f.equals)
            aliasAssignments(s, from, end);
        if (firstSelect < 0)
            firstSelect = i;
    }
    if (firstSelect >= 0 && f.orderLiteral) {
        const int from = selectListStart(s, firstSelect);
        orderByLiterals(s, aliasesOf(s, from, selectListEnd(s, from)), error);
    }
    if (f.compound)
        compoundBranches(s);
    if (f.having)
        havingWithoutGroup(s, error);
}

// ------------------------------------------------------- UPDATE / DELETE

struct TableRef {
    int from = -1, last = -1;  // the name's nodes
    QString table, alias;      // upper case
    QString exposed;           // the name the statement uses for it, as written
};

// The table references of a FROM clause between from and end (this level).
std::vector<TableRef> fromRefs(const Seq &s, int from, int end)
{
    std::vector<TableRef> out;
    auto read = [&](int k) {
        if (k < 0 || k >= end || !isNamePart(s[k]) || isKeyword(s[k]))
            return;
        TableRef r;
        r.from = k;
        int last = k;
        for (;;) {
            int d = nextSig(s, last);
            if (d < 0 || d >= end || !s[d].is(T::Dot))
                break;
            int x = nextSig(s, d);
            while (x >= 0 && x < end && s[x].is(T::Dot))
                x = nextSig(s, x);
            if (x < 0 || x >= end || !isNamePart(s[x]))
                break;
            last = x;
        }
        r.last = last;
        r.table = s[last].tok.nameText().toUpper();
        r.exposed = render(s, size_t(last), size_t(last + 1)).trimmed();
        int a = nextSig(s, last);
        if (isWordAt(s, a, W("AS")))
            a = nextSig(s, a);
        if (a >= 0 && a < end && (s[a].is(T::Name) || (s[a].is(T::Word) && !isKeyword(s[a])))) {
            r.alias = s[a].tok.nameText().toUpper();
            r.exposed = render(s, size_t(a), size_t(a + 1)).trimmed();
        }
        out.push_back(r);
    };
    read(from);
    for (int k = from; k >= 0 && k < end; k = nextSig(s, k))
        if (s[k].isWord(W("JOIN")) || s[k].is(T::Comma))
            read(nextSig(s, k));
    return out;
}

// The reference of the FROM clause the target names: an alias, or the
// table itself when the clause holds it once.
const TableRef *targetRef(const std::vector<TableRef> &refs, const QString &target)
{
    for (const TableRef &r : refs)
        if (!r.alias.isEmpty() && r.alias == target)
            return &r;
    const TableRef *hit = nullptr;
    int count = 0;
    for (const TableRef &r : refs)
        if (r.table == target) {
            hit = &r;
            ++count;
        }
    return count == 1 ? hit : nullptr;
}

int wordAtLevel(const Seq &s, int from, QLatin1StringView w)
{
    for (int k = from; k >= 0 && k < int(s.size()); k = nextSig(s, k))
        if (s[k].isWord(w))
            return k;
    return -1;
}

Seq slice(const Seq &s, int from, int to)  // [from, to)
{
    if (from < 0 || to <= from)
        return {};
    return trimmedSeq(s, size_t(from), size_t(to));
}

void append(Seq &out, Seq part)
{
    out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
}

void append(Seq &out, const QString &sql) { append(out, snippet(sql)); }

// TOP (n) [PERCENT] at k: its text, and the index past it.
int readTop(const Seq &s, int k, QString *top, DialectError &error)
{
    if (!isWordAt(s, k, W("TOP")))
        return k;
    const int c = nextSig(s, k);
    if (c < 0 || s[c].group != Node::Paren) {
        // SQL Server wants the parentheses in UPDATE and DELETE
        error.number = 102;
        error.message = QStringLiteral("Incorrect syntax near '%1'.").arg(c < 0 ? QStringLiteral("TOP") : render(s, size_t(c), size_t(c + 1)).trimmed());
        return -1;
    }
    *top = "TOP " + render(s, size_t(c), size_t(c + 1));
    int p = nextSig(s, c);
    if (isWordAt(s, p, W("PERCENT"))) {
        *top += QStringLiteral(" PERCENT");
        p = nextSig(s, p);
    }
    return p;
}

// Where a clause of the FROM ... WHERE part ends: OPTION (...) is dropped.
int clauseEnd(const Seq &s, int from)
{
    int k = wordAtLevel(s, from, W("OPTION"));
    return k < 0 ? int(s.size()) : k;
}

struct Assignment {
    Seq column;  // unqualified
    Seq value;
};

std::vector<Assignment> assignments(const Seq &s, int from, int end)
{
    std::vector<Assignment> out;
    for (const Range &r : items(s, from, end)) {
        int eq = r.from;
        while (eq <= r.to && !s[eq].isOp(W("=")))
            ++eq;
        if (eq > r.to)
            return {};
        int colEnd = prevSig(s, eq);
        QString compound;  // SET c += 1
        if (colEnd >= r.from && s[colEnd].is(T::Op)) {
            compound = s[colEnd].tok.text;
            colEnd = prevSig(s, colEnd);
        }
        if (colEnd < r.from)
            return {};
        Assignment a;
        a.column = slice(s, colEnd, colEnd + 1);
        a.value = slice(s, eq + 1, r.to + 1);
        if (!compound.isEmpty()) {
            Seq v = slice(s, r.from, colEnd + 1);
            append(v, " " + compound + " ");
            v.push_back(parenOf(std::move(a.value)));
            a.value = std::move(v);
        }
        out.push_back(std::move(a));
    }
    return out;
}

// SET t.c = ... -> SET c = ...
void unqualifySet(Seq &s, int from, int end)
{
    const std::vector<Range> list = items(s, from, end);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        int eq = it->from;
        while (eq <= it->to && !s[eq].isOp(W("=")))
            ++eq;
        if (eq > it->to)
            continue;
        int col = prevSig(s, eq);
        if (col >= it->from && s[col].is(T::Op)) {
            // SET c += v -> SET c = c + (v)
            const int op = col;
            col = prevSig(s, op);
            if (col < it->from || nextSig(s, eq) < 0 || nextSig(s, eq) > it->to)
                continue;
            Seq value = slice(s, col, col + 1);
            append(value, " " + s[op].tok.text + " ");
            value.push_back(parenOf(slice(s, eq + 1, it->to + 1)));
            s.erase(s.begin() + op, s.begin() + it->to + 1);
            Seq add;
            append(add, QStringLiteral(" = "));
            append(add, std::move(value));
            insertSeq(s, op, std::move(add));
        }
        if (col > it->from && isNamePart(s[col]))
            s.erase(s.begin() + it->from, s.begin() + col);
    }
}

// The written table of an UPDATE or DELETE with FROM: its own table text and
// the name its columns go by. A target the FROM clause does not name joins
// it as one more table.
std::pair<Seq, QString> writeTarget(Seq &fromClause, const Seq &target, int tLast)
{
    const std::vector<TableRef> refs = fromRefs(fromClause, firstSig(fromClause), int(fromClause.size()));
    if (const TableRef *ref = targetRef(refs, target[tLast].tok.nameText().toUpper()))
        return {slice(fromClause, ref->from, ref->last + 1), ref->exposed};
    Seq withTarget = target;
    append(withTarget, QStringLiteral(", "));
    append(withTarget, std::move(fromClause));
    fromClause = std::move(withTarget);
    return {target, render(target, size_t(tLast), size_t(tLast + 1)).trimmed()};
}

void rewriteUpdate(Seq &s, int u, DialectError &error)
{
    QString top;
    int k = readTop(s, nextSig(s, u), &top, error);
    if (k < 0)
        return;
    const int set = wordAtLevel(s, k, W("SET"));
    if (set < 0)
        return;
    const int from = wordAtLevel(s, set, W("FROM"));
    const int where = wordAtLevel(s, from < 0 ? set : from, W("WHERE"));
    const int end = clauseEnd(s, set);
    const int setEnd = from >= 0 ? from : where >= 0 ? where : end;
    if (from < 0 && top.isEmpty()) {
        unqualifySet(s, nextSig(s, set), setEnd);
        return;
    }
    Seq target = slice(s, k, set);
    const int tLast = lastSigOf(target);
    if (tLast < 0 || !isNamePart(target[tLast]))
        return;
    std::vector<Assignment> sets = assignments(s, nextSig(s, set), setEnd);
    if (sets.empty())
        return;
    Seq fromClause = from >= 0 ? slice(s, nextSig(s, from), where >= 0 ? where : end) : target;
    auto [base, exposed] = writeTarget(fromClause, target, tLast);
    Seq inner;
    append(inner, "SELECT " + (top.isEmpty() ? QString() : top + " ") + exposed + ".rowid AS qv_rid");
    for (size_t i = 0; i < sets.size(); ++i) {
        append(inner, QStringLiteral(", "));
        inner.push_back(parenOf(std::move(sets[i].value)));
        append(inner, QStringLiteral(" AS qv_%1").arg(i + 1));
    }
    append(inner, QStringLiteral(" FROM "));
    append(inner, std::move(fromClause));
    if (where >= 0) {
        append(inner, QStringLiteral(" "));
        append(inner, slice(s, where, end));
    }
    Seq out;
    append(out, QStringLiteral("UPDATE "));
    append(out, base);
    append(out, QStringLiteral(" SET "));
    for (size_t i = 0; i < sets.size(); ++i) {
        if (i)
            append(out, QStringLiteral(", "));
        append(out, std::move(sets[i].column));
        append(out, QStringLiteral(" = qv_f.qv_%1").arg(i + 1));
    }
    append(out, QStringLiteral(" FROM "));
    out.push_back(parenOf(std::move(inner)));
    const QString baseLast = render(base, size_t(lastSigOf(base)), base.size()).trimmed();
    append(out, " AS qv_f WHERE " + baseLast + ".rowid = qv_f.qv_rid");
    s = std::move(out);
}

void rewriteDelete(Seq &s, int d, DialectError &error)
{
    QString top;
    int k = readTop(s, nextSig(s, d), &top, error);
    if (k < 0)
        return;
    if (isWordAt(s, k, W("FROM")))
        k = nextSig(s, k);
    if (k < 0 || !isNamePart(s[k]))
        return;
    const int from = wordAtLevel(s, k, W("FROM"));
    const int where = wordAtLevel(s, from < 0 ? k : from, W("WHERE"));
    const int end = clauseEnd(s, k);
    if (from < 0 && top.isEmpty())
        return;
    Seq target = slice(s, k, from >= 0 ? from : where >= 0 ? where : end);
    const int tLast = lastSigOf(target);
    if (tLast < 0 || !isNamePart(target[tLast]))
        return;
    Seq fromClause = from >= 0 ? slice(s, nextSig(s, from), where >= 0 ? where : end) : target;
    auto [base, exposed] = writeTarget(fromClause, target, tLast);
    Seq inner;
    append(inner, "SELECT " + (top.isEmpty() ? QString() : top + " ") + exposed + ".rowid FROM ");
    append(inner, std::move(fromClause));
    if (where >= 0) {
        append(inner, QStringLiteral(" "));
        append(inner, slice(s, where, end));
    }
    Seq out;
    append(out, QStringLiteral("DELETE FROM "));
    append(out, std::move(base));
    append(out, QStringLiteral(" WHERE rowid IN "));
    out.push_back(parenOf(std::move(inner)));
    s = std::move(out);
}

} // namespace

// CREATE VIEW v WITH SCHEMABINDING AS ... WITH CHECK OPTION: options SQLite
// has no words for; the view reads the same without them.
void viewOptions(Seq &s)
{
    const int first = firstSig(s);
    if (!(isWordAt(s, first, W("CREATE")) || isWordAt(s, first, W("ALTER"))) || !isWordAt(s, nextSig(s, first), W("VIEW")))
        return;
    const int last = lastSigOf(s);
    if (last >= 0 && s[last].isWord(W("OPTION")) && isWordAt(s, prevSig(s, last), W("CHECK"))
        && isWordAt(s, prevSig(s, prevSig(s, last)), W("WITH")))
        s.erase(s.begin() + prevSig(s, prevSig(s, last)), s.end());
    for (int k = nextSig(s, first); k >= 0; k = nextSig(s, k)) {
        if (s[k].isWord(W("AS")))
            return;
        if (s[k].isWord(W("WITH"))) {
            int as = k;
            while (as >= 0 && !s[as].isWord(W("AS")))
                as = nextSig(s, as);
            if (as < 0)
                return;
            s.erase(s.begin() + k, s.begin() + as);
            s.insert(s.begin() + k, leafOf(T::Space, QStringLiteral(" ")));
            return;
        }
    }
}

// CREATE VIEW v AS (SELECT ...): the query without its parentheses.
void viewParens(Seq &s)
{
    const int first = firstSig(s);
    if (!isWordAt(s, first, W("CREATE")) || !isWordAt(s, nextSig(s, first), W("VIEW")))
        return;
    int as = nextSig(s, first);
    while (as >= 0 && !s[as].isWord(W("AS")))
        as = nextSig(s, as);
    const int body = nextSig(s, as);
    if (body < 0 || !isSubquery(s[body]) || nextSig(s, body) >= 0)
        return;
    Seq kids = std::move(s[body].kids);
    s.erase(s.begin() + body);
    kids.insert(kids.begin(), leafOf(T::Space, QStringLiteral(" ")));
    insertSeq(s, body, std::move(kids));
}

// INSERT TOP (n) [INTO] T ... VALUES (...), (...): the first n rows (n
// PERCENT: that share of them, rounded up, as TOP PERCENT counts).
void insertTopValues(Seq &s, int top, int count)
{
    int values = count;
    while (values >= 0 && !s[values].isWord(W("VALUES")))
        values = nextSig(s, values);
    bool ok = false;
    const double n = render(s[count].kids).trimmed().toDouble(&ok);
    if (values < 0 || !ok)
        return;
    int end = nextSig(s, count);
    const bool percent = isWordAt(s, end, W("PERCENT"));
    std::vector<int> rows;
    for (int k = nextSig(s, values); k >= 0; k = nextSig(s, k)) {
        if (s[k].group == Node::Paren)
            rows.push_back(k);
        else if (!s[k].is(T::Comma))
            break;
    }
    if (rows.empty())
        return;
    const size_t keep = percent ? size_t(std::ceil(n * double(rows.size()) / 100.0)) : size_t(std::max(0.0, n));
    if (keep == 0) {
        s = snippet(QStringLiteral("SELECT 1 WHERE 0"));  // no row to insert
        return;
    }
    if (keep < rows.size())
        s.erase(s.begin() + rows[keep - 1] + 1, s.begin() + rows.back() + 1);
    s.erase(s.begin() + top, s.begin() + (percent ? end : count) + 1);
}

// INSERT TOP (n) [INTO] T ... SELECT ... -> INSERT INTO T ... SELECT TOP (n) ...
void insertTop(Seq &s)
{
    const int ins = firstSig(s);
    const int top = nextSig(s, ins);
    const int count = nextSig(s, top);
    if (!isWordAt(s, ins, W("INSERT")) || !isWordAt(s, top, W("TOP")) || count < 0 || s[count].group != Node::Paren)
        return;
    int sel = count;
    while (sel >= 0 && !s[sel].isWord(W("SELECT")) && !s[sel].isWord(W("VALUES")))
        sel = nextSig(s, sel);
    if (sel >= 0 && s[sel].isWord(W("VALUES"))) {
        insertTopValues(s, top, count);
        return;
    }
    if (sel < 0)
        return;
    const int percent = nextSig(s, count);
    if (isWordAt(s, percent, W("PERCENT"))) {
        // the PERCENT goes with its count
        Node p = s[percent];
        s.erase(s.begin() + percent);
        sel = count;
        while (sel >= 0 && !s[sel].isWord(W("SELECT")))
            sel = nextSig(s, sel);
        int at2 = sel;
        if (isWordAt(s, nextSig(s, sel), W("DISTINCT")))
            at2 = nextSig(s, sel);
        Seq moved = snippet(" TOP ");
        moved.push_back(s[count]);
        moved.push_back(leafOf(T::Space, QStringLiteral(" ")));
        moved.push_back(p);
        s.insert(s.begin() + at2 + 1, moved.begin(), moved.end());
        s.erase(s.begin() + top, s.begin() + count + 1);
        return;
    }
    int at = sel;
    if (isWordAt(s, nextSig(s, sel), W("DISTINCT")))
        at = nextSig(s, sel);
    Seq moved = snippet(" TOP ");
    moved.push_back(s[count]);
    s.insert(s.begin() + at + 1, moved.begin(), moved.end());
    s.erase(s.begin() + top, s.begin() + count + 1);
}

int statementVerb(const Seq &s)
{
    const int first = firstSig(s);
    if (!isWordAt(s, first, W("WITH")))
        return first;
    for (int k = nextSig(s, first); k >= 0;) {
        if (!isNamePart(s[k]))
            return -1;
        int as = nextSig(s, k);
        if (as >= 0 && s[as].group == Node::Paren)
            as = nextSig(s, as);
        const int body = nextSig(s, as);
        if (!isWordAt(s, as, W("AS")) || body < 0 || s[body].group != Node::Paren)
            return -1;
        const int next = nextSig(s, body);
        if (next < 0 || !s[next].is(T::Comma))
            return next;
        k = nextSig(s, next);
    }
    return -1;
}

void formsRule(Seq &s, DialectError &error)
{
    levelForms(s, error);
    viewOptions(s);
    viewParens(s);
    insertTop(s);
    // INSERT T ... -> INSERT INTO T ..., also after WITH
    const int first = statementVerb(s);
    if (isWordAt(s, first, W("INSERT"))) {
        const int next = nextSig(s, first);
        if (next >= 0 && !s[next].isWord(W("INTO")) && isNamePart(s[next]) && !isKeyword(s[next])) {
            s.insert(s.begin() + next, leafOf(T::Space, QStringLiteral(" ")));
            s.insert(s.begin() + next, leafOf(T::Word, QStringLiteral("INTO")));
        }
    }
}

void writeFormsRule(Seq &statement, DialectError &error)
{
    const int first = firstSig(statement);
    if (isWordAt(statement, first, W("UPDATE")))
        rewriteUpdate(statement, first, error);
    else if (isWordAt(statement, first, W("DELETE")))
        rewriteDelete(statement, first, error);
}

} // namespace ado::dialect
