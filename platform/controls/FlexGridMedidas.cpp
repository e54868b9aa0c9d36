/*
 * Keeps column widths and row heights in twips and converts them to pixels for layout. A negative
 * stored size means the default, so it is resolved on reading and follows the font for rows. Text
 * measuring and the default row height are cached against the font they were taken with.
 */
#include "platform/controls/FlexGridInterno.h"

namespace ctl {

// ---- sizes -----------------------------------------------------------------

int FlexGrid::ColWidth(int col) const
{
    checkCol(col);
    const int w = colWidth_[size_t(col)];
    return w < 0 ? kDefaultColTwips : w;
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // -1 restores the default and 0 closes the column; the stored value changes only after this
    // test.
    if (twips < -1)
        fail(380, "Invalid property value");
    colWidth_[size_t(col)] = twips;
    updateScrollBars();
    repaintGrid();
}

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    const int h = rowHeight_[size_t(row)];
    return h < 0 ? defaultRowPx() * kTwipsPerPixel : h;
}

int FlexGrid::defaultRowPx() const
{
    // A negative value means not measured yet. A font 16 pixels high gives rows of 20 pixels,
    // which RowHeight reports as 300 twips.
    if (rowPxDefault_ < 0 || rowPxFont_ != font()) {
        rowPxFont_ = font();
        rowPxDefault_ = fontMetrics().height() + 4;
    }
    return rowPxDefault_;
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    if (twips < -1)
        fail(380, "Invalid property value");
    rowHeight_[size_t(row)] = twips;
    updateScrollBars();
    repaintGrid();
}

int FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    return colAlign_[size_t(col)];
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    checkCol(col);
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        fail(380, "Invalid property value");
    colAlign_[size_t(col)] = alignment;
    repaintGrid();
}

int FlexGrid::TextWidth(const QString &text) const
{
    const QFont f = font();
    const int dpi = logicalDpiX();
    // Widths hold for one font and resolution only. Emptying the cache once it passes 512 texts
    // also bounds its memory.
    if (dpi != widthsDpi_ || f != widthsFont_ || widths_.size() > 512) {
        widths_.clear();
        widthsFont_ = f;
        widthsDpi_ = dpi;
    }
    const auto hit = widths_.constFind(text);
    if (hit != widths_.constEnd())
        return *hit;
    const int w = fontMetrics().horizontalAdvance(text) * kTwipsPerPixel;
    widths_.insert(text, w);
    return w;
}

qsizetype FlexGrid::ColTextLength(int col) const
{
    checkCol(col);
    // Fixed rows count too, and a grid without rows gives 0.
    qsizetype longest = 0;
    for (int r = 0; r < rows_; ++r)
        longest = std::max(longest, cell(r, col).text.size());
    return longest;
}

int FlexGrid::ColDataType(int col) const
{
    // Unlike its neighbours, this answers 0 for a column out of range instead of raising an error.
    return col >= 0 && size_t(col) < colType_.size() ? colType_[size_t(col)] : 0;
}

int FlexGrid::colPx(int c) const
{
    const int w = colWidth_[size_t(c)];
    // toPx rounds to the nearest pixel but keeps a positive size visible: 100 twips give 7 pixels,
    // and 5 twips give 1.
    return w < 0 ? toPx(kDefaultColTwips) : toPx(w);
}

int FlexGrid::rowPx(int r) const
{
    const int h = rowHeight_[size_t(r)];
    return h < 0 ? defaultRowPx() : toPx(h);
}

int FlexGrid::fixedWidthPx() const
{
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c)
        w += colPx(c);
    return w;
}

int FlexGrid::fixedHeightPx() const
{
    int h = 0;
    for (int r = 0; r < fixedRows_; ++r)
        h += rowPx(r);
    return h;
}

} // namespace ctl
