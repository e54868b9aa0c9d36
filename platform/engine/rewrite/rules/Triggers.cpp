#include "platform/engine/rewrite/rules/Triggers.h"

#include "platform/engine/rewrite/rules/Forms.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

QString quotedName(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

// Index past a dotted name starting at k, the last part in *last.
int nameEnd(const Seq &s, int k, int *last)
{
    if (k < 0 || !isNamePart(s[k]))
        return -1;
    *last = k;
    for (;;) {
        const int d = nextSig(s, *last);
        if (d < 0 || !s[d].is(T::Dot))
            return d;
        int x = nextSig(s, d);
        while (x >= 0 && s[x].is(T::Dot))
            x = nextSig(s, x);
        if (x < 0 || !isNamePart(s[x]))
            return x;
        *last = x;
    }
}

bool isTablePosition(const Seq &s, int k)
{
    const int p = prevSig(s, k);
    const int n = nextSig(s, k);
    if (n >= 0 && s[n].is(T::Dot))
        return false;
    return p >= 0 && (s[p].isWord(W("FROM")) || s[p].isWord(W("JOIN")) || s[p].is(T::Comma));
}

QString rowSelect(const std::vector<ColumnShape> &cols, const char *row)
{
    QStringList list;
    for (const ColumnShape &c : cols)
        list << (row ? QString::fromLatin1(row) + "." + quotedName(c.name) : QStringLiteral("NULL")) + " AS "
                    + quotedName(c.name);
    return "(SELECT " + list.join(", ") + (row ? QString() : QStringLiteral(" WHERE 0")) + ")";
}

const QString kAborted = QStringLiteral("The transaction ended in the trigger. The batch has been aborted.");

bool isNamed(const Node &n, QLatin1StringView name)
{
    return (n.is(T::Word) || n.is(T::Name)) && n.tok.nameText().compare(name, Qt::CaseInsensitive) == 0;
}

// tables: only inserted and deleted in a table's place become the row's
// values (done once the statement rules have read them as the table's
// columns); otherwise every other form.
void rowForms(Seq &s, const QString &event, const QString &inserted, const QString &deleted, bool tables)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (!n.leaf()) {
            rowForms(n.kids, event, inserted, deleted, tables);
            continue;
        }
        const bool ins = isNamed(n, W("inserted")), del = isNamed(n, W("deleted"));
        if (!tables) {
            if ((ins || del) && isTablePosition(s, i))
                continue;
        } else if ((ins || del) && isTablePosition(s, i)) {
            const QString word = n.tok.text;
            const int a = nextSig(s, i);
            const bool aliased = a >= 0 && (s[a].isWord(W("AS")) || s[a].is(T::Name) || (s[a].is(T::Word) && !isKeyword(s[a])));
            Seq add = snippet((ins ? inserted : deleted) + (aliased ? QString() : " AS " + word));
            s.erase(s.begin() + i);
            s.insert(s.begin() + i, add.begin(), add.end());
            i += int(add.size()) - 1;
            continue;
        } else {
            continue;
        }
        // UPDATE(col) in a condition: whether the row's column changed
        const int g = nextSig(s, i);
        const int p = prevSig(s, i);
        if (n.isWord(W("UPDATE")) && g >= 0 && s[g].group == Node::Paren
            && (p < 0 || s[p].isWord(W("IF")) || s[p].isWord(W("AND")) || s[p].isWord(W("OR")) || s[p].isWord(W("NOT")))) {
            const int c = firstSig(s[g].kids);
            QString test = event == "INSERT" ? "(1 = 1)" : "(1 = 0)";
            if (event == "UPDATE" && c >= 0) {
                const QString col = quotedName(s[g].kids[c].tok.nameText());
                test = "(NEW." + col + " IS NOT OLD." + col + ")";
            }
            Seq add = snippet(test);
            s.erase(s.begin() + i, s.begin() + g + 1);
            s.insert(s.begin() + i, add.begin(), add.end());
            continue;
        }
        if (n.isWord(W("RAISERROR")) && g >= 0 && s[g].group == Node::Paren) {
            const int m = firstSig(s[g].kids);
            QString msg = m >= 0 && s[g].kids[m].is(T::String) ? s[g].kids[m].tok.stringValue() : kAborted;
            // RAISERROR then ROLLBACK in the same block: the first ends the
            // row's statement, so it says both (the engine then ends the
            // transaction too)
            for (int r = nextSig(s, g); r >= 0 && !s[r].isWord(W("END")) && !s[r].isWord(W("IF")); r = nextSig(s, r))
                if (s[r].isWord(W("ROLLBACK")) && msg != kAborted) {
                    msg += "\n" + kAborted;
                    break;
                }
            Seq add = snippet("SELECT RAISE(ABORT, " + QuoteSqlString(msg) + ")");
            s.erase(s.begin() + i, s.begin() + g + 1);
            s.insert(s.begin() + i, add.begin(), add.end());
            continue;
        }
        if (n.isWord(W("ROLLBACK"))) {
            int e = i;
            const int t = nextSig(s, i);
            if (isWordAt(s, t, W("TRAN")) || isWordAt(s, t, W("TRANSACTION")) || isWordAt(s, t, W("WORK")))
                e = t;
            Seq add = snippet("SELECT RAISE(ABORT, " + QuoteSqlString(kAborted) + ")");
            s.erase(s.begin() + i, s.begin() + e + 1);
            s.insert(s.begin() + i, add.begin(), add.end());
            continue;
        }
        // IF <cond> RETURN: a row trigger always has its row
        if (n.isWord(W("IF"))) {
            int k = nextSig(s, i);
            while (k >= 0 && !s[k].isWord(W("RETURN")) && !s[k].isWord(W("BEGIN")) && !s[k].isWord(W("SELECT"))
                   && !s[k].isWord(W("INSERT")) && !s[k].isWord(W("UPDATE")) && !s[k].isWord(W("DELETE"))
                   && !s[k].isWord(W("SET")) && !s[k].isWord(W("RAISERROR")) && !s[k].isWord(W("ROLLBACK")))
                k = nextSig(s, k);
            if (k >= 0 && s[k].isWord(W("RETURN"))) {
                s.erase(s.begin() + i, s.begin() + k + 1);
                --i;
            }
        }
    }
}

} // namespace

