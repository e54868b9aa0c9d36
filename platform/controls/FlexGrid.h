#pragma once
// The hierarchical flex grid the program's grids are built on: a block of
// Rows x Cols text cells whose first FixedRows rows and FixedCols columns are
// fixed (header-like, never scrolled away); row 0 is an ordinary row of
// cells, so TextMatrix(0, c) is column c's caption.
//
// Property style: a getter with the program's name and a setter with "set"
// before it (Rows() / setRows(n), TextMatrix(r, c) / setTextMatrix(r, c, t)).
// Sizes are in twips (15 to a pixel), colours OLE_COLOR values (ColorVB.h).
//
// The current cell is (Row, Col); the selection is the rectangle from it to
// (RowSel, ColSel). Setting Row or Col moves the current cell and makes it
// the whole selection, as the grid always did; RowSel and ColSel then widen
// it. CellBackColor, CellForeColor, CellFontBold and Text act on the current
// cell, or on every selected cell when FillStyle is flexFillRepeat.
//
// Events are Qt signals with the program's names and arguments; KeyDown,
// KeyUp and KeyPress pass their codes by reference so a handler can change
// or cancel (set to 0) the key before the grid acts on it. They must be
// connected directly (the default for widgets on one thread).
//
// Bad indexes raise vb::ErrorVB: 381 for a cell, column or row subscript,
// 30009 / 30010 for Row / Col values, 380 for other property values.
#include "platform/controls/ColorVB.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace ado {
struct ResultSet;
class Recordset;
}

namespace ctl {

// A result to show: field names and rows of database values (Null an
// invalid QVariant). Recordsets other than ado::Recordset are copied into
// this form by setDataSource.
struct FlexData {
    QStringList fieldNames;
    std::vector<std::vector<QVariant>> rows;
};

// The text a grid cell shows for a database value (Null shows empty).
QString CellText(const QVariant &value);

// What binding needs of a recordset (ado::Recordset has it): the field list
// and the forward walk.
template <class Rs>
concept RecordsetLike = requires(Rs &rs) {
    rs.Eof();
    rs.Bof();
    rs.MoveFirst();
    rs.MoveNext();
    rs.Fields().Count();
    rs.Fields().Item(0L).Name();
    rs.Fields().Item(0L).Value();
};

class FlexGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum FillStyleSettings { flexFillSingle = 0, flexFillRepeat = 1 };
    enum SelectionModeSettings { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
    enum FocusRectSettings { flexFocusNone = 0, flexFocusLight = 1, flexFocusHeavy = 2 };
    enum HighLightSettings { flexHighlightNever = 0, flexHighlightAlways = 1, flexHighlightWithFocus = 2 };
    enum AllowUserResizeSettings { flexResizeNone = 0, flexResizeColumns = 1, flexResizeRows = 2, flexResizeBoth = 3 };
    enum AlignmentSettings {
        flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
        flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
        flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
        flexAlignGeneral = 9 // text left, numbers right
    };

    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Shape.
    int Rows() const { return rows_; }
    void setRows(int n);
    int Cols() const { return cols_; }
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // Cell texts. TextArray(i) is cell (i / Cols, i % Cols).
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    QString TextArray(int index) const;
    void setTextArray(int index, const QString &text);
    QString Text() const; // current cell
    void setText(const QString &text);

    // Current cell and selection.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode);
    bool AllowBigSelection() const { return allowBigSelection_; }
    void setAllowBigSelection(bool on) { allowBigSelection_ = on; }
    int FocusRect() const { return focusRect_; }
    void setFocusRect(int v);
    int HighLight() const { return highLight_; }
    void setHighLight(int v);
    int AllowUserResizing() const { return allowUserResizing_; }
    void setAllowUserResizing(int v);

