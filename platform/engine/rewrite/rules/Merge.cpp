// MERGE as the SQL Server statements that do its work in order, on the rows
// as they were.
#include "platform/engine/rewrite/rules/QueryForms.h"

#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/QueryParts.h"

#include <QHash>
#include <algorithm>

namespace ado::dialect {

using namespace qparts;

namespace {

// --------------------------------------------------------------- MERGE



QString mergeFail(DialectError &error, long number, const QString &message)
{
    error.number = number;
    error.message = message;
    return {};
}

QString firstOf(const QString &c) { return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END) = 1").arg(c); }
QString notOf(const QString &c) { return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END) = 0").arg(c); }

} // namespace

QString mergeText(const Seq &part, DialectError &error)
{
    const int merge = firstSig(part);
    int k = nextSig(part, merge);
    if (isWordAt(part, k, W("TOP")))
        return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'TOP'. MERGE TOP is not available on this database."));
    if (isWordAt(part, k, W("INTO")))
        k = nextSig(part, k);
    const int using_ = topWord(part, k, "USING");
    const int on = using_ >= 0 ? topWord(part, using_, "ON") : -1;
    const int when = on >= 0 ? topWord(part, on, "WHEN") : -1;
    if (k < 0 || using_ < 0 || on < 0 || when < 0)
        return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'MERGE'."));
    bool targetAlias = false, sourceAlias = false;
    const QString ta = aliasOf(part, k, using_, &targetAlias);
    int targetEnd = using_;
    if (targetAlias) {
        targetEnd = prevSig(part, prevSig(part, using_) + 1);  // the alias
        if (isWordAt(part, prevSig(part, targetEnd), W("AS")))
            targetEnd = prevSig(part, targetEnd);
    }
    const QString target = render(part, size_t(k), size_t(targetEnd)).trimmed();
    const QString source = render(part, size_t(using_) + 1, size_t(on)).trimmed();
    const QString sa = aliasOf(part, using_ + 1, on, &sourceAlias);
    if (ta.isEmpty() || sa.isEmpty() || target.isEmpty())
        return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'USING'."));
    if (const int cl = prevSig(part, on); cl >= 0 && part[cl].group == Node::Paren)
        return mergeFail(error, 102, QStringLiteral("Incorrect syntax near ')'. A column list of a MERGE source that is "
                                                    "not VALUES is not available on this database."));
    const QString cond = render(part, size_t(on) + 1, size_t(when)).trimmed();
    const QString tgt = target + " AS " + quoted(ta);

    struct Clause {
        enum By { Matched, Target, Source } by = Matched;
        QString condition;  // empty: none
        QString action;     // UPDATE, DELETE, INSERT
        QString body;       // SET's assignments; INSERT's column list
        QString values;     // INSERT's values
    };
    std::vector<Clause> clauses;
    for (int w = when; w >= 0;) {
        int next = topWord(part, nextSig(part, w), "WHEN");
        const int end = next < 0 ? int(part.size()) : next;
        Clause c;
        int x = nextSig(part, w);
        if (isWordAt(part, x, W("NOT"))) {
            x = nextSig(part, x);
            c.by = Clause::Target;
        }
        if (!isWordAt(part, x, W("MATCHED")))
            return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'WHEN'."));
        if (c.by == Clause::Target && isWordAt(part, nextSig(part, x), W("BY"))) {
            x = nextSig(part, nextSig(part, x));
            if (!isWordAt(part, x, W("SOURCE")) && !isWordAt(part, x, W("TARGET")))
                return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'BY'."));
            c.by = isWordAt(part, x, W("SOURCE")) ? Clause::Source : Clause::Target;
        }
        const int then = topWord(part, x, "THEN");
        if (then < 0 || then > end)
            return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'WHEN'."));
        const int andAt = nextSig(part, x);
        if (isWordAt(part, andAt, W("AND")))
            c.condition = render(part, size_t(andAt) + 1, size_t(then)).trimmed();
        const int act = nextSig(part, then);
        if (act < 0 || act >= end)
            return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'THEN'."));
        c.action = part[act].tok.text.toUpper();
        if (topWord(part, act, "OUTPUT") >= 0 && topWord(part, act, "OUTPUT") < end)
            return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'OUTPUT'. The OUTPUT clause of MERGE is not "
                                                        "available on this database."));
        if (c.action == "UPDATE") {
            const int set = nextSig(part, act);
            if (!isWordAt(part, set, W("SET")))
                return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'UPDATE'."));
            c.body = render(part, size_t(set) + 1, size_t(end)).trimmed();
        } else if (c.action == "INSERT") {
            int v = nextSig(part, act);
            if (v >= 0 && part[v].group == Node::Paren) {
                c.body = render(part, size_t(v), size_t(v) + 1);
                v = nextSig(part, v);
            }
            const int vals = nextSig(part, v);
            if (!isWordAt(part, v, W("VALUES")) || vals < 0 || part[vals].group != Node::Paren)
                return mergeFail(error, 102, QStringLiteral("Incorrect syntax near 'INSERT'."));
            c.values = render(part[vals].kids).trimmed();
        } else if (c.action != "DELETE") {
            return mergeFail(error, 102, QStringLiteral("Incorrect syntax near '%1'.").arg(part[act].tok.text));
        }
        if ((c.by == Clause::Target) != (c.action == "INSERT"))
            return mergeFail(error, 10710, c.by == Clause::Target
                                               ? QStringLiteral("An action of type 'WHEN NOT MATCHED' cannot appear in the "
                                                                "'WHEN MATCHED' clause of a MERGE statement.")
                                               : QStringLiteral("An action of type 'INSERT' is not allowed in the 'WHEN "
                                                                "MATCHED' clause of a MERGE statement."));
        clauses.push_back(c);
        w = next;
    }
    // Every action is decided on the rows as they were: the source rows
    // to insert are kept aside first, a target row two source rows match
    // stops the statement before it changes anything (8672).
    QStringList out;
    const bool matched = std::any_of(clauses.begin(), clauses.end(), [](const Clause &c) { return c.by == Clause::Matched; });
    const bool inserts = std::any_of(clauses.begin(), clauses.end(), [](const Clause &c) { return c.by == Clause::Target; });
    if (matched)
        out << QStringLiteral("IF (SELECT QV_MERGE_ONCE(COUNT(*)) FROM (SELECT 1 AS x FROM %1 INNER JOIN %2 ON %3 GROUP BY "
                              "%4.rowid HAVING COUNT(*) > 1) AS qv_m) = 1 PRINT ''")
                   .arg(tgt, source, cond, quoted(ta));
    if (inserts)
        out << QStringLiteral("SELECT %1.* INTO #qv_merge FROM %2 WHERE NOT EXISTS (SELECT 1 FROM %3 WHERE %4)")
                   .arg(quoted(sa), source, tgt, cond);
    for (const Clause::By by : {Clause::Source, Clause::Matched}) {
        QStringList earlier;
        for (const Clause &c : clauses) {
            if (c.by != by)
                continue;
            QStringList where;
            if (!c.condition.isEmpty())
                where << firstOf(c.condition);
            for (const QString &e : earlier)
                where << notOf(e);
            if (by == Clause::Source)
                where.prepend(QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(source, cond));
            const QString rows = by == Clause::Source ? QStringLiteral("FROM %1").arg(tgt)
                                                      : QStringLiteral("FROM %1 INNER JOIN %2 ON %3").arg(tgt, source, cond);
            const QString filter = where.isEmpty() ? QString() : " WHERE " + where.join(" AND ");
            if (c.action == "UPDATE")
                out << QStringLiteral("UPDATE %1 SET %2 %3%4").arg(quoted(ta), c.body, rows, filter);
            else
                out << QStringLiteral("DELETE %1 %2%3").arg(quoted(ta), rows, filter);
            earlier << (c.condition.isEmpty() ? QStringLiteral("1 = 1") : c.condition);
        }
    }
    for (const Clause &c : clauses)
        if (c.by == Clause::Target)
            out << QStringLiteral("INSERT INTO %1 %2 SELECT %3 FROM #qv_merge AS %4%5")
                       .arg(target, c.body, c.values, quoted(sa),
                            c.condition.isEmpty() ? QString() : " WHERE " + firstOf(c.condition));
    if (inserts)
        out << QStringLiteral("DROP TABLE #qv_merge");
    return out.join(";\n");
}

} // namespace ado::dialect
