/*
 * Cuts a statement into consecutive tokens and offers the helpers that rewrites use to walk and
 * rejoin them. TokenizaSql looks at the first character to choose the kind of token, then advances
 * to its end; each character lands in exactly one token, which is why UneTokens can restore the
 * text. The two Significativo functions step over blanks and comments in either direction.
 */
#include "data/TokensSql.h"

namespace data {

namespace {

bool esInicioPalabra(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool esParteDePalabra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$');
}

} // namespace

bool TokenSql::esPalabra(const char *p) const
{
    // Called for every token by every rule: a mismatch shows at once.
    if (tipo != Palabra)
        return false;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        const char e = p[i];
        // A zero means p ended before the word did, and stopping here keeps the loop from reading
        // beyond p. Characters above 0x7F do not match, so p must be plain ASCII.
        if (e == 0 || c > 0x7F)
            return false;
        const char16_t cu = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
        const char eu = (e >= 'a' && e <= 'z') ? char(e - 32) : e;
        if (cu != char16_t(eu))
            return false;
    }
    // The word is used up, so p must end here too: SELECT does not match "SELECTED".
    return p[n] == 0;
}

QString TokenSql::nombre() const
{
    if (tipo == Identificador && texto.size() >= 2) {
        const QChar cierre = texto[0] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        QString n = texto.mid(1, texto.size() - 2);
        // Inside the delimiters a doubled closing one stands for itself: [a]]b] gives a]b.
        n.replace(QString(2, cierre), QString(cierre));
        return n;
    }
    return texto;
}

TokensSql TokenizaSql(const QString &sql)
{
    TokensSql out;
    const qsizetype n = sql.size();
    // A rough guess at one token per three characters, to save reallocations: 30 characters
    // reserve 14.
    out.reserve(size_t(n / 3 + 4));
    qsizetype i = 0;
    auto push = [&](TokenSql::Tipo tipo, qsizetype desde, qsizetype hasta) {
        out.push_back(TokenSql{tipo, sql.mid(desde, hasta - desde)});
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype desde = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(TokenSql::Espacio, desde, i);
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    // A doubled quote belongs to the literal, so both are skipped: 'O''Brien' is
                    // one token. A literal left open runs to the end of the statement.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(TokenSql::Texto, desde, i);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar cierre = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            while (i < n) {
                if (sql[i] == cierre) {
                    if (i + 1 < n && sql[i + 1] == cierre) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(TokenSql::Identificador, desde, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The line end is not part of the comment; it becomes a blank token, so dropping the
            // comment does not join two lines.
            while (i < n && sql[i] != QLatin1Char('\n') && sql[i] != QLatin1Char('\r'))
                ++i;
            push(TokenSql::Comentario, desde, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype fin = sql.indexOf(QLatin1String("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
            push(TokenSql::Comentario, desde, i);
        } else if (c.isDigit()) {
            // Points are taken without counting them, so 1.5 is one number. An exponent counts as
            // letters, which makes 1e3 a Palabra.
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
                ++i;
            // A run like 1A is part of a name, not a number.
            if (i < n && esInicioPalabra(sql[i])) {
                while (i < n && esParteDePalabra(sql[i]))
                    ++i;
                push(TokenSql::Palabra, desde, i);
            } else {
                push(TokenSql::Numero, desde, i);
            }
        } else if (esInicioPalabra(c)) {
            while (i < n && esParteDePalabra(sql[i]))
                ++i;
            push(TokenSql::Palabra, desde, i);
        } else {
            // One character per symbol: ">=" arrives as two tokens, and a rule must look at both.
            ++i;
            push(TokenSql::Simbolo, desde, i);
        }
    }
    return out;
}

QString UneTokens(const TokensSql &t, size_t desde, size_t hasta)
{
    QString s;
    // Makes the default size_t(-1) mean "to the end"; a desde at or beyond the end gives an empty
    // text.
    if (hasta > t.size())
        hasta = t.size();
    for (size_t i = desde; i < hasta; ++i)
        s += t[i].texto;
    return s;
}

size_t SiguienteSignificativo(const TokensSql &t, size_t i)
{
    while (i < t.size() && (t[i].tipo == TokenSql::Espacio || t[i].tipo == TokenSql::Comentario))
        ++i;
    return i;
}

size_t AnteriorSignificativo(const TokensSql &t, size_t i)
{
    // The index is lowered before the test, so token i itself is not examined and i = 0 gives
    // size_t(-1) at once.
    while (i > 0) {
        --i;
        if (t[i].tipo != TokenSql::Espacio && t[i].tipo != TokenSql::Comentario)
            return i;
    }
    return size_t(-1);
}

} // namespace data
