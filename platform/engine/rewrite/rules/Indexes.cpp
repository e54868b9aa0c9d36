// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX and DROP INDEX as SQL
// Server takes them:
//   - CLUSTERED/NONCLUSTERED, INCLUDE (...), WITH (options) and ON filegroup
//     dropped (SQLite has none of them);
//   - a unique index lets one NULL key in, as SQL Server's do: triggers
//     raise 2601 for a second one (SQLite would take any number);
//   - rows that already break a new unique index make it fail with 1505;
//   - DROP INDEX IX ON T, DROP INDEX T.IX [, ...] -> DROP INDEX "IX", with
//     the index's triggers.
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

QString quotedName(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

// Index past a dotted name that starts at k (dbo.T, [db]..T); *last its last part.
int pastName(const Seq &s, int k, int *last)
{
    *last = k;
    int next = nextSig(s, k);
    while (next >= 0 && s[next].is(T::Dot)) {
        int x = nextSig(s, next);
        while (x >= 0 && s[x].is(T::Dot))
            x = nextSig(s, x);
        if (x < 0 || !isNamePart(s[x]))
            break;
        *last = x;
        next = nextSig(s, x);
    }
    return next;
}

QString uniqueIndexText(const QString &index, const QString &tableText, const QString &table, const QStringList &cols,
                        const QString &columnsText, const QString &filter)
{
    QStringList shown, shownNew, same, anyNull, keys;
    for (const QString &c : cols) {
        const QString q = quotedName(c);
        keys << q;
        shown << QStringLiteral("COALESCE(CAST(%1 AS TEXT), '<NULL>')").arg(q);
        shownNew << QStringLiteral("COALESCE(CAST(NEW.%1 AS TEXT), '<NULL>')").arg(q);
        same << QStringLiteral("%1 IS NEW.%1").arg(q);
        anyNull << QStringLiteral("NEW.%1 IS NULL").arg(q);
    }
    const QString t = QString(table).replace(QLatin1Char('\''), QLatin1String("''''"));
    const QString i = QString(index).replace(QLatin1Char('\''), QLatin1String("''''"));
    // rows already there that share a key (NULLs alike): 1505, nothing made
    const QString exists =
        QStringLiteral("'The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object "
                       "name ''dbo.%1'' and the index name ''%2''. The duplicate key value is (' || %3 || ').'")
            .arg(t, i, shown.join(QStringLiteral(" || ', ' || ")));
    QString text = QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT QV_FAIL(%2) FROM %1%3 GROUP BY %4 HAVING COUNT(*) > 1 "
                                  "LIMIT 1); CREATE UNIQUE INDEX %5 ON %1 (%6)%7")
                       .arg(tableText, exists, filter.isEmpty() ? QString() : " WHERE " + filter, keys.join(QStringLiteral(", ")),
                            quotedName(index), columnsText, filter.isEmpty() ? QString() : " WHERE " + filter);
    if (!filter.isEmpty())
        return text;  // a filtered index: its NULL keys are the filter's to keep out
    const QString message = QStringLiteral("'Cannot insert duplicate key row in object ''dbo.%1'' with unique index ''%2''. "
                                           "The duplicate key value is (' || %3 || ').'")
                                .arg(t, i, shownNew.join(QStringLiteral(" || ', ' || ")));
    const QString when = "(" + anyNull.join(QStringLiteral(" OR ")) + ") AND EXISTS (SELECT 1 FROM " + tableText + " WHERE "
                         + same.join(QStringLiteral(" AND "));
    text += QStringLiteral("; CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3) BEGIN SELECT QV_FAIL(%4); END")
                .arg(quotedName(index + "$qv_unique_i"), tableText, when, message);
    text += QStringLiteral("; CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 AND rowid <> OLD.rowid) BEGIN "
                           "SELECT QV_FAIL(%4); END")
                .arg(quotedName(index + "$qv_unique_u"), tableText, when, message);
    return text;
}

