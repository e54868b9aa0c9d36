#include "platform/engine/run/SqliteTexts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>

namespace ado {

// A char(n) value read back n characters wide, made in one allocation
// when the text is plain ASCII (the usual codes and keys).
// A value equal to the column's last one shares its text (codes repeat
// from row to row: the list, the unit).
QString PaddedText(sqlite3_stmt *st, int c, int width, const QString &last)
{
    const auto *t = sqlite3_column_text(st, c);
    const int bytes = sqlite3_column_bytes(st, c);
    bool ascii = bytes <= width;
    unsigned char high = 0;
    for (int k = 0; ascii && k < bytes; ++k)
        high |= t[k];
    ascii = ascii && high < 0x80;
    if (ascii && last.size() == width) {
        const QChar *p = last.constData();
        bool same = true;
        for (int k = 0; same && k < bytes; ++k)
            same = p[k].unicode() == t[k];
        for (int k = bytes; same && k < width; ++k)
            same = p[k].unicode() == ' ';
        if (same)
            return last;
    }
    if (ascii && bytes == width)
        return QString::fromLatin1(reinterpret_cast<const char *>(t), bytes);
    if (!ascii) {
        QString v = QString::fromUtf8(reinterpret_cast<const char *>(t), bytes);
        return v.size() < width ? v.leftJustified(width, QLatin1Char(' ')) : v;
    }
    QString v(width, Qt::Uninitialized);
    QChar *out = v.data();
    for (int k = 0; k < bytes; ++k)
        out[k] = QLatin1Char(char(t[k]));
    for (int k = bytes; k < width; ++k)
        out[k] = QLatin1Char(' ');
    return v;
}

QString RecentTexts::get(const unsigned char *t, int bytes)
{
    if (bytes > kLongest || off_)
        return QString::fromUtf8(reinterpret_cast<const char *>(t), bytes);
    // eight bytes at a time: the hash, and whether any is not ASCII
    std::uint64_t h = std::uint64_t(bytes), high = 0;
    int k = 0;
    for (; k + 8 <= bytes; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, t + k, 8);
        high |= w;
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    if (k < bytes) {
        std::uint64_t w = 0;
        for (int j = 0; k + j < bytes; ++j)
            w |= std::uint64_t(t[k + j]) << (8 * j);
        high |= w;
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    if (high & 0x8080808080808080ull)
        return QString::fromUtf8(reinterpret_cast<const char *>(t), bytes);
    Slot &slot = slots_[h >> (64 - kSlotBits)];
    ++seen_;
    if (slot.used && slot.size == bytes && std::memcmp(slot.bytes, t, size_t(bytes)) == 0) {
        ++hits_;
        return slot.text;
    }
    if (seen_ >= kTrial && hits_ * 8 < seen_)
        off_ = true;
    slot.text = QString::fromLatin1(reinterpret_cast<const char *>(t), bytes);
    slot.size = bytes;
    std::memcpy(slot.bytes, t, size_t(bytes));
    slot.used = true;
    return slot.text;
}

} // namespace ado
