/*
 * Draws the grid on its viewport, scrolls it, and converts between cells and pixels. The scroll
 * bars count whole rows and columns past the fixed ones, so a vertical value of 5 with 1 fixed row
 * means topRow_ is 6. A move of a bar arrives in scrollContentsBy, which updates topRow_ and
 * leftCol_, repaints and emits Scroll; updateScrollBars works the other way and silences that path
 * with syncingScroll_. Painting, cellRect and hitTest share one layout, fixed cells first and then
 * those from topRow_ and leftCol_, and must change together.
 */
#include "platform/controls/FlexGridInterno.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace ctl {

// ---- painting and scrolling --------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    redraw_ = on;
    // Repaint requests made while redrawing was off were dropped, so the whole viewport is
    // refreshed now.
    if (on) {
        updateScrollBars();
        viewport()->update();
    }
}

void FlexGrid::repaintGrid()
{
    // Only schedules a paint, so a run of cell changes costs one.
    if (redraw_)
        viewport()->update();
}

void FlexGrid::Refresh()
{
    updateScrollBars();
    // Paints at once, but paintEvent still draws nothing while redraw_ is off.
    viewport()->repaint();
}

int FlexGrid::maxTopRow() const
{
    const int avail = viewport()->height() - fixedHeightPx();
    // Walks up from the last row until the heights overflow. With 100 pixels, rows of 20, 11 rows
    // and 1 fixed, rows 10 to 6 fit and row 5 does not, so the answer is 6.
    int top = rows_ - 1, used = 0;
    while (top >= fixedRows_) {
        used += rowPx(top);
        if (used > avail)
            break;
        --top;
    }
    // If even the last row is too tall, top + 1 is rows_, which the clamp brings back to the last
    // row.
    return std::clamp(top + 1, fixedRows_, std::max(fixedRows_, rows_ - 1));
}

int FlexGrid::maxLeftCol() const
{
    const int avail = viewport()->width() - fixedWidthPx();
    // Same walk as maxTopRow, by width; a column of zero width uses no room.
    int left = cols_ - 1, used = 0;
    while (left >= fixedCols_) {
        used += colPx(left);
        if (used > avail)
            break;
        --left;
    }
    return std::clamp(left + 1, fixedCols_, std::max(fixedCols_, cols_ - 1));
}

int FlexGrid::visibleDataRows() const
{
    const int avail = viewport()->height() - fixedHeightPx();
    int n = 0, used = 0;
    for (int r = topRow_; r < rows_; ++r) {
        used += rowPx(r);
        if (used > avail)
            break;
        ++n;
    }
    // Rows cut by the lower edge do not count, but a page is never less than one row.
    return std::max(1, n);
}

void FlexGrid::updateScrollBars()
{
    // Setting a range can change a bar's value and call scrollContentsBy midway; the flag makes it
    // return.
    syncingScroll_ = true;
    verticalScrollBar()->setRange(0, maxTopRow() - fixedRows_);
    verticalScrollBar()->setPageStep(visibleDataRows());
    horizontalScrollBar()->setRange(0, maxLeftCol() - fixedCols_);
    horizontalScrollBar()->setPageStep(1);
    // Values follow the ranges, because a bar cuts its value to the range it has.
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    horizontalScrollBar()->setValue(leftCol_ - fixedCols_);
    syncingScroll_ = false;
    // Reads back what the bars accepted. With 1 fixed row, topRow_ 8 and a highest top row of 6,
    // the bar is given 7, keeps 5, and topRow_ becomes 6 with a Scroll event.
    const int top = fixedRows_ + verticalScrollBar()->value();
    const int left = fixedCols_ + horizontalScrollBar()->value();
    if (top != topRow_ || left != leftCol_) {
        topRow_ = std::max(fixedRows_, top);
        leftCol_ = std::max(fixedCols_, left);
        emit Scroll();
    }
}

// The pixel distances are ignored: the grid moves by whole rows and columns, read from the bars.
void FlexGrid::scrollContentsBy(int, int)
{
    if (syncingScroll_)
        return;
    const int top = fixedRows_ + verticalScrollBar()->value();
    const int left = fixedCols_ + horizontalScrollBar()->value();
    if (top == topRow_ && left == leftCol_)
        return;
    topRow_ = top;
    leftCol_ = left;
    repaintGrid();
    emit Scroll();
}

void FlexGrid::setTopRow(int row)
{
    if (row < 0 || row >= rows_)
        fail(30009, "Invalid Row value");
    // topRow_ is not set here; the bar's change reaches it through scrollContentsBy. A fixed row
    // means the first scrolled one, and a row too far down stops at the bar's maximum.
    verticalScrollBar()->setValue(std::max(row, fixedRows_) - fixedRows_);
}

