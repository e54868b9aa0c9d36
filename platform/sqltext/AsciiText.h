#pragma once
// Case-insensitive tests against ASCII words without Qt's Unicode folding
// on every call: the rewriter asks them for nearly every token. A text
// holding a character past ASCII goes to Qt, so the answers stay Qt's.
#include <QLatin1StringView>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// s.contains(w, Qt::CaseInsensitive). The text is asked once whether it is
// all ASCII (an OR of its characters, which the compiler does sixteen at a
// time); the places where the word may start are found by Qt's own search
// for each case of its first letter.
inline bool ContainsIgnoreCase(QStringView s, QLatin1StringView w)
{
    const char16_t *a = s.utf16();
    const qsizetype n = s.size(), m = w.size();
    const char *b = w.data();
    char16_t bits = 0;
    for (qsizetype j = 0; j < m; ++j)
        bits |= char16_t(uchar(b[j]));
    for (qsizetype i = 0; i < n; ++i)
        bits |= a[i];
    if (bits >= 0x80)
        return s.contains(w, Qt::CaseInsensitive);
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t lower = ascii::lower(char16_t(uchar(b[0])));
    const char16_t upper = lower >= u'a' && lower <= u'z' ? char16_t(lower - 32) : lower;
    const QStringView starts = s.left(n - m + 1);
    qsizetype atLower = starts.indexOf(QChar(lower));
    qsizetype atUpper = upper == lower ? -1 : starts.indexOf(QChar(upper));
    while (atLower >= 0 || atUpper >= 0) {
        const bool fromLower = atUpper < 0 || (atLower >= 0 && atLower < atUpper);
        const qsizetype i = fromLower ? atLower : atUpper;
        qsizetype j = 1;
        while (j < m && ascii::lower(a[i + j]) == ascii::lower(char16_t(uchar(b[j]))))
            ++j;
        if (j == m)
            return true;
        if (fromLower)
            atLower = starts.indexOf(QChar(lower), i + 1);
        else
            atUpper = starts.indexOf(QChar(upper), i + 1);
    }
    return false;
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