bool createIndex(Seq &part)
{
    int k = nextSig(part, 0);
    bool unique = false;
    for (; k >= 0; k = nextSig(part, k)) {
        if (part[k].isWord(W("UNIQUE")))
            unique = true;
        else if (!part[k].isWord(W("CLUSTERED")) && !part[k].isWord(W("NONCLUSTERED")))
            break;
    }
    if (!isWordAt(part, k, W("INDEX")))
        return false;
    const int name = nextSig(part, k);
    const int on = nextSig(part, name);
    if (name < 0 || !isNamePart(part[name]) || !isWordAt(part, on, W("ON")))
        return false;
    const int tableAt = nextSig(part, on);
    if (tableAt < 0 || !isNamePart(part[tableAt]))
        return false;
    int last = tableAt;
    const int cols = pastName(part, tableAt, &last);
    if (cols < 0 || part[cols].group != Node::Paren)
        return false;
    QStringList names;
    bool plain = true;
    int start = 0;
    const Seq &in = part[cols].kids;
    for (int c = 0; c <= int(in.size()); ++c) {
        if (c < int(in.size()) && !in[size_t(c)].is(T::Comma))
            continue;
        const Seq one = trimmedSeq(in, size_t(start), size_t(c));
        const int f = firstSig(one);
        if (f >= 0 && isNamePart(one[f]))
            names << one[f].tok.nameText();
        else
            plain = false;
        start = c + 1;
    }
    // what follows the columns: INCLUDE (...), WHERE filter, WITH (...), ON filegroup
    QString filter;
    for (int r = nextSig(part, cols); r >= 0; r = nextSig(part, r)) {
        if (part[r].isWord(W("INCLUDE"))) {
            r = nextSig(part, r);  // its columns: SQLite keeps no such thing
            continue;
        }
        if (part[r].isWord(W("WHERE"))) {
            int e = nextSig(part, r);
            const int from = e;
            int to = from;
            for (; e >= 0 && !part[e].isWord(W("WITH")) && !part[e].isWord(W("ON")); e = nextSig(part, e))
                to = e + 1;
            filter = render(part, size_t(from), size_t(to)).trimmed();
            if (e < 0)
                break;
            r = e;
        }
        if (part[r].isWord(W("WITH")) || part[r].isWord(W("ON")))
            break;  // options and the filegroup: nothing for SQLite
    }
    const QString tableText = render(part, size_t(tableAt), size_t(last + 1)).trimmed();
    const QString columnsText = render(in).trimmed();
    const QString index = part[name].tok.nameText();
    QString text;
    if (unique && plain && !names.isEmpty())
        text = uniqueIndexText(index, tableText, part[last].tok.nameText(), names, columnsText, filter);
    else
        text = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
                   .arg(unique ? "UNIQUE " : "", quotedName(index), tableText, columnsText,
                        filter.isEmpty() ? QString() : " WHERE " + filter);
    part = snippet(text);
    return true;
}

bool dropIndex(Seq &part)
{
    const int what = nextSig(part, 0);
    int k = nextSig(part, what);
    bool ifExists = false;
    if (isWordAt(part, k, W("IF")) && isWordAt(part, nextSig(part, k), W("EXISTS"))) {
        ifExists = true;
        k = nextSig(part, nextSig(part, k));
    }
    QStringList out;
    while (k >= 0) {
        if (!isNamePart(part[k]))
            return false;
        int last = k;
        int next = pastName(part, k, &last);
        const QString index = part[last].tok.nameText();  // T.IX: the index is the last part
        if (isWordAt(part, next, W("ON"))) {
            const int t = nextSig(part, next);
            if (t < 0 || !isNamePart(part[t]))
                return false;
            int tl = t;
            next = pastName(part, t, &tl);
        }
        out << QStringLiteral("DROP INDEX %1%2; DROP TRIGGER IF EXISTS %3; DROP TRIGGER IF EXISTS %4")
                   .arg(ifExists ? "IF EXISTS " : "", quotedName(index), quotedName(index + "$qv_unique_i"),
                        quotedName(index + "$qv_unique_u"));
        if (next >= 0 && part[next].is(T::Comma)) {
            k = nextSig(part, next);
            continue;
        }
        if (next >= 0)
            return false;
        break;
    }
    if (out.isEmpty())
        return false;
    part = snippet(out.join(QStringLiteral("; ")));
    return true;
}

} // namespace

bool indexRule(Seq &part)
{
    if (part.empty())
        return false;
    if (part[0].isWord(W("CREATE")))
        return createIndex(part);
    if (part[0].isWord(W("DROP")) && isWordAt(part, nextSig(part, 0), W("INDEX")))
        return dropIndex(part);
    return false;
}

} // namespace ado::dialect