void FlexGrid::setLeftCol(int col)
{
    if (col < 0 || col >= cols_)
        fail(30010, "Invalid Column value");
    horizontalScrollBar()->setValue(std::max(col, fixedCols_) - fixedCols_);
}

void FlexGrid::ensureVisible(int row, int col)
{
    // Fixed rows are not scrolled, so they need nothing.
    if (row >= fixedRows_) {
        if (row < topRow_) {
            setTopRow(row);
        } else {
            const int avail = viewport()->height() - fixedHeightPx();
            int top = topRow_;
            auto span = [&] {
                int h = 0;
                for (int r = top; r <= row; ++r)
                    h += rowPx(r);
                return h;
            };
            // Moves the top down only as far as needed: with 100 pixels, rows of 20 and topRow_ 1,
            // row 8 needs top 4, since rows 4 to 8 take exactly 100. A row taller than the area
            // ends up as the top row itself.
            while (top < row && span() > avail)
                ++top;
            if (top != topRow_)
                setTopRow(top);
        }
    }
    if (col >= fixedCols_) {
        if (col < leftCol_) {
            setLeftCol(col);
        } else {
            const int avail = viewport()->width() - fixedWidthPx();
            int left = leftCol_;
            auto span = [&] {
                int w = 0;
                for (int c = left; c <= col; ++c)
                    w += colPx(c);
                return w;
            };
            while (left < col && span() > avail)
                ++left;
            if (left != leftCol_)
                setLeftCol(left);
        }
    }
}

QRect FlexGrid::cellRect(int row, int col) const
{
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        return {};
    int y = 0;
    if (row < fixedRows_) {
        for (int r = 0; r < row; ++r)
            y += rowPx(r);
    } else {
        // Scrolled off above the view.
        if (row < topRow_)
            return {};
        y = fixedHeightPx();
        for (int r = topRow_; r < row; ++r)
            y += rowPx(r);
    }
    int x = 0;
    if (col < fixedCols_) {
        for (int c = 0; c < col; ++c)
            x += colPx(c);
    } else {
        if (col < leftCol_)
            return {};
        x = fixedWidthPx();
        for (int c = leftCol_; c < col; ++c)
            x += colPx(c);
    }
    const QRect r(x, y, colPx(col), rowPx(row));
    // Zero-sized cells and those starting past the edge give an empty rectangle; one merely cut by
    // the edge keeps its full size.
    if (r.isEmpty() || x >= viewport()->width() || y >= viewport()->height())
        return {};
    return r;
}

bool FlexGrid::hitTest(const QPoint &p, int &row, int &col) const
{
    // Either output may be set even when the result is false, for instance the row of a point to
    // the right of the last column.
    row = col = -1;
    const int fh = fixedHeightPx(), fw = fixedWidthPx();
    int y = 0;
    if (p.y() < fh) {
        for (int r = 0; r < fixedRows_; ++r) {
            y += rowPx(r);
            if (p.y() < y) { row = r; break; }
        }
    } else {
        y = fh;
        // Adds heights until the bottom passes the point: with a 20-pixel header, rows of 20 and
        // topRow_ 5, y = 45 is row 6. Rows of zero height are passed over.
        for (int r = topRow_; r < rows_ && y <= p.y(); ++r) {
            y += rowPx(r);
            if (p.y() < y) { row = r; break; }
        }
    }
    int x = 0;
    if (p.x() < fw) {
        for (int c = 0; c < fixedCols_; ++c) {
            x += colPx(c);
            if (p.x() < x) { col = c; break; }
        }
    } else {
        x = fw;
        for (int c = leftCol_; c < cols_ && x <= p.x(); ++c) {
            x += colPx(c);
            if (p.x() < x) { col = c; break; }
        }
    }
    return row >= 0 && col >= 0;
}

int FlexGrid::resizeBorderAt(const QPoint &p) const
{
    // Testing the bit lets flexResizeBoth through as well. Only the fixed rows offer borders.
    if (!(allowUserResizing_ & flexResizeColumns) || p.y() >= fixedHeightPx())
        return -1;
    for (int c = 0; c < cols_; ++c) {
        const QRect r = cellRect(0, c);
        // QRect::right() is the last pixel inside, hence the + 1: a column from 0 to 63 has its
        // border at 64 and answers from 61 to 67.
        if (!r.isEmpty() && std::abs(p.x() - (r.right() + 1)) <= 3)
            return c;
    }
    return -1;
}

