/*
 * Checks a grid widget from the outside: its cell addressing and errors, selection and formatting,
 * keyboard, mouse and scrolling, and the filling of its cells from several kinds of data source.
 * Most interaction tests share a small shown grid whose texts name their own cells, so a misplaced
 * cell is visible in the failure. Events are gathered through connected lambdas and compared by
 * order and arguments. The binding tests build their own grids, often with old content first,
 * because a new page must leave nothing of the previous one behind.
 */
#include "platform/controls/FlexGrid.h"
#include "platform/controls/VbKeys.h"
#include "platform/ado/Engine.h"
#include "platform/vb/ErrorVB.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

using ctl::FlexGrid;

namespace {

// A shown 5 x 4 grid (one fixed row and column) with texts "r,c".
struct Grid : ::testing::Test {
    FlexGrid g;
    void SetUp() override
    {
        // The shape is set before the texts, since writing outside it raises an error. At 15 twips
        // per pixel each column of 1200 is 80 pixels wide, so all four take 320 of the 400 pixels
        // and can be clicked without scrolling.
        g.resize(400, 300);
        g.setRows(5);
        g.setCols(4);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                g.setTextMatrix(r, c, QString("%1,%2").arg(r).arg(c));
        for (int c = 0; c < 4; ++c)
            g.setColWidth(c, 1200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&g, k, m); }
    // The cell must be in view, because cellRect is empty for a hidden or scrolled-out one. The
    // event goes to the viewport, whose coordinates the rectangle uses.
    void click(int r, int c, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, m, g.cellRect(r, c).center());
    }
};

// Gives the number of the ErrorVB that the call raises, or 0 if it raises none; any other
// exception passes through and fails the test.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST_F(Grid, TextMatrixAndTextArrayAddressTheSameCells)
{
    // The single index runs row by row, row * Cols + col, so cell (2,3) of four columns is index
    // 11.
    EXPECT_EQ(g.TextArray(2 * 4 + 3), "2,3");
    g.setTextArray(1 * 4 + 2, "x");
    EXPECT_EQ(g.TextMatrix(1, 2), "x");
    g.setRow(3);
    g.setCol(1);
    EXPECT_EQ(g.Text(), "3,1");
}

TEST_F(Grid, ReshapingKeepsTheCellsThatRemain)
{
    g.setCols(6);
    EXPECT_EQ(g.TextMatrix(4, 3), "4,3");
    EXPECT_EQ(g.TextMatrix(4, 5), "");
    // Narrowing changes the flat index of the cells that stay: (2,1) was 2 * 4 + 1 = 9 and is now
    // 2 * 2 + 1 = 5, yet its text must not move.
    g.setCols(2);
    g.setRows(3);
    EXPECT_EQ(g.TextMatrix(2, 1), "2,1");
    EXPECT_EQ(g.TextArray(2 * 2 + 1), "2,1");
    g.setRow(2);
    g.setRows(2);
    EXPECT_EQ(g.Row(), 1); // the current row follows a shrinking grid
}

TEST_F(Grid, BadIndexesRaiseTheGridsErrors)
{
    // The values sit just outside the valid range: row 5 of 5, column 4 of 4, flat index 20 of 20,
    // or -1. A bad subscript gives 381, a bad current row or column has its own number, and a bad
    // property value gives 380.
    struct Case {
        const char *what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"TextMatrix row", [&] { g.TextMatrix(5, 0); }, 381},
        {"TextMatrix col", [&] { g.setTextMatrix(0, -1, "x"); }, 381},
        {"TextArray", [&] { g.TextArray(20); }, 381},
        {"ColWidth", [&] { g.setColWidth(4, 100); }, 381},
        {"Row", [&] { g.setRow(5); }, 30009},
        {"Col", [&] { g.setCol(4); }, 30010},
        {"RowSel", [&] { g.setRowSel(-1); }, 30009},
        {"Rows", [&] { g.setRows(-1); }, 380},
        {"FillStyle", [&] { g.setFillStyle(2); }, 380},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.f), c.number) << c.what;
}

