// Recordset semantics over a scripted engine: movement, positions, fields,
// Null values, closed-object errors and writing rows back.
#include "platform/ado/Connection.h"
#include "platform/vb/ErrorVB.h"
#include "tests/platform/ado/test_recordset_fakeengine.h"

#include <gtest/gtest.h>

using namespace ado;
using adotest::column;
using adotest::FakeEngine;

namespace {

// Checks Recordset against a FakeEngine that answers from prepared results and records the
// statements it is sent. RecordsetTest registers a three-row result and an empty one under their
// query texts, opens cn on the fake, and keeps the shared state to look into afterwards. The tests
// move, read, edit and close recordsets, then compare the last statement in shared->sent or the
// error number this helper returns, where 0 means that nothing was raised. No database is needed,
// so the SQL that Recordset builds is compared as exact text.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

// The table hint and the condition are there on purpose: statements that write back must still
// find the plain table name, as in "UPDATE T SET".
const QString kQuery = QStringLiteral("SELECT * FROM T with(nolock) WHERE ID > 0");
const QString kEmpty = QStringLiteral("SELECT * FROM T WHERE 1 = 0");

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResultSet rs;
        rs.returnsRows = true;
        // ID is the column marked true, and it is the one that written statements name in their
        // WHERE.
        rs.columns = {column("ID", adInteger, 4, true), column("Nombre", adChar, 5), column("Precio", adCurrency, 8)};
        // The second row has invalid QVariants, which is how a Null reaches the fields. Names are
        // padded to the five characters of their column.
        rs.rows = {{qlonglong(1), QStringLiteral("a    "), 1.5},
                   {qlonglong(2), QVariant(), QVariant()},
                   {qlonglong(3), QStringLiteral("c    "), 3.0}};
        shared->results.insert(kQuery, rs);
        // Same columns without rows, so the tests on an empty result can still look at its fields.
        ResultSet empty = rs;
        empty.rows.clear();
        shared->results.insert(kEmpty, empty);
        cn.Open(std::make_unique<FakeEngine>(shared), QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =DB;"));
    }
    Recordset open(const QString &sql, long lock = adLockReadOnly)
    {
        Recordset rs;
        rs.Open(sql, cn, adOpenForwardOnly, lock);
        return rs;
    }
    // Shared with the FakeEngine that cn takes over, so a test can still read the sent statements
    // and change the answers while the connection is open.
    std::shared_ptr<FakeEngine::Shared> shared = std::make_shared<FakeEngine::Shared>();
    Connection cn;
};

TEST_F(RecordsetTest, MovesThroughRowsWithPositionsAndEndMarks)
{
    Recordset rs = open(kQuery);
    EXPECT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.CursorType(), adOpenStatic);  // client cursor whatever was asked
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    QList<qlonglong> ids;
    while (!rs.Eof()) {
        ids << rs.Fields("id").Value().toLongLong();
        rs.MoveNext();
    }
    EXPECT_EQ(ids, (QList<qlonglong>{1, 2, 3}));
    EXPECT_EQ(rs.AbsolutePosition(), adPosEOF);
    // Reaching the end is allowed once; a further step past it raises, and so does reading a value
    // there.
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), adoerr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.Fields(0).Value(); }), adoerr::NoCurrentRecord);
    // One step back from the end lands on the last row, the third.
    rs.MovePrevious();
    EXPECT_EQ(rs.Fields(0).Value().toLongLong(), 3);
    rs.MoveFirst();
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), adPosBOF);
    EXPECT_EQ(errorOf([&] { rs.MovePrevious(); }), adoerr::NoCurrentRecord);
    // The mark before the first row counts as position 0, so moving by 2 gives row 2.
    rs.Move(2);
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    // 2 + 5 is past the three rows, so the cursor stops at the end mark without an error. An
    // absolute position is stricter: 4 is refused below.
    rs.Move(5);
    EXPECT_TRUE(rs.Eof());
    rs.SetAbsolutePosition(3);
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 3);
    EXPECT_EQ(errorOf([&] { rs.SetAbsolutePosition(4); }), adoerr::InvalidArgument);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 3);
}