bool readTsqlTrigger(const Seq &s, int i, TsqlTrigger *t)
{
    if (!isWordAt(s, i, W("CREATE")) || !isWordAt(s, nextSig(s, i), W("TRIGGER")))
        return false;
    int last = -1;
    int k = nameEnd(s, nextSig(s, nextSig(s, i)), &last);
    if (!isWordAt(s, k, W("ON")))
        return false;
    t->name = s[last].tok.nameText();
    const int tableStart = nextSig(s, k);
    int tableLast = -1;
    k = nameEnd(s, tableStart, &tableLast);
    if (k < 0)
        return false;
    t->table = trimmedSeq(s, size_t(tableStart), size_t(tableLast) + 1);
    t->tableName = s[tableLast].tok.nameText();
    if (isWordAt(s, k, W("INSTEAD")) && isWordAt(s, nextSig(s, k), W("OF"))) {
        t->timing = QStringLiteral("INSTEAD OF");
        k = nextSig(s, nextSig(s, k));
    } else if (isWordAt(s, k, W("FOR")) || isWordAt(s, k, W("AFTER"))) {
        t->timing = QStringLiteral("AFTER");
        k = nextSig(s, k);
    } else {
        return false;
    }
    for (; k >= 0 && !s[k].isWord(W("AS")); k = nextSig(s, k)) {
        if (s[k].isWord(W("INSERT")) || s[k].isWord(W("UPDATE")) || s[k].isWord(W("DELETE")))
            t->events << s[k].tok.text.toUpper();
    }
    if (k < 0 || t->events.isEmpty())
        return false;
    t->events.removeDuplicates();
    t->body = nextSig(s, k);
    return t->body >= 0;
}