TEST_F(Grid, ColWidthIsInTwipsAndZeroHidesTheColumn)
{
    g.setColWidth(1, 1500);
    EXPECT_EQ(g.ColWidth(1), 1500);
    // 1500 twips at 15 per pixel make 100 pixels.
    EXPECT_EQ(g.cellRect(1, 1).width(), 100);
    const int x2 = g.cellRect(1, 2).left();
    g.setColWidth(1, 0);
    EXPECT_EQ(g.ColWidth(1), 0);
    EXPECT_TRUE(g.cellRect(1, 1).isEmpty());
    EXPECT_EQ(g.cellRect(1, 2).left(), x2 - 100); // the next column takes its place
    // A negative width is not stored: -1 gives the hidden column a visible width again.
    g.setColWidth(1, -1);
    EXPECT_GT(g.ColWidth(1), 0);
}

TEST_F(Grid, CellFormattingFillsTheSelectionOnlyWithFillRepeat)
{
    const ctl::OLE_COLOR green = ctl::RGB(217, 246, 210);
    // Row and Col come before RowSel and ColSel, because setting the current cell collapses the
    // selection onto it.
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(3);
    g.setColSel(2);
    g.setCellBackColor(green); // single fill: the current cell only
    EXPECT_EQ(g.CellBackColor(), green);
    // Cell (2,1) lay inside the selection but was not the current cell, so it must still have no
    // colour of its own, which reads as 0.
    g.setRow(2);
    EXPECT_EQ(g.CellBackColor(), 0u);

    g.setRow(3);
    g.setCol(2);
    g.setRowSel(1); // a selection made from its far end
    g.setColSel(1);
    // Repeat fill is on only for the two writes. The reading loop below moves the current cell,
    // since the cell properties read from there, and expects exactly rows 1 to 3 of columns 1 and
    // 2 to be changed.
    g.setFillStyle(FlexGrid::flexFillRepeat);
    g.setCellForeColor(green);
    g.setCellFontBold(true);
    g.setFillStyle(FlexGrid::flexFillSingle);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            g.setRow(r);
            g.setCol(c);
            const bool in = r >= 1 && r <= 3 && c >= 1 && c <= 2;
            EXPECT_EQ(g.CellForeColor(), in ? green : 0u) << r << "," << c;
            EXPECT_EQ(g.CellFontBold(), in) << r << "," << c;
        }
}

TEST_F(Grid, SettingRowOrColCollapsesTheSelectionAndRaisesTheCellEvents)
{
    QStringList seen;
    // The init-capture gives each lambda its own copy of the name, while the list is shared by
    // reference so that the order across signals is kept.
    for (auto [sig, name] : {std::pair{&FlexGrid::LeaveCell, "Leave"}, {&FlexGrid::EnterCell, "Enter"},
                             {&FlexGrid::RowColChange, "RowCol"}, {&FlexGrid::SelChange, "Sel"}})
        QObject::connect(&g, sig, [&seen, n = name] { seen << n; });
    // Moving only the far end leaves the current cell where it is, so no cell event is due.
    g.setRowSel(4);
    EXPECT_EQ(seen, QStringList({"Sel"}));
    seen.clear();
    // The cell is left before the new one is entered, and the selection signal comes last, once
    // the range has collapsed to row 2.
    g.setRow(2);
    EXPECT_EQ(g.RowSel(), 2);
    EXPECT_EQ(seen, QStringList({"Leave", "Enter", "RowCol", "Sel"}));
    seen.clear();
    g.setRow(2); // same cell: nothing happens
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(Grid, KeysMoveTheCurrentCellAndShiftExtendsTheSelection)
{
    g.setRow(1);
    g.setCol(1);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 2);
    // With Shift only the far end moves, from 2 to 4, and the current row stays at 2.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.RowSel(), 4);
    key(Qt::Key_Down); // a plain move collapses it again, stopping at the last row
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.RowSel(), 4);
    key(Qt::Key_Home, Qt::ControlModifier); // first data cell, never a fixed one
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    // From the first data cell, Up and Left must not step into the fixed row or column.
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(g.Col(), 3);
    // There are fewer rows than a page here, so the move stops at the last row.
    key(Qt::Key_PageDown);
    EXPECT_EQ(g.Row(), 4);
}

