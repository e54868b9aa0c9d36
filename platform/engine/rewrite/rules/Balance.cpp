// Texts SQL Server's parser refuses before running any of them: a literal,
// quoted name or block comment left open, and parentheses or CASE ... END
// that do not pair. The rewrite must not close them on its own.
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

namespace {

DialectError unclosedQuote(QStringView inner)
{
    return {105, QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(inner)};
}

DialectError syntaxNear(const QString &near)
{
    return {102, QStringLiteral("Incorrect syntax near '%1'.").arg(near)};
}

} // namespace

DialectError unbalancedError(const std::vector<SqlToken> &toks)
{
    std::vector<bool> open;  // true for "(", false for CASE
    const SqlToken *last = nullptr;
    for (const SqlToken &t : toks) {
        // Only the last token can lack its closing mark: it runs to the end.
        if (&t == &toks.back() && t.unterminated()) {
            if (t.kind == T::Comment)
                return {113, QStringLiteral("Missing end comment mark '*/'.")};
            const qsizetype quote = t.kind == T::String ? t.text.indexOf(QLatin1Char('\'')) : 0;
            return unclosedQuote(QStringView(t.text).mid(quote + 1));
        }
        if (t.kind == T::LParen || t.isWord(QLatin1StringView("CASE"))) {
            open.push_back(t.kind == T::LParen);
        } else if (t.kind == T::RParen) {
            if (open.empty() || !open.back())
                return syntaxNear(t.text);
            open.pop_back();
        } else if (t.isWord(QLatin1StringView("END")) && !open.empty() && !open.back()) {
            open.pop_back();  // other ENDs close BEGIN blocks, which the statement parser checks
        }
        if (t.significant())
            last = &t;
    }
    if (!open.empty() && last)
        return syntaxNear(last->text);
    return {};
}

} // namespace ado::dialect