    // Sizes, in twips. ColWidth 0 hides a column; -1 gives the default.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    // Width of a text in the grid's font, in twips.
    int TextWidth(const QString &text) const;
    // Characters of the longest text of a column, over every row.
    qsizetype ColTextLength(int col) const;
    // The ADO type of the field bound to a column by the last binding of a
    // result or recordset; 0 (adEmpty) for any other column or source.
    int ColDataType(int col) const;

    // Cell formatting. A colour of 0 means the grid's own colour (and is
    // what an unpainted cell reports).
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int v);
    OLE_COLOR CellBackColor() const;
    void setCellBackColor(OLE_COLOR c);
    // The back colour of any cell, read without moving the current cell.
    OLE_COLOR CellBackColorAt(int row, int col) const;
    OLE_COLOR CellForeColor() const;
    void setCellForeColor(OLE_COLOR c);
    bool CellFontBold() const;
    void setCellFontBold(bool on);

    // Grid colours.
    OLE_COLOR BackColor() const { return backColor_; }
    void setBackColor(OLE_COLOR c);
    OLE_COLOR ForeColor() const { return foreColor_; }
    void setForeColor(OLE_COLOR c);
    OLE_COLOR BackColorFixed() const { return backColorFixed_; }
    void setBackColorFixed(OLE_COLOR c);
    OLE_COLOR ForeColorFixed() const { return foreColorFixed_; }
    void setForeColorFixed(OLE_COLOR c);
    OLE_COLOR BackColorSel() const { return backColorSel_; }
    void setBackColorSel(OLE_COLOR c);
    OLE_COLOR ForeColorSel() const { return foreColorSel_; }
    void setForeColorSel(OLE_COLOR c);
    OLE_COLOR BackColorBkg() const { return backColorBkg_; }
    void setBackColorBkg(OLE_COLOR c);
    OLE_COLOR GridColor() const { return gridColor_; }
    void setGridColor(OLE_COLOR c);

    // Painting and scrolling.
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);
    int TopRow() const { return topRow_; }
    void setTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void setLeftCol(int col);
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // Methods.
    void Clear();   // texts and formatting of every cell; the shape stays
    void Refresh(); // paint now
    // A row of tab-separated texts, before row `index` (-1: at the end).
    void AddItem(const QString &item, int index = -1);
    void RemoveItem(int index);

    // Binding: copies the result (header row from the field names, one row
    // per record from row FixedRows, fields from column FixedCols), so the
    // source can be closed at once. Rows = records + FixedRows, at least one
    // data row. Formatting is cleared; the current cell goes to the first
    // data cell without raising cell events.
    void setDataSource(const FlexData &data);
    void setDataSource(const ado::ResultSet &result);
    // A recordset: every row from the first; the recordset is left at its
    // end and may be closed at once. A closed recordset raises its own
    // error. The program's recordset is read in place, each value turned
    // into its cell's text once.
    void setDataSource(ado::Recordset &rs);
    template <RecordsetLike Rs>
    void setDataSource(Rs &rs);

    // Where a cell is painted, in viewport pixels (empty when not shown).
    QRect cellRect(int row, int col) const;

