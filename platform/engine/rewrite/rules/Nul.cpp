// NUL characters. SQL Server reads a NUL outside a literal as a blank and
// keeps one inside a literal as a character of the text; SQLite's parser
// stops at the first NUL, so the rest of the text would be lost (or never
// advanced over).
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

const QChar kNul(u'\0');

// 'a<NUL>b' -> ('a' || char(0) || 'b')
QString splitLiteral(const SqlToken &tok)
{
    const QString value = tok.stringValue();
    QStringList parts;
    QString cur;
    for (QChar c : value) {
        if (c == kNul) {
            if (!cur.isEmpty())
                parts << QuoteSqlString(cur);
            parts << QStringLiteral("char(0)");
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        parts << QuoteSqlString(cur);
    return "(" + parts.join(QStringLiteral(" || ")) + ")";
}

} // namespace

void nulRule(Seq &s)
{
    for (Node &n : s) {
        if (!n.leaf()) {
            nulRule(n.kids);
            if (n.close.text.contains(kNul))
                n.close.text.replace(kNul, QLatin1Char(' '));
            continue;
        }
        if (!n.tok.text.contains(kNul))
            continue;
        if (n.tok.kind == T::String)
            n.tok = {T::Word, splitLiteral(n.tok)};
        else if (n.tok.kind == T::Op)
            n.tok = {T::Space, QString(n.tok.text.size(), QLatin1Char(' '))};
        else
            n.tok.text.replace(kNul, QLatin1Char(' '));  // inside a comment or a name
    }
}

} // namespace ado::dialect
