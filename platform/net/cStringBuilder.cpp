/*
 * Keeps UTF-16 text in a vector whose first used_ units are the content; the rest is spare.
 * Methods that add text call ensure first, which raises the counted capacity by whole chunks and
 * separately enlarges the memory. Removing text only moves the tail, while Clear and HeapMinimize
 * give memory back.
 */
#include "platform/net/cStringBuilder.h"

#include "platform/vb/ErrorVB.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
[[noreturn]] void outOfRange()
{
    throw vb::ErrorVB(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}
} // namespace

void cStringBuilder::ChunkSize(qint32 iChunkSize)
{
    // ensure divides by the chunk size, so zero must never be stored.
    if (iChunkSize < 1)
        throw vb::ErrorVB(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    chunk_ = iChunkSize;
}

QString cStringBuilder::toString() const
{
    if (used_ == 0)
        return QString();
    return QString(reinterpret_cast<const QChar *>(buf_.data()), used_);
}

void cStringBuilder::ensure(qint64 needed)
{
    const qint64 cap = capacidad_;
    if (needed > cap) {
        // Rounds up to whole chunks: 10000 units from capacity 0 with chunks of 8192 need 2,
        // giving 16384. The 64-bit sums let the limit be tested before anything is stored.
        const qint64 chunks = (needed - cap + chunk_ - 1) / chunk_;
        const qint64 newCap = cap + chunks * chunk_;
        if (newCap > std::numeric_limits<qint32>::max())
            throw vb::ErrorVB(7, QStringLiteral("Out of memory"));
        capacidad_ = qint32(newCap);
    }
    if (size_t(needed) > buf_.size())
        buf_.resize(std::max({size_t(needed), buf_.size() * 2, size_t(64)}));
}

void cStringBuilder::TheString(const QString &sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    ensure(sThis.size());
    std::memcpy(buf_.data(), sThis.utf16(), size_t(sThis.size()) * sizeof(char16_t));
    used_ = qint32(sThis.size());
}

void cStringBuilder::Clear()
{
    // The swap releases the memory, which clear() would keep. The chunk size stays as set.
    std::vector<char16_t>().swap(buf_);
    capacidad_ = 0;
    used_ = 0;
}

void cStringBuilder::Append(const QString &sThis) { Append(QStringView(sThis)); }

void cStringBuilder::Append(QStringView sThis)
{
    if (sThis.isEmpty())
        return;
    // May move the buffer, so buf_.data() must be read after it.
    ensure(qint64(used_) + sThis.size());
    std::memcpy(buf_.data() + used_, sThis.utf16(), size_t(sThis.size()) * sizeof(char16_t));
    used_ += qint32(sThis.size());
}

void cStringBuilder::Append(QChar c)
{
    ensure(qint64(used_) + 1);
    buf_[size_t(used_++)] = c.unicode();
}

void cStringBuilder::AppendNL(const QString &sThis)
{
    Append(sThis);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Insert(qint32 iIndex, const QString &sThis)
{
    if (iIndex < 0 || iIndex > used_)
        outOfRange();
    if (sThis.isEmpty())
        return;
    const qint32 n = qint32(sThis.size());
    ensure(qint64(used_) + n);
    // The tail overlaps its new place, so memmove is needed. Inserting "XY" at 1 in "abcd" moves
    // "bcd" to 3 and gives "aXYbcd".
    std::memmove(buf_.data() + iIndex + n, buf_.data() + iIndex, size_t(used_ - iIndex) * sizeof(char16_t));
    std::memcpy(buf_.data() + iIndex, sThis.utf16(), size_t(n) * sizeof(char16_t));
    used_ += n;
}

void cStringBuilder::Remove(qint32 iIndex, qint32 lLen)
{
    // Added in 64 bits so that a large lLen cannot wrap round and pass.
    if (iIndex < 0 || lLen < 0 || qint64(iIndex) + lLen > used_)
        outOfRange();
    std::memmove(buf_.data() + iIndex, buf_.data() + iIndex + lLen,
                 size_t(used_ - iIndex - lLen) * sizeof(char16_t));
    used_ -= lLen;
}

qint32 cStringBuilder::Find(const QString &sToFind, qint32 lStartIndex, int compare) const
{
    if (sToFind.isEmpty() || used_ == 0)
        return 0;
    const qint32 from = lStartIndex <= 0 ? 0 : lStartIndex - 1;
    if (from >= used_)
        return 0;
    // Covers only the used part, so old characters in the spare room are not found.
    const QStringView used(reinterpret_cast<const QChar *>(buf_.data()), used_);
    const qsizetype at = used.indexOf(sToFind, from, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : qint32(at + 1);
}

void cStringBuilder::HeapMinimize()
{
    qint32 cap = capacidad_;
    if (cap - used_ <= chunk_)
        return;
    // Stops with at most one chunk spare, never below the text: capacity 24576 with 100 used and
    // chunks of 8192 goes down to 8192.
    while (cap - used_ > chunk_)
        cap -= chunk_;
    capacidad_ = cap;
    buf_.resize(size_t(used_));
    buf_.shrink_to_fit();
}
