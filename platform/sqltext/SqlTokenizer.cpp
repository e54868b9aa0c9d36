#include "platform/sqltext/SqlTokenizer.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace ado {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#'); }
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
           || c == QLatin1Char('@');
}

} // namespace

QString SqlToken::nameText() const
{
    if (kind == Name && text.size() >= 2) {
        QString inner = text.mid(1, text.size() - 2);
        if (text.startsWith(QLatin1Char('[')))
            return inner.replace(QLatin1String("]]"), QLatin1String("]"));
        return inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return text;
}

QString SqlToken::stringValue() const
{
    qsizetype start = text.indexOf(QLatin1Char('\''));
    if (start < 0)
        return text;
    QString inner = text.mid(start + 1, text.size() - start - 2);
    return inner.replace(QLatin1String("''"), QLatin1String("'"));
}

QString QuoteSqlString(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

namespace {

// Past the closing quote of a literal or name starting at `from` (its
// opening character); a doubled closing character stands for itself. An
// unterminated one runs to the end of the text.
qsizetype quotedEnd(QStringView s, qsizetype from, QChar close, bool *closed = nullptr)
{
    const qsizetype n = s.size();
    qsizetype k = from + 1;
    while (k < n) {
        if (s[k] == close) {
            if (k + 1 < n && s[k + 1] == close) {
                k += 2;
                continue;
            }
            if (closed)
                *closed = true;
            return k + 1;
        }
        ++k;
    }
    if (closed)
        *closed = false;
    return n;
}

// Past a block comment starting at i; SQL Server nests them.
qsizetype blockCommentEnd(QStringView s, qsizetype i, bool *closed = nullptr)
{
    const qsizetype n = s.size();
    qsizetype k = i + 2;
    int depth = 1;
    while (k < n && depth > 0) {
        if (s[k] == QLatin1Char('/') && k + 1 < n && s[k + 1] == QLatin1Char('*'))
            ++depth, k += 2;
        else if (s[k] == QLatin1Char('*') && k + 1 < n && s[k + 1] == QLatin1Char('/'))
            --depth, k += 2;
        else
            ++k;
    }
    if (closed)
        *closed = depth == 0;
    return k;
}

// The one scanner behind both forms: push(kind, from, to) for each token.
template <class Push>
void scanSql(QStringView s, Push &&push)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto closeQuoted = [&](qsizetype from, QChar close) { return quotedEnd(s, from, close); };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            qsizetype k = i;
            while (k < n && s[k].isSpace())
                ++k;
            push(SqlToken::Space, i, k);
            i = k;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype k = i;
            while (k < n && s[k] != QLatin1Char('\n') && s[k] != QLatin1Char('\r'))
                ++k;
            push(SqlToken::Comment, i, k);
            i = k;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype k = blockCommentEnd(s, i);
            push(SqlToken::Comment, i, k);
            i = k;
        } else if (c == QLatin1Char('\'')) {
            qsizetype k = closeQuoted(i, QLatin1Char('\''));
            push(SqlToken::String, i, k);
            i = k;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\'')) {
            qsizetype k = closeQuoted(i + 1, QLatin1Char('\''));
            push(SqlToken::String, i, k);
            i = k;
        } else if (c == QLatin1Char('"')) {
            qsizetype k = closeQuoted(i, QLatin1Char('"'));
            push(SqlToken::Name, i, k);
            i = k;
        } else if (c == QLatin1Char('[')) {
            qsizetype k = closeQuoted(i, QLatin1Char(']'));
            push(SqlToken::Name, i, k);
            i = k;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype k = i;
            if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
                k += 2;
                while (k < n && (s[k].isDigit() || QStringLiteral("abcdefABCDEF").contains(s[k])))
                    ++k;
            } else {
                while (k < n && s[k].isDigit())
                    ++k;
                if (k < n && s[k] == QLatin1Char('.')) {
                    ++k;
                    while (k < n && s[k].isDigit())
                        ++k;
                }
                if (k < n && (s[k] == QLatin1Char('e') || s[k] == QLatin1Char('E'))) {
                    qsizetype e = k + 1;
                    if (e < n && (s[e] == QLatin1Char('+') || s[e] == QLatin1Char('-')))
                        ++e;
                    if (e < n && s[e].isDigit()) {
                        k = e;
                        while (k < n && s[k].isDigit())
                            ++k;
                    }
                }
            }
            push(SqlToken::Number, i, k);
            i = k;
        } else if (c == QLatin1Char('@')) {
            qsizetype k = i + 1;
            while (k < n && (isWordChar(s[k])))
                ++k;
            push(SqlToken::Variable, i, k);
            i = k;
        } else if (isWordStart(c)) {
            qsizetype k = i + 1;
            while (k < n && isWordChar(s[k]))
                ++k;
            push(SqlToken::Word, i, k);
            i = k;
        } else if (c == QLatin1Char('(')) {
            push(SqlToken::LParen, i, i + 1), ++i;
        } else if (c == QLatin1Char(')')) {
            push(SqlToken::RParen, i, i + 1), ++i;
        } else if (c == QLatin1Char(',')) {
            push(SqlToken::Comma, i, i + 1), ++i;
        } else if (c == QLatin1Char(';')) {
            push(SqlToken::Semicolon, i, i + 1), ++i;
        } else if (c == QLatin1Char('.')) {
            push(SqlToken::Dot, i, i + 1), ++i;
        } else {
            static const char *const two[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||", "=="};
            qsizetype len = 1;
            for (const char *t : two)
                if (c == QLatin1Char(t[0]) && next == QLatin1Char(t[1]))
                    len = 2;
            push(SqlToken::Op, i, i + len);
            i += len;
        }
    }
}

} // namespace

