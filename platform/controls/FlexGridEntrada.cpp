/*
 * Turns Qt key, mouse and focus events into the grid's own signals and into changes of the current
 * cell and selection. Keys are announced first and then moved through moveByKey. A mouse press
 * picks one of three roads: dragging a column border, selecting from a fixed header, or starting a
 * drag over data cells. The choice is kept in resizingCol_ and selecting_, which the move handler
 * reads and the release handler clears, while pressed_ decides whether a release also counts as a
 * click.
 */
#include "platform/controls/FlexGridInterno.h"

#include "platform/controls/VbKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ctl {

// ---- keyboard ----------------------------------------------------------------

void FlexGrid::moveByKey(short keyCode, short shift)
{
    // With only fixed cells there is no data cell to go to, and the clamps below would get a lower
    // bound above the upper one, which std::clamp does not allow.
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_)
        return;
    const bool extend = shift & 1, ctrl = shift & 2;
    const int firstR = fixedRows_, lastR = rows_ - 1, firstC = fixedCols_, lastC = cols_ - 1;
    // Shift moves the far end of the selection; otherwise the current cell.
    int r = extend ? rowSel_ : row_, c = extend ? colSel_ : col_;
    const int page = visibleDataRows();
    switch (keyCode) {
    case vbKey::Up: --r; break;
    case vbKey::Down: ++r; break;
    case vbKey::Left: --c; break;
    case vbKey::Right: ++c; break;
    case vbKey::PageUp: r -= page; break;
    case vbKey::PageDown: r += page; break;
    case vbKey::Home: c = firstC; if (ctrl) r = firstR; break;
    case vbKey::End: c = lastC; if (ctrl) r = lastR; break;
    default: return;
    }
    // Paging may overshoot: with 10 rows, 1 of them fixed, and a page of 4, PageDown from row 8
    // gives 12, which is cut to 9.
    r = std::clamp(r, firstR, lastR);
    c = std::clamp(c, firstC, lastC);
    if (extend) {
        // The anchor can lie in the fixed area, since setRow and setCol accept fixed rows and
        // columns, so it is raised to the first data cell before the selection grows from it.
        moveTo(std::max(row_, firstR), std::max(col_, firstC), r, c);
    } else {
        moveTo(r, c, r, c);
    }
    ensureVisible(r, c);
}

void FlexGrid::keyPressEvent(QKeyEvent *e)
{
    short keyCode = vbKeyCode(*e);
    short shift = vbShift(e->modifiers());
    emit KeyDown(keyCode, shift);
    if (keyCode != 0)
        moveByKey(keyCode, shift);
    // KeyPress follows the move, so its handler already finds the new current cell.
    short ascii = vbKeyAscii(*e);
    if (ascii != 0)
        emit KeyPress(ascii);
    // Enter and Escape go on to the form (default and cancel buttons).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        e->ignore();
    else
        e->accept();
}

void FlexGrid::keyReleaseEvent(QKeyEvent *e)
{
    // A held key repeats its release as well; dropping those leaves one KeyUp, at the real
    // release.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    short keyCode = vbKeyCode(*e);
    short shift = vbShift(e->modifiers());
    emit KeyUp(keyCode, shift);
    e->accept();
}

// ---- mouse -------------------------------------------------------------------

void FlexGrid::emitMouse(void (FlexGrid::*sig)(short, short, float, float), QMouseEvent *e)
{
    const QPointF pos = e->position();
    // Qt reports no single button for a move, so MouseMove passes the mask of buttons held, while
    // press and release pass the button that changed. Positions go out in twips: pixel 10 becomes
    // 150.
    const short button = vbButton(sig == &FlexGrid::MouseMove ? e->buttons() : Qt::MouseButtons(e->button()));
    (this->*sig)(button, vbShift(e->modifiers()), float(pos.x() * kTwipsPerPixel),
                 float(pos.y() * kTwipsPerPixel));
}

void FlexGrid::mousePressEvent(QMouseEvent *e)
{
    int r, c;
    const bool onCell = hitTest(e->position().toPoint(), r, c);
    if (onCell) {
        mouseRow_ = r;
        mouseCol_ = c;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    emitMouse(&FlexGrid::MouseDown, e);
    pressed_ = true;
    if (e->button() != Qt::LeftButton)
        return;
    const int border = resizeBorderAt(e->position().toPoint());
    if (border >= 0) {
        // The starting point and width are kept so that each move works from them and rounding
        // cannot add up during the drag.
        resizingCol_ = border;
        resizeStartX_ = e->position().toPoint().x();
        resizeStartWidth_ = colPx(border);
        return;
    }
    if (!onCell || rows_ <= fixedRows_ || cols_ <= fixedCols_)
        return;
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const int lastR = rows_ - 1, lastC = cols_ - 1;
    // A press on a fixed cell leaves selecting_ unset, so no drag follows. With 10 rows, 1 fixed,
    // the header of column 3 selects rows 1 to 9 of column 3.
    if (r < fixedRows_ || c < fixedCols_) {
        if (!allowBigSelection_)
            return;
        if (r < fixedRows_ && c < fixedCols_)
            moveTo(fixedRows_, fixedCols_, lastR, lastC);          // corner: everything
        else if (r < fixedRows_)
            moveTo(fixedRows_, extend ? col_ : c, lastR, c);       // a whole column
        else
            moveTo(extend ? row_ : r, fixedCols_, r, lastC);       // a whole row
        return;
    }
    if (extend)
        moveTo(std::max(row_, fixedRows_), std::max(col_, fixedCols_), r, c);
    else
        moveTo(r, c, r, c);
    selecting_ = true;
    ensureVisible(r, c);
}

void FlexGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    int r, c;
    const bool onCell = hitTest(pos, r, c);
    if (onCell) {
        mouseRow_ = r;
        mouseCol_ = c;
    }
    if (resizingCol_ >= 0) {
        // A column 64 pixels wide, grabbed at x 200 and dragged to 230, becomes 94 pixels, or 1410
        // twips. The floor of 0 keeps a drag far to the left from passing a negative width, where
        // -1 would mean the default.
        const int px = std::max(0, resizeStartWidth_ + pos.x() - resizeStartX_);
        setColWidth(resizingCol_, px * kTwipsPerPixel);
    } else if (selecting_ && (e->buttons() & Qt::LeftButton) && onCell) {
        // The current cell stays as the anchor; a pointer over the headers counts as the first
        // data row or column.
        moveTo(row_, col_, std::max(r, fixedRows_), std::max(c, fixedCols_));
    } else {
        viewport()->setCursor(resizeBorderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    emitMouse(&FlexGrid::MouseMove, e);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *e)
{
    selecting_ = false;
    resizingCol_ = -1;
    emitMouse(&FlexGrid::MouseUp, e);
    if (pressed_) {
        pressed_ = false;
        emit Click();
    }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    int r, c;
    if (hitTest(e->position().toPoint(), r, c)) {
        mouseRow_ = r;
        mouseCol_ = c;
        // The second press of a double click lands here instead of in
        // mousePressEvent: it still makes the cell under it current.
        if (e->button() == Qt::LeftButton && r >= fixedRows_ && c >= fixedCols_ &&
            !(e->modifiers() & Qt::ShiftModifier))
            moveTo(r, c, r, c);
    }
    // Cleared so that the release ending a double click emits MouseUp without a second Click.
    pressed_ = false;
    emit DblClick();
}

void FlexGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    repaintGrid();
    emit GotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    repaintGrid();
    emit LostFocus();
}

} // namespace ctl
