/*
 * Tracks the current cell (row_, col_) and the far end of the selection (rowSel_, colSel_). The
 * setters for these four check their value and then go through moveTo, which stores them together
 * and emits the change signals in a fixed order. fillRange turns the two corners and the selection
 * mode into the rectangle that cell formatting fills.
 */
#include "platform/controls/FlexGridInterno.h"

namespace ctl {

// ---- current cell and selection ----------------------------------------------

void FlexGrid::moveTo(int row, int col, int rowSel, int colSel)
{
    // Both comparisons must come before the fields are overwritten. LeaveCell goes out while row_
    // and col_ still name the old cell; the other signals follow once all four fields are set.
    const bool cellChanged = row != row_ || col != col_;
    const bool selChanged = cellChanged || rowSel != rowSel_ || colSel != colSel_;
    if (cellChanged)
        emit LeaveCell();
    row_ = row;
    col_ = col;
    rowSel_ = rowSel;
    colSel_ = colSel;
    repaintGrid();
    if (cellChanged) {
        emit EnterCell();
        emit RowColChange();
    }
    if (selChanged)
        emit SelChange();
}

void FlexGrid::setRow(int row)
{
    if (row < 0 || row >= rows_)
        fail(30009, "Invalid Row value");
    // Setting the row also collapses the selection onto the new current cell, whereas setRowSel
    // moves only its far end.
    moveTo(row, col_, row, col_);
}

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= cols_)
        fail(30010, "Invalid Column value");
    moveTo(row_, col, row_, col);
}

void FlexGrid::setRowSel(int row)
{
    if (row < 0 || row >= rows_)
        fail(30009, "Invalid Row value");
    moveTo(row_, col_, row, colSel_);
}

void FlexGrid::setColSel(int col)
{
    if (col < 0 || col >= cols_)
        fail(30010, "Invalid Column value");
    moveTo(row_, col_, rowSel_, col);
}

void FlexGrid::setSelectionMode(int mode)
{
    if (mode < flexSelectionFree || mode > flexSelectionByColumn)
        fail(380, "Invalid property value");
    selectionMode_ = mode;
    repaintGrid();
}

void FlexGrid::setFocusRect(int v)
{
    if (v < flexFocusNone || v > flexFocusHeavy)
        fail(380, "Invalid property value");
    focusRect_ = v;
    repaintGrid();
}

void FlexGrid::setHighLight(int v)
{
    if (v < flexHighlightNever || v > flexHighlightWithFocus)
        fail(380, "Invalid property value");
    highLight_ = v;
    repaintGrid();
}

void FlexGrid::setAllowUserResizing(int v)
{
    if (v < flexResizeNone || v > flexResizeBoth)
        fail(380, "Invalid property value");
    allowUserResizing_ = v;
}

FlexGrid::Range FlexGrid::fillRange() const
{
    // The corners may come in either order: row 5 with rowSel 2 gives rows 2 to 5. By row, with 6
    // columns and 1 fixed, the columns then widen to 1 to 5.
    Range g{std::min(row_, rowSel_), std::max(row_, rowSel_), std::min(col_, colSel_), std::max(col_, colSel_)};
    if (selectionMode_ == flexSelectionByRow && cols_ > fixedCols_) {
        g.c1 = fixedCols_;
        g.c2 = cols_ - 1;
    } else if (selectionMode_ == flexSelectionByColumn && rows_ > fixedRows_) {
        g.r1 = fixedRows_;
        g.r2 = rows_ - 1;
    }
    return g;
}

} // namespace ctl