TEST_F(RecordsetTest, EmptyResultKeepsItsFieldsAndRefusesMoves)
{
    Recordset rs = open(kEmpty);
    EXPECT_TRUE(rs.Eof());
    // With no rows both marks are true at once and the position is unknown, so testing one of them
    // does not tell where the cursor is.
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.AbsolutePosition(), adPosUnknown);
    ASSERT_EQ(rs.Fields().Count(), 3);
    EXPECT_EQ(rs.Fields("NOMBRE").Type(), adChar);
    EXPECT_EQ(rs.Fields("NOMBRE").DefinedSize(), 5);
    EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), adoerr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.Fields("Precio").Value(); }), adoerr::NoCurrentRecord);
}

TEST_F(RecordsetTest, FieldsByNameIgnoreCaseAndUnknownNamesRaise)
{
    Recordset rs = open(kQuery);
    EXPECT_EQ(rs.Fields("nOmBrE").Name(), QStringLiteral("Nombre"));
    EXPECT_EQ(rs.Fields().IndexOf(QStringLiteral("precio")), 2);
    EXPECT_EQ(errorOf([&] { rs.Fields("Falta"); }), adoerr::ItemNotFound);
    // Indexes start at 0, so with three fields the last valid one is 2.
    EXPECT_EQ(errorOf([&] { rs.Fields(3); }), adoerr::ItemNotFound);
    rs.MoveNext();
    EXPECT_TRUE(rs.Fields("Nombre").IsNull());
    // A Null is an invalid QVariant with an actual size of 0, and not an empty text or a zero.
    EXPECT_FALSE(rs.Fields("Precio").Value().isValid());
    EXPECT_EQ(rs.Fields("Precio").ActualSize(), 0);
}

TEST_F(RecordsetTest, ClosedAndUnsetObjectsRaiseTheirErrors)
{
    Recordset rs = open(kQuery);
    // A Field stays tied to its recordset and raises once that is closed, whereas the QVariant
    // taken from it below keeps its value.
    Field held = rs.Fields("ID");
    const QVariant copied = held.Value();  // a grid copies, then the recordset is closed
    rs.Close();
    EXPECT_EQ(copied.toLongLong(), 1);
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_EQ(errorOf([&] { rs.Close(); }), adoerr::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), adoerr::ObjectClosed);
    EXPECT_EQ(errorOf([&] { held.Value(); }), adoerr::ObjectClosed);
    Recordset again = open(kQuery);
    EXPECT_EQ(errorOf([&] { again.Open(kQuery, cn); }), adoerr::ObjectOpen);
    // An unset recordset differs from a closed one: even asking for its State raises, while a
    // closed one answers adStateClosed.
    Recordset unset = Recordset::Nothing();
    EXPECT_EQ(errorOf([&] { unset.State(); }), adoerr::ObjectNotSet);
}

TEST_F(RecordsetTest, StatementWithoutRowsLeavesTheRecordsetClosed)
{
    // This text has no prepared result, so the statement returns no rows. Opening raises nothing,
    // and the caller has to look at State before reading.
    Recordset rs = open(QStringLiteral("UPDATE T SET Precio = 1"));
    EXPECT_EQ(rs.State(), adStateClosed);
}

TEST_F(RecordsetTest, RecordsetOutlivesItsConnectionVariable)
{
    Recordset rs;
    {
        // This variable is gone before Update runs, so the recordset must keep the underlying
        // connection alive by itself.
        Connection local;
        local.Open(std::make_unique<FakeEngine>(shared), QStringLiteral("PROVIDER=SQLOLEDB;Database =DB"));
        rs.Open(kQuery, local, adOpenDynamic, adLockOptimistic);
    }
    rs.Fields("Precio").SetValue(2.25);
    rs.Update();  // the connection is still reachable through the recordset
    EXPECT_EQ(shared->sent.last(), QStringLiteral("UPDATE T SET Precio = 2.25 WHERE ID = 1"));
}

