#pragma once
// A small lexical view of a statement in SQL Server's dialect: every rewrite
// of the data layer (security views, Oracle dialect) works on these tokens so
// that it never touches the inside of a literal, a comment or a longer name.
#include <QString>
#include <vector>

namespace data {

struct TokenSql {
    enum Tipo { Espacio, Palabra, Numero, Texto, Identificador, Comentario, Simbolo };
    Tipo tipo = Simbolo;
    QString texto;

    bool esPalabra(const char *p) const;  // a word equal to p, letter case ignored
    bool esSimbolo(char c) const { return tipo == Simbolo && texto.size() == 1 && texto[0] == QLatin1Char(c); }
    // The name of a word or of a bracketed / double-quoted identifier.
    QString nombre() const;
};

using TokensSql = std::vector<TokenSql>;

// Splits a statement into tokens; joining the texts gives back the input.
TokensSql TokenizaSql(const QString &sql);
QString UneTokens(const TokensSql &t, size_t desde = 0, size_t hasta = size_t(-1));

// Index of the next token at or after i that is not blank or a comment;
// t.size() when none.
size_t SiguienteSignificativo(const TokensSql &t, size_t i);
// Index of the previous significant token before i; size_t(-1) when none.
size_t AnteriorSignificativo(const TokensSql &t, size_t i);

} // namespace data
