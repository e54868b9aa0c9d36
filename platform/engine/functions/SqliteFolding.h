#pragma once
// The case folding the engine's LIKE shares with its collation and text
// functions, and the LIKE function itself.
#include <string>

struct sqlite3_context;
struct sqlite3_value;

namespace ado {

// A character case folded (accents kept).
char32_t FoldCase(char32_t cp);
bool HasNonAscii(const unsigned char *s, int n);
// UTF-8 text in NFC, case folded.
std::u32string FoldedOf(const unsigned char *s, int n);
// ASCII and Latin text below U+0300 folded into out[0..cap): the number of
// characters, or -1 for any other text or one longer than cap.
int FoldLatin(const unsigned char *s, int n, char32_t *out, int cap);

// LIKE(pattern, text[, escape]) as SQL Server matches.
void SqlLike(sqlite3_context *ctx, int argc, sqlite3_value **argv);
// QV_LIKE_TEXT(text): the text as LIKE compares it (NFC, case folded).
void SqlLikeText(sqlite3_context *ctx, int argc, sqlite3_value **argv);
// QV_SEARCH_TEXT(text): that text with every control character a blank, as
// the trigram tables hold it.
void SqlSearchText(sqlite3_context *ctx, int argc, sqlite3_value **argv);
// PATINDEX(pattern, text): the 1-based start of the first match, or 0.
void SqlPatindex(sqlite3_context *ctx, int argc, sqlite3_value **argv);

} // namespace ado
