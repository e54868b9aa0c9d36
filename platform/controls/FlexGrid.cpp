#include "platform/controls/FlexGrid.h"

#include "platform/ado/Engine.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/VbKeys.h"
#include "platform/vb/ErrorVB.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace ctl {

namespace {

const char *const kSource = "FlexGrid";
constexpr int kDefaultColTwips = 960;
constexpr int kTwipsPerPixel = 15;

[[noreturn]] void fail(long number, const char *description)
{
    throw vb::ErrorVB(number, QString::fromLatin1(description), QString::fromLatin1(kSource));
}

int toPx(int twips) { return twips <= 0 ? 0 : std::max(1, (twips + kTwipsPerPixel / 2) / kTwipsPerPixel); }

bool looksNumeric(const QString &t)
{
    if (t.isEmpty())
        return false;
    bool ok = false;
    QLocale().toDouble(t, &ok);
    if (!ok)
        t.toDouble(&ok);
    return ok;
}

} // namespace

namespace {

// A double as the grid shows it, with the decimal separator given.
QString doubleText(double d, const QString &point)
{
    const double a = std::abs(d);
    // Whole amounts below 10^15 print the same as their integer.
    if (a < 1e15 && d == std::floor(d) && !(d == 0 && std::signbit(d)))
        return QString::number(qlonglong(d));
    // Fifteen significant digits, plain notation for ordinary amounts,
    // no group separators and the user's decimal separator.
    QString s;
    char buf[64];
    std::to_chars_result r{buf, std::errc::value_too_large};
    if (a >= 1e-4 && a < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    int digits = 0;
    bool leading = true;
    for (const char *p = buf; r.ec == std::errc() && p < r.ptr; ++p)
        if (*p >= '0' && *p <= '9' && !(leading && *p == '0')) {
            leading = false;
            ++digits;
        }
    if (r.ec == std::errc() && digits <= 15) {
        // The shortest text that reads back as d has at most 15 digits: it
        // is d rounded to 15 digits, plain, with no zeros to drop.
        s = QString::fromLatin1(buf, qsizetype(r.ptr - buf));
    } else {
        s = QString::number(d, 'g', 15);
        if (s.contains(QLatin1Char('e')) && a >= 1e-10 && a < 1e15) {
            s = QString::number(d, 'f', std::max(0, 14 - int(std::floor(std::log10(a)))));
            if (s.contains(QLatin1Char('.'))) {
                while (s.endsWith(QLatin1Char('0')))
                    s.chop(1);
                if (s.endsWith(QLatin1Char('.')))
                    s.chop(1);
            }
        }
    }
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

QString cellText(const QVariant &v, const QString &point)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData());
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Double:
        return doubleText(*static_cast<const double *>(v.constData()), point);
    default:
        break;
    }
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
        return doubleText(v.toDouble(), point);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

} // namespace

QString CellText(const QVariant &v)
{
    return cellText(v, QLocale().decimalPoint());
}

FlexGrid::FlexGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A new grid has two rows and two columns, one of each fixed.
    fixedRows_ = 1;
    fixedCols_ = 1;
    reshape(2, 2);
    row_ = rowSel_ = 1;
    col_ = colSel_ = 1;
    topRow_ = 1;
    leftCol_ = 1;
}

FlexGrid::~FlexGrid() = default;

// ---- shape -----------------------------------------------------------------