namespace {

// Words and blanks come back statement after statement (the same keywords,
// tables and columns): each thread keeps one shared string of each it saw,
// up to a bound, in place of an allocation per token.
QString interned(QStringView t)
{
    constexpr qsizetype kLongest = 32;
    constexpr size_t kMost = 4096;
    if (t.size() > kLongest)
        return t.toString();
    thread_local std::unordered_map<std::u16string_view, QString> seen;
    const std::u16string_view key(t.utf16(), size_t(t.size()));
    if (const auto it = seen.find(key); it != seen.end())
        return it->second;
    QString text = t.toString();
    if (seen.size() < kMost)
        seen.emplace(std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size())),
                     text);
    return text;
}

} // namespace

std::vector<SqlToken> TokenizeSql(QStringView s)
{
    std::vector<SqlToken> out;
    out.reserve(size_t(s.size() / 3 + 4));
    // One-character tokens (blanks, commas, parentheses, operators) share
    // one string each instead of allocating their own.
    static const auto ones = [] {
        std::array<QString, 128> a;
        for (size_t c = 0; c < a.size(); ++c)
            a[c] = QString(QChar(char16_t(c)));
        return a;
    }();
    scanSql(s, [&](SqlToken::Kind k, qsizetype from, qsizetype to) {
        if (to - from == 1 && s[from].unicode() < ones.size())
            out.push_back({k, ones[s[from].unicode()]});
        else if (k == SqlToken::Word || k == SqlToken::Space || k == SqlToken::Op)
            out.push_back({k, interned(s.mid(from, to - from))});
        else
            out.push_back({k, s.mid(from, to - from).toString()});
    });
    return out;
}

std::vector<SqlTokenView> TokenizeSqlViews(QStringView s)
{
    std::vector<SqlTokenView> out;
    out.reserve(size_t(s.size() / 3 + 4));
    scanSql(s, [&](SqlToken::Kind k, qsizetype from, qsizetype to) { out.push_back({k, s.mid(from, to - from)}); });
    return out;
}

bool SqlToken::unterminated() const
{
    bool closed = true;
    if (kind == String)
        quotedEnd(text, text.indexOf(QLatin1Char('\'')), QLatin1Char('\''), &closed);
    else if (kind == Name)
        quotedEnd(text, 0, text.startsWith(QLatin1Char('[')) ? QLatin1Char(']') : QLatin1Char('"'), &closed);
    else if (kind == Comment && text.startsWith(QLatin1String("/*")))
        blockCommentEnd(text, 0, &closed);
    return !closed;
}

QStringList SplitSqlStatements(QStringView s)
{
    QStringList out;
    qsizetype start = 0, at = 0;
    bool any = false;
    auto cut = [&] {
        if (any)
            out << s.mid(start, at - start).toString();
        any = false;
    };
    scanSql(s, [&](SqlToken::Kind k, qsizetype from, qsizetype to) {
        if (k == SqlToken::Semicolon) {
            at = from;
            cut();
            start = to;
        } else if (k != SqlToken::Space && k != SqlToken::Comment) {
            any = true;
        }
    });
    at = s.size();
    cut();
    return out;
}

} // namespace ado
