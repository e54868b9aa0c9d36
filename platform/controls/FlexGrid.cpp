// The flex grid's cells and values: construction, shape, texts, rows added
// and removed, binding to data. Selection, sizes, formats, drawing and
// scrolling, keys and mouse are each in a FlexGrid*.cpp of their own.
#include "platform/controls/FlexGridInterno.h"

#include "platform/ado/Engine.h"
#include "platform/ado/Recordset.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace ctl {

namespace {

// A double as the grid shows it, with the decimal separator given.
QString doubleText(double d, const QString &point)
{
    // Only the magnitude matters for the range tests below, so both signs take the same path.
    const double a = std::abs(d);
    // Whole amounts below 10^15 print the same as their integer.
    if (a < 1e15 && d == std::floor(d) && !(d == 0 && std::signbit(d)))
        return QString::number(qlonglong(d));
    // Fifteen significant digits, plain notation for ordinary amounts,
    // no group separators and the user's decimal separator.
    QString s;
    char buf[64];
    // Starts as a failure, so a value outside the plain range skips the conversion and ends in the
    // else branch, as does a NaN, for which both comparisons are false.
    std::to_chars_result r{buf, std::errc::value_too_large};
    if (a >= 1e-4 && a < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    // Counts significant digits: zeros before the first other digit do not count, later ones do,
    // so 0.00125 has 3 and 100.5 has 4.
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
        // More than 15 digits, or out of the plain range: 0.30000000000000004 has 17 digits and
        // comes out as 0.3.
        s = QString::number(d, 'g', 15);
        if (s.contains(QLatin1Char('e')) && a >= 1e-10 && a < 1e15) {
            // Turns an exponent back into plain notation with 15 significant digits: for
            // 0.00001234 the logarithm's floor is -5, giving 19 decimals, and the zeros are cut
            // below. The max covers 999999999999999.5, whose logarithm rounds up to 15 and would
            // ask for -1 decimals. Magnitudes below 1e-10 keep their exponent.
            s = QString::number(d, 'f', std::max(0, 14 - int(std::floor(std::log10(a)))));
            // Without a decimal point the trailing zeros belong to the whole number and must stay.
            if (s.contains(QLatin1Char('.'))) {
                while (s.endsWith(QLatin1Char('0')))
                    s.chop(1);
                if (s.endsWith(QLatin1Char('.')))
                    s.chop(1);
            }
        }
    }
    // Must come last, since the trimming above looks for a plain point.
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

// Strings, 64-bit integers and doubles are read straight from the variant's storage; each cast
// holds only because typeId() has just matched that exact type. Everything else goes on to the
// null test and the second switch.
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
    // A variant can carry a type and still be null; it shows empty like an invalid one.
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
        return doubleText(v.toDouble(), point);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight counts as "no time given", so such a value shows its date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    // Binary data shows as an empty cell; toString() would read the bytes as text.
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

} // namespace

// Looks the separator up at each call; bind() fetches it once for a whole result and calls
// cellText itself.
QString CellText(const QVariant &v)
{
    return cellText(v, QLocale().decimalPoint());
}

FlexGrid::FlexGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events must arrive with no button held too.
    viewport()->setMouseTracking(true);
    // paintEvent fills the damaged part itself.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A new grid has two rows and two columns, one of each fixed.
    fixedRows_ = 1;
    fixedCols_ = 1;
    // The fixed counts have to be set first: reshape() limits them to the new size and places
    // topRow_ and leftCol_ after them.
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
    // Cells lie row after row in one vector, so a new column count shifts their indexes: cell (1,
    // 0) is index 2 with two columns and 3 with three. Hence the rebuild here, while a change of
    // rows alone just adds or drops cells at the end.
    if (cols != cols_) {
        std::vector<Cell> next(size_t(rows) * size_t(cols));
        const int keepR = std::min(rows, rows_), keepC = std::min(cols, cols_);
        // cell() still computes with the old cols_, so rows_ and cols_ may only change after this
        // copy.
        for (int r = 0; r < keepR; ++r)
            for (int c = 0; c < keepC; ++c)
                next[size_t(r) * size_t(cols) + size_t(c)] = std::move(cell(r, c));
        cells_.swap(next);
    } else {
        cells_.resize(size_t(rows) * size_t(cols));
    }
    rows_ = rows;
    cols_ = cols;
    // Surviving columns and rows keep their settings; new ones get the defaults.
    colWidth_.resize(size_t(cols), -1);
    colAlign_.resize(size_t(cols), flexAlignGeneral);
    colType_.resize(size_t(cols), 0);
    rowHeight_.resize(size_t(rows), -1);
    // A grid shrunk below its fixed part loses fixed rows or columns, and this must precede
    // clampCursor(), which relies on both counts.
    fixedRows_ = std::min(fixedRows_, rows_);
    fixedCols_ = std::min(fixedCols_, cols_);
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

// Pulls the current cell, the selection and the scroll position back into the shape, raising no
// events.
void FlexGrid::clampCursor()
{
    // std::clamp needs lo <= hi; with no rows the range is 0 to -1 and the result is 0.
    auto clamp = [](int v, int lo, int hi) { return hi < lo ? lo : std::clamp(v, lo, hi); };
    row_ = clamp(row_, 0, rows_ - 1);
    rowSel_ = clamp(rowSel_, 0, rows_ - 1);
    col_ = clamp(col_, 0, cols_ - 1);
    colSel_ = clamp(colSel_, 0, cols_ - 1);
    // When every row is fixed, say 5 of 5, topRow_ becomes 5, one past the end, and the loops over
    // scrolled rows do nothing.
    topRow_ = clamp(topRow_, fixedRows_, std::max(fixedRows_, rows_ - 1));
    leftCol_ = clamp(leftCol_, fixedCols_, std::max(fixedCols_, cols_ - 1));
}

void FlexGrid::setRows(int n)
{
    // Zero is accepted and leaves a grid with no rows.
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
    // All rows may be fixed, so n equal to rows_ passes.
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
    // cell() does no bounds test of its own, so public methods taking subscripts call this first.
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
    // With no columns this raises before the division below. With 3 columns, index 7 is row 2,
    // column 1.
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
    // In a grid without rows or columns the current cell is (0, 0), which does not exist, so this
    // raises 381.
    checkCell(row_, col_);
    forEachFilled([&](Cell &c) { c.text = text; });
}

// ---- methods -------------------------------------------------------------------

void FlexGrid::Clear()
{
    // Fixed cells are wiped too, captions included; widths, heights, alignments and the current
    // cell stay.
    for (Cell &c : cells_)
        c = Cell();
    repaintGrid();
}

void FlexGrid::AddItem(const QString &item, int index)
{
    if (index < -1 || index > rows_)
        fail(381, "Subscript out of range");
    // An index equal to rows_ appends, just like -1.
    const int at = index < 0 ? rows_ : index;
    std::vector<Cell> added(static_cast<size_t>(cols_));
    // Texts fill from column 0, fixed or not. Surplus texts are dropped and missing ones leave
    // empty cells.
    const QStringList parts = item.split(QLatin1Char('\t'));
    for (int c = 0; c < cols_ && c < parts.size(); ++c)
        added[size_t(c)].text = parts[c];
    // The row goes in as one run of cols_ cells, and rowHeight_ gains its entry at the same place,
    // because both must match rows_.
    cells_.insert(cells_.begin() + ptrdiff_t(at) * cols_, added.begin(), added.end());
    rowHeight_.insert(rowHeight_.begin() + at, -1);
    ++rows_;
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::RemoveItem(int index)
{
    // Fixed rows cannot be removed.
    if (index < fixedRows_ || index >= rows_)
        fail(381, "Subscript out of range");
    // One data row must remain: with 1 fixed row and 2 rows in all, 1 <= 1 raises.
    if (rows_ - 1 <= fixedRows_)
        fail(30015, "Cannot remove last non-fixed row");
    cells_.erase(cells_.begin() + ptrdiff_t(index) * cols_, cells_.begin() + ptrdiff_t(index + 1) * cols_);
    rowHeight_.erase(rowHeight_.begin() + index);
    --rows_;
    // The current or top row may have been the last one, now gone.
    clampCursor();
    updateScrollBars();
    repaintGrid();
}

// ---- binding ---------------------------------------------------------------------

void FlexGrid::bind(const QStringList &names, const std::vector<std::vector<QVariant>> &rows, const std::vector<int> &types)
{
    const int fields = int(names.size());
    const int records = int(rows.size());
    // An empty result still gets one blank data row: 1 fixed row and 0 records give 2 rows.
    const int newRows = fixedRows_ + std::max(1, records);
    const int newCols = fixedCols_ + fields;
    const bool wasRedraw = redraw_;
    redraw_ = false;
    // Fresh cells in the same storage, each made once with its text: the
    // previous page's texts and colours do not survive.
    const QString point = QLocale().decimalPoint();
    cells_.clear();
    // Cells are appended in row order, so the loops must visit every row and column, blank ones
    // included, or later cells would shift.
    cells_.reserve(size_t(newRows) * size_t(newCols));
    for (int r = 0; r < newRows; ++r) {
        // Negative for the fixed rows, which therefore have no record.
        const int record = r - fixedRows_;
        const std::vector<QVariant> *src = record >= 0 && record < records ? &rows[size_t(record)] : nullptr;
        // A record shorter than the field list leaves its last cells empty.
        const int n = src ? std::min(fields, int(src->size())) : 0;
        for (int c = 0; c < newCols; ++c) {
            const int f = c - fixedCols_;
            Cell &x = cells_.emplace_back();
            if (f < 0)
                continue;
            // Field names go in the last fixed row; with no fixed rows they are not shown.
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
    // Types and row heights start afresh, while widths and alignments of columns that still exist
    // survive a new binding.
    colType_.assign(size_t(newCols), 0);
    for (int f = 0; f < fields && f < int(types.size()); ++f)
        colType_[size_t(fixedCols_ + f)] = types[size_t(f)];
    rowHeight_.assign(size_t(newRows), -1);
    row_ = rowSel_ = std::min(fixedRows_, rows_ - 1);
    // A result without fields may leave only fixed columns, so the column is held to the last one,
    // or 0.
    col_ = colSel_ = std::min(fixedCols_, std::max(0, cols_ - 1));
    topRow_ = fixedRows_;
    leftCol_ = fixedCols_;
    // Restored before repaintGrid(), which does nothing while redraw_ is false.
    redraw_ = wasRedraw;
    updateScrollBars();
    repaintGrid();
}

void FlexGrid::setDataSource(const FlexData &data)
{
    // No types are passed, so every column reports 0.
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
    // Both ends at once means no records: bind the captions alone and make no move.
    if (rs.Bof() && rs.Eof()) {
        bind(names, {}, types);
        return;
    }
    rs.MoveFirst(); // writes a pending edit, as the walk did
    bind(names, rs.Rows(), types);
    // Steps past the last record, where a forward walk would have ended.
    rs.MoveLast();
    rs.MoveNext();
}

} // namespace ctl
