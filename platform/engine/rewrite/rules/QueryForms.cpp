// Query forms SQL Server runs that SQLite spells otherwise or lacks:
//   (VALUES (1, 'a'), (2, 'b')) AS v (n, s): a derived table of its own
//   column names;
//   WITH r AS (anchor UNION ALL recursive member): the recursion level
//   counted in a column of a hidden table, so that a level past
//   MAXRECURSION (100 unless OPTION (MAXRECURSION n) says, 0 no limit)
//   ends the statement with 530; OPTION (...) hints dropped;
//   UPDATE / DELETE of a one-table CTE: its table's rows;
//   the OUTPUT clause of INSERT, UPDATE and DELETE.
#include "platform/engine/rewrite/rules/QueryForms.h"

#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

#include <QHash>
#include <algorithm>

namespace ado::dialect {

using namespace qparts;

namespace {

// ------------------------------------------------- (VALUES ...) AS v (a, b)

void valuesTables(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (n.leaf())
            continue;
        valuesTables(n.kids);
        if (n.group != Node::Paren || !isWordAt(n.kids, firstSig(n.kids), W("VALUES")))
            continue;
        int alias = nextSig(s, i);
        if (isWordAt(s, alias, W("AS")))
            alias = nextSig(s, alias);
        if (alias < 0 || !isNamePart(s[alias]) || isKeyword(s[alias]))
            continue;
        const int cols = nextSig(s, alias);
        QStringList names;
        if (cols < 0 || !nameList(s[cols], &names))
            continue;
        // The first row a SELECT that names the columns, the others SQLite's
        // VALUES after it: that form may read the outer row (CROSS APPLY,
        // a subquery's VALUES of the row's columns) and takes 1000 rows.
        std::vector<int> rows;
        for (int r = nextSig(n.kids, firstSig(n.kids)); r >= 0; r = nextSig(n.kids, r)) {
            if (n.kids[r].group == Node::Paren)
                rows.push_back(r);
            else if (!n.kids[r].is(T::Comma))
                break;
        }
        if (rows.empty())
            continue;
        const Node &first = n.kids[rows.front()];
        const auto values = commaItems(first.kids, 0, int(first.kids.size()));
        if (values.size() != size_t(names.size()))
            continue;  // SQLite's own message then
        QString select = QStringLiteral("SELECT ");
        for (size_t c = 0; c < values.size(); ++c)
            select += QStringLiteral("%1(%2) COLLATE SQLSRV AS %3")
                          .arg(c ? ", " : "", render(first.kids, size_t(values[c].first), size_t(values[c].second)).trimmed(),
                               quoted(names[int(c)]));
        Seq kids = snippet(select);
        if (rows.size() > 1) {
            const Seq rest = snippet(QStringLiteral(" UNION ALL VALUES "));
            kids.insert(kids.end(), rest.begin(), rest.end());
            kids.insert(kids.end(), n.kids.begin() + rows[1], n.kids.end());
        }
        n.kids = std::move(kids);
        s.erase(s.begin() + cols);
        if (cols > 0 && !s[cols - 1].significant())
            s.erase(s.begin() + cols - 1);
    }
}

// ------------------------------------------------------ recursive CTEs

// OPTION (MAXRECURSION n, ...) at the end of the statement: taken out;
// returns n, or -1 when it does not say.
int takeOption(Seq &part)
{
    int limit = -1;
    for (int k = firstSig(part); k >= 0; k = nextSig(part, k)) {
        if (!part[k].isWord(W("OPTION")))
            continue;
        const int g = nextSig(part, k);
        if (g < 0 || part[g].group != Node::Paren)
            continue;
        const Seq &h = part[g].kids;
        for (int j = firstSig(h); j >= 0; j = nextSig(h, j))
            if (h[j].isWord(W("MAXRECURSION"))) {
                const int v = nextSig(h, j);
                if (v >= 0 && h[v].is(T::Number))
                    limit = h[v].tok.text.toInt();
            }
        part.erase(part.begin() + k, part.begin() + g + 1);
        break;
    }
    return limit;
}



class Recursion {
public:
    explicit Recursion(int limit) : limit_(limit) {}

