/*
 * Holds the grid's colours and the format of its cells. Cell getters read the current cell alone,
 * even when a range is selected, while cell setters write through forEachFilled, which covers
 * either that cell or the whole fillRange and then repaints. The grid-wide colours are stored and
 * repainted directly.
 */
#include "platform/controls/FlexGridInterno.h"

namespace ctl {

// ---- formatting --------------------------------------------------------------

void FlexGrid::setFillStyle(int v)
{
    if (v != flexFillSingle && v != flexFillRepeat)
        fail(380, "Invalid property value");
    // Nothing is repainted, because the style only steers later cell format writes.
    fillStyle_ = v;
}

OLE_COLOR FlexGrid::CellBackColor() const
{
    checkCell(row_, col_);
    return cell(row_, col_).back;
}

OLE_COLOR FlexGrid::CellBackColorAt(int row, int col) const
{
    checkCell(row, col);
    return cell(row, col).back;
}

void FlexGrid::setCellBackColor(OLE_COLOR c)
{
    checkCell(row_, col_);
    // With the current cell at 2,1 and a free selection reaching 4,2, flexFillRepeat colours six
    // cells; flexFillSingle colours just 2,1.
    forEachFilled([c](Cell &x) { x.back = c; });
}

OLE_COLOR FlexGrid::CellForeColor() const
{
    checkCell(row_, col_);
    return cell(row_, col_).fore;
}

void FlexGrid::setCellForeColor(OLE_COLOR c)
{
    checkCell(row_, col_);
    forEachFilled([c](Cell &x) { x.fore = c; });
}

bool FlexGrid::CellFontBold() const
{
    checkCell(row_, col_);
    return cell(row_, col_).bold;
}

void FlexGrid::setCellFontBold(bool on)
{
    checkCell(row_, col_);
    forEachFilled([on](Cell &x) { x.bold = on; });
}

void FlexGrid::setBackColor(OLE_COLOR c) { backColor_ = c; repaintGrid(); }
void FlexGrid::setForeColor(OLE_COLOR c) { foreColor_ = c; repaintGrid(); }
void FlexGrid::setBackColorFixed(OLE_COLOR c) { backColorFixed_ = c; repaintGrid(); }
void FlexGrid::setForeColorFixed(OLE_COLOR c) { foreColorFixed_ = c; repaintGrid(); }
void FlexGrid::setBackColorSel(OLE_COLOR c) { backColorSel_ = c; repaintGrid(); }
void FlexGrid::setForeColorSel(OLE_COLOR c) { foreColorSel_ = c; repaintGrid(); }
void FlexGrid::setBackColorBkg(OLE_COLOR c) { backColorBkg_ = c; repaintGrid(); }
void FlexGrid::setGridColor(OLE_COLOR c) { gridColor_ = c; repaintGrid(); }

} // namespace ctl