TEST_F(Grid, KeyDownPassesVbCodesByReferenceBeforeTheGridMoves)
{
    g.setRow(2);
    short lastCode = -1, lastShift = -1;
    int rowSeen = -1;
    // Both arguments are references, so the handler can change what the grid does next. It also
    // notes the current row, to prove it runs before the move.
    auto conn = QObject::connect(&g, &FlexGrid::KeyDown, [&](short &k, short &s) {
        lastCode = k;
        lastShift = s;
        rowSeen = g.Row();
        if (k == ctl::vbKey::Down)
            k = 0; // the host cancels the key
        else if (k == ctl::vbKey::Right)
            k = ctl::vbKey::Up; // or turns it into another
    });
    // Down is code 40 and Shift is mask 1. The handler sets the code to 0, so neither the row nor
    // the selection moves.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(lastCode, 40);
    EXPECT_EQ(lastShift, 1);
    EXPECT_EQ(g.RowSel(), 2);
    EXPECT_EQ(rowSeen, 2);
    // Right is rewritten to Up: the row goes from 2 to 1 and the column stays at 1.
    key(Qt::Key_Right);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    // F5 is code 116 and Control is mask 2.
    key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(lastCode, 116);
    EXPECT_EQ(lastShift, 2);
    QObject::disconnect(conn);

    QList<short> typed, released;
    QObject::connect(&g, &FlexGrid::KeyPress, [&](short &a) { typed << a; });
    QObject::connect(&g, &FlexGrid::KeyUp, [&](short &k, short &) { released << k; });
    QTest::keyClicks(&g, "aZ");
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    // KeyPress carries character codes, so a is 97, and the Up key yields none. KeyUp carries key
    // codes, so the same a is 65 and Up appears as 38.
    EXPECT_EQ(typed, QList<short>({97, 90, 13}));
    EXPECT_EQ(released, QList<short>({65, 90, 13, 38}));
}

TEST_F(Grid, MouseSelectsCellsRangesAndWholeColumns)
{
    QList<QList<float>> downs;
    int clicks = 0, dbl = 0;
    QObject::connect(&g, &FlexGrid::MouseDown, [&](short b, short s, float x, float y) {
        downs << QList<float>{float(b), float(s), x, y};
    });
    QObject::connect(&g, &FlexGrid::Click, [&] { ++clicks; });
    QObject::connect(&g, &FlexGrid::DblClick, [&] { ++dbl; });

    const QPoint p = g.cellRect(2, 3).center();
    click(2, 3);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(g.MouseRow(), 2);
    EXPECT_EQ(g.MouseCol(), 3);
    ASSERT_EQ(downs.size(), 1);
    // Button 1 is the left one and 0 means no modifier. The position arrives in twips, 15 for each
    // viewport pixel.
    EXPECT_EQ(downs[0], QList<float>({1, 0, float(p.x() * 15), float(p.y() * 15)}));
    EXPECT_EQ(clicks, 1);

    // A shifted click keeps the current cell as the anchor and moves only the far end, to row 4
    // and column 1.
    click(4, 1, Qt::ShiftModifier);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.RowSel(), 4);
    EXPECT_EQ(g.ColSel(), 1);
    EXPECT_EQ(downs.last()[1], 1.0f);

    // The current cell goes to the first data row, not the fixed header, and the selection runs
    // down to the last row.
    click(0, 2); // a header cell selects its column
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.ColSel(), 2);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.RowSel(), 4);

    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(3, 1).center());
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(g.Row(), 3);
}

// Uses 200 data rows in a window 200 pixels high, so that most of them cannot be in view at once.
TEST(FlexGridScroll, MovingPastTheWindowScrollsAndKeepsTheHeaderRow)
{
    FlexGrid g;
    g.setRows(201);
    g.setCols(3);
    g.setTextMatrix(0, 1, "Codigo");
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    int scrolls = 0;
    QObject::connect(&g, &FlexGrid::Scroll, [&] { ++scrolls; });
    ASSERT_EQ(g.TopRow(), 1);
    const QRect header = g.cellRect(0, 1);
    g.setFocus();
    // Starting at row 1, 40 steps lead to row 41.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 41);
    EXPECT_GT(g.TopRow(), 1);
    EXPECT_GT(scrolls, 0);
    // The current row must have been scrolled into view and row 1 out of it, which leaves an empty
    // rectangle, while the fixed row keeps its exact place.
    EXPECT_FALSE(g.cellRect(41, 1).isEmpty());
    EXPECT_TRUE(g.cellRect(1, 1).isEmpty());
    EXPECT_EQ(g.cellRect(0, 1), header);
    // Clicking a scrolled cell proves that the way from pixel to row takes the scroll position
    // into account.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(41, 2).center());
    EXPECT_EQ(g.Row(), 41);
    EXPECT_EQ(g.Col(), 2);
    g.setTopRow(200);
    EXPECT_LT(g.TopRow(), 200); // the last page stays full
    EXPECT_FALSE(g.cellRect(200, 1).isEmpty());
}