QString triggerNameFor(const TsqlTrigger &t, const QString &event)
{
    return event == t.events.front() ? t.name : t.name + "$" + event;
}

bool triggerBodyFor(const TsqlTrigger &t, const QString &event, const Seq &body, const TableShapes &shapes, Seq *out,
                    QString *why)
{
    const std::vector<ColumnShape> *cols = shapes ? shapes(t.tableName) : nullptr;
    if (!cols) {
        *why = QStringLiteral("Invalid object name '%1'.").arg(t.tableName);
        return false;
    }
    *out = body;
    rowForms(*out, event, {}, {}, false);
    return true;
}

QString triggerRowsIn(const QString &sql, const QString &event, const std::vector<ColumnShape> &cols)
{
    Seq s = snippet(sql);
    rowForms(s, event, rowSelect(cols, event == "DELETE" ? nullptr : "NEW"),
             rowSelect(cols, event == "INSERT" ? nullptr : "OLD"), true);
    return render(s).trimmed();
}

QString dropTriggerText(const Seq &s, QString *dropped)
{
    int k = nextSig(s, nextSig(s, firstSig(s)));
    bool ifExists = false;
    if (isWordAt(s, k, W("IF")) && isWordAt(s, nextSig(s, k), W("EXISTS"))) {
        ifExists = true;
        k = nextSig(s, nextSig(s, k));
    }
    int last = -1;
    if (nameEnd(s, k, &last) == -2 || last < 0)
        return {};
    const QString name = s[last].tok.nameText();
    if (dropped)
        *dropped = name;
    QStringList out;
    for (const char *e : {"INSERT", "UPDATE", "DELETE"})
        out << "DROP TRIGGER IF EXISTS " + quotedName(name + "$" + e);
    out << QStringLiteral("DROP TRIGGER %1%2").arg(ifExists ? "IF EXISTS " : "", quotedName(name));
    return out.join("; ");
}

QString viewWriteTriggers(const Seq &v, const TableShapes &shapes)
{
    return viewWriteTriggerList(v, shapes).join(QLatin1String("; "));
}

