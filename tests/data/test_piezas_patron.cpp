// The trigram table finds every text the LIKE matches: for each pattern and
// text, when '%pattern%' matches the text, the pattern's phrases match the
// table's row of that text. Sets, negated sets, ranges, wildcards, blanks,
// control characters and a NUL in the texts never make a phrase the row
// lacks.
#include "data/BusquedaTrigramas.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

// The LIKE result is the reference. Each pair it accepts is searched again by full text, which
// must return that text's row. The check runs one way: a row the phrases find but the LIKE rejects
// is not a failure.
TEST(PiezasDePatron, ThePhrasesFindEveryTextTheLikeMatches)
{
    // A text holding a NUL passes its length, since the plain constructor would stop there: 4 + 1
    // + 7 bytes give 12. The literals split after \x01 and \x7F because a hex escape would
    // otherwise swallow the D or C that follows.
    const std::string textos[] = {
        "CAJA X] AZUL", "CAJA [X] ROJA", "[] CORCHETES", "A^B ACENTO", "ABC-DEF", std::string("ZUMO\0NARANJA", 12),
        std::string("\0CERO DELANTE", 13), "TAB\tULADO", "LINEA\r\nNUEVA", "UNO\x01" "DOS\x1F" "TRES\x7F" "CUATRO",
        "CAF\xC3\x89 SOLO", "cafe\xCC\x81 solo", "50% DESCUENTO", "A_B MIXTO", "x]]y", "]]]", "a-c]",
        "ZUMO\xCD\xBENARANJA", "VINO  TINTO", "  CON BLANCOS  ", "O'HARA",
    };
    const char *const patrones[] = {
        "[]]", "[^x]]", "[a-c]]", "x]", "[x]", "[]] co", "c[^]]erre", "na[q-s]anja", "roj_", "umo%ranj",
        "[^a-c]-def", "a^b", "[a^]b a", "]]", "[]]]", "x]]", "c-d", "caf_ solo", "CAFÉ SOLO", "zumo;naranja",
        "50%", "5[0-9]%", "a_b", "a[_]b", "x] a", "naranja", "cero delante", "ulado", "nueva", "cuatro", "dos",
        "vino  t", " con blancos ", "[", "[x", "a[]b", "o'hara", "[^]]]]", "a[-]c", "a[c-a]c",
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Must precede the INSERT's prepare, which fails while QV_SEARCH_TEXT is unknown to the
    // connection.
    ado::RegisterSqliteFunctions(db);
    ASSERT_EQ(sqlite3_exec(db, "CREATE VIRTUAL TABLE T USING fts5(Texto, tokenize = 'trigram case_sensitive 0', columnsize = 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *mete = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO T (rowid, Texto) VALUES (?1, QV_SEARCH_TEXT(?2))", -1, &mete, nullptr), SQLITE_OK);
    for (size_t i = 0; i < std::size(textos); ++i) {
        // The rowid is the index plus one, so text 5, the one with the NUL, is row 6 and can be
        // asked for alone below.
        sqlite3_bind_int64(mete, 1, sqlite3_int64(i + 1));
        // The explicit length carries the bytes after a NUL. SQLITE_STATIC makes no copy, so the
        // array has to outlive the statement.
        sqlite3_bind_text(mete, 2, textos[i].data(), int(textos[i].size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(mete), SQLITE_DONE);
        sqlite3_reset(mete);
    }
    sqlite3_finalize(mete);
    sqlite3_stmt *like = nullptr, *match = nullptr;
    // Parameter 1 is the pattern and 2 the text, though they appear in the opposite order.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?2 LIKE ('%' || ?1 || '%')", -1, &like, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM T WHERE T MATCH ?1 AND rowid = ?2", -1, &match, nullptr), SQLITE_OK);
    int vistas = 0, buscadas = 0;
    for (const char *p : patrones) {
        const QString frases = data::trigramas::FrasesDePatron(QString::fromUtf8(p));
        const QByteArray f = frases.toUtf8();
        for (size_t i = 0; i < std::size(textos); ++i) {
            sqlite3_bind_text(like, 1, p, -1, SQLITE_STATIC);
            sqlite3_bind_text(like, 2, textos[i].data(), int(textos[i].size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(like), SQLITE_ROW);
            const bool coincide = sqlite3_column_int(like, 0) == 1;
            sqlite3_reset(like);
            if (!coincide)
                continue;
            ++vistas;
            // A trigram index can't find a phrase of fewer than three characters, so a pattern may
            // yield no phrases at all.
            if (frases.isEmpty())
                continue; // searched plainly
            ++buscadas;
            sqlite3_bind_text(match, 1, f.constData(), int(f.size()), SQLITE_STATIC);
            sqlite3_bind_int64(match, 2, sqlite3_int64(i + 1));
            // count(*) returns a row even when nothing matches, so any other result means the
            // query itself failed, for example on phrase syntax FTS5 rejects.
            ASSERT_EQ(sqlite3_step(match), SQLITE_ROW) << sqlite3_errmsg(db) << " for " << f.constData();
            EXPECT_EQ(sqlite3_column_int(match, 0), 1) << "pattern " << p << " (" << f.constData() << ") text " << i;
            sqlite3_reset(match);
        }
    }
    // Statements go before the connection: sqlite3_close refuses to close while one is still open.
    sqlite3_finalize(like);
    sqlite3_finalize(match);
    sqlite3_close(db);
    // not an agreement on finding nothing
    EXPECT_GE(vistas, 40);
    // Without this floor, empty phrases for every pattern would skip each search and still pass.
    EXPECT_GE(buscadas, 20);
}

} // namespace