TEST(FlexGridBinding, CopiesHeaderAndValuesIntoTheCells)
{
    FlexGrid g;
    // The grid starts with another shape and a coloured cell at (2,1), so that leftovers would be
    // found after binding.
    g.setRows(3);
    g.setCols(3);
    g.setRow(2);
    g.setCol(1);
    g.setCellBackColor(ctl::RGB(1, 2, 3));
    ctl::FlexData d;
    // Five fields and the fixed column make the six columns expected below. The second row carries
    // a sixth value, which has no header and must be dropped.
    d.fieldNames = {"IDARTICULO", "PRECIO", "ALTA", "ACTIVO", "NOTA"};
    d.rows.push_back({QString("   7"), 12.5, QDateTime(QDate(2024, 3, 9), QTime(0, 0)), true, QVariant()});
    d.rows.push_back({QString("  10"), qlonglong(3), QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1)), false,
                      QString("x"), QString("beyond the header")});
    g.setDataSource(d);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Cols(), 6);
    EXPECT_EQ(g.TextMatrix(0, 1), "IDARTICULO");
    EXPECT_EQ(g.TextMatrix(0, 5), "NOTA");
    // A time of midnight is left out and the date stands alone; any other time is appended down to
    // the seconds.
    const QStringList row1 = {"   7", "12.5", "09/03/2024", "True", ""};
    const QStringList row2 = {"  10", "3", "09/03/2024 08:05:01", "False", "x"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(g.TextMatrix(1, c + 1), row1[c]) << c;
        EXPECT_EQ(g.TextMatrix(2, c + 1), row2[c]) << c;
    }
    EXPECT_EQ(g.Row(), 1);
    g.setRow(2);
    g.setCol(1);
    EXPECT_EQ(g.CellBackColor(), 0u); // the previous page's colours are gone

    // An ado::ResultSet binds directly as well. Its column names still fill the header when there
    // are no rows.
    ado::ResultSet empty;
    empty.columns.resize(2);
    empty.columns[0].name = "A";
    empty.columns[1].name = "B";
    g.setDataSource(empty);
    EXPECT_EQ(g.Rows(), 2); // one empty data row under the header
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.TextMatrix(0, 2), "B");
    EXPECT_EQ(g.TextMatrix(1, 2), "");
}

TEST(FlexGridText, ValuesShowAsTheGridShowedThem)
{
    // Doubles show up to 15 significant digits, so 0.1 + 0.2 gives 0.3. Exponents appear from 1e15
    // up and for very small values. The form follows the value before rounding: 999999999999999.9
    // rounds to 1e15 but is written in full, while 1e15 itself becomes 1e+15. Negative zero loses
    // its sign, and null and byte arrays show nothing.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), ""},
        {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(1234567.25), "1234567.25"},
        {QVariant(-0.00005), "-0.00005"},
        {QVariant(qlonglong(-42)), "-42"},
        {QVariant(QByteArray("\x01\x02")), ""},
        {QVariant(100.0), "100"},
        {QVariant(-0.0), "0"},
        {QVariant(0.0001), "0.0001"},
        {QVariant(123456.789012345678), "123456.789012346"},
        {QVariant(99999999999999.9), "99999999999999.9"},
        {QVariant(-15293669883118.25), "-15293669883118.3"}, // a tie rounds away from zero
        {QVariant(12.345), "12.345"},
        {QVariant(999999999999999.9), "1000000000000000"},
        {QVariant(1e15), "1e+15"},
        {QVariant(2.5e-11), "2.5e-11"},
        {QVariant(float(0.5f)), "0.5"},
        {QVariant(true), "True"},
        {QVariant(QString()), ""},
    };
    for (const auto &[v, text] : cases)
        EXPECT_EQ(ctl::CellText(v), text) << v.toString().toStdString();
    // The user's decimal separator, never group separators.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    EXPECT_EQ(ctl::CellText(QVariant(1234567.25)), "1234567,25");
    EXPECT_EQ(ctl::CellText(QVariant(1234567.0)), "1234567");
    EXPECT_EQ(ctl::CellText(QVariant(-0.00005)), "-0,00005");
    QLocale::setDefault(antes);
}