TEST_F(RecordsetTest, EditsBecomeStatementsKeyedOnTheOriginalKey)
{
    Recordset rs = open(kQuery, adLockOptimistic);
    // The key itself is edited from 1 to 10. The WHERE must use the original 1, because that is
    // what the table still holds.
    rs.Fields("ID").SetValue(10);
    rs.Fields("Nombre").SetValue(QStringLiteral("O'Ne"));
    EXPECT_EQ(rs.EditMode(), adEditInProgress);
    EXPECT_EQ(rs.Fields("Nombre").OriginalValue().toString(), QStringLiteral("a    "));
    rs.Update();
    // Only the edited columns are in the SET, and the quote in the name is doubled.
    EXPECT_EQ(shared->sent.last(), QStringLiteral("UPDATE T SET ID = 10, Nombre = 'O''Ne' WHERE ID = 1"));
    // After a successful write the new value becomes the original one; the DELETE below depends on
    // it to look for ID 10.
    EXPECT_EQ(rs.Fields("ID").OriginalValue().toLongLong(), 10);

    rs.AddNew();
    rs.Fields("Nombre").SetValue(QStringLiteral("n"));
    // The text has a decimal comma and goes out as 4.5. ID was never set, so the INSERT leaves it
    // out.
    rs.Fields("Precio").SetValue(QStringLiteral("4,5"));
    rs.Update();
    EXPECT_EQ(shared->sent.last(), QStringLiteral("INSERT INTO T (Nombre, Precio) VALUES ('n', 4.5)"));
    EXPECT_EQ(rs.RecordCount(), 4);
    // The new row is added after the other three and stays current, so it has position 4.
    EXPECT_EQ(rs.AbsolutePosition(), 4);

    rs.MoveFirst();
    rs.Delete();
    EXPECT_EQ(shared->sent.last(), QStringLiteral("DELETE FROM T WHERE ID = 10"));
    // The cursor stays on the deleted row, which has no values to read; the next move goes to the
    // row with ID 2.
    EXPECT_EQ(errorOf([&] { rs.Fields(0).Value(); }), adoerr::NoCurrentRecord);
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 2);
    // Three rows, plus the added one, less the deleted one.
    EXPECT_EQ(rs.RecordCount(), 3);
}

TEST_F(RecordsetTest, MovingWritesAPendingEditAndClosingRefusesIt)
{
    Recordset rs = open(kQuery, adLockOptimistic);
    rs.Fields("Precio").SetValue(7);
    // Leaving a row with a pending edit writes it first, as if Update had been called.
    rs.MoveNext();
    EXPECT_EQ(shared->sent.last(), QStringLiteral("UPDATE T SET Precio = 7 WHERE ID = 1"));
    rs.Fields("Precio").SetValue(8);
    // Closing, unlike moving, does not write: it is refused until the edit is saved or cancelled.
    // Cancelling brings back the Null that the second row had.
    EXPECT_EQ(errorOf([&] { rs.Close(); }), adoerr::IllegalOperation);
    rs.CancelUpdate();
    EXPECT_TRUE(rs.Fields("Precio").IsNull());
    rs.Close();
}

TEST_F(RecordsetTest, CancelledAddNewLeavesNoRow)
{
    Recordset rs = open(kEmpty, adLockOptimistic);
    rs.AddNew();
    // The row being added is current even though the result was empty, so the end mark is off
    // until it is cancelled.
    EXPECT_FALSE(rs.Eof());
    rs.Fields("ID").SetValue(5);
    rs.CancelUpdate();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(shared->sent.size(), 1);  // only the query
}

TEST_F(RecordsetTest, RefusedValuesAndReadOnlyRecordsets)
{
    // The helper opens read-only unless told otherwise, and then both editing a field and adding a
    // row are refused.
    Recordset ro = open(kQuery);
    EXPECT_EQ(errorOf([&] { ro.Fields("Precio").SetValue(1); }), adoerr::FeatureNotAvailable);
    EXPECT_EQ(errorOf([&] { ro.AddNew(); }), adoerr::FeatureNotAvailable);
    Recordset rw = open(kQuery, adLockOptimistic);
    // Six characters do not fit the five of this column; the value is refused and not cut short.
    EXPECT_EQ(errorOf([&] { rw.Fields("Nombre").SetValue(QStringLiteral("123456")); }), adoerr::MultipleStepErrors);
    EXPECT_EQ(errorOf([&] { rw.Fields("Precio").SetValue(QStringLiteral("abc")); }), adoerr::MultipleStepErrors);
    EXPECT_EQ(rw.EditMode(), adEditNone);  // a refused value starts no edit
}

