// Texts SQL Server's parser refuses before running any of them: a literal,
// quoted name or block comment left open, and parentheses or CASE ... END
// that do not pair. The rewrite must not close them on its own.
#include "platform/ado/dialect/Rules.h"

namespace ado::dialect {

namespace {

// Whether a quoted token (opening character at `from`) ends at its last
// character; a doubled closing character stands for itself.
bool quotedClosed(QStringView t, qsizetype from, QChar close)
{
    qsizetype k = from + 1;
    while (k < t.size()) {
        if (t[k] == close) {
            if (k + 1 < t.size() && t[k + 1] == close) {
                k += 2;
                continue;
            }
            return k == t.size() - 1;
        }
        ++k;
    }
    return false;
}

// Whether a /* comment's nested levels all close.
bool blockCommentClosed(QStringView t)
{
    int depth = 0;
    for (qsizetype k = 0; k + 1 < t.size(); ++k) {
        if (t[k] == QLatin1Char('/') && t[k + 1] == QLatin1Char('*'))
            ++depth, ++k;
        else if (t[k] == QLatin1Char('*') && t[k + 1] == QLatin1Char('/'))
            --depth, ++k;
    }
    return depth == 0;
}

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
        if (t.kind == T::Comment && t.text.startsWith(QLatin1String("/*")) && !blockCommentClosed(t.text))
            return {113, QStringLiteral("Missing end comment mark '*/'.")};
        if (t.kind == T::String) {
            const qsizetype q = t.text.indexOf(QLatin1Char('\''));
            if (!quotedClosed(t.text, q, QLatin1Char('\'')))
                return unclosedQuote(QStringView(t.text).mid(q + 1));
        } else if (t.kind == T::Name) {
            const QChar close = t.text.startsWith(QLatin1Char('[')) ? QLatin1Char(']') : QLatin1Char('"');
            if (!quotedClosed(t.text, 0, close))
                return unclosedQuote(QStringView(t.text).mid(1));
        } else if (t.kind == T::LParen || t.isWord(QLatin1StringView("CASE"))) {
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