namespace {

// A recordset with the ADO walk: field handles read the current row, and a
// closed recordset refuses its field list as ADO does.
struct FakeRecordset {
    QStringList names;
    std::vector<std::vector<QVariant>> rows;
    size_t pos = 0;
    bool open = true;

    // The handle holds a pointer and an index, not a value: it reads whichever row is current when
    // Value is called, and is valid only while the recordset lives.
    struct Field {
        const FakeRecordset *rs;
        long i;
        QString Name() const { return rs->names[int(i)]; }
        QVariant Value() const
        {
            // MoveNext has no upper limit, so the position is checked here, where reading past the
            // last row raises 3021.
            if (rs->pos >= rs->rows.size())
                throw vb::ErrorVB(3021, "Either BOF or EOF is True");
            return rs->rows[rs->pos][size_t(i)];
        }
    };
    struct Fields {
        const FakeRecordset *rs;
        long Count() const
        {
            if (!rs->open)
                throw vb::ErrorVB(3704, "Operation is not allowed when the object is closed.");
            return long(rs->names.size());
        }
        Field Item(long i) const { return {rs, i}; }
    };
    Fields Fields() const { return {this}; }
    bool Eof() const { return pos >= rows.size(); }
    // There is no backward move, so only an empty recordset can be at its beginning marker.
    bool Bof() const { return rows.empty(); }
    void MoveFirst() { pos = 0; }
    void MoveNext() { ++pos; }
};

} // namespace

TEST(FlexGridBinding, ReadsARecordsetFromItsFirstRow)
{
    FlexGrid g;
    FakeRecordset rs;
    rs.names = {"ID", "DESCRIPCION"};
    rs.rows = {{qlonglong(1), QString("uno")}, {qlonglong(2), QVariant()}, {qlonglong(3), QString("tres")}};
    // Position 2 is the last row, so a binding that began at the current position would show one
    // row instead of three.
    rs.pos = 2; // a recordset already moved on still shows every row
    g.setDataSource(rs);
    EXPECT_TRUE(rs.Eof());
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(0, 2), "DESCRIPCION");
    EXPECT_EQ(g.TextMatrix(1, 1), "1");
    EXPECT_EQ(g.TextMatrix(2, 2), "");
    EXPECT_EQ(g.TextMatrix(3, 2), "tres");

    FakeRecordset closed;
    closed.open = false;
    // The error comes from asking for the field count. The grid has to ask before it reshapes
    // itself, or the old four rows would be lost.
    EXPECT_EQ(errorOf([&] { g.setDataSource(closed); }), 3704);
    EXPECT_EQ(g.Rows(), 4); // a failed binding leaves the page shown
}

// The program's recordset must stay bindable.
#include "platform/ado/Recordset.h"
static_assert(ctl::RecordsetLike<ado::Recordset>);