QStringList viewWriteTriggerList(const Seq &v, const TableShapes &shapes)
{
    int k = nextSig(v, nextSig(v, firstSig(v)));  // the view's name
    int last = -1;
    k = nameEnd(v, k, &last);
    if (k < 0)
        return {};
    const QString view = v[last].tok.nameText();
    // a view of another database (db.dbo.V) keeps to reading
    for (int x = nextSig(v, nextSig(v, firstSig(v))); x >= 0 && x < last; x = nextSig(v, x))
        if (isNamePart(v[x]) && v[x].tok.nameText().compare("dbo", Qt::CaseInsensitive) != 0)
            return {};
    QStringList viewColumns;
    if (v[k].group == Node::Paren) {
        for (const Node &n : v[k].kids)
            if (isNamePart(n))
                viewColumns << n.tok.nameText();
        k = nextSig(v, k);
    }
    if (!isWordAt(v, k, W("AS")))
        return {};
    const int sel = nextSig(v, k);
    if (!isWordAt(v, sel, W("SELECT")))
        return {};
    int from = -1;
    for (int x = nextSig(v, sel); x >= 0; x = nextSig(v, x)) {
        if (v[x].isWord(W("DISTINCT")) || v[x].isWord(W("TOP")) || v[x].isWord(W("JOIN")) || v[x].isWord(W("GROUP"))
            || v[x].isWord(W("UNION")) || v[x].isWord(W("EXCEPT")) || v[x].isWord(W("INTERSECT"))
            || v[x].isWord(W("HAVING")))
            return {};
        if (v[x].isWord(W("FROM")) && from < 0)
            from = x;
        else if (from >= 0 && v[x].is(T::Comma))
            return {};  // more than one table
    }
    if (from < 0)
        return {};
    int tableLast = -1;
    const int afterTable = nameEnd(v, nextSig(v, from), &tableLast);
    if (tableLast < 0)
        return {};
    // FROM db.dbo.T: another database's table is not written through here
    if (prevSig(v, tableLast) >= 0 && v[prevSig(v, tableLast)].is(T::Dot)) {
        int q = prevSig(v, prevSig(v, tableLast));
        if (q >= 0 && v[q].tok.nameText().compare("dbo", Qt::CaseInsensitive) != 0)
            return {};
        if (q >= 0 && prevSig(v, q) >= 0 && v[prevSig(v, q)].is(T::Dot))
            return {};
    }
    (void)afterTable;
    const QString table = v[tableLast].tok.nameText();
    // The select list: plain columns only
    QStringList viewCols, baseCols;
    int start = nextSig(v, sel);
    auto takeItem = [&](int a, int b) -> bool {
        std::vector<int> sig;
        for (int x = a; x <= b; ++x)
            if (v[x].significant())
                sig.push_back(x);
        if (sig.empty())
            return false;
        const Node &f = v[sig[0]];
        if (f.isOp(W("*")) || (sig.size() == 3 && v[sig[1]].is(T::Dot) && v[sig[2]].isOp(W("*")))) {
            const std::vector<ColumnShape> *cols = shapes ? shapes(table) : nullptr;
            if (!cols)
                return false;
            for (const ColumnShape &c : *cols)
                viewCols << c.name, baseCols << c.name;
            return true;
        }
        size_t p = 0;
        if (sig.size() >= 3 && v[sig[1]].is(T::Dot))
            p = 2;  // q.col
        if (!isNamePart(v[sig[p]]) || isKeyword(v[sig[p]]))
            return false;
        const QString col = v[sig[p]].tok.nameText();
        QString alias = col;
        if (sig.size() == p + 1) {
        } else if (sig.size() == p + 3 && v[sig[p + 1]].isWord(W("AS")) && (isNamePart(v[sig[p + 2]]) || v[sig[p + 2]].is(T::String))) {
            alias = v[sig[p + 2]].is(T::String) ? v[sig[p + 2]].tok.stringValue() : v[sig[p + 2]].tok.nameText();
        } else if (sig.size() == p + 2 && isNamePart(v[sig[p + 1]]) && !isKeyword(v[sig[p + 1]])) {
            alias = v[sig[p + 1]].tok.nameText();
        } else {
            return true;  // an expression: not written through the view
        }
        viewCols << alias;
        baseCols << col;
        return true;
    };
    for (int x = start; x <= from; ++x) {
        if (x == from || v[x].is(T::Comma)) {
            if (!takeItem(start, x - 1))
                return {};
            start = x + 1;
        }
    }
    if (viewCols.isEmpty())
        return {};
    if (!viewColumns.isEmpty()) {
        if (viewColumns.size() != viewCols.size())
            return {};
        viewCols = viewColumns;
    }
    QStringList cols, news, sets, match;
    for (qsizetype c = 0; c < viewCols.size(); ++c) {
        cols << quotedName(baseCols[c]);
        news << "NEW." + quotedName(viewCols[c]);
        sets << quotedName(baseCols[c]) + " = NEW." + quotedName(viewCols[c]);
        match << quotedName(baseCols[c]) + " IS OLD." + quotedName(viewCols[c]) + " COLLATE BINARY";
    }
    const QString qv = quotedName(view), qt = quotedName(table);
    return {QStringLiteral("CREATE TRIGGER %1 INSTEAD OF INSERT ON %2 BEGIN INSERT INTO %3 (%4) VALUES (%5); END")
                .arg(quotedName(view + "$qv_insert"), qv, qt, cols.join(", "), news.join(", ")),
            QStringLiteral("CREATE TRIGGER %1 INSTEAD OF UPDATE ON %2 BEGIN UPDATE %3 SET %4 WHERE %5; END")
                .arg(quotedName(view + "$qv_update"), qv, qt, sets.join(", "), match.join(" AND ")),
            QStringLiteral("CREATE TRIGGER %1 INSTEAD OF DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4; END")
                .arg(quotedName(view + "$qv_delete"), qv, qt, match.join(" AND "))};
}

} // namespace ado::dialect
