#pragma once
// Text values of a SQLite result read without a new string for each value
// that repeats: char(n) columns read back padded, and a column's recent
// short texts shared from row to row.
#include <QString>

struct sqlite3_stmt;

namespace ado {

// Column c of the current row, a char(width) value read back width
// characters wide; `last` is the column's previous value, shared when equal.
QString PaddedText(sqlite3_stmt *st, int c, int width, const QString &last);

// The short texts a column showed lately: a value that repeats from row to
// row (a unit, a family, a brand, the list) shares one string instead of a
// new one per row. Only plain ASCII is kept, read byte for character. A
// column whose values seldom repeat (codes, names) stops looking.
class RecentTexts {
public:
    // The text of `bytes` UTF-8 bytes at t.
    QString get(const unsigned char *t, int bytes);

private:
    static constexpr int kLongest = 40;
    static constexpr int kSlotBits = 5;
    static constexpr int kTrial = 64;
    struct Slot {
        QString text;
        int size = 0;
        bool used = false;
        unsigned char bytes[kLongest];
    };
    Slot slots_[1 << kSlotBits];
    int seen_ = 0, hits_ = 0;
    bool off_ = false;
};

} // namespace ado
