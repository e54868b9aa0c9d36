#include "platform/controls/TreeView.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

using ctl::TreeView;

namespace {

long Numero(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(Arbol, NodosPorClaveYOrdenConSusParientes)
{
    TreeView tv;
    tv.AddNode(QString(), TreeView::tvwFirst, QStringLiteral("A"), QStringLiteral("raiz"));
    tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A1"), QStringLiteral("uno"));
    tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A2"), QStringLiteral("dos"));
    tv.AddNode(QStringLiteral("A1"), TreeView::tvwChild, QStringLiteral("A11"), QStringLiteral("once"));
    tv.AddNode(QStringLiteral("A1"), TreeView::tvwPrevious, QStringLiteral("A0"), QStringLiteral("cero"));
    EXPECT_EQ(tv.NodeCount(), 5);
    // Positions follow the order of adding; siblings the order in the tree.
    EXPECT_EQ(tv.Nodes(4).Key(), QStringLiteral("A11"));
    EXPECT_EQ(tv.Nodes(QStringLiteral("A11")).Parent().Key(), QStringLiteral("A1"));
    EXPECT_TRUE(tv.Nodes(1).Parent().IsNothing());
    QStringList hijos;
    for (ctl::Node n = tv.Nodes(QStringLiteral("A")).Child(); !n.IsNothing(); n = n.Next())
        hijos << n.Key();
    EXPECT_EQ(hijos, (QStringList{"A0", "A1", "A2"}));
    EXPECT_EQ(tv.Nodes(QStringLiteral("A0")).Index(), 5);
    // Keys are compared exactly.
    EXPECT_FALSE(tv.ExisteClave(QStringLiteral("a1")));

    EXPECT_EQ(Numero([&] { tv.AddNode(QStringLiteral("A9"), TreeView::tvwChild, QStringLiteral("A91"), QString()); }), 35601);
    EXPECT_EQ(Numero([&] { tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A2"), QString()); }), 35602);
    EXPECT_EQ(Numero([&] { tv.Nodes(6); }), 35600);
    EXPECT_EQ(Numero([&] { tv.Nodes(QStringLiteral("B")); }), 35601);
    EXPECT_EQ(tv.NodeCount(), 5);

    tv.ClearNodes();
    EXPECT_EQ(tv.NodeCount(), 0);
    EXPECT_FALSE(tv.ExisteClave(QStringLiteral("A")));
}

TEST(Arbol, SoloElUsuarioLevantaElAvisoDeMarca)
{
    TreeView tv;
    tv.setCheckBoxes(true);
    tv.AddNode(QString(), TreeView::tvwFirst, QStringLiteral("A"), QStringLiteral("raiz"));
    ctl::Node hijo = tv.AddNode(QStringLiteral("A"), TreeView::tvwChild, QStringLiteral("A1"), QStringLiteral("uno"));
    QStringList avisos;
    QObject::connect(&tv, &TreeView::NodeCheck, &tv, [&](ctl::Node n) { avisos << n.Key(); });
    hijo.setChecked(true);
    EXPECT_TRUE(hijo.Checked());
    EXPECT_TRUE(avisos.isEmpty());
    tv.topLevelItem(0)->setCheckState(0, Qt::Checked); // the user's click
    EXPECT_EQ(avisos, QStringList{"A"});
    tv.setCheckBoxes(false);
    EXPECT_FALSE(tv.Nodes(1).Checked());
}