void FlexGrid::paintCell(QPainter &p, const QRect &r, int row, int col, const Range &sel, bool highlight,
                         PaintFonts &fonts)
{
    const Cell &x = cell(row, col);
    const bool fixed = row < fixedRows_ || col < fixedCols_;
    const bool current = row == row_ && col == col_;
    // In free selection the current cell keeps its own colours so that it stands out; by row or
    // column it is highlighted with the rest. Fixed cells are not highlighted.
    const bool inSel = !fixed && highlight && row >= sel.r1 && row <= sel.r2 && col >= sel.c1 &&
                       col <= sel.c2 && (!current || selectionMode_ != flexSelectionFree);
    OLE_COLOR back = fixed ? backColorFixed_ : backColor_;
    OLE_COLOR fore = fixed ? foreColorFixed_ : foreColor_;
    if (x.back)
        back = x.back;
    if (x.fore)
        fore = x.fore;
    // Selection colours win over the cell's own.
    if (inSel) {
        back = backColorSel_;
        fore = foreColorSel_;
    }
    p.fillRect(r, ColorFromVB(back));
    p.setPen(ColorFromVB(gridColor_));
    // Only the right and bottom lines are drawn, so neighbours share one line.
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    if (!x.text.isEmpty()) {
        // Must precede the eliding below, which measures with the painter's font.
        if (fonts.current != int(x.bold)) {
            p.setFont(x.bold ? fonts.bold : fonts.normal);
            fonts.current = int(x.bold);
        }
        p.setPen(ColorFromVB(fore));
        int a = colAlign_[size_t(col)];
        // General (9) has to become a real alignment first, as 9 / 3 would index past the tables.
        // Then 7 splits into 2 (right) and 1 (centre).
        if (a == flexAlignGeneral)
            a = looksNumeric(x.text) ? flexAlignRightCenter : flexAlignLeftCenter;
        static const Qt::Alignment horiz[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static const Qt::Alignment vert[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        const QRect tr = r.adjusted(2, 1, -3, -1);
        const QString shown = p.fontMetrics().elidedText(x.text, Qt::ElideRight, tr.width());
        p.drawText(tr, int(horiz[a / 3] | vert[a % 3]) | Qt::TextSingleLine, shown);
    }
    // Drawn last, over fill and text, in the text colour chosen above.
    if (current && !fixed && focusRect_ != flexFocusNone && hasFocus()) {
        QPen pen(ColorFromVB(fore));
        pen.setStyle(focusRect_ == flexFocusLight ? Qt::DotLine : Qt::SolidLine);
        pen.setWidth(focusRect_ == flexFocusHeavy ? 2 : 1);
        p.setPen(pen);
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
}

void FlexGrid::paintEvent(QPaintEvent *e)
{
    if (!redraw_)
        return;
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    // Only the cells under the damaged part: a small repaint over the grid
    // (the load's progress bar) must not lay out every visible cell's text.
    const QRect danado = e ? e->rect() : area;
    // Shows wherever no cell is painted, beyond the last row and column.
    p.fillRect(danado, ColorFromVB(backColorBkg_));
    const Range sel = fillRange();
    const bool highlight = highLight_ == flexHighlightAlways ||
                           (highLight_ == flexHighlightWithFocus && hasFocus());
    PaintFonts fonts;
    fonts.normal = font();
    fonts.normal.setBold(false);
    fonts.bold = font();
    fonts.bold.setBold(true);
    // Paints one block of cells from a starting corner. Cells outside the damaged part are skipped
    // but still advance x and y, which keeps the later ones in place.
    auto paintRows = [&](int rFrom, int rTo, int y0, int cFrom, int cTo, int x0) {
        fonts.current = -1; // a restored painter has its own font again
        int y = y0;
        for (int r = rFrom; r < rTo && y < area.height(); ++r) {
            const int h = rowPx(r);
            if (h > 0) {
                int x = x0;
                for (int c = cFrom; c < cTo && x < area.width(); ++c) {
                    const int w = colPx(c);
                    if (w > 0 && danado.intersects(QRect(x, y, w, h)))
                        paintCell(p, QRect(x, y, w, h), r, c, sel, highlight, fonts);
                    x += w;
                }
            }
            y += h;
        }
    };
    const int fw = fixedWidthPx(), fh = fixedHeightPx();
    p.save();
    // Each block is clipped to its own area, so scrolled cells cannot spill over the fixed ones.
    p.setClipRect(QRect(fw, fh, area.width() - fw, area.height() - fh));
    paintRows(topRow_, rows_, fh, leftCol_, cols_, fw);
    p.restore();
    p.save();
    p.setClipRect(QRect(fw, 0, area.width() - fw, fh));
    paintRows(0, fixedRows_, 0, leftCol_, cols_, fw);
    p.restore();
    p.save();
    p.setClipRect(QRect(0, fh, fw, area.height() - fh));
    paintRows(topRow_, rows_, fh, 0, fixedCols_, 0);
    p.restore();
    paintRows(0, fixedRows_, 0, 0, fixedCols_, 0);
}

void FlexGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // How many rows and columns fit depends on the viewport's size, so the ranges are worked out
    // again; enlarging may pull the top row back and emit Scroll.
    updateScrollBars();
}

} // namespace ctl
