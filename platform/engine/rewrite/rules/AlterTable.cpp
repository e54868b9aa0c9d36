// ALTER TABLE forms SQLite's own ALTER TABLE lacks: ADD [CONSTRAINT n]
// PRIMARY KEY / UNIQUE / CHECK / FOREIGN KEY / DEFAULT x FOR c, DROP
// CONSTRAINT [IF EXISTS] n, ALTER COLUMN c type [NULL | NOT NULL]. The
// statement is adapted as any other (its expressions in SQLite's terms)
// and handed whole to QV_ALTER_TABLE, which changes the table's definition
// (SqliteTableChanges.cpp). ADD c type DEFAULT x: existing rows take the
// default only for NOT NULL or WITH VALUES, as on SQL Server.
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

// Index of the word after ALTER TABLE name [WITH CHECK | NOCHECK], or -1;
// *table: the name's last part.
int actionAt(const Seq &part, int *table)
{
    int k = nextSig(part, nextSig(part, 0));
    *table = -1;
    for (; k >= 0; k = nextSig(part, k)) {
        if (part[k].is(T::Dot))
            continue;
        if (!isNamePart(part[k]) || part[k].isWord(W("WITH")) || part[k].isWord(W("ADD")) || part[k].isWord(W("DROP"))
            || part[k].isWord(W("ALTER")))
            break;
        *table = k;
    }
    if (isWordAt(part, k, W("WITH"))) {
        const int c = nextSig(part, k);
        if (isWordAt(part, c, W("CHECK")) || isWordAt(part, c, W("NOCHECK")))
            k = nextSig(part, c);
    }
    return *table >= 0 ? k : -1;
}

} // namespace

bool alterTableForm(const Seq &part)
{
    int table = -1;
    const int k = actionAt(part, &table);
    if (k < 0)
        return false;
    const int what = nextSig(part, k);
    if (isWordAt(part, k, W("ADD"))) {
        if (isWordAt(part, what, W("CONSTRAINT")) || isWordAt(part, what, W("PRIMARY")) || isWordAt(part, what, W("UNIQUE"))
            || isWordAt(part, what, W("CHECK")) || isWordAt(part, what, W("FOREIGN")))
            return true;
        // one column whose default is not a constant (GETDATE(), NEWID() ...)
        for (int d = what; d >= 0; d = nextSig(part, d)) {
            if (part[d].is(T::Comma))
                return false;
            if (!part[d].isWord(W("DEFAULT")))
                continue;
            const int v = nextSig(part, d);
            const Node *n = v >= 0 ? &part[v] : nullptr;
            while (n && n->group == Node::Paren) {
                const int f = firstSig(n->kids);
                n = f >= 0 ? &n->kids[f] : nullptr;
            }
            return n && n->is(T::Word) && !n->isWord(W("NULL"));
        }
        return false;
    }
    if (isWordAt(part, k, W("DROP")))  // DROP [CONSTRAINT] name: COLUMN is written for a column
        return isWordAt(part, what, W("CONSTRAINT"))
               || (what >= 0 && isNamePart(part[what]) && !isWordAt(part, what, W("COLUMN")) && !isWordAt(part, what, W("PERIOD")));
    if (isWordAt(part, k, W("ALTER")))
        return isWordAt(part, what, W("COLUMN"));
    return false;
}

QString addedColumnDefault(Seq &part)
{
    int table = -1;
    const int add = actionAt(part, &table);
    if (!isWordAt(part, add, W("ADD")))
        return {};
    int col = nextSig(part, add);
    if (isWordAt(part, col, W("COLUMN")))
        col = nextSig(part, col);
    if (col < 0 || !isNamePart(part[col]))
        return {};
    bool hasDefault = false, notNull = false, withValues = false;
    for (int k = nextSig(part, col); k >= 0; k = nextSig(part, k)) {
        if (part[k].is(T::Comma) || part[k].is(T::Semicolon))
            return {};  // several columns: each as SQLite adds it
        if (part[k].isWord(W("DEFAULT")))
            hasDefault = true;
        if (part[k].isWord(W("NOT")) && isWordAt(part, nextSig(part, k), W("NULL")))
            notNull = true;
        if (part[k].isWord(W("WITH")) && isWordAt(part, nextSig(part, k), W("VALUES"))) {
            withValues = true;
            const int v = nextSig(part, k);
            part.erase(part.begin() + k, part.begin() + v + 1);  // SQLite fills them anyway
            break;
        }
    }
    if (!hasDefault || notNull || withValues)
        return {};
    return QStringLiteral("UPDATE %1 SET %2 = NULL").arg(render(part, size_t(table), size_t(table) + 1).trimmed(),
                                                         render(part, size_t(col), size_t(col) + 1).trimmed());
}

} // namespace ado::dialect
