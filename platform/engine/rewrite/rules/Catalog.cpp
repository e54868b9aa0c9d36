// Connection keywords SQL Server reads without parentheses. A view that
// names them keeps the function call, so every later read works.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

void catalogRule(Seq &s)
{
    for (int i = 0; i < int(s.size()); ++i) {
        Node &n = s[i];
        if (!n.is(T::Word))
            continue;
        const int p = prevSig(s, i);
        if (p >= 0 && s[p].is(T::Dot))
            continue;  // a column of that name
        if (n.tok.isWord(QLatin1StringView("SYSTEM_USER")))
            n.tok.text = QStringLiteral("QV_SYSTEM_USER()");
        else if (n.tok.isWord(QLatin1StringView("CURRENT_USER")) || n.tok.isWord(QLatin1StringView("SESSION_USER")))
            n.tok.text = QStringLiteral("QV_USER_NAME()");
    }
}

} // namespace ado::dialect
