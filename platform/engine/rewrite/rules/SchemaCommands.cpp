// The commands scripts use to change a table's identity and names, in
// SQLite's terms:
//   DBCC CHECKIDENT ('T', RESEED, n)   -> SELECT QV_CHECKIDENT('T', n) (its row read, not returned)
//   DBCC CHECKIDENT ('T' [, RESEED])   -> SELECT QV_CHECKIDENT('T')
//   DBCC CHECKIDENT ('T', NORESEED)    -> nothing (it only reports)
//   EXEC sp_rename 'T', 'T2'           -> ALTER TABLE "T" RENAME TO "T2" (and its triggers' texts)
//   EXEC sp_rename 'T.c', 'd', 'COLUMN' -> ALTER TABLE "T" RENAME COLUMN "c" TO "d"
#include "platform/engine/rewrite/rules/Forms.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

QString quotedName(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

// The arguments of a parenthesis or of a list after a word, split at commas.
std::vector<Seq> arguments(const Seq &s, int from, int to)
{
    std::vector<Seq> out;
    int start = from;
    for (int k = from; k <= to; ++k) {
        if (k == to || s[k].is(T::Comma)) {
            out.push_back(trimmedSeq(s, size_t(start), size_t(k)));
            start = k + 1;
        }
    }
    return out;
}

// A name given as 'dbo.T', [T] or T: its parts without quotes.
QStringList nameParts(const Seq &arg)
{
    const int k = firstSig(arg);
    if (k < 0)
        return {};
    QString text;
    if (arg[k].is(T::String))
        text = arg[k].tok.stringValue();
    else
        for (const Node &n : arg)
            text += n.leaf() ? (n.is(T::Name) ? n.tok.nameText() : n.tok.text) : render(n.kids);
    QStringList parts;
    for (QString p : text.split(QLatin1Char('.'))) {
        p = p.trimmed();
        if (p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']')))
            p = p.mid(1, p.size() - 2);
        parts << p;
    }
    return parts;
}

QString literalOf(const Seq &arg)
{
    const int k = firstSig(arg);
    return k >= 0 && arg[k].is(T::String) ? arg[k].tok.stringValue() : render(arg).trimmed();
}

bool checkIdent(Seq &part, DialectStatement &d)
{
    const int what = nextSig(part, 0);
    const int args = nextSig(part, what);
    if (!isWordAt(part, what, W("CHECKIDENT")) || args < 0 || part[args].group != Node::Paren)
        return false;
    const Seq &in = part[args].kids;
    const std::vector<Seq> list = arguments(in, 0, int(in.size()));
    const QStringList table = nameParts(list[0]);
    if (table.isEmpty())
        return false;
    const QString name = QuoteSqlString(table.last());
    if (list.size() >= 2 && isWordAt(list[1], firstSig(list[1]), W("NORESEED"))) {
        d.kind = DialectStatement::Noop;
        return true;
    }
    if (list.size() >= 2 && !isWordAt(list[1], firstSig(list[1]), W("RESEED")))
        return false;
    d.kind = DialectStatement::Assign;
    d.sql = list.size() >= 3 ? QStringLiteral("SELECT QV_CHECKIDENT(%1, %2)").arg(name, render(list[2]).trimmed())
                             : QStringLiteral("SELECT QV_CHECKIDENT(%1)").arg(name);
    return true;
}

bool rename(Seq &part, DialectStatement &d)
{
    const int proc = nextSig(part, 0);
    if (proc < 0 || !isNamePart(part[proc]))
        return false;
    int k = proc;
    for (int dot = nextSig(part, k); dot >= 0 && part[dot].is(T::Dot); dot = nextSig(part, k))
        k = nextSig(part, dot);  // dbo.sp_rename
    if (k < 0 || part[k].tok.nameText().compare(QLatin1String("sp_rename"), Qt::CaseInsensitive) != 0)
        return false;
    const int from = nextSig(part, k);
    if (from < 0)
        return false;
    const std::vector<Seq> list = arguments(part, from, int(part.size()));
    if (list.size() < 2)
        return false;
    for (const Seq &a : list) {
        const int f = firstSig(a);
        if (f < 0 || a[f].is(T::Variable))
            return false;  // @objname = ...: not taken here
    }
    const QStringList old = nameParts(list[0]);
    const QString now = literalOf(list[1]);
    const QString type = list.size() >= 3 ? literalOf(list[2]).toUpper() : QString();
    if (old.isEmpty() || now.isEmpty())
        return false;
    if (type == QLatin1String("COLUMN")) {
        if (old.size() < 2)
            return false;
        d.sql = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                    .arg(quotedName(old[old.size() - 2]), quotedName(old.last()), quotedName(now));
    } else if (type.isEmpty() || type == QLatin1String("OBJECT")) {
        // the identity and key triggers name the table in their texts: renamed with it
        d.kind = DialectStatement::Assign;
        d.sql = QStringLiteral("ALTER TABLE %1 RENAME TO %2; SELECT QV_RENAMED_TABLE(%3, %4)")
                    .arg(quotedName(old.last()), quotedName(now), QuoteSqlString(old.last()), QuoteSqlString(now));
    } else {
        return false;
    }
    d.changesSchema = true;
    return true;
}

} // namespace

bool schemaCommandRule(Seq &part, DialectStatement &d)
{
    if (part.empty())
        return false;
    if (part[0].isWord(W("DBCC")))
        return checkIdent(part, d);
    if (part[0].isWord(W("EXEC")) || part[0].isWord(W("EXECUTE")))
        return rename(part, d);
    return false;
}

} // namespace ado::dialect