signals:
    void Click();
    void DblClick();
    void GotFocus();
    void LostFocus();
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void Scroll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Cell {
        QString text;
        OLE_COLOR back = 0;
        OLE_COLOR fore = 0;
        bool bold = false;
    };
    struct Range {
        int r1, r2, c1, c2;
    };

    Cell &cell(int r, int c) { return cells_[size_t(r) * size_t(cols_) + size_t(c)]; }
    const Cell &cell(int r, int c) const { return cells_[size_t(r) * size_t(cols_) + size_t(c)]; }
    void checkCell(int r, int c) const;
    void checkCol(int c) const;
    void checkRow(int r) const;
    void reshape(int rows, int cols);
    // The cells of a result: header row from the names, then the rows.
    void bind(const QStringList &names, const std::vector<std::vector<QVariant>> &rows, const std::vector<int> &types = {});
    void clampCursor();
    Range fillRange() const;
    template <class F> void forEachFilled(F f);
    void moveTo(int row, int col, int rowSel, int colSel);
    void moveByKey(short keyCode, short shift);
    bool hitTest(const QPoint &p, int &row, int &col) const;
    int resizeBorderAt(const QPoint &p) const;
    int colPx(int c) const;
    int rowPx(int r) const;
    int fixedWidthPx() const;
    int fixedHeightPx() const;
    int maxTopRow() const;
    int maxLeftCol() const;
    int visibleDataRows() const;
    void ensureVisible(int row, int col);
    void updateScrollBars();
    void repaintGrid();
    // The cells' two fonts, made once per paint; the painter's font is set
    // only when a cell needs the other one.
    struct PaintFonts {
        QFont normal, bold;
        int current = -1; // -1 unknown, 0 normal, 1 bold
    };
    void paintCell(QPainter &p, const QRect &r, int row, int col, const Range &sel, bool highlight, PaintFonts &fonts);
    void emitMouse(void (FlexGrid::*sig)(short, short, float, float), QMouseEvent *e);

    std::vector<Cell> cells_;
    std::vector<int> colWidth_;  // twips, -1 default
    std::vector<int> rowHeight_; // twips, -1 default
    std::vector<int> colAlign_;
    std::vector<int> colType_;   // bound field's ADO type, 0 none
    int rows_ = 0, cols_ = 0;
    int fixedRows_ = 0, fixedCols_ = 0;
    int row_ = 0, col_ = 0, rowSel_ = 0, colSel_ = 0;
    int topRow_ = 0, leftCol_ = 0;
    int mouseRow_ = 0, mouseCol_ = 0;
    int fillStyle_ = flexFillSingle;
    int selectionMode_ = flexSelectionFree;
    int focusRect_ = flexFocusLight;
    int highLight_ = flexHighlightAlways;
    int allowUserResizing_ = flexResizeNone;
    bool allowBigSelection_ = true;
    bool redraw_ = true;
    bool selecting_ = false;
    bool pressed_ = false;
    int resizingCol_ = -1;
    int resizeStartX_ = 0, resizeStartWidth_ = 0;
    bool syncingScroll_ = false;
    OLE_COLOR backColor_ = vbcolor::Window;
    OLE_COLOR foreColor_ = vbcolor::WindowText;
    OLE_COLOR backColorFixed_ = vbcolor::ButtonFace;
    OLE_COLOR foreColorFixed_ = vbcolor::ButtonText;
    OLE_COLOR backColorSel_ = vbcolor::Highlight;
    OLE_COLOR foreColorSel_ = vbcolor::HighlightText;
    OLE_COLOR backColorBkg_ = vbcolor::AppWorkspace;
    OLE_COLOR gridColor_ = RGB(192, 192, 192);
    // Widths already measured, for the font and resolution they were
    // measured in (column fitting measures the same texts at every load).
    mutable QHash<QString, int> widths_;
    mutable QFont widthsFont_;
    mutable int widthsDpi_ = 0;
    // A row of the default height, in pixels, for the font it was read with
    // (asked for every row a scroll range or a paint walks).
    int defaultRowPx() const;
    mutable QFont rowPxFont_;
    mutable int rowPxDefault_ = -1;
};

template <RecordsetLike Rs>
void FlexGrid::setDataSource(Rs &rs)
{
    FlexData data;
    const auto fields = rs.Fields();
    const long n = long(fields.Count());
    std::vector<decltype(fields.Item(0L))> items;
    items.reserve(size_t(n));
    for (long i = 0; i < n; ++i) {
        items.push_back(fields.Item(i));
        data.fieldNames << items.back().Name();
    }
    if (!(rs.Bof() && rs.Eof())) {
        rs.MoveFirst();
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<QVariant> row;
            row.reserve(size_t(n));
            for (const auto &f : items)
                row.push_back(f.Value());
            data.rows.push_back(std::move(row));
        }
    }
    setDataSource(data);
}

} // namespace ctl
