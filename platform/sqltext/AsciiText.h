#pragma once
// Case-insensitive tests against ASCII words without Qt's Unicode folding
// on every call: the rewriter asks them for nearly every token. A text
// holding a character past ASCII goes to Qt, so the answers stay Qt's.
#include <QLatin1StringView>
#include <QtAlgorithms>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ado {

namespace ascii {
inline char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
} // namespace ascii

// s.compare(w, Qt::CaseInsensitive) == 0
inline bool EqualsIgnoreCase(QStringView s, QLatin1StringView w)
{
    if (s.size() != w.size())
        return false;
    const char16_t *a = s.utf16();
    const char *b = w.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t x = a[i];
        const auto y = char16_t(uchar(b[i]));
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return s.compare(w, Qt::CaseInsensitive) == 0;
        if (ascii::lower(x) != ascii::lower(y))
            return false;
    }
    return true;
}

namespace ascii {

// Every character of s is ASCII: an OR of them all, which the compiler
// does many at a time.
inline bool IsAscii(QStringView s)
{
    const char16_t *a = s.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0, n = s.size(); i < n; ++i)
        bits |= a[i];
    return bits < 0x80;
}

// s.contains(w, Qt::CaseInsensitive) for an ASCII s and a non-empty ASCII
// w: the places where the word may start are found eight characters at a
// time where the processor can.
inline bool Contains(QStringView s, QLatin1StringView w)
{
    const char16_t *a = s.utf16();
    const qsizetype n = s.size(), m = w.size();
    const char *b = w.data();
    if (m > n)
        return false;
    // A letter is met in either case: (c | 0x20) is its lower case, and no
    // other character's.
    const char16_t first = lower(char16_t(uchar(b[0])));
    const char16_t fold = first >= u'a' && first <= u'z' ? 0x20 : 0;
    const auto at = [&](qsizetype i) {
        for (qsizetype j = 1; j < m; ++j)
            if (lower(a[i + j]) != lower(char16_t(uchar(b[j]))))
                return false;
        return true;
    };
    const qsizetype starts = n - m + 1;
    qsizetype i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i folds = _mm_set1_epi16(short(fold)), firsts = _mm_set1_epi16(short(first));
    for (; i + 8 <= starts; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        // two bits for each character that may start the word
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(c, folds), firsts)));
        while (mask) {
            const unsigned k = qCountTrailingZeroBits(mask) / 2;
            if (at(i + k))
                return true;
            mask &= ~(3u << (2 * k));
        }
    }
#endif
    for (; i < starts; ++i)
        if (char16_t(a[i] | fold) == first && at(i))
            return true;
    return false;
}

} // namespace ascii

// s.contains(w, Qt::CaseInsensitive): a text or a word past ASCII goes to
// Qt.
inline bool ContainsIgnoreCase(QStringView s, QLatin1StringView w)
{
    char16_t bits = 0;
    for (qsizetype j = 0; j < w.size(); ++j)
        bits |= char16_t(uchar(w.data()[j]));
    if (bits >= 0x80 || !ascii::IsAscii(s))
        return s.contains(w, Qt::CaseInsensitive);
    return w.isEmpty() || ascii::Contains(s, w);
}

// A set of upper-case words asked whether it holds a text's toUpper()
// without making that string for every token.
class UpperWordSet {
public:
    explicit UpperWordSet(const QSet<QString> &words) : words_(words)
    {
        for (const QString &w : words) {
            maxLength_ = std::max(maxLength_, w.size());
            const std::string a = w.toStdString();
            if (a.size() <= kShort)
                short_.push_back(key(a.data(), a.size()));
            else
                long_.push_back(a);
        }
        std::sort(short_.begin(), short_.end());
        std::sort(long_.begin(), long_.end());
    }
    // words.contains(s.toUpper())
    bool containsUpperOf(QStringView s) const
    {
        const qsizetype n = s.size();
        char buf[64];
        if (n > qsizetype(sizeof buf))
            return words_.contains(s.toString().toUpper());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c >= 0x80)
                return words_.contains(s.toString().toUpper());
            buf[i] = char(c >= u'a' && c <= u'z' ? c - 32 : c);
        }
        if (n > maxLength_)
            return false;
        if (size_t(n) <= kShort)
            return std::binary_search(short_.begin(), short_.end(), key(buf, size_t(n)));
        return std::binary_search(long_.begin(), long_.end(), std::string_view(buf, size_t(n)),
                                  [](std::string_view a, std::string_view b) { return a < b; });
    }

private:
    static constexpr size_t kShort = 7;
    // up to seven characters and the length in one integer
    static std::uint64_t key(const char *w, size_t n)
    {
        std::uint64_t k = 0;
        for (size_t i = 0; i < n; ++i)
            k = (k << 8) | std::uint8_t(w[i]);
        return (k << 8) | n;
    }

    QSet<QString> words_;
    std::vector<std::uint64_t> short_;
    std::vector<std::string> long_;
    qsizetype maxLength_ = 0;
};

} // namespace ado
