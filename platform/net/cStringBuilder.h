#pragma once
// A growable text buffer: pieces are copied into a pre-allocated buffer that
// grows by whole chunks, so a long text built from many small pieces is not
// reallocated for each one. Positions and lengths are in UTF-16 characters.
#include <QString>
#include <QtGlobal>

#include <vector>

class cStringBuilder {
public:
    qint32 Length() const { return used_; }
    qint32 Capacity() const { return capacidad_; }
    qint32 ChunkSize() const { return chunk_; }
    // Values below 1 raise Invalid procedure call (5): growth needs a
    // positive chunk.
    void ChunkSize(qint32 iChunkSize);

    QString toString() const;
    // Replaces the content; an empty text empties the buffer. The buffer
    // only grows here.
    void TheString(const QString &sThis);

    void Clear();
    void Append(const QString &sThis);
    void Append(QChar c);
    void Append(QStringView sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    void AppendNL(const QString &sThis);
    // Inserts after the first iIndex characters (0 = in front, Length = at
    // the end); an index outside raises Subscript out of range (9).
    void Insert(qint32 iIndex, const QString &sThis);
    void InsertByVal(qint32 iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Removes lLen characters after the first iIndex; out of range raises 9.
    void Remove(qint32 iIndex, qint32 lLen);
    // 1-based position of sToFind at or after lStartIndex (0 or less: from
    // the start), wholly inside the used text; compare 0 exact, 1 ignoring
    // case; 0 when absent.
    qint32 Find(const QString &sToFind, qint32 lStartIndex = 0, int compare = 0) const;
    // Gives back whole chunks of spare capacity beyond one chunk.
    void HeapMinimize();

private:
    void ensure(qint64 needed);

    // The text itself; the capacity is counted by the chunk rule while the
    // memory grows as the text needs, so a short string costs no chunk.
    std::vector<char16_t> buf_;
    qint32 capacidad_ = 0;
    qint32 used_ = 0;
    qint32 chunk_ = 8192;
};
