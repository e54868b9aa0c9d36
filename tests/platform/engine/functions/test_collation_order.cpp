// The SQLSRV collation's order, checked against the rule as first written
// (character by character, kept here as the reference) over texts with
// accents, blanks, case, ñ and the right-aligned codes that share long runs.
#include "platform/engine/functions/SqliteFunctions.h"

#include <QChar>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace reference {
constexpr char32_t kSkip = 0xFFFFFFFF;  // combining mark: ignored by the collation

char32_t foldSlow(char32_t cp)
{
    if (cp >= 0x300 && cp <= 0x36F)
        return kSkip;
    if (cp > 0xFFFF)
        return cp;
    // Reduce to the base letter through canonical decompositions (ǖ -> ü -> u).
    char16_t c = char16_t(cp);
    for (int guard = 0; guard < 4; ++guard) {
        QChar q(c);
        if (q.decompositionTag() != QChar::Canonical)
            break;
        const QString d = q.decomposition();
        if (d.isEmpty())
            break;
        c = d.at(0).unicode();
    }
    return QChar(c).toCaseFolded().unicode();
}

const std::array<char32_t, 0x250> &foldTable()
{
    static const std::array<char32_t, 0x250> table = [] {
        std::array<char32_t, 0x250> t{};
        for (char32_t cp = 0; cp < 0x250; ++cp) {
            if (cp < 0x80)
                t[cp] = (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
            else
                t[cp] = foldSlow(cp);
        }
        return t;
    }();
    return table;
}

inline char32_t fold(char32_t cp)
{
    if (cp < 0x250)
        return foldTable()[cp];
    return foldSlow(cp);
}

// case-insensitive, accent-sensitive collation.
inline char32_t foldCase(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp > 0xFFFF)
        return cp;
    return QChar(char16_t(cp)).toCaseFolded().unicode();
}

// Decodes one UTF-8 sequence; malformed bytes come through as themselves.
inline char32_t decodeUtf8(const unsigned char *s, int n, int &i)
{
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
    if (len == 1 || i + len > n) {
        ++i;
        return c;
    }
    char32_t cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    return cp;
}

// Next folded character of s from i, skipping combining marks; 0 at the end.
inline bool nextFolded(const unsigned char *s, int n, int &i, char32_t &out)
{
    while (i < n) {
        char32_t f = fold(decodeUtf8(s, n, i));
        if (f != kSkip) {
            out = f;
            return true;
        }
    }
    return false;
}

int collateBase(const unsigned char *a, int na, const unsigned char *b, int nb);

// Accent marks decide between texts whose letters are the same: case
// folded, canonically decomposed (a composed and a decomposed é are equal).
int collateAccents(const unsigned char *a, int na, const unsigned char *b, int nb)
{
    auto key = [](const unsigned char *s, int n) {
        while (n > 0 && s[n - 1] == ' ')
            --n;
        return QString::fromUtf8(reinterpret_cast<const char *>(s), n)
            .toCaseFolded()
            .normalized(QString::NormalizationForm_D);
    };
    const int c = key(a, na).compare(key(b, nb));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool hasNonAscii(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return true;
    return false;
}

// Letters first (so á sorts beside a), then accents (so á is not a).
int collateUtf8(const unsigned char *a, int na, const unsigned char *b, int nb)
{
    const int base = collateBase(a, na, b, nb);
    if (base != 0 || !(hasNonAscii(a, na) || hasNonAscii(b, nb)))
        return base;
    return collateAccents(a, na, b, nb);
}

int collateBase(const unsigned char *a, int na, const unsigned char *b, int nb)
{
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    int i = 0, j = 0;
    for (;;) {
        // Fast path: plain ASCII on both sides.
        if (i < na && j < nb && a[i] < 0x80 && b[j] < 0x80) {
            unsigned char x = a[i], y = b[j];
            if (x >= 'A' && x <= 'Z')
                x += 32;
            if (y >= 'A' && y <= 'Z')
                y += 32;
            if (x != y) {
                // A combining mark may follow the ASCII letter: fall back.
                if (!((i + 1 < na && a[i + 1] >= 0x80) || (j + 1 < nb && b[j + 1] >= 0x80)))
                    return x < y ? -1 : 1;
            } else {
                ++i;
                ++j;
                continue;
            }
        }
        char32_t ca = 0, cb = 0;
        bool ha = nextFolded(a, na, i, ca);
        bool hb = nextFolded(b, nb, j, cb);
        if (!ha || !hb)
            return ha ? 1 : (hb ? -1 : 0);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

} // namespace reference

namespace {

int sign(int x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

int referenceCompare(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return sign(reference::collateUtf8(reinterpret_cast<const unsigned char *>(ua.constData()), int(ua.size()),
                                       reinterpret_cast<const unsigned char *>(ub.constData()), int(ub.size())));
}

const char *const kTexts[] = {
    "", " ", "a", "A", "a ", " a", "á", "Á", "à", "ä", "ab", "aB", "áb", "a\xcc\x81", "a\xcc\x81" "b", "ae", "æ",
    "n", "ñ", "Ñ", "nz", "ña", "nandu", "ñandú", "Ñandú  ", "Ñandu", "o", "ó", "z", "Z", "zz",
    "                     1234", "                     1235", "                    12345",
    "                     123a", "                     123A", "                     123á", "                     123",
    "                      123", "ABCDEFGHIJ", "abcdefghij ", "abcdefghijk", "abcdefghé", "abcdefghe\xcc\x81",
    "abcdefghijklmnopqrstuvwxñ", "abcdefghijklmnopqrstuvwxn", "ABCDEFGHIJKLMNOPQRSTUVWXÑ", "12", "1 2", "1", "-", "_",
    "ß", "ss", "Camión", "camion", "CAMIÓN", "camión   ", "çedilla", "cedilla", "ü", "u", "y", "ÿ", "\t", "a\tb",
};

TEST(SqlsrvCollationOrder, EveryPairComparesAsTheReferenceRule)
{
    for (const char *x : kTexts)
        for (const char *y : kTexts) {
            const QString a = QString::fromUtf8(x), b = QString::fromUtf8(y);
            EXPECT_EQ(sign(ado::CompareSqlText(a, b)), referenceCompare(a, b)) << x << " | " << y;
        }
}

TEST(SqlsrvCollationOrder, OrderByAndIndexFollowTheReferenceOrder)
{
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("C.db").toUtf8().constData(), &db), SQLITE_OK);
    ado::RegisterSqliteFunctions(db);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, X varchar(40) COLLATE SQLSRV);"
                               "CREATE INDEX IX_T_X ON T (X);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *ins = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T (X) VALUES (?1)", -1, &ins, nullptr);
    std::vector<QString> expected;
    for (const char *x : kTexts) {
        sqlite3_bind_text(ins, 1, x, -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        expected.push_back(QString::fromUtf8(x));
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString &a, const QString &b) { return referenceCompare(a, b) < 0; });
    // Ties (equal under the rule) come in insertion order, as the stable sort keeps them.
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT X FROM T INDEXED BY IX_T_X ORDER BY X, ID", -1, &st, nullptr);
    std::vector<QString> got;
    while (sqlite3_step(st) == SQLITE_ROW)
        got.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    EXPECT_EQ(got, expected);
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    sqlite3_step(st);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
