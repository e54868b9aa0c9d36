#pragma once
// Splits SQL Server text into tokens without losing a character: joining
// the texts of the tokens gives the input back. Quoted literals ('...' with
// doubled quotes, N'...'), quoted names ("..." and [...]) and comments
// (-- and /* */) are single tokens, so no rewrite ever reaches inside them.
#include "platform/sqltext/AsciiText.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace ado {

struct SqlToken {
    enum Kind {
        Space,     // blanks, tabs, line ends
        Comment,   // -- to end of line, /* ... */
        Word,      // keyword or plain name
        Name,      // "quoted" or [bracketed] name
        String,    // 'text' or N'text'
        Number,    // 12, 1.5, .5, 1e3, 0x1F
        Variable,  // @name, @@IDENTITY
        LParen,
        RParen,
        Comma,
        Semicolon,
        Dot,
        Op         // operators: + - * / % = <> != < > <= >= || & | ^ ~ and others
    };
    Kind kind = Space;
    QString text;

    bool isWord(QLatin1StringView w) const { return kind == Word && EqualsIgnoreCase(text, w); }
    bool isOp(QLatin1StringView o) const { return kind == Op && text == o; }
    bool significant() const { return kind != Space && kind != Comment; }
    // The name without its quotes ([a b] -> a b, "x" -> x); a word as is.
    QString nameText() const;
    // The literal's value without quotes and N prefix, quotes undoubled.
    QString stringValue() const;
    // A literal, quoted name or block comment that runs to the end of the
    // text without its closing mark.
    bool unterminated() const;
};

std::vector<SqlToken> TokenizeSql(QStringView text);

// The same split as TokenizeSql, each token a view into the text (no copy):
// for rewrites that run on every statement. The views live as long as the
// text they were read from.
struct SqlTokenView {
    SqlToken::Kind kind = SqlToken::Space;
    QStringView text;
};
std::vector<SqlTokenView> TokenizeSqlViews(QStringView text);

// A text cut at the ";" that end statements, by the tokens above (so never
// inside a literal, a quoted name or a comment), for a driver that takes
// one statement a call. Pieces with nothing but blanks and comments are left out.
QStringList SplitSqlStatements(QStringView text);

// A text literal in SQLite's form ('...' with quotes doubled).
QString QuoteSqlString(const QString &value);

} // namespace ado
