// The SQLSRV collation of the embedded schema's text columns (case-insensitive,
// accent-sensitive, trailing blanks ignored; SqliteFunctions.h says more), the
// SQLDATE collation of its datetime columns, and the case folding LIKE shares
// (SqliteFolding.h).
#include "platform/engine/functions/SqliteFunctions.h"
#include "platform/engine/functions/SqliteFolding.h"
#include "platform/engine/functions/SqliteFunctionsInternal.h"
#include "platform/engine/rewrite/rules/Dates.h"

#include <QChar>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace ado {

namespace {

// ---------------------------------------------------------------- folding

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
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ULL)
            return true;
    }
    for (; i < n; ++i)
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

// Length of the run of plain ASCII bytes both texts share from the start,
// compared eight bytes at a time: equal bytes fold alike, so the rule
// starts after them (a combining mark after the run is still seen there).
int sharedAsciiRun(const unsigned char *a, const unsigned char *b, int n)
{
    int k = 0;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    while (k + 8 <= n) {
        std::uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y || ((x | y) & kHigh) != 0)
            break;
        k += 8;
    }
    while (k < n && a[k] == b[k] && a[k] < 0x80)
        ++k;
    return k;
}

int collateBase(const unsigned char *a, int na, const unsigned char *b, int nb)
{
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    int i = sharedAsciiRun(a, b, std::min(na, nb)), j = i;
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

int collateCallback(void *, int na, const void *a, int nb, const void *b)
{
    // The same bytes are the same text under any rule: an index seek on a
    // coded column (a list's code) compares mostly equal keys.
    if (na == nb && std::memcmp(a, b, size_t(na)) == 0)
        return 0;
    return collateUtf8(static_cast<const unsigned char *>(a), na,
                       static_cast<const unsigned char *>(b), nb);
}

int collateDates(void *, int na, const void *a, int nb, const void *b)
{
    return CompareSqlDates(static_cast<const unsigned char *>(a), na, static_cast<const unsigned char *>(b), nb,
                           collateUtf8);
}

// Text of ASCII and Latin letters below U+0300 (none of them combining, so
// the text is already in NFC) case folded into out[0..cap); the number of
// characters, or -1 for any other text or one longer than cap.
int foldLatin(const unsigned char *s, int n, char32_t *out, int cap)
{
    static const std::array<char32_t, 0x300> table = [] {
        std::array<char32_t, 0x300> t{};
        for (char32_t cp = 0; cp < 0x300; ++cp)
            t[cp] = foldCase(cp);
        return t;
    }();
    int len = 0;
    for (int i = 0; i < n; ++len) {
        if (len == cap)
            return -1;
        const unsigned char c = s[i];
        if (c < 0x80) {
            out[len] = table[c];
            ++i;
        } else if (c >= 0xC2 && c <= 0xCB && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            out[len] = table[(char32_t(c & 0x1F) << 6) | (s[i + 1] & 0x3F)];
            i += 2;
        } else {
            return -1;
        }
    }
    return len;
}

// Case-folded characters for LIKE, which keeps accents significant.
std::u32string foldedOf(const unsigned char *s, int n)
{
    if (!hasNonAscii(s, n)) {
        std::u32string out(size_t(n), U'\0');
        for (int k = 0; k < n; ++k)
            out[size_t(k)] = (s[k] >= 'A' && s[k] <= 'Z') ? s[k] + 32 : s[k];
        return out;
    }
    const std::u32string u =
        QString::fromUtf8(reinterpret_cast<const char *>(s), n).normalized(QString::NormalizationForm_C).toStdU32String();
    std::u32string out;
    out.reserve(u.size());
    for (char32_t c : u)
        out.push_back(foldCase(c));
    return out;
}

} // namespace

namespace functiondetail {

void registerCollations(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, kSqlServerCollation, SQLITE_UTF8, nullptr, collateCallback, nullptr);
    sqlite3_create_collation_v2(db, kSqlDateCollation, SQLITE_UTF8, nullptr, collateDates, nullptr);
}

} // namespace functiondetail

int CompareSqlText(QStringView a, QStringView b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return collateUtf8(reinterpret_cast<const unsigned char *>(ua.constData()), int(ua.size()),
                       reinterpret_cast<const unsigned char *>(ub.constData()), int(ub.size()));
}

char32_t FoldCase(char32_t cp) { return foldCase(cp); }
bool HasNonAscii(const unsigned char *s, int n) { return hasNonAscii(s, n); }
std::u32string FoldedOf(const unsigned char *s, int n) { return foldedOf(s, n); }
int FoldLatin(const unsigned char *s, int n, char32_t *out, int cap) { return foldLatin(s, n, out, cap); }

} // namespace ado