// The program's recordset is read in place: every value, in its column,
// from the first row whatever the position, and the recordset left at its
// end; an empty one shows its header over one empty row.
TEST(FlexGridBinding, TheProgramsRecordsetFillsTheCellsInPlace)
{
    ado::ResultSet r;
    r.returnsRows = true;
    for (const char *n : {"ID", "DESCRIPCION", "PRECIO1", "ALTA", "NOTA"}) {
        ado::ColumnInfo c;
        c.name = QString::fromLatin1(n);
        r.columns.push_back(c);
    }
    // A long text shows that a value is not cut on its way into the cell.
    const QString largo(300, QLatin1Char('z'));
    r.rows.push_back({qlonglong(1), QString("VINO TINTO"), 1234.5, QDateTime(QDate(2024, 3, 9), QTime(0, 0)), QVariant()});
    r.rows.push_back({qlonglong(2), QString(""), QVariant(), QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1)), largo});
    r.rows.push_back({qlonglong(3), QVariant(), 0.1 + 0.2, QVariant(), QString("x")});
    // Built from a result in memory with no connection behind it, so no engine takes part.
    ado::Recordset rs = ado::Recordset::FromResult(r, ado::Connection::Nothing(), QString(), ado::adLockReadOnly);
    rs.MoveLast();
    FlexGrid g;
    // The old shape, 5 by 9, is larger than the new one, 4 by 6, so the binding must shrink it in
    // both directions.
    g.setRows(5);
    g.setCols(9);
    g.setTextMatrix(4, 8, "old");
    g.setDataSource(rs);
    EXPECT_TRUE(rs.Eof());
    ASSERT_EQ(g.Rows(), 4);
    ASSERT_EQ(g.Cols(), 6);
    // The first column is the fixed one and stays blank, so field f stands in column f + 1. Null
    // and empty text both show as nothing.
    const QStringList esperadas[] = {
        {"", "ID", "DESCRIPCION", "PRECIO1", "ALTA", "NOTA"},
        {"", "1", "VINO TINTO", "1234.5", "09/03/2024", ""},
        {"", "2", "", "", "09/03/2024 08:05:01", largo},
        {"", "3", "", "0.3", "", "x"},
    };
    for (int f = 0; f < 4; ++f)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(g.TextMatrix(f, c), esperadas[f][c]) << f << "," << c;
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);

    ado::ResultSet vacio;
    vacio.returnsRows = true;
    vacio.columns = {r.columns[0], r.columns[1]};
    ado::Recordset ninguno = ado::Recordset::FromResult(vacio, ado::Connection::Nothing(), QString(), ado::adLockReadOnly);
    g.setDataSource(ninguno);
    ASSERT_EQ(g.Rows(), 2);
    ASSERT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.TextMatrix(0, 2), "DESCRIPCION");
    EXPECT_EQ(g.TextMatrix(1, 1), "");

    ninguno.Close();
    EXPECT_EQ(errorOf([&] { g.setDataSource(ninguno); }), 3704);
    EXPECT_EQ(g.Cols(), 3); // a failed binding leaves the page shown
}

// The grid remembers each bound field's type, for whoever reads the page
// (the search tests the columns likeliest to match first); a source that
// gives no types leaves none from the previous page.
TEST(FlexGridBinding, RemembersTheTypeOfEachBoundField)
{
    ado::ResultSet r;
    r.returnsRows = true;
    const std::pair<const char *, int> campos[] = {
        {"ID", ado::adInteger}, {"IDARTICULO", ado::adChar}, {"DESCRIPCION", ado::adVarWChar}, {"PRECIO1", ado::adNumeric}};
    for (const auto &[n, t] : campos) {
        ado::ColumnInfo c;
        c.name = QString::fromLatin1(n);
        c.type = t;
        r.columns.push_back(c);
    }
    r.rows.push_back({qlonglong(1), QString("   1"), QString("VINO"), 2.5});
    ado::Recordset rs = ado::Recordset::FromResult(r, ado::Connection::Nothing(), QString(), ado::adLockReadOnly);
    FlexGrid g;
    g.setDataSource(rs);
    ASSERT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.ColDataType(0), ado::adEmpty); // the fixed column holds no field
    // Field c lands in column c + 1, after the fixed column.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g.ColDataType(c + 1), campos[c].second) << c;
    // Columns outside the grid answer adEmpty here, where setColWidth raises 381.
    EXPECT_EQ(g.ColDataType(5), ado::adEmpty);
    EXPECT_EQ(g.ColDataType(-1), ado::adEmpty);

    r.rows.clear(); // an empty result still names its fields' types
    g.setDataSource(r);
    EXPECT_EQ(g.ColDataType(4), ado::adNumeric);

    // Four names again give five columns, the same shape as before, so a type left from the last
    // page would not be hidden by a resize.
    ctl::FlexData d;
    d.fieldNames = {"A", "B", "C", "D"};
    d.rows.push_back({qlonglong(1), QString("x"), QString("y"), 1.5});
    g.setDataSource(d);
    for (int c = 0; c < g.Cols(); ++c)
        EXPECT_EQ(g.ColDataType(c), ado::adEmpty) << c;
}
