#include "platform/controls/ListView.h"
#include "platform/vb/ErrorVB.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using ctl::ListView;

namespace {

struct List : ::testing::Test {
    ListView lv;
    void SetUp() override
    {
        lv.resize(400, 300);
        lv.AddColumnHeader("Codigo", 1500);
        lv.AddColumnHeader("Descripcion", 3000);
        lv.setCheckBoxes(true);
        const char *rows[][2] = {{"B2", "banana"}, {"A1", "arroz"}, {"C3", "cafe"}};
        for (auto &r : rows)
            lv.AddListItem(r[0]).setSubItems(1, r[1]);
        lv.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    }
    QStringList texts()
    {
        QStringList t;
        for (int i = 1; i <= lv.ListItemCount(); ++i)
            t << lv.ListItems(i).Text();
        return t;
    }
};

} // namespace

TEST_F(List, RowsAndHeadersCountFromOneAndKeepTheirValues)
{
    EXPECT_EQ(lv.ColumnHeaderCount(), 2);
    EXPECT_EQ(lv.ColumnHeaderText(2), "Descripcion");
    EXPECT_EQ(lv.ColumnHeaderWidth(1), 1500);
    EXPECT_EQ(lv.ColumnHeaderLeft(2), 1500);
    EXPECT_EQ(lv.ListItems(2).SubItems(1), "arroz");
    EXPECT_EQ(lv.ListItems(3).Index(), 3);
    EXPECT_TRUE(lv.SelectedItem().IsNothing());
    try {
        lv.ListItems(4);
        ADD_FAILURE();
    } catch (const vb::ErrorVB &e) {
        EXPECT_EQ(e.Number(), 35600);
    }
}

TEST_F(List, SortsByTheChosenColumnAndReportsHeaderClicks)
{
    lv.setSortKey(1);
    lv.setSortOrder(ListView::lvwDescending);
    lv.setSorted(true);
    EXPECT_EQ(texts(), QStringList({"C3", "B2", "A1"}));
    lv.setSortKey(0);
    lv.setSortOrder(ListView::lvwAscending);
    EXPECT_EQ(texts(), QStringList({"A1", "B2", "C3"}));

    QList<int> clicked;
    QObject::connect(&lv, &ListView::ColumnClick, [&](int c) { clicked << c; });
    QHeaderView *h = lv.header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    EXPECT_EQ(clicked, QList<int>({2}));
    EXPECT_EQ(texts(), QStringList({"A1", "B2", "C3"})); // the handler decides the sort
}

TEST_F(List, SpaceTogglesTheCheckOfTheSelectedRowUnlessTheHostCancelsIt)
{
    lv.setSelectedItem(lv.ListItems(2));
    EXPECT_EQ(lv.SelectedItem().Text(), "A1");
    int checks = 0;
    QObject::connect(&lv, &ListView::ItemCheck, [&](ctl::ListItem) { ++checks; });
    lv.setFocus();
    QTest::keyClick(&lv, Qt::Key_Space);
    EXPECT_TRUE(lv.ListItems(2).Checked());
    EXPECT_EQ(checks, 1);
    auto c = QObject::connect(&lv, &ListView::KeyDown, [](short &k, short &) { k = 0; });
    QTest::keyClick(&lv, Qt::Key_Space);
    EXPECT_TRUE(lv.ListItems(2).Checked());
    QObject::disconnect(c);
    QTest::keyClick(&lv, Qt::Key_Down);
    EXPECT_EQ(lv.SelectedItem().Text(), "C3");
}