    // WITH name [(cols)] AS (body) [, ...] statement
    void rewrite(Seq &part)
    {
        int k = nextSig(part, firstSig(part));
        while (k >= 0) {
            const int name = k;
            if (!isNamePart(part[name]))
                return;
            int as = nextSig(part, name);
            QStringList cols;
            if (as >= 0 && part[as].group == Node::Paren) {
                if (!nameList(part[as], &cols))
                    return;
                as = nextSig(part, as);
            }
            const int body = nextSig(part, as);
            if (!isWordAt(part, as, W("AS")) || body < 0 || part[body].group != Node::Paren)
                return;
            const int last = cteRewrite(part, name, cols, body);
            const int next = nextSig(part, last >= 0 ? last : body);
            if (next < 0 || !part[next].is(T::Comma))
                return;
            k = nextSig(part, next);
        }
    }

private:
    // The index of the rewritten CTE's last node, or -1 when it is left as it is.
    int cteRewrite(Seq &part, int name, QStringList cols, int body)
    {
        const QString cte = part[name].tok.nameText();
        const QString hidden = "qv_rec_" + cte;
        // members split at the top level's UNION [ALL]
        Seq &b = part[body].kids;
        std::vector<std::pair<int, int>> members;
        int start = 0;
        for (int k = 0; k <= int(b.size()); ++k)
            if (k == int(b.size()) || b[k].isWord(W("UNION"))) {
                members.emplace_back(start, k);
                start = isWordAt(b, nextSig(b, k), W("ALL")) ? nextSig(b, k) + 1 : k + 1;
            }
        if (members.size() < 2)
            return -1;
        // which members read the CTE itself, and under what name
        std::vector<QString> aliases(members.size());
        std::vector<std::pair<int, QString>> inserts;  // texts to put in at places of the body
        bool recursive = false;
        for (size_t m = 0; m < members.size(); ++m) {
            for (int k = members[m].first; k < members[m].second; ++k) {
                if (!isNamePart(b[k]) || b[k].tok.nameText().compare(cte, Qt::CaseInsensitive) != 0)
                    continue;
                const int p = prevSig(b, k), n = nextSig(b, k);
                if (p < 0 || !(b[p].isWord(W("FROM")) || b[p].isWord(W("JOIN")) || b[p].is(T::Comma)))
                    continue;
                if (n >= 0 && b[n].is(T::Dot))
                    continue;
                int a = n;
                if (isWordAt(b, a, W("AS")))
                    a = nextSig(b, a);
                if (a >= 0 && a < members[m].second && isNamePart(b[a]) && !isKeyword(b[a])) {
                    aliases[m] = b[a].tok.nameText();
                } else {
                    aliases[m] = cte;
                    inserts.emplace_back(k + 1, " AS " + quoted(cte) + " ");
                }
                b[k].tok = {T::Name, quoted(hidden)};
                recursive = true;
            }
        }
        if (!recursive)
            return -1;
        if (cols.isEmpty()) {
            Seq first(b.begin() + members[0].first, b.begin() + members[0].second);
            int from = 0, end = 0;
            if (!selectList(first, &from, &end))
                return -1;
            for (const auto &[a, z] : commaItems(first, from, end)) {
                const QString c = itemName(first, a, z);
                if (c.isEmpty())
                    return -1;  // an unnamed column: SQL Server refuses it anyway
                cols << c;
            }
        }
        // each member gets its level: 0 in the anchors, one more than the
        // row it came from in the recursive ones
        for (size_t m = 0; m < members.size(); ++m) {
            Seq member(b.begin() + members[m].first, b.begin() + members[m].second);
            int from = 0, end = 0;
            if (!selectList(member, &from, &end))
                return -1;
            int at = members[m].first + end;
            while (at > members[m].first + from && !b[at - 1].significant())
                --at;
            inserts.emplace_back(at, aliases[m].isEmpty()
                                         ? QStringLiteral(", 0 ")
                                         : QStringLiteral(", QV_RECURSION(%1.qv_level, %2) ").arg(quoted(aliases[m])).arg(limit_));
        }
        std::stable_sort(inserts.begin(), inserts.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
        for (const auto &[at, text] : inserts) {
            const Seq add = snippet(text);
            b.insert(b.begin() + at, add.begin(), add.end());
        }
        QStringList quotedCols;
        for (const QString &c : cols)
            quotedCols << quoted(c);
        const Seq head = snippet(quoted(hidden) + " (" + quotedCols.join(", ") + ", qv_level) AS ");
        const Seq visible = snippet(", " + quoted(cte) + " (" + quotedCols.join(", ") + ") AS (SELECT "
                                    + quotedCols.join(", ") + " FROM " + quoted(hidden) + ")");
        Node bodyNode = std::move(part[body]);
        part.erase(part.begin() + name, part.begin() + body + 1);
        Seq replaced = head;
        replaced.push_back(std::move(bodyNode));
        replaced.insert(replaced.end(), visible.begin(), visible.end());
        part.insert(part.begin() + name, replaced.begin(), replaced.end());
        return name + int(replaced.size()) - 1;
    }

    int limit_;
};


// ------------------------------------------------------- OUTPUT clause

bool endsOutputList(const Node &n)
{
    static const char *const words[] = {"INTO", "VALUES", "SELECT", "FROM", "WHERE", "DEFAULT", "OPTION", "EXEC", "EXECUTE"};
    for (const char *w : words)
        if (n.isWord(W(w)))
            return true;
    return false;
}

// The columns the SET of an UPDATE assigns.
QStringList assignedColumns(const Seq &part)
{
    QStringList out;
    int set = -1;
    for (int k = firstSig(part); k >= 0; k = nextSig(part, k))
        if (part[k].isWord(W("SET"))) {
            set = k;
            break;
        }
    if (set < 0)
        return out;
    int end = nextSig(part, set);
    while (end >= 0 && !part[end].isWord(W("OUTPUT")) && !part[end].isWord(W("FROM")) && !part[end].isWord(W("WHERE")))
        end = nextSig(part, end);
    for (const auto &[a, z] : commaItems(part, set + 1, end < 0 ? int(part.size()) : end)) {
        int eq = a;
        while (eq < z && !part[eq].isOp(W("=")) && !(part[eq].is(T::Op) && part[eq].tok.text.endsWith(QLatin1Char('='))))
            ++eq;
        int name = prevSig(part, eq);
        if (name >= a && isNamePart(part[name]))
            out << part[name].tok.nameText().toUpper();
    }
    return out;
}

} // namespace

OutputClause outputRule(Seq &part, const TableShapes &shapes, DialectError &error)
{
    OutputClause result;
    int out = -1;
    for (int k = firstSig(part); k >= 0; k = nextSig(part, k))
        if (part[k].isWord(W("OUTPUT"))) {
            out = k;
            break;
        }
    if (out < 0)
        return result;
    const int verbAt = firstSig(part);
    const QString verb = part[verbAt].tok.text.toUpper();
    int end = nextSig(part, out);
    while (end >= 0 && !endsOutputList(part[end]))
        end = nextSig(part, end);
    int stop = end < 0 ? int(part.size()) : end;
    // the written table: the name after the verb (INTO, FROM, TOP (n) passed)
    int t = nextSig(part, verbAt);
    while (t >= 0 && (part[t].isWord(W("INTO")) || part[t].isWord(W("FROM")) || part[t].isWord(W("TOP"))))
        t = part[t].isWord(W("TOP")) ? nextSig(part, nextSig(part, t)) : nextSig(part, t);
    QString table;
    int tableLast = t;
    for (int k = t; k >= 0 && ((k == t || part[tableLast].is(T::Dot)) ? isNamePart(part[k]) && !isKeyword(part[k])
                                                                     : part[k].is(T::Dot));
         k = nextSig(part, k))
        tableLast = k;
    if (t >= 0 && isNamePart(part[tableLast]))
        table = part[tableLast].tok.nameText();
    const QStringList assigned = verb == "UPDATE" ? assignedColumns(part) : QStringList();
    // inserted.c and deleted.c: the new row's column c in an INSERT or
    // UPDATE, the old row's in a DELETE or UPDATE
    Seq list(part.begin() + out + 1, part.begin() + stop);
    Seq forTrigger = list;
    bool star = false;
    for (int pass = 0; pass < 2; ++pass) {
        Seq &l = pass == 0 ? list : forTrigger;
        for (int k = 0; k < int(l.size()); ++k) {
            const bool ins = l[k].isWord(W("INSERTED")), del = l[k].isWord(W("DELETED"));
            const int dot = nextSig(l, k);
            if (!(ins || del) || dot < 0 || !l[dot].is(T::Dot))
                continue;
            const int col = nextSig(l, dot);
            if ((ins && verb == "DELETE") || (del && verb == "INSERT")) {
                error.number = 4104;
                error.message = QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                                    .arg(l[k].tok.text, col >= 0 ? l[col].tok.text : QString());
                return {};
            }
            if (pass == 0) {
                star = star || (col >= 0 && l[col].isOp(W("*")));
                if (del && verb == "UPDATE" && col >= 0 && (l[col].isOp(W("*")) || (isNamePart(l[col])
                                                             && assigned.contains(l[col].tok.nameText().toUpper()))))
                    result.trigger = true;  // the old value of a column the UPDATE sets
                l.erase(l.begin() + k, l.begin() + dot + 1);
                --k;
            } else {
                l[k].tok = {T::Word, ins ? QStringLiteral("NEW") : QStringLiteral("OLD")};
            }
        }
    }
    if (end >= 0 && part[end].isWord(W("INTO"))) {
        // OUTPUT ... INTO target [(columns)]
        int last = nextSig(part, end), k = last;
        if (last < 0 || !(isNamePart(part[last]) || part[last].is(T::Variable)) || isKeyword(part[last])) {
            // no target after INTO
            error.number = 102;
            error.message = QStringLiteral("Incorrect syntax near '%1'.").arg(last < 0 ? part[end].tok.text : part[last].tok.text);
            return {};
        }
        while (k >= 0 && (isNamePart(part[k]) || part[k].is(T::Dot) || part[k].is(T::Variable)) && !isKeyword(part[k]))
            last = k, k = nextSig(part, k);
        if (k >= 0 && part[k].group == Node::Paren)
            last = k;
        result.into = render(part, size_t(end) + 1, size_t(last) + 1).trimmed();
        result.trigger = true;
        stop = last + 1;
    }
    if (result.trigger) {
        // NEW.* / OLD.*: the table's columns in order
        QStringList items;
        for (const auto &[a, z] : commaItems(forTrigger, 0, int(forTrigger.size()))) {
            const int f = nextSig(forTrigger, a - 1), d = f >= 0 ? nextSig(forTrigger, f) : -1, c = d >= 0 ? nextSig(forTrigger, d) : -1;
            if (c >= 0 && c < z && forTrigger[c].isOp(W("*"))) {
                const std::vector<ColumnShape> *cols = shapes && !table.isEmpty() ? shapes(table) : nullptr;
                if (!cols)
                    return {};
                for (const ColumnShape &cs : *cols)
                    items << forTrigger[f].tok.text + "." + quoted(cs.name);
                continue;
            }
            items << render(forTrigger, size_t(a), size_t(z)).trimmed();
        }
        result.triggerList = items.join(", ");
        result.event = verb;
        result.table = render(part, size_t(t), size_t(tableLast) + 1).trimmed();
        bool from = false;
        for (int k = stop; k < int(part.size()) && verb != "INSERT"; ++k)
            from = from || part[k].isWord(W("FROM"));  // UPDATE ... FROM, DELETE t FROM: another table's rows
        if (result.table.isEmpty() || from) {
            error.number = 102;
            error.message = QStringLiteral("Incorrect syntax near 'OUTPUT'. OUTPUT INTO or deleted values of a write "
                                           "through FROM are not available on this database.");
            return {};
        }
    }
    (void)star;
    result.returning = render(list).trimmed();
    for (const auto &[a, z] : commaItems(list, 0, int(list.size()))) {
        const QString name = itemName(list, a, z);
        result.names << (name.isEmpty() ? render(list, size_t(a), size_t(z)).trimmed() : name);
    }
    if (stop > out)
        part.erase(part.begin() + out, part.begin() + stop);
    return result;
}

namespace {

// ------------------------------------------- UPDATE and DELETE of a CTE

// WITH c AS (SELECT ... FROM T [a] [WHERE ...]) DELETE FROM c [WHERE w] /
// UPDATE c SET ... [WHERE w]: the rows of T the CTE's rows came from, by
// their rowid, which the CTE then also gives.
void cteWrite(Seq &part)
{
    struct Cte {
        int name, cols, body;
    };
    std::vector<Cte> ctes;
    int k = nextSig(part, firstSig(part));
    int main = -1;
    while (k >= 0) {
        Cte c{k, -1, -1};
        if (!isNamePart(part[k]))
            return;
        int as = nextSig(part, k);
        if (as >= 0 && part[as].group == Node::Paren) {
            c.cols = as;
            as = nextSig(part, as);
        }
        c.body = nextSig(part, as);
        if (!isWordAt(part, as, W("AS")) || c.body < 0 || part[c.body].group != Node::Paren)
            return;
        ctes.push_back(c);
        const int next = nextSig(part, c.body);
        if (next < 0)
            return;
        if (!part[next].is(T::Comma)) {
            main = next;
            break;
        }
        k = nextSig(part, next);
    }
    if (main < 0 || !(part[main].isWord(W("DELETE")) || part[main].isWord(W("UPDATE"))))
        return;
    int target = nextSig(part, main);
    if (isWordAt(part, target, W("FROM")))
        target = nextSig(part, target);
    if (target < 0 || !isNamePart(part[target]))
        return;
    const QString name = part[target].tok.nameText();
    const auto it = std::find_if(ctes.begin(), ctes.end(), [&](const Cte &c) {
        return part[c.name].tok.nameText().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == ctes.end())
        return;
    // the CTE: one table, no grouping
    Seq &q = part[it->body].kids;
    int from = 0, end = 0;
    if (!selectList(q, &from, &end) || isWordAt(q, nextSig(q, firstSig(q)), W("DISTINCT"))
        || isWordAt(q, nextSig(q, firstSig(q)), W("TOP")))
        return;
    const int fromAt = end < int(q.size()) && q[end].isWord(W("FROM")) ? end : -1;
    if (fromAt < 0)
        return;
    int tableEnd = int(q.size());
    for (int j = nextSig(q, fromAt); j >= 0; j = nextSig(q, j)) {
        const Node &n = q[j];
        if (n.is(T::Comma) || n.isWord(W("JOIN")) || n.isWord(W("GROUP")) || n.isWord(W("HAVING")) || n.isWord(W("UNION"))
            || n.isWord(W("EXCEPT")) || n.isWord(W("INTERSECT")) || n.isWord(W("APPLY")) || n.group == Node::Paren)
            return;
        if (n.isWord(W("WHERE")) || n.isWord(W("ORDER"))) {
            tableEnd = j;
            break;
        }
    }
    bool named = false;
    const QString alias = aliasOf(q, fromAt + 1, tableEnd, &named);
    int nameEnd = tableEnd;
    if (named) {
        nameEnd = prevSig(q, tableEnd);
        if (isWordAt(q, prevSig(q, nameEnd), W("AS")))
            nameEnd = prevSig(q, nameEnd);
        else
            nameEnd = prevSig(q, nameEnd) + 1;
    }
    const QString table = render(q, size_t(fromAt) + 1, size_t(nameEnd)).trimmed();
    if (alias.isEmpty() || table.isEmpty())
        return;
    if (part[main].isWord(W("UPDATE"))) {
        // SET reads T's own columns: the CTE must give them under their own names
        if (it->cols >= 0)
            return;
        for (const auto &[a, z] : commaItems(q, from, end)) {
            const QString own = columnName(q, a, z);
            if (own.isEmpty() && !q[nextSig(q, a - 1)].isOp(W("*")))
                return;
        }
    }
    // the CTE gives the rowid too
    int at = end;
    while (at > from && !q[at - 1].significant())
        --at;
    const Seq add = snippet(QStringLiteral(", %1.rowid AS qv_rowid ").arg(quoted(alias)));
    q.insert(q.begin() + at, add.begin(), add.end());
    if (it->cols >= 0) {
        Seq &cols = part[it->cols].kids;
        const Seq more = snippet(", qv_rowid");
        cols.insert(cols.end(), more.begin(), more.end());
    }
    // the write: T's rows whose rowid the CTE's rows give
    int where = -1;
    for (int j = nextSig(part, target); j >= 0; j = nextSig(part, j))
        if (part[j].isWord(W("WHERE"))) {
            where = j;
            break;
        }
    const QString filter = where >= 0 ? " " + render(part, size_t(where), part.size()).trimmed() : QString();
    const QString rows = QStringLiteral(" WHERE rowid IN (SELECT qv_rowid FROM %1%2)").arg(quoted(name), filter);
    Seq tail;
    if (part[main].isWord(W("DELETE"))) {
        tail = snippet("DELETE FROM " + table + rows);
    } else {
        const int set = topWord(part, target, "SET");
        if (set < 0)
            return;
        tail = snippet("UPDATE " + table + " SET " + render(part, size_t(set) + 1, size_t(where >= 0 ? where : int(part.size()))).trimmed() + rows);
    }
    part.erase(part.begin() + main, part.end());
    part.insert(part.end(), tail.begin(), tail.end());
}

} // namespace

void valuesTableRule(Seq &s) { valuesTables(s); }

void recursionRule(Seq &part)
{
    int limit = takeOption(part);
    if (!isWordAt(part, firstSig(part), W("WITH")))
        return;
    cteWrite(part);
    if (limit < 0)
        limit = 100;
    if (limit == 0)
        return;
    Recursion(limit).rewrite(part);
}

} // namespace ado::dialect