TEST_F(RecordsetTest, IntegerFieldsKeepWholeNumbersAndRefuseWhatTheirRangeCannotHold)
{
    ResultSet claves;
    claves.returnsRows = true;
    claves.columns = {column("ID", adInteger, 4, true), column("Clave", adBigInt, 8)};
    claves.rows = {{qlonglong(1), qlonglong(0)}};
    const QString sql = QStringLiteral("SELECT ID, Clave FROM C");
    shared->results.insert(sql, claves);
    Recordset rs = open(sql, adLockOptimistic);
    rs.Fields("Clave").SetValue(qlonglong(9007199254740993LL)); // 2^53 + 1: no double holds it
    EXPECT_EQ(rs.Fields("Clave").Value().toLongLong(), 9007199254740993LL);
    // The largest signed 32-bit number, given as text with blanks round it, is accepted.
    rs.Fields("ID").SetValue(QStringLiteral(" 2147483647 "));
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 2147483647LL);
    // The whole number here is just one above that limit. The others are far outside it or not a
    // number, and a plain cast of them to an integer would give a meaningless value.
    const QVariant fuera[] = {QStringLiteral("1e30"), 3e9, qlonglong(2147483648LL), QStringLiteral("nan"), -1e300};
    for (const QVariant &v : fuera)
        EXPECT_EQ(errorOf([&] { rs.Fields("ID").SetValue(v); }), adoerr::MultipleStepErrors) << v.toString().toStdString();
    // The 64-bit limit is about 9.22e18, so 1e19 is too large even for this wider column.
    EXPECT_EQ(errorOf([&] { rs.Fields("Clave").SetValue(1e19); }), adoerr::MultipleStepErrors);
    EXPECT_EQ(rs.Fields("ID").Value().toLongLong(), 2147483647LL); // a refused value leaves the field
    rs.CancelUpdate();
}

TEST_F(RecordsetTest, LostRowIsReportedOnTablesButNotOnViews)
{
    const QString update = QStringLiteral("UPDATE T SET Precio = 9 WHERE ID = 1");
    // The fake reports no affected rows for this text, so it must match exactly the UPDATE that
    // the recordset builds.
    shared->affected.insert(update, 0);
    Recordset rs = open(kQuery, adLockOptimistic);
    rs.Fields("Precio").SetValue(9);
    EXPECT_EQ(errorOf([&] { rs.Update(); }), adoerr::RowNotFound);
    EXPECT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(rs.EditMode(), adEditInProgress);  // the edit stays for the caller to cancel
    rs.CancelUpdate();

    // The statement still affects no rows; only the kind of table changes, and the same result is
    // no longer an error.
    shared->tableType = QStringLiteral("VIEW");  // triggers report no rows on a view
    rs.Fields("Precio").SetValue(9);
    rs.Update();
    EXPECT_EQ(cn.Errors().Count(), 0);
}

TEST_F(RecordsetTest, WritingAJoinHasNoBaseTable)
{
    const QString join = QStringLiteral("SELECT * FROM T INNER JOIN U ON T.ID = U.ID");
    // The join gets the same columns and rows as the plain query, so the failure below comes from
    // the statement's text alone.
    shared->results.insert(join, shared->results.value(kQuery));
    Recordset rs = open(join, adLockOptimistic);
    rs.Fields("Precio").SetValue(1);
    EXPECT_EQ(errorOf([&] { rs.Update(); }), adoerr::E_Fail);
    // Only the query was sent: the write is refused before any statement goes out.
    EXPECT_EQ(shared->sent.size(), 1);
}

} // namespace