void FlexGrid::reshape(int rows, int cols)
{
    if (cols != cols_) {
        std::vector<Cell> next(size_t(rows) * size_t(cols));
        const int keepR = std::min(rows, rows_), keepC = std::min(cols, cols_);
        for (int r = 0; r < keepR; ++r)
            for (int c = 0; c < keepC; ++c)
                next[size_t(r) * size_t(cols) + size_t(c)] = std::move(cell(r, c));
        cells_.swap(next);
    } else {
        cells_.resize(size_t(rows) * size_t(cols));
    }
    rows_ = rows;
    cols_ = cols;
    colWidth_.resize(size_t(cols), -1);
    colAlign_.resize(size_t(cols), flexAlignGeneral);
    colType_.resize(size_t(cols), 0);
    rowHeight_.resize(size_t(rows), -1);
    fixedRows_ = std::min(fixedRows_, rows_);
    fixedCols_ = std::min(fixedCols_, cols_);
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::clampCursor()
{
    auto clamp = [](int v, int lo, int hi) { return hi < lo ? lo : std::clamp(v, lo, hi); };
    row_ = clamp(row_, 0, rows_ - 1);
    rowSel_ = clamp(rowSel_, 0, rows_ - 1);
    col_ = clamp(col_, 0, cols_ - 1);
    colSel_ = clamp(colSel_, 0, cols_ - 1);
    topRow_ = clamp(topRow_, fixedRows_, std::max(fixedRows_, rows_ - 1));
    leftCol_ = clamp(leftCol_, fixedCols_, std::max(fixedCols_, cols_ - 1));
}

void FlexGrid::setRows(int n)
{
    if (n < 0)
        fail(380, "Invalid property value");
    if (n != rows_)
        reshape(n, cols_);
}

void FlexGrid::setCols(int n)
{
    if (n < 0)
        fail(380, "Invalid property value");
    if (n != cols_)
        reshape(rows_, n);
}

void FlexGrid::setFixedRows(int n)
{
    if (n < 0 || n > rows_)
        fail(380, "Invalid property value");
    fixedRows_ = n;
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::setFixedCols(int n)
{
    if (n < 0 || n > cols_)
        fail(380, "Invalid property value");
    fixedCols_ = n;
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::checkCell(int r, int c) const
{
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_)
        fail(381, "Subscript out of range");
}

void FlexGrid::checkCol(int c) const
{
    if (c < 0 || c >= cols_)
        fail(381, "Subscript out of range");
}

void FlexGrid::checkRow(int r) const
{
    if (r < 0 || r >= rows_)
        fail(381, "Subscript out of range");
}

// ---- texts -----------------------------------------------------------------

QString FlexGrid::TextMatrix(int row, int col) const
{
    checkCell(row, col);
    return cell(row, col).text;
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    checkCell(row, col);
    cell(row, col).text = text;
    repaintGrid();
}

QString FlexGrid::TextArray(int index) const
{
    if (cols_ == 0 || index < 0 || index >= rows_ * cols_)
        fail(381, "Subscript out of range");
    return cell(index / cols_, index % cols_).text;
}

void FlexGrid::setTextArray(int index, const QString &text)
{
    if (cols_ == 0 || index < 0 || index >= rows_ * cols_)
        fail(381, "Subscript out of range");
    cell(index / cols_, index % cols_).text = text;
    repaintGrid();
}

QString FlexGrid::Text() const
{
    checkCell(row_, col_);
    return cell(row_, col_).text;
}

void FlexGrid::setText(const QString &text)
{
    checkCell(row_, col_);
    forEachFilled([&](Cell &c) { c.text = text; });
}

// ---- current cell and selection ----------------------------------------------

void FlexGrid::moveTo(int row, int col, int rowSel, int colSel)
{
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

template <class F>
void FlexGrid::forEachFilled(F f)
{
    if (fillStyle_ == flexFillRepeat) {
        const Range g = fillRange();
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c)
                f(cell(r, c));
    } else {
        f(cell(row_, col_));
    }
    repaintGrid();
}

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
    return h < 0 ? (fontMetrics().height() + 4) * kTwipsPerPixel : h;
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
    qsizetype longest = 0;
    for (int r = 0; r < rows_; ++r)
        longest = std::max(longest, cell(r, col).text.size());
    return longest;
}

int FlexGrid::ColDataType(int col) const
{
    return col >= 0 && size_t(col) < colType_.size() ? colType_[size_t(col)] : 0;
}

int FlexGrid::colPx(int c) const
{
    const int w = colWidth_[size_t(c)];
    return w < 0 ? toPx(kDefaultColTwips) : toPx(w);
}

int FlexGrid::rowPx(int r) const
{
    const int h = rowHeight_[size_t(r)];
    return h < 0 ? fontMetrics().height() + 4 : toPx(h);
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

// ---- formatting --------------------------------------------------------------

void FlexGrid::setFillStyle(int v)
{
    if (v != flexFillSingle && v != flexFillRepeat)
        fail(380, "Invalid property value");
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

// ---- painting and scrolling --------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    redraw_ = on;
    if (on) {
        updateScrollBars();
        viewport()->update();
    }
}

void FlexGrid::repaintGrid()
{
    if (redraw_)
        viewport()->update();
}

void FlexGrid::Refresh()
{
    updateScrollBars();
    viewport()->repaint();
}

int FlexGrid::maxTopRow() const
{
    const int avail = viewport()->height() - fixedHeightPx();
    int top = rows_ - 1, used = 0;
    while (top >= fixedRows_) {
        used += rowPx(top);
        if (used > avail)
            break;
        --top;
    }
    return std::clamp(top + 1, fixedRows_, std::max(fixedRows_, rows_ - 1));
}

int FlexGrid::maxLeftCol() const
{
    const int avail = viewport()->width() - fixedWidthPx();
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
    return std::max(1, n);
}

void FlexGrid::updateScrollBars()
{
    syncingScroll_ = true;
    verticalScrollBar()->setRange(0, maxTopRow() - fixedRows_);
    verticalScrollBar()->setPageStep(visibleDataRows());
    horizontalScrollBar()->setRange(0, maxLeftCol() - fixedCols_);
    horizontalScrollBar()->setPageStep(1);
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    horizontalScrollBar()->setValue(leftCol_ - fixedCols_);
    syncingScroll_ = false;
    const int top = fixedRows_ + verticalScrollBar()->value();
    const int left = fixedCols_ + horizontalScrollBar()->value();
    if (top != topRow_ || left != leftCol_) {
        topRow_ = std::max(fixedRows_, top);
        leftCol_ = std::max(fixedCols_, left);
        emit Scroll();
    }
}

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
    if (r.isEmpty() || x >= viewport()->width() || y >= viewport()->height())
        return {};
    return r;
}

bool FlexGrid::hitTest(const QPoint &p, int &row, int &col) const
{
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
    if (!(allowUserResizing_ & flexResizeColumns) || p.y() >= fixedHeightPx())
        return -1;
    for (int c = 0; c < cols_; ++c) {
        const QRect r = cellRect(0, c);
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
    const bool inSel = !fixed && highlight && row >= sel.r1 && row <= sel.r2 && col >= sel.c1 &&
                       col <= sel.c2 && (!current || selectionMode_ != flexSelectionFree);
    OLE_COLOR back = fixed ? backColorFixed_ : backColor_;
    OLE_COLOR fore = fixed ? foreColorFixed_ : foreColor_;
    if (x.back)
        back = x.back;
    if (x.fore)
        fore = x.fore;
    if (inSel) {
        back = backColorSel_;
        fore = foreColorSel_;
    }
    p.fillRect(r, ColorFromVB(back));
    p.setPen(ColorFromVB(gridColor_));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    if (!x.text.isEmpty()) {
        if (fonts.current != int(x.bold)) {
            p.setFont(x.bold ? fonts.bold : fonts.normal);
            fonts.current = int(x.bold);
        }
        p.setPen(ColorFromVB(fore));
        int a = colAlign_[size_t(col)];
        if (a == flexAlignGeneral)
            a = looksNumeric(x.text) ? flexAlignRightCenter : flexAlignLeftCenter;
        static const Qt::Alignment horiz[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static const Qt::Alignment vert[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        const QRect tr = r.adjusted(2, 1, -3, -1);
        const QString shown = p.fontMetrics().elidedText(x.text, Qt::ElideRight, tr.width());
        p.drawText(tr, int(horiz[a / 3] | vert[a % 3]) | Qt::TextSingleLine, shown);
    }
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
    p.fillRect(danado, ColorFromVB(backColorBkg_));
    const Range sel = fillRange();
    const bool highlight = highLight_ == flexHighlightAlways ||
                           (highLight_ == flexHighlightWithFocus && hasFocus());
    PaintFonts fonts;
    fonts.normal = font();
    fonts.normal.setBold(false);
    fonts.bold = font();
    fonts.bold.setBold(true);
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
    updateScrollBars();
}

// ---- keyboard ----------------------------------------------------------------

void FlexGrid::moveByKey(short keyCode, short shift)
{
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
    r = std::clamp(r, firstR, lastR);
    c = std::clamp(c, firstC, lastC);
    if (extend) {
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
        resizingCol_ = border;
        resizeStartX_ = e->position().toPoint().x();
        resizeStartWidth_ = colPx(border);
        return;
    }
    if (!onCell || rows_ <= fixedRows_ || cols_ <= fixedCols_)
        return;
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    const int lastR = rows_ - 1, lastC = cols_ - 1;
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
        const int px = std::max(0, resizeStartWidth_ + pos.x() - resizeStartX_);
        setColWidth(resizingCol_, px * kTwipsPerPixel);
    } else if (selecting_ && (e->buttons() & Qt::LeftButton) && onCell) {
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

// ---- methods -------------------------------------------------------------------

void FlexGrid::Clear()
{
    for (Cell &c : cells_)
        c = Cell();
    repaintGrid();
}

void FlexGrid::AddItem(const QString &item, int index)
{
    if (index < -1 || index > rows_)
        fail(381, "Subscript out of range");
    const int at = index < 0 ? rows_ : index;
    std::vector<Cell> added(static_cast<size_t>(cols_));
    const QStringList parts = item.split(QLatin1Char('\t'));
    for (int c = 0; c < cols_ && c < parts.size(); ++c)
        added[size_t(c)].text = parts[c];
    cells_.insert(cells_.begin() + ptrdiff_t(at) * cols_, added.begin(), added.end());
    rowHeight_.insert(rowHeight_.begin() + at, -1);
    ++rows_;
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::RemoveItem(int index)
{
    if (index < fixedRows_ || index >= rows_)
        fail(381, "Subscript out of range");
    if (rows_ - 1 <= fixedRows_)
        fail(30015, "Cannot remove last non-fixed row");
    cells_.erase(cells_.begin() + ptrdiff_t(index) * cols_, cells_.begin() + ptrdiff_t(index + 1) * cols_);
    rowHeight_.erase(rowHeight_.begin() + index);
    --rows_;
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

// ---- binding ---------------------------------------------------------------------

void FlexGrid::bind(const QStringList &names, const std::vector<std::vector<QVariant>> &rows, const std::vector<int> &types)
{
    const int fields = int(names.size());
    const int records = int(rows.size());
    const int newRows = fixedRows_ + std::max(1, records);
    const int newCols = fixedCols_ + fields;
    const bool wasRedraw = redraw_;
    redraw_ = false;
    // Fresh cells in the same storage, each made once with its text: the
    // previous page's texts and colours do not survive.
    const QString point = QLocale().decimalPoint();
    cells_.clear();
    cells_.reserve(size_t(newRows) * size_t(newCols));
    for (int r = 0; r < newRows; ++r) {
        const int record = r - fixedRows_;
        const std::vector<QVariant> *src = record >= 0 && record < records ? &rows[size_t(record)] : nullptr;
        const int n = src ? std::min(fields, int(src->size())) : 0;
        for (int c = 0; c < newCols; ++c) {
            const int f = c - fixedCols_;
            Cell &x = cells_.emplace_back();
            if (f < 0)
                continue;
            if (src && f < n)
                x.text = cellText((*src)[size_t(f)], point);
            else if (r == fixedRows_ - 1 && f < fields)
                x.text = names[f];
        }
    }
    rows_ = newRows;
    cols_ = newCols;
    colWidth_.resize(size_t(newCols), -1);
    colAlign_.resize(size_t(newCols), flexAlignGeneral);
    colType_.assign(size_t(newCols), 0);
    for (int f = 0; f < fields && f < int(types.size()); ++f)
        colType_[size_t(fixedCols_ + f)] = types[size_t(f)];
    rowHeight_.assign(size_t(newRows), -1);
    row_ = rowSel_ = std::min(fixedRows_, rows_ - 1);
    col_ = colSel_ = std::min(fixedCols_, std::max(0, cols_ - 1));
    topRow_ = fixedRows_;
    leftCol_ = fixedCols_;
    redraw_ = wasRedraw;
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::setDataSource(const FlexData &data)
{
    bind(data.fieldNames, data.rows);
}

namespace {

std::vector<int> typesOf(const std::vector<ado::ColumnInfo> &columns)
{
    std::vector<int> types;
    types.reserve(columns.size());
    for (const ado::ColumnInfo &c : columns)
        types.push_back(c.type);
    return types;
}

QStringList namesOf(const std::vector<ado::ColumnInfo> &columns)
{
    QStringList names;
    names.reserve(qsizetype(columns.size()));
    for (const ado::ColumnInfo &c : columns)
        names << c.name;
    return names;
}

} // namespace

void FlexGrid::setDataSource(const ado::ResultSet &result)
{
    bind(namesOf(result.columns), result.rows, typesOf(result.columns));
}

void FlexGrid::setDataSource(ado::Recordset &rs)
{
    const QStringList names = namesOf(rs.Columns());
    const std::vector<int> types = typesOf(rs.Columns());
    if (rs.Bof() && rs.Eof()) {
        bind(names, {}, types);
        return;
    }
    rs.MoveFirst(); // writes a pending edit, as the walk did
    bind(names, rs.Rows(), types);
    rs.MoveLast();
    rs.MoveNext();
}

} // namespace ctl
